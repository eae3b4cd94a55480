// The test bench for the Z80 players: the machine the export measures on
// (formats/zx_machine.h), the tracker's own player engine driven the same way
// for comparison, and the frame-by-frame comparison of the two.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/module.h"
#include "formats/zx_machine.h"

namespace zk::test {

// The tests' name for the machine the export measures on.
using Z80Rig = ZxMachine;

// One frame as compared: R0..R13 and the R13 write flag of each chip.
struct ZxFrame {
    std::array<ZxChipRegs, 2> chips {};
};

// Frames of the tracker's engine playing the module (pair) from position 0,
// as the song plays with looping on.
std::vector<ZxFrame> EngineFrames(const TModule& first, const TModule* second, int frames);

// Frames of the player in the rig, already initialised: one play call per
// frame.
// `tstates`, when given, receives the T-states of each play call.
std::vector<ZxFrame> PlayerFrames(Z80Rig& rig, int chips, int frames, std::vector<long>* tstates = nullptr);

// Frames that differ between the two (R0..R12 masked to their widths, and
// R13: written on the same frames with the same value).
int CountFrameDifferences(const std::vector<ZxFrame>& a, const std::vector<ZxFrame>& b, int chips,
    std::string* firstDifference = nullptr);

} // namespace zk::test
