| The SNDH player of the Atari ST export: plays the ProTracker 3 module that
| follows this image, tick for tick as the tracker's player engine plays the
| module the tracker reads from those bytes.
|
| Plain 68000 code, position independent (every reference is PC-relative or
| through a register), byte access only to the module (its words may sit at
| odd addresses). It writes nothing but its own variables (inside the image),
| the stack and the YM ports 0xFF8800 (select) and 0xFF8802 (data).
|
| Image layout: three branches (init, exit, play) at 0, 4 and 8, "SNDH" at 12,
| "HDNS" at 16 (the exporter inserts the tags between the two), then the code,
| the tables, the variables, and as the image's last word the chip clock the
| module was written for, in units of 100 Hz (the exporter patches it). The
| module starts right after that word.
|
| Periods are converted from that clock to the ST's 2 MHz YM:
|   out = floor((period * 20000 + floor(d / 2)) / d), d = clock / 100 Hz,
| which is period * 2 MHz / clock rounded half up, then limited to the
| register's range (4095 tone, 31 noise, 65535 envelope).
|
| Branches are written jXX / jra / jbsr so that the assembler picks the
| shortest form.

        .text

| ---- PT3 header offsets ----
        .set    PT_VERSION, 13
        .set    PT_TABLE, 99
        .set    PT_SPEED, 100
        .set    PT_LOOP, 102
        .set    PT_PATTERNS, 103
        .set    PT_SAMPLES, 105
        .set    PT_ORNAMENTS, 169
        .set    PT_POSITIONS, 201

| ---- Variables (offsets from `vars`, held in a6) ----
        .set    V_MOD, 0                | long: module address
        .set    V_TABLE, 4              | long: note table in use
        .set    V_POSLIST, 8            | long: position list
        .set    V_PATTAB, 12            | long: pattern table
        .set    V_ENVBASE, 16           | word: envelope period of the last shape
        .set    V_ENVSLIDE, 18          | word: running envelope slide
        .set    V_ENVSTEP, 20           | word: envelope slide step
        .set    V_LINEENV, 22           | word: envelope period of the line read
        .set    V_NPOS, 24              | word: positions, 0..256
        .set    V_POS, 26               | word: current position
        .set    V_LOOP, 28              | word: loop position
        .set    V_LINE, 30              | word: next line to read
        .set    V_FENV, 32              | word: frame's envelope period
        .set    V_LEVEL, 34             | features level 0..2
        .set    V_DELAY, 35             | speed
        .set    V_DELAYCNT, 36          | ticks until the next line
        .set    V_NOISEBASE, 37
        .set    V_NOISEADD, 38
        .set    V_ENVADD, 39            | samples' envelope offsets of this tick
        .set    V_ENVSLCNT, 40
        .set    V_ENVSLDLY, 41
        .set    V_DNOISE, 42            | noise as the pattern's streams set it
        .set    V_LNOISE, 43            | noise of the line read
        .set    V_ENDED, 44             | the pattern's streams have ended
        .set    V_SHAPE, 45             | envelope shape
        .set    V_PENDING, 46           | a cell gave a shape since the last frame
        .set    V_MIXER, 47             | frame's mixer, 6 bits
        .set    V_FNOISE, 48            | frame's noise
        .set    V_READY, 49             | init has run
        .set    V_CHAN, 50              | three channels of C_SIZE bytes

| ---- Channel (offsets from a5) ----
        .set    C_STREAM, 0             | long: next byte of the channel's stream
        .set    C_SLIDESTEP, 4          | word
        .set    C_SLIDEDELTA, 6         | word: portamento distance
        .set    C_TONESLIDE, 8          | word
        .set    C_TONE, 10              | word: tone period of this tick
        .set    C_TONEACC, 12           | word
        .set    C_SKIP, 14              | lines per stream line (0 = 256)
        .set    C_COUNTER, 15           | lines until the stream's next line
        .set    C_DORN, 16              | ornament as the stream sets it
        .set    C_NOTE_IN, 17           | the cell read: note (255 none, 254 release)
        .set    C_SMP_IN, 18            |   sample
        .set    C_ORN_IN, 19            |   ornament
        .set    C_VOL_IN, 20            |   volume
        .set    C_ENV_IN, 21            |   envelope type
        .set    C_CMD_IN, 22            |   command
        .set    C_DLY_IN, 23            |   command delay
        .set    C_PAR_IN, 24            |   command parameter
        .set    C_SMPPOS, 25
        .set    C_ORNPOS, 26
        .set    C_SOUNDON, 27
        .set    C_TARGET, 28            | note a portamento ends on
        .set    C_NOTE, 29
        .set    C_SLIDEDELAY, 30
        .set    C_SLIDECNT, 31          | signed
        .set    C_PORTA, 32
        .set    C_ONDUR, 33
        .set    C_OFFDUR, 34
        .set    C_ONOFFCNT, 35          | signed
        .set    C_AMP, 36               | amplitude register of this tick
        .set    C_AMPSLIDE, 37          | signed, -15..15
        .set    C_ENVACC, 38
        .set    C_NOISEACC, 39
        .set    C_CURSMP, 40
        .set    C_ENVUSE, 41
        .set    C_CURORN, 42
        .set    C_CURVOL, 43
        .set    C_SIZE, 44

        .set    VARS_SIZE, V_CHAN + 3 * C_SIZE
        .set    YM, 0xff8800

start:
        bra.w   init
        bra.w   exit
        bra.w   play
        .ascii  "SNDH"
        .ascii  "HDNS"

| ---- init: d0 = tune number (the file holds one tune) ----
init:
        movem.l d0-d7/a0-a6,-(sp)
        lea     vars(pc),a6
        movea.l a6,a0
        move.w  #VARS_SIZE/2-1,d0
1:      clr.w   (a0)+
        dbra    d0,1b
        lea     module(pc),a3
        move.l  a3,V_MOD(a6)

        | Features level from the header text.
        moveq   #0,d2
        lea     text_pt(pc),a0
        movea.l a3,a1
        moveq   #12,d1
2:      cmpm.b  (a0)+,(a1)+
        dbne    d1,2b
        jne     4f
        moveq   #1,d2
        move.b  PT_VERSION(a3),d0
        cmp.b   #'0',d0
        jcs     6f
        cmp.b   #'5',d0
        jhi     3f
        moveq   #0,d2
        jra     6f
3:      cmp.b   #'7',d0
        jcs     6f
        cmp.b   #'9',d0
        jhi     6f
        moveq   #2,d2
        jra     6f
4:      lea     text_zk(pc),a0
        movea.l a3,a1
        moveq   #16,d1
5:      cmpm.b  (a0)+,(a1)+
        dbne    d1,5b
        jne     6f
        moveq   #1,d2
6:      move.b  d2,V_LEVEL(a6)

        | Note table: every number from 4 up is table 4.
        moveq   #0,d0
        move.b  PT_TABLE(a3),d0
        cmp.b   #4,d0
        jls     7f
        moveq   #4,d0
7:      mulu.w  #192,d0
        lea     note_tables(pc),a0
        adda.l  d0,a0
        move.l  a0,V_TABLE(a6)

        | Speed 0 plays as 1; the first tick reads line 0.
        move.b  PT_SPEED(a3),d0
        jne     8f
        moveq   #1,d0
8:      move.b  d0,V_DELAY(a6)
        move.b  #1,V_DELAYCNT(a6)

        | Positions end at a byte 255 or after 256.
        lea     PT_POSITIONS(a3),a0
        move.l  a0,V_POSLIST(a6)
        moveq   #0,d0
9:      cmp.b   #255,(a0)+
        jeq     10f
        addq.w  #1,d0
        cmp.w   #256,d0
        jcs     9b
10:     move.w  d0,V_NPOS(a6)
        moveq   #0,d1
        move.b  PT_LOOP(a3),d1
        subq.w  #1,d0
        jpl     11f
        moveq   #0,d0
11:     cmp.w   d0,d1
        jls     12f
        move.w  d0,d1
12:     move.w  d1,V_LOOP(a6)

        lea     PT_PATTERNS(a3),a0
        jbsr    read_word
        lea     0(a3,d0.l),a0
        move.l  a0,V_PATTAB(a6)

        lea     V_CHAN(a6),a5
        moveq   #2,d1
13:     move.b  #1,C_CURSMP(a5)
        move.b  #15,C_CURVOL(a5)
        lea     C_SIZE(a5),a5
        dbra    d1,13b

        tst.w   V_NPOS(a6)
        jeq     14f
        moveq   #0,d0
        jbsr    start_pattern
14:     move.b  #1,V_READY(a6)
        movem.l (sp)+,d0-d7/a0-a6
        rts

| ---- exit: silences the chip ----
exit:
        movem.l d0/a4/a6,-(sp)
        lea     vars(pc),a6
        clr.b   V_READY(a6)
        lea     YM,a4
        moveq   #8,d0
1:      move.b  d0,(a4)
        clr.b   2(a4)
        addq.b  #1,d0
        cmp.b   #11,d0
        jcs     1b
        move.b  #7,(a4)
        move.b  #0xff,2(a4)
        movem.l (sp)+,d0/a4/a6
        rts

| ---- play: one tick ----
play:
        movem.l d0-d7/a0-a6,-(sp)
        lea     vars(pc),a6
        tst.b   V_READY(a6)
        jeq     4f
        movea.l V_MOD(a6),a3
        tst.w   V_NPOS(a6)
        jeq     3f                      | nothing to play: the silent start frame
        subq.b  #1,V_DELAYCNT(a6)
        jne     2f
        jbsr    decode_line
        tst.b   d0
        jeq     1f
        move.w  V_POS(a6),d0            | pattern end: the next position
        addq.w  #1,d0
        cmp.w   V_NPOS(a6),d0
        jcs     5f
        move.w  V_LOOP(a6),d0
5:      move.w  d0,V_POS(a6)
        jbsr    start_pattern
        jbsr    decode_line             | a pattern has at least one line
1:      move.b  V_LNOISE(a6),V_NOISEBASE(a6)
        lea     V_CHAN(a6),a5
        jbsr    read_cell
        lea     C_SIZE(a5),a5
        jbsr    read_cell
        lea     C_SIZE(a5),a5
        jbsr    read_cell
        addq.w  #1,V_LINE(a6)
        move.b  V_DELAY(a6),V_DELAYCNT(a6)
2:      bsr     compute_frame
3:      bsr     write_frame
4:      movem.l (sp)+,d0-d7/a0-a6
        rts

| d0.l := the little-endian word at a0 (any address); Z set when it is 0.
read_word:
        moveq   #0,d0
        move.b  1(a0),d0
        lsl.w   #8,d0
        move.b  (a0),d0
        tst.w   d0
        rts

| Starts the pattern of position d0.w.
start_pattern:
        movea.l V_POSLIST(a6),a0
        moveq   #0,d1
        move.b  0(a0,d0.w),d1
        divu.w  #3,d1
        mulu.w  #6,d1
        movea.l V_PATTAB(a6),a0
        adda.l  d1,a0
        lea     V_CHAN(a6),a5
        moveq   #2,d2
1:      bsr     read_word
        addq.l  #2,a0
        lea     0(a3,d0.l),a1
        move.l  a1,C_STREAM(a5)
        move.b  #1,C_SKIP(a5)
        move.b  #1,C_COUNTER(a5)
        clr.b   C_DORN(a5)
        lea     C_SIZE(a5),a5
        dbra    d2,1b
        clr.b   V_DNOISE(a6)
        clr.b   V_ENDED(a6)
        clr.w   V_LINE(a6)
        rts

| Reads the cells of the next line into the channels; d0 = 1 at the
| pattern's end (then nothing is read), else 0. A pattern whose streams end
| before line 0 has one empty line.
decode_line:
        tst.b   V_ENDED(a6)
        jne     9f
        cmp.w   #256,V_LINE(a6)
        jcc     9f
        clr.w   V_LINEENV(a6)
        lea     V_CHAN(a6),a5
        moveq   #2,d1
1:      move.b  #255,C_NOTE_IN(a5)
        clr.w   C_SMP_IN(a5)
        clr.w   C_VOL_IN(a5)
        clr.w   C_CMD_IN(a5)
        clr.b   C_PAR_IN(a5)
        lea     C_SIZE(a5),a5
        dbra    d1,1b
        lea     V_CHAN(a6),a5
        moveq   #0,d3
2:      subq.b  #1,C_COUNTER(a5)
        jne     4f
        movea.l C_STREAM(a5),a0
        tst.w   d3
        jne     3f
        tst.b   (a0)
        jne     3f
        move.b  #1,V_ENDED(a6)          | channel A's stream ends the pattern
        tst.w   V_LINE(a6)
        jne     9f
        clr.b   V_LNOISE(a6)
        moveq   #0,d0
        rts
3:      bsr     read_stream_line
        move.l  a0,C_STREAM(a5)
        move.b  C_SKIP(a5),C_COUNTER(a5)
4:      lea     C_SIZE(a5),a5
        addq.w  #1,d3
        cmp.w   #3,d3
        jcs     2b
        move.b  V_DNOISE(a6),V_LNOISE(a6)
        moveq   #0,d0
        rts
9:      moveq   #1,d0
        rts

| Reads one line of the stream at a0 into the cell of channel a5: state
| commands up to the line's end, then the parameters of its effect.
read_stream_line:
        moveq   #0,d4                   | effect byte of the line
rl_next:
        moveq   #0,d0
        move.b  (a0)+,d0
        cmp.b   #0x10,d0
        jcs     rl_low
        cmp.b   #0x20,d0
        jcs     rl_env1
        cmp.b   #0x40,d0
        jcs     rl_noise
        cmp.b   #0x50,d0
        jcs     rl_orn
        cmp.b   #0xb0,d0
        jcs     rl_note
        jeq     rl_envoff
        cmp.b   #0xb1,d0
        jeq     rl_skip
        cmp.b   #0xc0,d0
        jcs     rl_envb
        jeq     rl_release
        cmp.b   #0xd0,d0
        jcs     rl_volume
        jeq     rl_effect
        cmp.b   #0xf0,d0
        jcs     rl_sample
        move.b  #15,C_ENV_IN(a5)        | 0xF0..0xFF: envelope off, ornament, sample
        sub.b   #0xf0,d0
        move.b  d0,C_ORN_IN(a5)
        move.b  d0,C_DORN(a5)
        jbsr    rl_sample_byte
        jra     rl_next
rl_low:
        tst.b   d0
        jeq     rl_next
        cmp.b   #0x09,d0
        jhi     rl_next
        cmp.b   #0x06,d0
        jeq     rl_next
        cmp.b   #0x07,d0
        jeq     rl_next
        move.b  d0,d4
        jra     rl_next
rl_env1:
        sub.b   #0x10,d0
        jne     1f
        move.b  #15,C_ENV_IN(a5)
        jra     2f
1:      move.b  d0,C_ENV_IN(a5)
        jbsr    rl_envelope
2:      move.b  C_DORN(a5),C_ORN_IN(a5)
        jbsr    rl_sample_byte
        jra     rl_next
rl_noise:
        sub.b   #0x20,d0
        move.b  d0,V_DNOISE(a6)
        jra     rl_next
rl_orn:
        sub.b   #0x40,d0
        move.b  d0,C_ORN_IN(a5)
        move.b  d0,C_DORN(a5)
        jne     rl_next
        tst.b   C_ENV_IN(a5)            | ornament 0 without a type is envelope off
        jne     rl_next
        move.b  #15,C_ENV_IN(a5)
        jra     rl_next
rl_note:
        sub.b   #0x50,d0
        move.b  d0,C_NOTE_IN(a5)
        jra     rl_effect
rl_envoff:
        move.b  #15,C_ENV_IN(a5)
        move.b  C_DORN(a5),C_ORN_IN(a5)
        jra     rl_next
rl_skip:
        move.b  (a0)+,C_SKIP(a5)
        jra     rl_next
rl_envb:
        sub.b   #0xb1,d0
        move.b  d0,C_ENV_IN(a5)
        jbsr    rl_envelope
        move.b  C_DORN(a5),C_ORN_IN(a5)
        jra     rl_next
rl_release:
        move.b  #254,C_NOTE_IN(a5)
        jra     rl_effect
rl_volume:
        sub.b   #0xc0,d0
        move.b  d0,C_VOL_IN(a5)
        jra     rl_next
rl_sample:
        sub.b   #0xd0,d0
        move.b  d0,C_SMP_IN(a5)
        jra     rl_next

rl_effect:
        tst.b   d4
        jeq     9f
        cmp.b   #0x01,d4
        jeq     1f
        cmp.b   #0x08,d4
        jeq     2f
        cmp.b   #0x02,d4
        jeq     4f
        cmp.b   #0x05,d4
        jeq     5f
        cmp.b   #0x09,d4
        jeq     6f
        addq.b  #1,d4                   | 0x03, 0x04: sample, ornament position
        move.b  d4,C_CMD_IN(a5)
        move.b  (a0)+,C_PAR_IN(a5)
9:      rts
1:      moveq   #1,d2                   | tone slide: 1 down, 2 up
        jra     3f
2:      moveq   #9,d2                   | envelope slide: 9 down, 10 up
3:      bsr     rl_delay
        jbsr    read_word
        addq.l  #2,a0
        jpl     7f
        addq.b  #1,d2
        neg.w   d0
7:      move.b  d2,C_CMD_IN(a5)
        move.b  d0,C_PAR_IN(a5)
        rts
4:      move.b  #3,C_CMD_IN(a5)         | portamento: the distance is the player's own
        jbsr    rl_delay
        addq.l  #2,a0
        jbsr    read_word
        addq.l  #2,a0
        jpl     8f
        neg.w   d0
8:      move.b  d0,C_PAR_IN(a5)
        rts
5:      move.b  #6,C_CMD_IN(a5)         | on/off: on-time * 16 + off-time
        move.b  (a0)+,d0
        lsl.b   #4,d0
        add.b   (a0)+,d0
        move.b  d0,C_PAR_IN(a5)
        rts
6:      move.b  #11,C_CMD_IN(a5)
        move.b  (a0)+,C_PAR_IN(a5)
        rts

| Command delay: the next byte, at most 15.
rl_delay:
        move.b  (a0)+,d0
        cmp.b   #15,d0
        jls     1f
        moveq   #15,d0
1:      move.b  d0,C_DLY_IN(a5)
        rts

rl_envelope:
        move.b  (a0)+,d0
        lsl.w   #8,d0
        move.b  (a0)+,d0
        move.w  d0,V_LINEENV(a6)
        rts

rl_sample_byte:
        move.b  (a0)+,d0
        lsr.b   #1,d0
        and.b   #31,d0
        move.b  d0,C_SMP_IN(a5)
        rts

| Applies the cell read into channel a5 to its playing state.
read_cell:
        move.b  C_NOTE(a5),d2           | the note and slide before the cell
        move.w  C_TONESLIDE(a5),d3
        move.b  C_NOTE_IN(a5),d0
        cmp.b   #96,d0
        jcs     1f
        cmp.b   #254,d0
        jne     3f
        clr.b   C_SOUNDON(a5)
        jra     2f
1:      move.b  #1,C_SOUNDON(a5)
        move.b  d0,C_NOTE(a5)
2:      clr.b   C_SMPPOS(a5)
        clr.b   C_ORNPOS(a5)
        clr.b   C_SLIDECNT(a5)
        clr.b   C_ONOFFCNT(a5)
        clr.w   C_TONESLIDE(a5)
        clr.w   C_TONEACC(a5)
        clr.b   C_AMPSLIDE(a5)
        clr.b   C_ENVACC(a5)
        clr.b   C_NOISEACC(a5)
        move.b  C_SMP_IN(a5),d1
        jeq     3f
        move.b  d1,C_CURSMP(a5)
3:      move.b  C_ENV_IN(a5),d1
        jeq     5f
        cmp.b   #15,d1
        jeq     4f
        move.b  #1,C_ENVUSE(a5)         | shapes 1..14
        move.w  V_LINEENV(a6),V_ENVBASE(a6)
        move.b  d1,V_SHAPE(a6)
        move.b  #1,V_PENDING(a6)
        move.b  C_ORN_IN(a5),C_CURORN(a5)
        clr.b   C_ORNPOS(a5)
        clr.w   V_ENVSLIDE(a6)
        clr.b   V_ENVSLCNT(a6)
        jra     6f
4:      clr.b   C_ENVUSE(a5)
        move.b  C_ORN_IN(a5),C_CURORN(a5)
        clr.b   C_ORNPOS(a5)
        jra     6f
5:      move.b  C_ORN_IN(a5),d1
        jeq     6f
        move.b  d1,C_CURORN(a5)
        clr.b   C_ORNPOS(a5)
6:      move.b  C_VOL_IN(a5),d1
        jeq     7f
        move.b  d1,C_CURVOL(a5)
7:      moveq   #0,d1
        move.b  C_CMD_IN(a5),d1
        jeq     rc_done
        moveq   #0,d4
        move.b  C_DLY_IN(a5),d4
        moveq   #0,d5
        move.b  C_PAR_IN(a5),d5
        cmp.b   #2,d1
        jls     rc_slide
        cmp.b   #3,d1
        jeq     rc_porta
        cmp.b   #4,d1
        jeq     rc_smppos
        cmp.b   #5,d1
        jeq     rc_ornpos
        cmp.b   #6,d1
        jeq     rc_onoff
        cmp.b   #10,d1
        jls     rc_envslide
        cmp.b   #11,d1
        jeq     rc_speed
        rts
rc_slide:
        move.b  d4,C_SLIDEDELAY(a5)
        move.b  d4,d0
        jne     1f
        cmp.b   #2,V_LEVEL(a6)          | level 2: delay 0 gives one step
        jne     1f
        moveq   #1,d0
1:      move.b  d0,C_SLIDECNT(a5)
        cmp.b   #1,d1
        jeq     2f
        neg.w   d5
2:      move.w  d5,C_SLIDESTEP(a5)
        clr.b   C_PORTA(a5)
        clr.b   C_ONOFFCNT(a5)
        rts
rc_porta:
        move.b  C_NOTE_IN(a5),d0
        cmp.b   #254,d0
        jeq     rc_done
        cmp.b   #96,d0
        jcs     1f
        tst.b   V_LEVEL(a6)             | level 0 needs a note
        jeq     rc_done
1:      move.b  d4,C_SLIDEDELAY(a5)
        move.b  d4,C_SLIDECNT(a5)
        movea.l V_TABLE(a6),a0
        moveq   #0,d0
        move.b  C_NOTE(a5),d0
        add.w   d0,d0
        move.w  0(a0,d0.w),d6
        moveq   #0,d0
        move.b  d2,d0
        add.w   d0,d0
        sub.w   0(a0,d0.w),d6
        move.w  d6,C_SLIDEDELTA(a5)
        move.b  C_NOTE(a5),C_TARGET(a5)
        move.b  d2,C_NOTE(a5)
        tst.b   V_LEVEL(a6)
        jeq     2f
        move.w  d3,C_TONESLIDE(a5)
2:      ext.l   d6
        move.w  C_TONESLIDE(a5),d0
        ext.l   d0
        sub.l   d0,d6
        jpl     3f
        neg.w   d5
3:      move.w  d5,C_SLIDESTEP(a5)
        move.b  #1,C_PORTA(a5)
        clr.b   C_ONOFFCNT(a5)
        rts
rc_smppos:
        move.b  d5,C_SMPPOS(a5)
        rts
rc_ornpos:
        move.b  d5,C_ORNPOS(a5)
        rts
rc_onoff:
        move.b  d5,d0
        and.b   #15,d0
        move.b  d0,C_OFFDUR(a5)
        lsr.b   #4,d5
        move.b  d5,C_ONDUR(a5)
        move.b  d5,C_ONOFFCNT(a5)
        clr.b   C_SLIDECNT(a5)
        clr.w   C_TONESLIDE(a5)
        rts
rc_envslide:
        cmp.b   #9,d1
        jcs     rc_done
        move.b  d4,V_ENVSLDLY(a6)
        move.b  d4,V_ENVSLCNT(a6)
        cmp.b   #9,d1
        jeq     1f
        neg.w   d5
1:      move.w  d5,V_ENVSTEP(a6)
        rts
rc_speed:
        tst.b   d5
        jeq     rc_done
        move.b  d5,V_DELAY(a6)
rc_done:
        rts

| One tick of the three channels and the frame's noise and envelope.
compute_frame:
        clr.b   V_ENVADD(a6)
        moveq   #0,d7
        lea     V_CHAN(a6),a5
        jbsr    compute_channel
        lea     C_SIZE(a5),a5
        jbsr    compute_channel
        lea     C_SIZE(a5),a5
        jbsr    compute_channel
        move.b  d7,V_MIXER(a6)
        move.b  V_NOISEBASE(a6),d0
        add.b   V_NOISEADD(a6),d0
        and.b   #31,d0
        move.b  d0,V_FNOISE(a6)
        move.b  V_ENVADD(a6),d0
        ext.w   d0
        add.w   V_ENVSLIDE(a6),d0
        add.w   V_ENVBASE(a6),d0
        move.w  d0,V_FENV(a6)
        move.b  V_ENVSLCNT(a6),d0
        jeq     1f
        subq.b  #1,d0
        move.b  d0,V_ENVSLCNT(a6)
        jne     1f
        move.b  V_ENVSLDLY(a6),V_ENVSLCNT(a6)
        move.w  V_ENVSTEP(a6),d0
        add.w   d0,V_ENVSLIDE(a6)
1:      rts

| One tick of channel a5; d7 collects the mixer.
| a1 sample, d5 its length (0 none); a2 ornament, d4 its length (0 none);
| a0 the sample tick, d6 set while there is one; d3 the tone.
compute_channel:
        tst.b   C_SOUNDON(a5)
        jne     1f
        clr.b   C_AMP(a5)
        jra     cc_mixer
1:      moveq   #0,d5
        moveq   #0,d0
        move.b  C_CURSMP(a5),d0
        add.w   d0,d0
        lea     PT_SAMPLES(a3),a0
        adda.w  d0,a0
        jbsr    read_word
        jeq     2f
        lea     0(a3,d0.l),a1
        move.b  1(a1),d5
        cmp.b   #64,d5                  | the tracker keeps 64 ticks of a sample
        jls     2f
        moveq   #64,d5
2:      moveq   #0,d4
        moveq   #0,d0
        move.b  C_CURORN(a5),d0
        jeq     3f                      | ornament 0 is none
        add.w   d0,d0
        lea     PT_ORNAMENTS(a3),a0
        adda.w  d0,a0
        jbsr    read_word
        jeq     3f
        lea     0(a3,d0.l),a2
        move.b  1(a2),d4

3:      moveq   #0,d3                   | tone offset of the sample tick
        moveq   #0,d6
        tst.b   d5
        jeq     4f
        moveq   #0,d0
        move.b  C_SMPPOS(a5),d0
        cmp.b   d5,d0
        jcc     4f
        add.w   d0,d0
        add.w   d0,d0
        lea     2(a1,d0.w),a0
        moveq   #1,d6
        move.b  3(a0),d3
        lsl.w   #8,d3
        move.b  2(a0),d3
        add.w   C_TONEACC(a5),d3
        btst    #6,1(a0)
        jeq     4f
        move.w  d3,C_TONEACC(a5)

4:      moveq   #0,d0                   | note plus ornament step, 8 bits signed
        move.b  C_NOTE(a5),d0
        tst.b   d4
        jeq     6f
        moveq   #0,d1
        move.b  C_ORNPOS(a5),d1
        cmp.b   d4,d1
        jcc     6f
        add.b   2(a2,d1.w),d0
        ext.w   d0
        jpl     5f
        moveq   #0,d0
5:      cmp.w   #95,d0
        jle     6f
        moveq   #95,d0
6:      add.w   d0,d0
        movea.l V_TABLE(a6),a4
        add.w   0(a4,d0.w),d3
        add.w   C_TONESLIDE(a5),d3
        and.w   #0xfff,d3
        move.w  d3,C_TONE(a5)

        move.b  C_SLIDECNT(a5),d0       | tone slide, after the period
        jle     8f
        subq.b  #1,d0
        move.b  d0,C_SLIDECNT(a5)
        jne     8f
        move.w  C_TONESLIDE(a5),d1
        add.w   C_SLIDESTEP(a5),d1
        move.w  d1,C_TONESLIDE(a5)
        move.b  C_SLIDEDELAY(a5),C_SLIDECNT(a5)
        tst.b   C_PORTA(a5)
        jeq     8f
        tst.w   C_SLIDESTEP(a5)
        jmi     7f
        cmp.w   C_SLIDEDELTA(a5),d1
        jlt     8f
        jra     71f
7:      cmp.w   C_SLIDEDELTA(a5),d1
        jgt     8f
71:     move.b  C_TARGET(a5),C_NOTE(a5)
        clr.b   C_SLIDECNT(a5)
        clr.w   C_TONESLIDE(a5)

8:      tst.b   d6
        jeq     cc_silent
        move.b  (a0),d1                 | byte 0 of the tick
        move.b  C_AMPSLIDE(a5),d0
        tst.b   d1
        jpl     11f
        btst    #6,d1
        jeq     9f
        cmp.b   #15,d0
        jge     11f
        addq.b  #1,d0
        jra     10f
9:      cmp.b   #-15,d0
        jle     11f
        subq.b  #1,d0
10:     move.b  d0,C_AMPSLIDE(a5)
11:     ext.w   d0
        moveq   #15,d2
        and.b   1(a0),d2
        add.w   d2,d0
        jpl     12f
        moveq   #0,d0
12:     cmp.w   #15,d0
        jle     13f
        moveq   #15,d0
13:     moveq   #0,d2
        move.b  C_CURVOL(a5),d2
        lsl.w   #4,d2
        add.w   d0,d2
        lea     volume_table(pc),a4
        move.b  0(a4,d2.w),d0
        btst    #0,d1                   | bit 0 set: no envelope on this tick
        jne     14f
        tst.b   C_ENVUSE(a5)
        jeq     14f
        or.b    #16,d0
14:     move.b  d0,C_AMP(a5)
        move.b  d1,d0                   | offset: bits 1..5, signed
        lsl.b   #2,d0
        asr.b   #3,d0
        move.b  1(a0),d2
        jmi     15f
        add.b   C_NOISEACC(a5),d0       | noise on: the noise offset
        move.b  d0,V_NOISEADD(a6)
        btst    #5,d2
        jeq     16f
        move.b  d0,C_NOISEACC(a5)
        jra     16f
15:     add.b   C_ENVACC(a5),d0         | noise off: the envelope offset
        btst    #5,d2
        jeq     17f
        move.b  d0,C_ENVACC(a5)
17:     add.b   d0,V_ENVADD(a6)
        or.w    #64,d7
16:     btst    #4,d2
        jeq     cc_advance
        or.w    #8,d7
        jra     cc_advance
cc_silent:
        clr.b   C_AMP(a5)
cc_advance:
        tst.b   d5
        jeq     1f
        move.b  C_SMPPOS(a5),d0
        addq.b  #1,d0
        cmp.b   d5,d0
        jcs     2f
        move.b  (a1),d0                 | the loop, held below the length as the
        cmp.b   d5,d0                   | tracker reads it
        jcs     2f
        move.b  d5,d0
        subq.b  #1,d0
2:      move.b  d0,C_SMPPOS(a5)
1:      tst.b   d4
        jeq     cc_mixer
        move.b  C_ORNPOS(a5),d0
        addq.b  #1,d0
        cmp.b   d4,d0
        jcs     3f
        move.b  (a2),d0
        cmp.b   d4,d0
        jcs     3f
        move.b  d4,d0
        subq.b  #1,d0
3:      move.b  d0,C_ORNPOS(a5)
cc_mixer:
        lsr.w   #1,d7
        move.b  C_ONOFFCNT(a5),d0       | sound on/off
        jle     5f
        subq.b  #1,d0
        move.b  d0,C_ONOFFCNT(a5)
        jne     5f
        eor.b   #1,C_SOUNDON(a5)
        move.b  C_ONDUR(a5),d0
        tst.b   C_SOUNDON(a5)
        jne     4f
        move.b  C_OFFDUR(a5),d0
4:      move.b  d0,C_ONOFFCNT(a5)
5:      rts

| Writes R0..R12, and R13 when a cell gave a shape, with the periods
| converted to the 2 MHz clock.
write_frame:
        lea     YM,a4
        moveq   #0,d6
        move.w  clock(pc),d6
        lea     V_CHAN(a6),a5
        moveq   #0,d2
1:      moveq   #0,d0
        move.w  C_TONE(a5),d0
        jbsr    convert
        cmp.l   #4095,d0
        jls     2f
        move.w  #4095,d0
2:      move.b  d2,(a4)
        move.b  d0,2(a4)
        addq.b  #1,d2
        lsr.w   #8,d0
        move.b  d2,(a4)
        move.b  d0,2(a4)
        addq.b  #1,d2
        lea     C_SIZE(a5),a5
        cmp.b   #6,d2
        jcs     1b
        moveq   #0,d0
        move.b  V_FNOISE(a6),d0
        jbsr    convert
        cmp.l   #31,d0
        jls     3f
        moveq   #31,d0
3:      move.b  #6,(a4)
        move.b  d0,2(a4)
        move.b  V_MIXER(a6),d0
        or.b    #0xc0,d0                | the ports stay outputs
        move.b  #7,(a4)
        move.b  d0,2(a4)
        lea     V_CHAN(a6),a5
        moveq   #8,d2
4:      move.b  d2,(a4)
        move.b  C_AMP(a5),2(a4)
        lea     C_SIZE(a5),a5
        addq.b  #1,d2
        cmp.b   #11,d2
        jcs     4b
        moveq   #0,d0
        move.w  V_FENV(a6),d0
        jbsr    convert
        move.b  #11,(a4)
        move.b  d0,2(a4)
        lsr.w   #8,d0
        move.b  #12,(a4)
        move.b  d0,2(a4)
        tst.b   V_PENDING(a6)
        jeq     5f
        clr.b   V_PENDING(a6)
        move.b  #13,(a4)
        move.b  V_SHAPE(a6),2(a4)
5:      rts

| d0.l := d0.l (0..65535) * 2 MHz / clock, rounded half up, at most 65535;
| d6.l = the clock in 100 Hz.
convert:
        mulu.w  #20000,d0
        move.l  d6,d1
        lsr.l   #1,d1
        add.l   d1,d0
        divu.w  d6,d0
        jvc     1f
        move.l  #0xffff,d0
        rts
1:      and.l   #0xffff,d0
        rts

text_pt:
        .ascii  "ProTracker 3."
text_zk:
        .ascii  "Zelvik Tracker II"
        .even

        .include "sndh_tables.s"

        .even
vars:
        .space  VARS_SIZE
        .even
vars_end:
clock:
        .dc.w   17500
module:
