// Frame-for-frame proof of the ST player: plays an SNDH file on StMachine and
// the same module on the player engine, converts the engine's periods as the
// export does, and compares the YM registers of every tick.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/module.h"

namespace zk::st {

struct FrameMatch {
    int frames = 0; // ticks compared
    int identical = 0; // ticks whose registers (and R13 write) were equal
    int firstMismatch = -1; // tick index, -1 = none
    std::string firstDifference; // e.g. "tick 17: R8 player 0x0C engine 0x0D"
    std::vector<uint64_t> instructions; // per tick, when counted
    uint64_t initInstructions = 0;
    bool exitSilenced = false; // after exit: R8..R10 0, tone and noise off
    std::vector<std::string> faults; // the machine's faults
    std::string error; // set when the machine could not run the file
};

// The vars range of the player inside `file` (tags shift it).
struct FileLayout {
    size_t varsBegin = 0, varsEnd = 0;
    bool ok = false;
};
FileLayout LocatePlayer(std::span<const uint8_t> file);

// Plays `ticks` ticks. `module` is what the engine plays (usually the module
// the tracker reads back from the file's PT3); `clockWord` the clock the file
// was made for (100 Hz units).
FrameMatch CompareWithEngine(
    std::span<const uint8_t> file, TModule& module, uint16_t clockWord, int ticks, bool countInstructions);

class StMachine;
// The same on a machine kept between calls: made at the first call, then
// reloaded with each file (StMachine::reload), for runs over many files.
FrameMatch CompareWithEngine(std::unique_ptr<StMachine>& machine, std::span<const uint8_t> file,
    TModule& module, uint16_t clockWord, int ticks);

// The module of the PT3 image inside `file`, as the tracker loads a PT3;
// null when there is none.
std::unique_ptr<TModule> ReadBackModule(std::span<const uint8_t> file);

} // namespace zk::st
