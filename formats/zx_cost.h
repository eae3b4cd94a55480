// What the Z80 player of an export costs a program that calls it, measured
// rather than estimated: the job's player, relocated as the export writes it,
// runs on ZxMachine for one pass of the song, one play call per frame. The
// figures are its code and variable bytes and the T-states of each call.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/song_time.h"
#include "core/status.h"
#include "formats/zx_export.h"

namespace zk {

class ZxMachine;

struct ZxPlayerCost {
    uint32_t codeBytes = 0, varsBytes = 0;
    int chips = 1;
    int frames = 0; // play calls measured
    long median = 0, worst = 0; // T-states per play call (the lower median)
    int worstFrame = 0; // the first call that took `worst`, from 0
    // Each chip's module at that frame: the line then playing.
    std::array<PositionAndLine, 2> worstAt {};
};

// Play calls in one pass of the song: the longer module's, at least one.
int ZxCostFrames(const TModule& module1, const TModule* module2);

// The measurement in steps, for a window that must not wait for it.
class ZxCostMeter {
public:
    // Ready to run `job` (player, address, play-once and modules as the
    // export gets them) for `frames` play calls. A job without a player or
    // one that does not fit (CheckZxFit) is refused at once.
    ZxCostMeter(const ZxExportJob& job, int frames);
    ~ZxCostMeter();
    ZxCostMeter(const ZxCostMeter&) = delete;
    ZxCostMeter& operator=(const ZxCostMeter&) = delete;

    // Success while measuring and after it; the refusal, or the failure of
    // a player that did not return.
    const Status& status() const { return status_; }
    // Runs up to `calls` more frames; true once every frame is measured or
    // the measurement failed.
    bool advance(int calls);
    bool done() const;
    // The T-states of each frame measured so far.
    const std::vector<long>& frameTStates() const { return tstates_; }
    // The figures of the frames measured, the worst frame's lines taken from
    // the modules measured (`module2` for a pair).
    ZxPlayerCost result(const TModule& module1, const TModule* module2) const;

private:
    std::unique_ptr<ZxMachine> machine_;
    Status status_;
    uint32_t codeBytes_ = 0, varsBytes_ = 0;
    int chips_ = 1;
    int frames_ = 0;
    std::vector<long> tstates_;
};

// The whole measurement at once, for `module1` and `module2` (a pair) as
// compiled in `job`.
Result<ZxPlayerCost> MeasureZxPlayerCost(
    const ZxExportJob& job, const TModule& module1, const TModule* module2);

// The line shown for `chip` (0 or 1): "player: 1,612 bytes code, 580 bytes
// variables; T-states per frame: median 2,840, worst 4,910 (position 7,
// line 12)", position and line counted from 0 as the command line takes
// them.
std::string ZxCostLine(const ZxPlayerCost& cost, int chip = 0);

} // namespace zk
