// The emulator's chip control and tick bookkeeping; the sample loops are in
// ay_render.cpp.
#include "sound/ay_emulator.h"

namespace zk {

AYEmulator::AYEmulator()
{
    ResetChip(0);
    ResetChip(1);
}

// Both render modes come through here before generating anything, so anyLevel_ always matches the
// tables_ that findHeard receives with it.
void AYEmulator::refreshFromConfig()
{
    if (config_.FilterVersion() != filterVersion_) {
        fir_.setCoefficients(config_.FilterCoefficients());
        filterVersion_ = config_.FilterVersion();
    }
    if (!config_.TakeLevelTables(tablesVersion_, tables_))
        return;
    for (int c = 0; c < 3; ++c) {
        anyLevel_[c] = false;
        for (int e = 0; e < 32; ++e)
            anyLevel_[c] = anyLevel_[c] || tables_.Left[c][e] != 0 || tables_.Right[c][e] != 0;
    }
}

// The accumulators, pacing and unfinished tick are shared by both chips, so resetting either one
// drops them for both. The filter history stays until ClearFilter.
void AYEmulator::ResetChip(int chip)
{
    if (chip < 0 || chip > 1)
        return;
    resetChipState(chips_[chip]);
    stepsAccumulated_ = 0;
    sumLeft_ = sumRight_ = 0;
    tickRemaining_ = 0;
    tickUngenerated_ = 0;
    pending_.clear();
    pendingHead_ = 0;
    stepHead_ = stepEnd_ = 0;
    pacing_ = config_.Derived().StepIncrement;
}

void AYEmulator::WriteEnvelopeShape(int chip, int shape)
{
    if (chip < 0 || chip > 1)
        return;
    writeEnvelopeShape(chips_[chip], shape);
}

void AYEmulator::ClearFilter()
{
    fir_.clear();
}

void AYEmulator::BeginTick(std::span<const RegisterFrame> frames)
{
    chipsInUse_ = frames.size() >= 2 ? 2 : 1;
    for (size_t i = 0; i < frames.size() && i < 2; ++i)
        writeRegisters(chips_[i], frames[i]);
    const EmulatorSettings& s = config_.Settings();
    // The count is in chip steps in quality mode but in output samples in performance mode.
    tickRemaining_ = s.Optimization == OptimizationMode::ForQuality ? config_.Derived().ChipStepsPerTick
                                                                    : config_.Derived().SamplesPerTick;
    tickUngenerated_ = tickRemaining_;
    // Only generated steps are dropped. The sums, stepsAccumulated_ and pacing_ carry over, so a
    // sample may span ticks: one needing 5 steps with 2 left in the old tick takes 3 from the new
    // one.
    pending_.clear();
    pendingHead_ = 0;
    stepHead_ = stepEnd_ = 0;
}

bool AYEmulator::RenderTick(OutputBuffer& out)
{
    refreshFromConfig();
    if (config_.Settings().Optimization == OptimizationMode::ForQuality)
        return renderQuality(out);
    return renderPerformance(out);
}

std::vector<uint8_t> renderTicks(
    AYEmulator& emulator, const FrameSource& source, int ticks, size_t chunkFrames)
{
    const size_t frameBytes = static_cast<size_t>(emulator.Config().Derived().FrameBytes);
    const size_t chunk = chunkFrames > 0 ? chunkFrames : emulator.Config().Derived().SamplesPerBuffer;
    std::vector<uint8_t> result;
    std::vector<uint8_t> buffer(chunk * frameBytes);
    OutputBuffer out { buffer.data(), chunk, 0 };
    auto flush = [&] {
        result.insert(
            result.end(), buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(out.filled * frameBytes));
        out.filled = 0;
    };
    // Kept across ticks, so the source finds its previous frames here and must clear
    // EnvelopeShapeWritten itself, or the envelope restarts.
    std::array<RegisterFrame, 2> frames {};
    for (int t = 0; t < ticks; ++t) {
        const int chips = source(frames);
        if (chips <= 0)
            break;
        emulator.BeginTick(std::span<const RegisterFrame>(frames.data(), chips >= 2 ? 2 : 1));
        // False means the buffer is full with the tick unfinished. In performance mode, with
        // chunks of 1000 and ticks of 882 samples, the second tick writes 118, flushes, then
        // writes 764.
        while (!emulator.RenderTick(out))
            flush();
        // A tick that ends exactly as the buffer fills returns true, leaving the loop without a
        // flush.
        if (out.full())
            flush();
    }
    flush();
    return result;
}

} // namespace zk
