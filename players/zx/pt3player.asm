; Z80 player for compiled PT3 modules, frame for frame as the tracker plays
; them. Assembled with TS=0 for one chip, TS=1 for a Turbo Sound pair (chips
; chosen by writing 0FFh / 0FEh to port 0FFFDh). BASE is given on the command
; line: the build assembles twice and derives the relocation table from the
; difference, so every address in the code must be a full 16-bit word.
;
; SONG=0 builds the general player: the features level and note table come
; from the module's header. SONG=1 builds a player for one song (or pair):
; the export writes the level and packed note table into its block, and
; each F_ flag set to 0 leaves out a feature the song never uses: F_SLIDE
; tone slides and portamento, F_VIB on/off, F_ENVSL envelope slides, F_TACC
; sample tone sums, F_AMPSL sample amplitude slides. Whatever is left out
; never changes its state from 0, so its work is skipped, not approximated.
;
; Entry points: START init (TS: DE = second module), START+3 init with HL =
; module, START+5 play one frame, START+8 mute, START+10 setup byte (bit 0:
; play once; bit 7 set after each loop), START+11 current position pointer.

        org BASE

BLOCK_SIZE equ 46       ; the song's block per chip

; HL = module + word at (module + A); when that word is 0, jumps to `none`
; with A, D and E 0.
PTR_AT  MACRO none
        LOCAL pa_1
        ld hl,(CURMOD)
        add a,l
        ld l,a
        jr nc,pa_1
        inc h
pa_1:   ld e,(hl)
        inc hl
        ld d,(hl)
        ld a,d
        or e
        jr z,none
        ld hl,(CURMOD)
        add hl,de
        ENDM

; HL = the pattern's next stream offset, DE = channel n's block, BC =
; module: the channel's stream starts at its first line; DE is left on the
; next channel's block.
NP_CHAN MACRO n
        LOCAL npc_1
        ld a,(hl)
        inc hl
        add a,c
        ld (de),a               ; H_PTR
        inc de
        ld a,(hl)
        inc hl
        adc a,b
        ld (de),a
        inc de
        ld a,1
        ld (de),a               ; H_SKIP
        inc de
        ld (de),a               ; H_SKC
        IF n < 2
        IF TS
        ld a,e
        add a,H_SIZE-3
        ld e,a
        jr nc,npc_1
        inc d
        ELSE
        ld de,CHIP1+CH0+(n+1)*H_SIZE
        ENDIF
        ENDIF
npc_1:
        ENDM

; IX = the first channel of the chip being played (DE is lost).
CHAN_A  MACRO
        IF TS
        push iy
        pop ix
        ld de,CH0
        add ix,de
        ELSE
        ld ix,CHIP1+CH0
        ENDIF
        ENDM

start:  jp init_default
        jr init_hl
        jp play
        jr mute
setup:  db 0
curpos: dw 0

; Silences the chip(s): tone and noise off, amplitudes 0.
mute:
        IF TS
        ld a,0FEh
        call mute_sel
        ld a,0FFh
mute_sel:
        ld bc,0FFFDh
        out (c),a
        ENDIF
mute_regs:
        ld bc,0FFFDh
        ld a,7
        out (c),a
        ld b,0BFh
        ld a,3Fh
        out (c),a
        ld e,8
mr_lp:  ld b,0FFh
        out (c),e
        ld b,0BFh
        xor a
        out (c),a
        inc e
        ld a,e
        cp 11
        jr nz,mr_lp
        ret

init_default:
        ld hl,module1
init_hl:
        push iy
        push ix
        ld a,(setup)
        and 7Fh
        ld (setup),a
        xor a
        ld (SHF),a
        IF TS
        push de
        ld iy,CHIP1
        IF SONG
        ld bc,block1
        ENDIF
        call init_chip
        ld (iy+C_SEL),0FFh
        pop hl
        ld iy,CHIP2
        IF SONG
        ld bc,block2
        ENDIF
        call init_chip
        ld (iy+C_SEL),0FEh
        ELSE
        ld iy,CHIP1
        IF SONG
        ld bc,block1
        ENDIF
        call init_chip
        ENDIF
        ; VOLTAB[v*16+a] = (2va+15) div 30 by repeated addition, for
        ; v = 1..15 (a volume of 0 is never set)
        ld hl,VOLTAB+16
        ld c,2
vt_row: ld d,0
        ld e,15
        ld b,16
vt_col: ld (hl),d
        inc hl
        ld a,e
        add a,c
vt_div: cp 30
        jr c,vt_nx
        sub 30
        inc d
        jr vt_div
vt_nx:  ld e,a
        djnz vt_col
        inc c
        inc c
        ld a,c
        cp 32
        jr nz,vt_row
        pop ix
        pop iy
        jp mute

; HL = module, IY = chip block (BC = the song's block of features level
; and note table in a player built for the song): the state of a fresh
; start at position 0.
init_chip:
        IF SONG
        push bc
        ENDIF
        push hl
        push iy
        pop hl
        ld d,h
        ld e,l
        inc de
        ld (hl),0
        ld bc,CHIP_SIZE-1
        ldir
        pop hl
        ld (iy+C_MOD),l
        ld (iy+C_MOD+1),h
        ld (CURMOD),hl
        IF SONG
        ex (sp),hl
        ld a,(hl)
        inc hl
        ELSE
        call detect_level
        ENDIF
        ld (iy+C_LEVEL),a
        IF SONG
        ELSE
        ld de,99
        add hl,de
        ld a,(hl)               ; note table
        cp 4
        jr c,ic_nt
        ld a,4
ic_nt:  push hl
        add a,a
        ld e,a
        ld d,0
        ld hl,nt_ptrs
        add hl,de
        ld a,(hl)
        inc hl
        ld h,(hl)
        ld l,a
        ENDIF
        push iy
        pop ix
        ld de,C_NT
        add ix,de
        call gen_nt
        pop hl
        IF SONG
        ld de,100
        add hl,de
        ld a,(hl)               ; speed
        ELSE
        inc hl
        ld a,(hl)               ; speed
        ENDIF
        or a
        jr nz,ic_sp
        inc a
ic_sp:  ld (iy+C_DELAY),a
        ld (iy+C_DELCNT),1
        inc hl
        ld b,(hl)               ; positions
        inc hl
        ld a,(hl)               ; loop position
        cp b
        jr c,ic_lp
        xor a
ic_lp:  inc hl
        ld e,(hl)
        inc hl
        ld d,(hl)
        call mod_ofs
        ld (iy+C_PAT),l
        ld (iy+C_PAT+1),h
        ld de,201
        call mod_ofs
        ld (iy+C_POS),l
        ld (iy+C_POS+1),h
        ld e,a
        ld d,0
        add hl,de
        ld (iy+C_LOOP),l
        ld (iy+C_LOOP+1),h
        CHAN_A
        IF TS
        ELSE
        ld hl,REGS
        ENDIF
        ld b,3
ic_ch:  push bc
        IF TS
        ELSE
        xor a                   ; the channel's tone in the frame, from 0
        ld (hl),a
        inc hl
        ld (hl),a
        inc hl
        ld de,(CHIP1+C_NT)      ; the period of note 0
        ld (ix+H_PER),e
        ld (ix+H_PER+1),d
        ENDIF
        ld a,1
        call set_sample
        xor a                   ; H_ONUM is 0 already
        call so_look
        ld (ix+H_VOL),15*16
        ld de,H_SIZE
        add ix,de
        pop bc
        djnz ic_ch
        call new_pattern
        ret nc
        ld (iy+C_STOP),1
        ret

        IF SONG
        ELSE
; HL = module: features level 0..2 from the header text.
detect_level:
        push hl
        ld de,s_pt
        ld b,13
        call cmpstr
        jr nz,dl_zk
        ld a,(hl)
        pop hl
        cp '6'
        jr z,dl_1
        sub '0'
        jr c,dl_1
        cp 6
        jr c,dl_0
        cp 10
        jr c,dl_2
dl_1:   ld a,1
        ret
dl_0:   xor a
        ret
dl_2:   ld a,2
        ret
dl_zk:  pop hl
        push hl
        ld de,s_zk
        ld b,17
        call cmpstr
        pop hl
        jr z,dl_1
        xor a
        ret

cmpstr: ld a,(de)
        cp (hl)
        ret nz
        inc hl
        inc de
        djnz cmpstr
        ret
        ENDIF

; HL = packed table, IX = destination (96 words).
gen_nt: push ix
        pop de
        ld bc,24
        ldir
        ld b,84
        ld e,1
gn_lp:  dec e
        jr nz,gn_bit
        ld c,(hl)
        inc hl
        ld e,8
gn_bit: sla c
        push hl
        ld l,(ix+0)
        ld h,(ix+1)
        jr nc,gn_0
        inc hl
gn_0:   srl h
        rr l
        ld (ix+24),l
        ld (ix+25),h
        pop hl
        inc ix
        inc ix
        djnz gn_lp
        ld b,(hl)
        inc hl
        ld a,b
        or a
        ret z
gn_ex:  ld a,(hl)
        inc hl
        push hl
        push ix
        pop hl
        ld e,a
        add a,a
        sbc a,a
        ld d,a
        add hl,de
        ex de,hl
        pop hl
        ld a,(hl)
        ld (de),a
        inc hl
        inc de
        ld a,(hl)
        ld (de),a
        inc hl
        djnz gn_ex
        ret

; HL = module + DE.
mod_ofs:
        ld hl,(CURMOD)
        add hl,de
        ret

; A = sample number: the channel's ticks, length and loop (0, 0 and 0
; when the sample is absent). A pattern names its samples again on its
; first line: the channel's own needs no look-up.
set_sample:
        cp (ix+H_SNUM)
        ret z
        ld (ix+H_SNUM),a
        push hl
        add a,a
        add a,105
        PTR_AT ss_0
        ld a,(hl)
        inc hl
        ld e,(hl)
        inc hl
ss_set: ld (ix+H_SAMP),l
        ld (ix+H_SAMP+1),h
        ld (ix+H_SLOOP),a
        ld (ix+H_SLEN),e
        pop hl
        ret
ss_0:   ld h,a
        ld l,a
        jr ss_set

; A = ornament number: the channel's ornament, played from its start (an
; absent one, and one of a single step 0, as an empty ornament, which the
; frame skips); the channel's own only starts again.
set_orn:
        cp (ix+H_ONUM)
        jr nz,so_new
        ld (ix+H_OPOS),0
        ret
so_new: ld (ix+H_ONUM),a
so_look:
        push hl
        add a,a
        add a,169
        PTR_AT so_0
        ld d,(hl)
        inc hl
        ld e,(hl)
        inc hl
        ld a,e
        dec a
        jr nz,so_set
        or (hl)
        jr nz,so_set
        ld e,a
so_set: ld (ix+H_ORN),l
        ld (ix+H_ORN+1),h
        ld (ix+H_OLOOP),d
        ld (ix+H_OLEN),e
        ld (ix+H_OPOS),0
        pop hl
        ret
so_0:   ld h,a
        ld l,a
        jr so_set


; Starts the pattern of the position at C_POS; at the list's end wraps to
; the loop position. Carry set = stop (play once, or nothing to play).
new_pattern:
        ld l,(iy+C_POS)
        ld h,(iy+C_POS+1)
        ld a,(hl)
        cp 0FFh
        jr nz,np_ok
        ld a,(setup)
        or 80h
        ld (setup),a
        ld l,(iy+C_LOOP)
        ld h,(iy+C_LOOP+1)
        ld (iy+C_POS),l
        ld (iy+C_POS+1),h
        ld a,(setup)
        rra
        ret c
        ld a,(hl)
        cp 0FFh
        scf
        ret z
np_ok:
        IF TS
        ELSE
        ld (curpos),hl
        ENDIF
        ld (iy+C_NOISEB),0
; A = the position's byte: the pattern's streams start (IX is the first
; channel again), carry clear.
np_streams:
        ld l,a
        ld h,0
        add hl,hl
        ld e,(iy+C_PAT)
        ld d,(iy+C_PAT+1)
        add hl,de
        CHAN_A
        IF TS
        push ix
        pop de
        ELSE
        ld de,CHIP1+CH0
        ENDIF
        ld bc,(CURMOD)
        NP_CHAN 0
        NP_CHAN 1
        NP_CHAN 2
        or a
        ret

play:   push ix
        IF TS
        push iy
        ld iy,CHIP1
        ld ix,CHIP1+CH0
        ld hl,CHIP1+C_NT
        ld (CURNT),hl
        call play_chip
        ld iy,CHIP2
        ld ix,CHIP2+CH0
        ld hl,CHIP2+C_NT
        ld (CURNT),hl
        call play_chip
        ld bc,0FFFDh
        ld a,0FFh
        out (c),a
        pop iy
        pop ix
        ret
        ELSE
        ; one chip addresses its block directly, and sets IY only for a
        ; line's tick
        ld ix,CHIP1+CH0
        ld hl,CHIP1+C_DELCNT
        dec (hl)
        jr z,pl_tick
        call pc_frame
        pop ix
        ret
pl_tick:
        push iy
        ld iy,CHIP1
        call pc_tick
        pop iy
        pop ix
        ret
        ENDIF

; IX = channel n of the chip (DE is lost): from the channel before it.
NEXT_CH MACRO n
        IF TS
        ld de,H_SIZE
        add ix,de
        ELSE
        ld ix,CHIP1+CH0+n*H_SIZE
        ENDIF
        ENDM

; The tick before a line that ends channel A's pattern (A = 0): the next
; pattern starts now, so that the line's tick does not also bear it (unless
; the position list ends there); only what it shows waits for the line.
pc_early:
        ld (iy+C_EARLY),a
        inc a
        ld (iy+C_DELCNT),a
        ld l,(iy+C_POS)
        ld h,(iy+C_POS+1)
        inc hl
        ld a,(hl)
        ld b,2
        cp 0FFh
        jr nz,pe_pos
        ld a,(setup)            ; the list's end: to the loop, unless the
        rra                     ; song plays once or nothing plays there
        jp c,pc_frame
        ld l,(iy+C_LOOP)
        ld h,(iy+C_LOOP+1)
        ld a,(hl)
        cp 0FFh
        jp z,pc_frame
        inc b
pe_pos: ld (iy+C_POS),l
        ld (iy+C_POS+1),h
        ld (iy+C_EARLY),b
        call np_streams         ; IX is the first channel again
        jp pc_frame

; One frame of the chip at IY (IX = its first channel), written to the
; chip. A chip that has stopped keeps its count at 1: only the tick of a
; line looks at the stop (one chip comes to pc_tick with the count run out).
pc_held:
        inc (iy+C_DELCNT)
        ret
        IF TS
play_chip:
        dec (iy+C_DELCNT)
        jp nz,pc_frame
        ENDIF
pc_tick:
        IF TS
        bit 0,(iy+C_STOP)
        ELSE
        ld a,(CHIP1+C_STOP)
        or a
        ENDIF
        jr nz,pc_held
        IF TS
        ld l,(iy+C_MOD)
        ld h,(iy+C_MOD+1)
        ld (CURMOD),hl
        ENDIF
        ld a,(iy+C_EARLY)
        or a
        jr z,pc_line
        dec a
        jr z,pc_early
        ; the line of a pattern started in the tick before: what it shows
        dec a
        jr z,pc_sh
        ld a,(setup)
        or 80h
        ld (setup),a
pc_sh:  xor a
        ld (iy+C_EARLY),a
        ld (iy+C_NOISEB),a
        IF TS
        ELSE
        ld hl,(CHIP1+C_POS)
        ld (curpos),hl
        ENDIF
        jr pc_read
pc_line:
        ld a,(ix+H_SKC)
        dec a
        jr nz,pc_read
        ld l,(ix+H_PTR)
        ld h,(ix+H_PTR+1)
        ld a,(hl)
        or a
        jr nz,pc_read
        ld l,(iy+C_POS)
        ld h,(iy+C_POS+1)
        inc hl
        ld (iy+C_POS),l
        ld (iy+C_POS+1),h
        call new_pattern        ; IX is the first channel again
        jr c,pc_stop
        jr pc_read
pc_stop:
        ld (iy+C_STOP),1
        inc (iy+C_DELCNT)
        IF TS
        ld bc,0FFFDh
        ld a,(iy+C_SEL)
        out (c),a
        ENDIF
        jp mute_regs
pc_read:
        call read_channel
        NEXT_CH 1
        call read_channel
        NEXT_CH 2
        call read_channel
        IF TS
        ld de,-2*H_SIZE
        add ix,de
        ELSE
        ld ix,CHIP1+CH0
        ENDIF
        ; when channel A's next line ends its pattern (and not every tick
        ; reads), the count runs to the tick before that line
        ld a,(iy+C_DELAY)
        dec a
        jr z,pc_d1
        ld b,a
        ld a,(ix+H_SKC)
        dec a
        jr nz,pc_d0
        ld l,(ix+H_PTR)
        ld h,(ix+H_PTR+1)
        or (hl)
        jr nz,pc_d0
        ld (iy+C_EARLY),1
        ld a,b
        jr pc_d
pc_d0:  ld a,b
pc_d1:  inc a
pc_d:   ld (iy+C_DELCNT),a
pc_frame:
        ld hl,0
        ld (ENVADD),hl          ; and MIX
        call chan_frame
        ld (REGS+0),hl
        ld a,c
        ld (REGS+8),a
        NEXT_CH 1
        call chan_frame
        ld (REGS+2),hl
        ld a,c
        ld (REGS+9),a
        NEXT_CH 2
        call chan_frame
        ld (REGS+4),hl
        ld a,c
        ld (REGS+10),a
        IF TS
        ld l,(iy+C_ENVB)
        ld h,(iy+C_ENVB+1)
        ELSE
        ld hl,(CHIP1+C_ENVB)
        ENDIF
        ld a,(ENVADD)           ; before the noise takes its place
        or a
        jr z,pc_e0
        ld e,a
        add a,a
        sbc a,a
        ld d,a
        add hl,de
pc_e0:
        IF F_ENVSL
        IF TS
        ld e,(iy+C_ENVSL)
        ld d,(iy+C_ENVSL+1)
        ELSE
        ld de,(CHIP1+C_ENVSL)
        ENDIF
        add hl,de
        ENDIF
        ld (REGS+11),hl
        IF TS
        ld a,(iy+C_NOISEB)
        add a,(iy+C_NOISEADD)
        ELSE
        ld hl,(CHIP1+C_NOISEB)  ; and C_NOISEADD
        ld a,l
        add a,h
        ENDIF
        and 1Fh
        ld (REGS+6),a
        IF F_ENVSL
        IF TS
        ld a,(iy+C_ENVSLC)
        or a
        jr z,pc_out
        dec a
        ld (iy+C_ENVSLC),a
        jr nz,pc_out
        ld a,(iy+C_ENVSLD)
        ld (iy+C_ENVSLC),a
        ld l,(iy+C_ENVSL)
        ld h,(iy+C_ENVSL+1)
        ld e,(iy+C_ENVSTP)
        ld d,(iy+C_ENVSTP+1)
        add hl,de
        ld (iy+C_ENVSL),l
        ld (iy+C_ENVSL+1),h
        ELSE
        ld hl,CHIP1+C_ENVSLC
        ld a,(hl)
        or a
        jr z,pc_out
        dec (hl)
        jr nz,pc_out
        ld a,(CHIP1+C_ENVSLD)
        ld (hl),a
        ld hl,(CHIP1+C_ENVSL)
        ld de,(CHIP1+C_ENVSTP)
        add hl,de
        ld (CHIP1+C_ENVSL),hl
        ENDIF
        ENDIF
pc_out:
        ; a register is selected at 0C0FDh, and outd sends its value to
        ; 0BFFDh (B is decremented first): one inc b selects again
        IF TS
        ld bc,0FFFDh
        ld a,(iy+C_SEL)
        out (c),a
        ld b,0C0h
        ELSE
        ld bc,0C0FDh
        ENDIF
        ld hl,REGS+12
        ld a,12
        REPT 12
        out (c),a
        outd
        inc b
        dec a
        ENDM
        out (c),a
        outd
        ld a,(SHF)
        or a
        ret z
        xor a
        ld (SHF),a
        ld a,13
        inc b
        out (c),a
        ld hl,REGS+13
        outd
        ret


        IF F_SLIDE
; A = note 0..95: DE = its period.
period: push hl
        add a,a
        ld e,a
        ld d,0
        IF TS
        ld hl,(CURNT)
        ELSE
        ld hl,CHIP1+C_NT
        ENDIF
        add hl,de
        ld e,(hl)
        inc hl
        ld d,(hl)
        pop hl
        ret

; Signed compare of HL with DE: carry if HL < DE, zero if equal.
scmp:   ld a,h
        xor d
        jp m,sc_dif
        or a
        sbc hl,de
        ret
sc_dif: ld a,h
        or 1
        rla
        ret
        ENDIF

; Reads one line of the channel at IX when its skip count runs out. C
; holds the line's command (nothing the line calls uses B or C).
read_channel:
        dec (ix+H_SKC)
        ret nz
        ld c,0
        ld l,(ix+H_PTR)
        ld h,(ix+H_PTR+1)
        ; by ranges, the bytes a pattern's first line holds (skip, sample,
        ; ornament, volume, note) the fewest compares away
rc_lp:  ld a,(hl)
        inc hl
        cp 0B0h
        jr nc,rc_hi
        cp 50h
        jp nc,rc_note
        cp 40h
        jr nc,rc_orn
        cp 20h
        jr nc,rc_noise
        cp 10h
        jr c,rc_eff
        jr z,rc_envoff_s
        sub 10h
        call env_on
        jr rc_smpbyte
rc_hi:  cp 0D0h
        jr c,rc_mid
        jp z,rc_end
        cp 0F0h
        jr c,rc_sample
        sub 0F0h
        call set_orn
rc_envoff_s:
        call env_off
rc_smpbyte:
        ld a,(hl)
        inc hl
        srl a
        call set_sample
        jr rc_lp
rc_sample:
        sub 0D0h
        call set_sample
        jr rc_lp
rc_mid: cp 0C1h
        jr nc,rc_vol
        cp 0C0h
        jr z,rc_release
        cp 0B1h
        jr c,rc_envoff
        jr z,rc_skip
        jr rc_env
rc_orn: sub 40h
        call set_orn
        jr rc_lp
rc_noise:
        sub 20h
        ld (iy+C_NOISEB),a
        jr rc_lp
rc_eff: or a
        jr z,rc_lp
        ld c,a
        IF F_SLIDE
        cp 2
        jp z,rc_prev
        ENDIF
        jr rc_lp
rc_envoff:
        call env_off
        jr rc_lp
rc_env: sub 0B1h
        call env_on
        jr rc_lp
rc_skip:
        ld a,(hl)
        inc hl
        ld (ix+H_SKIP),a
        jp rc_lp
rc_vol: add a,a                 ; (0C0h + v) * 16 = v * 16 in a byte
        add a,a
        add a,a
        add a,a
        ld (ix+H_VOL),a
        jp rc_lp
rc_release:
        ld (ix+H_ON),0
        jr rc_reset
rc_note:
        sub 50h
        ld (ix+H_NOTE),a
        IF TS
        ELSE
        ex de,hl                ; one chip keeps the note's period
        add a,a
        ld hl,CHIP1+C_NT
        add a,l
        ld l,a
        jr nc,rn_1
        inc h
rn_1:   ld a,(hl)
        ld (ix+H_PER),a
        inc hl
        ld a,(hl)
        ld (ix+H_PER+1),a
        ex de,hl
        ENDIF
        ld (ix+H_ON),1
rc_reset:
        xor a
        ld (ix+H_SPOS),a
        ld (ix+H_OPOS),a
        IF F_SLIDE
        bit 0,(ix+H_SLACT)      ; else the slide's count and offset are 0
        jr z,rr_1
        ld (ix+H_SLCNT),a
        ld (ix+H_TSL),a
        ld (ix+H_TSL+1),a
rr_1:
        ENDIF
        IF F_VIB
        ld (ix+H_ONOFF),a
        ENDIF
        IF F_TACC
        ld (ix+H_TACC),a
        ld (ix+H_TACC+1),a
        ENDIF
        IF F_AMPSL
        ld (ix+H_AMPSL),a
        ENDIF
        ld (ix+H_EACC),a
        ld (ix+H_NACC),a
rc_end: ld a,c
        or a
        jr z,rc_done
        IF F_SLIDE
        dec a
        jr z,ef_slide
        dec a
        jr z,ef_porta
        dec a
        ELSE
        sub 3
        ENDIF
        jr z,ef_spos
        dec a
        jr z,ef_opos
        dec a
        IF F_VIB
        jr z,ef_vib
        ENDIF
        sub 3
        IF F_ENVSL
        jp z,ef_env
        ENDIF
        dec a
        jr nz,rc_done
        ld a,(hl)
        inc hl
        or a
        jr z,rc_done
        ld (iy+C_DELAY),a
rc_done:
        ld (ix+H_PTR),l
        ld (ix+H_PTR+1),h
        ld a,(ix+H_SKIP)
        ld (ix+H_SKC),a
        ret
ef_spos:
        ld a,(hl)
        inc hl
        ld (ix+H_SPOS),a
        jr rc_done
ef_opos:
        ld a,(hl)
        inc hl
        ld (ix+H_OPOS),a
        jr rc_done
        IF F_VIB
ef_vib: ld a,(hl)
        inc hl
        ld (ix+H_ONDUR),a
        ld (ix+H_ONOFF),a
        ld a,(hl)
        inc hl
        ld (ix+H_OFFDUR),a
        xor a
        ld (ix+H_SLCNT),a
        ld (ix+H_TSL),a
        ld (ix+H_TSL+1),a
        jr rc_done
        ENDIF
        IF F_SLIDE
ef_slide:
        ld a,(hl)
        inc hl
        ld (ix+H_SLDEL),a
        or a
        jr nz,es_cnt
        ld a,(iy+C_LEVEL)
        cp 2
        ld a,0
        jr nz,es_cnt
        inc a
es_cnt: ld (ix+H_SLCNT),a
        ld (ix+H_SLACT),1
        call read_step
        ld (ix+H_SLSTEP),e
        ld (ix+H_SLSTEP+1),d
        xor a
        ld (ix+H_PORTA),a
        ld (ix+H_ONOFF),a
        jr rc_done
ef_porta:
        ld a,(hl)
        inc hl
        inc hl
        inc hl
        ld (ix+H_SLDEL),a
        ld (ix+H_SLCNT),a
        ld (ix+H_SLACT),1
        ld e,(hl)
        inc hl
        ld a,(hl)
        inc hl
        or a
        ld a,e
        jr z,ep_mag
        neg
ep_mag: push hl
        ld (ix+H_SLSTEP),a
        ld (ix+H_SLSTEP+1),0
        ld a,(ix+H_NOTE)
        ld (ix+H_TARGET),a
        call period
        push de
        ld a,(PREVN)
        ld (ix+H_NOTE),a
        call period
        IF TS
        ELSE
        ld (ix+H_PER),e
        ld (ix+H_PER+1),d
        ENDIF
        pop hl
        or a
        sbc hl,de
        ld (ix+H_DELTA),l
        ld (ix+H_DELTA+1),h
        ld a,(iy+C_LEVEL)
        or a
        jr z,ep_dir
        ld de,(PREVS)
        ld (ix+H_TSL),e
        ld (ix+H_TSL+1),d
ep_dir: ld e,(ix+H_TSL)
        ld d,(ix+H_TSL+1)
        call scmp
        jr nc,ep_on
        ld a,(ix+H_SLSTEP)
        or a
        jr z,ep_on
        neg
        ld (ix+H_SLSTEP),a
        ld (ix+H_SLSTEP+1),0FFh
ep_on:  ld (ix+H_PORTA),1
        ld (ix+H_ONOFF),0
        pop hl
        jp rc_done
        ; a portamento starts from the note and slide before the line, which
        ; its note (the line's last byte) has not yet changed
rc_prev:
        ld a,(ix+H_NOTE)
        ld (PREVN),a
        ld e,(ix+H_TSL)
        ld d,(ix+H_TSL+1)
        ld (PREVS),de
        jp rc_lp
        ENDIF
        IF F_ENVSL
ef_env: ld a,(hl)
        inc hl
        ld (iy+C_ENVSLD),a
        ld (iy+C_ENVSLC),a
        call read_step
        ld (iy+C_ENVSTP),e
        ld (iy+C_ENVSTP+1),d
        jp rc_done
        ENDIF

        IF F_SLIDE + F_ENVSL
; DE = the signed step word at HL (a step of 0 whatever its sign byte).
read_step:
        ld e,(hl)
        inc hl
        ld d,(hl)
        inc hl
        ld a,e
        or a
        ret nz
        ld d,a
        ret
        ENDIF

; A = envelope shape, HL = its period (high byte first).
env_on: ld (REGS+13),a
        ld a,1
        ld (SHF),a
        ld a,(hl)
        inc hl
        ld (iy+C_ENVB+1),a
        ld a,(hl)
        inc hl
        ld (iy+C_ENVB),a
        ld (ix+H_ENVON),10h
        xor a
        ld (iy+C_ENVSL),a
        ld (iy+C_ENVSL+1),a
        ld (iy+C_ENVSLC),a
        ld (ix+H_OPOS),a
        ret

env_off:
        ld (ix+H_ENVON),0
        ld (ix+H_OPOS),0
        ret

; Toggles a note on/off effect's state when its count runs out (A is lost).
ONOFF   MACRO
        LOCAL oo_1, oo_x
        ld a,(ix+H_ONOFF)
        or a
        jp z,oo_x
        jp m,oo_x
        dec a
        ld (ix+H_ONOFF),a
        jr nz,oo_x
        ld a,(ix+H_ON)
        xor 1
        ld (ix+H_ON),a
        ld a,(ix+H_ONDUR)
        jr nz,oo_1
        ld a,(ix+H_OFFDUR)
oo_1:   ld (ix+H_ONOFF),a
oo_x:
        ENDM

; The channel frame's rarer paths, ahead of it so that its short jumps
; reach them.
cf_silent:
        IF TS
        ld l,(ix+H_TONE)
        ld h,(ix+H_TONE+1)
        ELSE
        ; the caller stores HL next with ld (nn),hl: nn is the channel's
        ; tone in the frame, kept there
        pop hl
        push hl
        inc hl
        ld a,(hl)
        inc hl
        ld h,(hl)
        ld l,a
        ld a,(hl)
        inc hl
        ld h,(hl)
        ld l,a
        ENDIF
        ld c,0
cf_shift:
        ld a,(MIX)
        srl a
        ld (MIX),a
        IF F_VIB
        ONOFF
        ENDIF
        ret

cf_non: or (hl)
        rra
        ld (hl),a
        ld a,c
        rra
        and 1Fh
        xor 10h
        sub 10h
        add a,(ix+H_NACC)
        IF TS
        ld (iy+C_NOISEADD),a
        ELSE
        ld (CHIP1+C_NOISEADD),a
        ENDIF
        bit 5,b
        jp z,cf_m
        ld (ix+H_NACC),a
        jp cf_m
        IF F_AMPSL
cf_asl: bit 6,c
        jr z,cf_dn
        cp 15
        jr z,cf_as
        inc a
        jr cf_asw
cf_dn:  cp 0F1h
        jr z,cf_as
        dec a
cf_asw: ld (ix+H_AMPSL),a
cf_as:  ld h,a
        ld a,b
        and 0Fh
        add a,h
        jp p,cf_a1
        xor a
cf_a1:  cp 16
        jp c,cf_a2
        ld a,15
        jp cf_a2
        ENDIF

        ; past the sample's end: no tick, the position goes to the loop (an
        ; absent sample keeps it)
cf_past:
        ld e,(ix+H_SLEN)
        ld a,(ix+H_SAMP+1)
        or (ix+H_SAMP)
        jr z,cf_nt1
        ld a,c
        inc a
        cp e
        jr c,cf_nt2
        ld a,(ix+H_SLOOP)
cf_nt2: ld (ix+H_SPOS),a
cf_nt1: call cf_shift
        ld de,0
        ld c,e
        jp cf_tone

; One channel's frame: HL = its tone, C = its amplitude; the mixer bits
; go to MIX, the envelope and noise offsets to ENVADD and the chip.
chan_frame:
        bit 0,(ix+H_ON)
        jp z,cf_silent
        ; the tick at the sample position, and the position moved on (nothing
        ; else reads it in this frame); the last tick and past the end wrap
        ld a,(ix+H_SPOS)
        ld c,a
        inc a
        jr z,cf_past            ; 255: a command's position, or a loop past the end
        cp (ix+H_SLEN)
        jp c,cf_sp
        jr nz,cf_past
        ld a,(ix+H_SLOOP)
cf_sp:  ld (ix+H_SPOS),a
        ld a,c
        add a,a
        add a,a
        add a,(ix+H_SAMP)
        ld l,a
        adc a,(ix+H_SAMP+1)
        sub l
        ld h,a
        ld c,(hl)
        inc hl
        ld b,(hl)
        inc hl
        ld e,(hl)
        inc hl
        ld d,(hl)
        IF F_TACC
        ld l,(ix+H_TACC)
        ld h,(ix+H_TACC+1)
        add hl,de
        bit 6,b
        jp z,cf_t
        ld (ix+H_TACC),l
        ld (ix+H_TACC+1),h
cf_t:   ex de,hl
        ENDIF
        ; the mixer's noise off (bit 7) and tone off (bit 4) bits in at 5
        ; and 2, the channels before them moved down (on both paths: the
        ; sign of the and, which rrca keeps, tells the noise off)
        ; the sample's extra offset, signed 5 bits, with its sum: to the
        ; noise, or the envelope (where an offset of 0 adds the sum as it is)
        ld a,b
        and 90h
        rrca
        ld hl,MIX
        jp p,cf_non
        or (hl)
        rra
        ld (hl),a
        ld a,c
        and 3Eh
        jr nz,cf_eo
        or (ix+H_EACC)
        jp z,cf_m
        jr cf_x2
cf_eo:  rra
        xor 10h
        sub 10h
        add a,(ix+H_EACC)
        bit 5,b
        jr z,cf_x2
        ld (ix+H_EACC),a
cf_x2:  dec hl                  ; ENVADD
        add a,(hl)
        ld (hl),a
cf_m:
        IF F_AMPSL
        ; amplitude with its slide
        ld a,(ix+H_AMPSL)
        bit 7,c
        jp nz,cf_asl
        or a
        jp nz,cf_as
        ENDIF
        ld a,b
        and 0Fh
cf_a2:  or (ix+H_VOL)
        ld hl,VOLTAB
        add a,l
        ld l,a
        adc a,h
        sub l
        ld h,a
        ld a,(hl)
        bit 0,c
        jr nz,cf_ne
        or (ix+H_ENVON)
cf_ne:  ld c,a
        IF F_VIB
        ONOFF
        ENDIF
        ; on into the tone

; HL = the tone, kept for silent frames (two chips; one chip's frame keeps
; it where it is written). Its bits above 12 go to the chip as they are:
; the tone registers keep 12 bits.
TONE_KEEP MACRO
        IF TS
        ld (ix+H_TONE),l
        ld (ix+H_TONE+1),h
        ENDIF
        ENDM

; DE = the sample's tone: adds the note's period (with the ornament) and the
; tone slide, moves the slide on; HL = the tone, also kept for silent frames.
; C is kept.
cf_tone:
        ld a,(ix+H_OLEN)
        or a
        IF TS
        ld a,(ix+H_NOTE)
        jp z,ct_n2              ; a note is 0..95
        ld b,a
        ELSE
        jp z,ct_per
        ld b,(ix+H_NOTE)
        ENDIF
        ld a,(ix+H_OPOS)
        ld l,a
        inc a
        jr z,ct_past            ; 255: as past the end
        cp (ix+H_OLEN)
        jp c,ct_o
        jr nz,ct_past
        ld a,(ix+H_OLOOP)
ct_o:   ld (ix+H_OPOS),a
        ld a,l
        add a,(ix+H_ORN)
        ld l,a
        adc a,(ix+H_ORN+1)
        sub l
        ld h,a
        ld a,b
        add a,(hl)
        cp 96                   ; a note as it is; below 0 (a byte from
        jp c,ct_n2              ; 128 on) to 0, above 95 to 95
        add a,a
        ld a,95
        jr nc,ct_n2
        xor a
        jr ct_n2
        ; past the end (set by a command): no step, the position goes to
        ; the loop (from 255 on to 0)
ct_past:
        cp (ix+H_OLEN)
        jr c,ct_p
        ld a,(ix+H_OLOOP)
ct_p:   ld (ix+H_OPOS),a
        ld a,b
ct_n2:  add a,a
        IF TS
        ld hl,(CURNT)
        ELSE
        ld hl,CHIP1+C_NT
        ENDIF
        add a,l
        ld l,a
        jp nc,ct_n3
        inc h
ct_n3:  ld a,(hl)
        inc hl
        ld h,(hl)
        ld l,a
        add hl,de
        IF F_SLIDE
        bit 0,(ix+H_SLACT)
        jr nz,ct_slide
        ENDIF
        TONE_KEEP
        ret
        IF TS
        ELSE
        ; no ornament: the note's period as kept
ct_per: ld l,(ix+H_PER)
        ld h,(ix+H_PER+1)
        add hl,de
        IF F_SLIDE
        bit 0,(ix+H_SLACT)
        jr nz,ct_slide
        ENDIF
        ret
        ENDIF
        IF F_SLIDE
        ; a slide running, or its offset kept: idle again when both are 0
ct_slide:
        ld e,(ix+H_TSL)
        ld d,(ix+H_TSL+1)
        add hl,de
        TONE_KEEP
        ld a,(ix+H_SLCNT)
        or a
        jr z,ct_idle
        ret m
        dec a
        ld (ix+H_SLCNT),a
        ret nz
        push hl
        ld l,(ix+H_TSL)
        ld h,(ix+H_TSL+1)
        ld e,(ix+H_SLSTEP)
        ld d,(ix+H_SLSTEP+1)
        add hl,de
        ld (ix+H_TSL),l
        ld (ix+H_TSL+1),h
        ld a,(ix+H_SLDEL)
        ld (ix+H_SLCNT),a
        ld a,(ix+H_PORTA)
        or a
        jr z,ct_ret
        ld e,(ix+H_DELTA)
        ld d,(ix+H_DELTA+1)
        bit 7,(ix+H_SLSTEP+1)
        jr z,ct_up
        call scmp
        jr c,ct_end
        jr z,ct_end
        jr ct_ret
ct_up:  call scmp
        jr c,ct_ret
ct_end: ld a,(ix+H_TARGET)
        ld (ix+H_NOTE),a
        IF TS
        ELSE
        call period
        ld (ix+H_PER),e
        ld (ix+H_PER+1),d
        ENDIF
        xor a
        ld (ix+H_SLCNT),a
        ld (ix+H_TSL),a
        ld (ix+H_TSL+1),a
ct_ret: pop hl
        ret
ct_idle:
        ld a,d
        or e
        ret nz
        ld (ix+H_SLACT),a
        ENDIF
        ret

        IF SONG
; Written by the export for the song, per chip: its features level, then
; its note table packed as PackZxNoteTable packs it.
block1: ds BLOCK_SIZE
        IF TS
block2: ds BLOCK_SIZE
        ENDIF
        ELSE
s_pt:   db "ProTracker 3."
s_zk:   db "Zelvik Tracker II"

nt_ptrs:
        dw nt0, nt1, nt2, nt3, nt4

        include "note_tables.inc"
        ENDIF

code_end:
        ; Read by the build and not part of the image: code and variable
        ; lengths, and where the song's blocks are (0 in the general player).
        IF SONG
        dw code_end - start, vars_size, block1 - start
        ELSE
        dw code_end - start, vars_size, 0
        ENDIF

; Chip block (IY).
C_MOD   equ 0           ; module address
C_POS   equ 2           ; current position byte
C_LOOP  equ 4           ; loop position byte
C_PAT   equ 6           ; pattern table
C_DELAY equ 8
C_DELCNT equ 9
C_ENVB  equ 10          ; envelope base period
C_ENVSL equ 12          ; envelope slide
C_ENVSLC equ 14
C_ENVSLD equ 15
C_ENVSTP equ 16
C_NOISEB equ 18
C_NOISEADD equ 19       ; right after C_NOISEB: one chip reads both as a word
C_LEVEL equ 20
C_STOP  equ 21
C_SEL   equ 22          ; chip select value (two chips)
C_EARLY equ 23          ; 1: the count runs to the tick before a pattern's
                        ; end; 2: the next pattern started in that tick, 3:
                        ; from the loop
C_NT    equ 24          ; 96 periods
CH0     equ C_NT + 192  ; three channel blocks

; Channel block (IX).
H_PTR   equ 0           ; stream, then skip and its count: in this order
H_SKIP  equ 2           ; (a new pattern steps through them)
H_SKC   equ 3
H_SAMP  equ 4           ; sample ticks, 0 = none
H_ORN   equ 6           ; ornament steps
H_SPOS  equ 8
H_OPOS  equ 9
H_ON    equ 10
H_NOTE  equ 11
H_TARGET equ 12
H_SLDEL equ 13
H_SLCNT equ 14
H_SLSTEP equ 15
H_DELTA equ 17
H_PORTA equ 19
H_TSL   equ 20          ; tone slide
H_ONDUR equ 22
H_OFFDUR equ 23
H_ONOFF equ 24
H_TONE  equ 25          ; two chips: last tone, kept while silent
H_PER   equ 25          ; one chip: the note's period
H_TACC  equ 27
H_AMPSL equ 29
H_EACC  equ 30
H_NACC  equ 31
H_VOL   equ 32          ; volume * 16
H_ENVON equ 33          ; 10h = envelope on
H_SLEN  equ 34          ; sample length and loop
H_SLOOP equ 35
H_OLEN  equ 36          ; ornament length and loop
H_OLOOP equ 37
H_SNUM  equ 38          ; sample and ornament numbers
H_ONUM  equ 39
H_SLACT equ 40          ; 0: no slide and no slide offset (the tone skips them)
H_SIZE  equ 41

CHIP_SIZE equ CH0 + 3*H_SIZE

; Variables: the volume table (rows 1..15), the frame being built (shared
; by the chips: each is written out as soon as it is computed), then the
; chip blocks.
VOLTAB  equ code_end - 16
REGS    equ VOLTAB + 256        ; R0..R13
ENVADD  equ REGS + 6            ; the frame's envelope offset, then R6
MIX     equ REGS + 7            ; the mixer built in R7, right after ENVADD:
                                ; the channel frame steps to it
SHF     equ REGS + 14           ; R13 is to be written
CURMOD  equ SHF + 1             ; module of the chip being played
PREVN   equ CURMOD + 2          ; the channel's note and tone slide before it
PREVS   equ PREVN + 1
        IF TS
CURNT   equ PREVS + 2           ; note table of the chip being played
CHIP1   equ CURNT + 2
        ELSE
CHIP1   equ PREVS + 2
        ENDIF
        IF TS
CHIP2   equ CHIP1 + CHIP_SIZE
vars_size equ CHIP2 + CHIP_SIZE - code_end
        ELSE
vars_size equ CHIP1 + CHIP_SIZE - code_end
        ENDIF
module1 equ code_end + vars_size
