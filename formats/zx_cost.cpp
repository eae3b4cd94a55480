/*
 * Runs an export's player one play call at a time and turns the counted T-states into a median, a
 * worst call and a line of text. The constructor refuses the job or prepares the machine,
 * advance() appends one figure per call, and result() sums up whatever has been measured so far.
 * MeasureZxPlayerCost drives the same steps to the end; a failed status counts as done, which ends
 * its loop when a player does not return.
 */
#include "formats/zx_cost.h"

#include <algorithm>

#include "formats/zx_machine.h"

namespace zk {

int ZxCostFrames(const TModule& module1, const TModule* module2)
{
    return std::max({ 1, SongLength(module1), module2 ? SongLength(*module2) : 0 });
}

ZxCostMeter::ZxCostMeter(const ZxExportJob& job, int frames)
    : chips_(job.module2.empty() ? 1 : 2)
    , frames_(std::max(frames, 0))
{
    // CheckZxFit accepts the type without a player, so that type is turned away here, before
    // job.player is dereferenced below.
    if (job.type == ZxExportType::HobetaWithoutPlayer || !job.player) {
        status_ = Status::Failure("This export has no player to measure.");
        return;
    }
    status_ = CheckZxFit(job);
    if (!status_.ok())
        return;
    codeBytes_ = job.player->codeLength;
    varsBytes_ = job.player->varsLength;
    machine_ = std::make_unique<ZxMachine>(*job.player, job.address, job.module1, job.module2, job.noLoop);
    if (machine_->init() < 0)
        status_ = Status::Failure("The player's initialisation did not return.");
    tstates_.reserve(static_cast<size_t>(frames_));
}

ZxCostMeter::~ZxCostMeter() = default;

bool ZxCostMeter::done() const
{
    return !status_.ok() || tstates_.size() >= static_cast<size_t>(frames_);
}

bool ZxCostMeter::advance(int calls)
{
    // A failed call adds no figure, so the size of tstates_ is both the number of frames measured
    // and the index of the frame that failed.
    for (int i = 0; i < calls && !done(); ++i) {
        const long t = machine_->play();
        if (t < 0)
            status_ = Status::Failure(
                "The player did not return from frame " + std::to_string(tstates_.size()) + ".");
        else
            tstates_.push_back(t);
    }
    return done();
}

ZxPlayerCost ZxCostMeter::result(const TModule& module1, const TModule* module2) const
{
    ZxPlayerCost c;
    c.codeBytes = codeBytes_;
    c.varsBytes = varsBytes_;
    c.chips = chips_;
    c.frames = static_cast<int>(tstates_.size());
    if (tstates_.empty())
        return c;
    const auto worst = std::max_element(tstates_.begin(), tstates_.end());
    c.worst = *worst;
    c.worstFrame = static_cast<int>(worst - tstates_.begin());
    // nth_element reorders its input, while tstates_ must stay in frame order, so it works on a
    // copy. With 4 figures the middle index is (4 - 1) / 2 = 1, the second smallest.
    std::vector<long> sorted = tstates_;
    const auto middle = sorted.begin() + static_cast<long>((sorted.size() - 1) / 2);
    std::nth_element(sorted.begin(), middle, sorted.end());
    c.median = *middle;
    c.worstAt[0] = LineAtTick(module1, c.worstFrame);
    if (module2)
        c.worstAt[1] = LineAtTick(*module2, c.worstFrame);
    return c;
}

Result<ZxPlayerCost> MeasureZxPlayerCost(
    const ZxExportJob& job, const TModule& module1, const TModule* module2)
{
    ZxCostMeter meter(job, ZxCostFrames(module1, module2));
    while (!meter.advance(4096)) { }
    if (!meter.status().ok())
        return meter.status();
    return meter.result(module1, module2);
}

std::string ZxCostLine(const ZxPlayerCost& cost, int chip)
{
    const PositionAndLine at = cost.worstAt[chip == 1 ? 1 : 0];
    std::string where = at.position < 0
        ? "after the song"
        : "position " + std::to_string(at.position) + ", line " + std::to_string(at.line);
    return "player: " + GroupedDigits(cost.codeBytes) + " bytes code, " + GroupedDigits(cost.varsBytes)
        + " bytes variables; T-states per frame: median " + GroupedDigits(cost.median) + ", worst "
        + GroupedDigits(cost.worst) + " (" + where + ")";
}

} // namespace zk
