// Register dumps for other players: the chip registers of every tick, as
// the player engine writes them, in the PSG, YM6 and VGM file formats.
//
// - PSG: the frame dump of the ZX Spectrum emulators: a 16-byte header, then
//   per tick 0xFF and the (register, value) pairs that changed; one chip,
//   no loop, no texts.
// - YM6: uncompressed, interleaved (all ticks of R0, then of R1, ...), with
//   the title, author, comment and loop frame; one chip. R13 is 0xFF in a
//   tick that wrote no shape. The tick rate is a whole number of Hz.
// - VGM 1.71: AY8910 writes (0xA0) with one wait per tick at 44100 Hz, the
//   clock and chip type fields, both chips of a pair (the dual-chip bit),
//   the loop, and a GD3 tag with the title and author.
#pragma once

#include "core/register_frame.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zk {

struct RegisterDump {
    // One frame per tick; chip2 empty for one chip, else as long as chip1.
    std::vector<RegisterFrame> chip1, chip2;
    int loopFrame = -1; // tick the song loops back to, -1 = no loop
    int ChipType = 2; // 1 = AY, 2 = YM
    uint32_t clock = 1750000; // chip clock, Hz
    uint32_t intFreq = 48828; // tick rate, thousandths of Hz
    std::string title, author, comment; // Windows-1252 bytes
};

// The files' bytes. Registers are masked to their widths; the first tick
// writes every register (R13 only when that tick wrote a shape), later ticks
// only what changed, and R13 whenever the tick wrote a shape.
std::string WritePsg(const RegisterDump& dump);
std::string WriteYm6(const RegisterDump& dump);
std::string WriteVgm(const RegisterDump& dump);

// Output samples (44100 Hz) before tick `tick` at `intFreq`, rounded to
// nearest with ties to even; the VGM waits are the differences.
uint64_t VgmSampleOfTick(uint64_t tick, uint32_t intFreq);

} // namespace zk
