// The emulator's settings, derived values, tick and buffer bookkeeping and
// position marks.
#include "sound/ay_emulator.h"

#include "sound/fixed_point.h"

#include <algorithm>
#include <cstring>

namespace zk {

namespace {

constexpr std::string_view allocationNames[StandardAllocations]
    = { "Mono", "ABC", "ACB", "BAC", "BCA", "CAB", "CBA" };

bool validFilterOrder(int order)
{
    return order >= 16 && order <= 512 && (order & (order - 1)) == 0;
}

} // namespace

AYEmulator::AYEmulator()
    : marks_(std::make_unique<std::atomic<uint32_t>[]>(2 * size_t(MaxMarkRingSize)))
{
    InitEmulator(44100, 2, 16);
    ResetChip(0);
    ResetChip(1);
    ResetMarks();
}

std::string_view AYEmulator::AllocationCaption(int index)
{
    return index >= 0 && index < StandardAllocations ? allocationNames[index] : std::string_view {};
}

void AYEmulator::InitEmulator(int sampleRate, int channels, int bits)
{
    settings_.AY_Freq = 1750000;
    settings_.Interrupt_Freq = 48828;
    settings_.BufLen_ms = 100;
    settings_.NumberOfBuffers = 3;
    settings_.ChipType = 2;
    settings_.Filtering = true;
    settings_.FilterQ = 32;
    settings_.SampleRate = sampleRate >= 8000 && sampleRate <= 96000 ? sampleRate : 44100;
    settings_.NumberOfChannels = channels == 1 || channels == 2 ? channels : 2;
    settings_.SampleBit = bits == 8 || bits == 16 ? bits : 16;
    settings_.StdChannelsAllocation = 1;
    weights_ = allocationWeights(1, 2);
    recomputeDerived();
    rebuildFilter();
    RebuildLevelTables();
}

void AYEmulator::recomputeDerived()
{
    const int64_t ay = settings_.AY_Freq, rate = settings_.SampleRate, tick = settings_.Interrupt_Freq;
    stepIncrement_ = static_cast<uint32_t>(roundDivide(8192 * ay, rate));
    incrementDivider_ = FastDivider(stepIncrement_);
    chipStepsPerTick_ = static_cast<uint32_t>(std::max<int64_t>(1, roundDivide(ay * 1000, tick * 8)));
    samplesPerTick_ = static_cast<uint32_t>(std::max<int64_t>(1, roundDivide(rate * 1000, tick)));
    const int64_t spacing = std::max<int64_t>(1, roundDivide(rate * 500, tick));
    samplesPerBuffer_
        = static_cast<uint32_t>(std::max<int64_t>(1, roundDivide(settings_.BufLen_ms * rate, 1000)));
    const int64_t ring = roundDivide(int64_t(samplesPerBuffer_) * settings_.NumberOfBuffers, spacing) + 1;
    markSpacing_.store(static_cast<uint32_t>(spacing), std::memory_order_relaxed);
    markRingSize_.store(
        static_cast<uint32_t>(std::min<int64_t>(ring, MaxMarkRingSize)), std::memory_order_relaxed);
    if (markIndex_ >= MarkRingSize())
        markIndex_ = 0;
}

void AYEmulator::rebuildFilter()
{
    filterK_ = firCoefficients(settings_.FilterQ, settings_.SampleRate, settings_.AY_Freq);
    fir_.setCoefficients(filterK_);
}

void AYEmulator::SetSampleRate(int hz)
{
    if (hz < 8000 || hz > 96000)
        return;
    settings_.SampleRate = hz;
    recomputeDerived();
    rebuildFilter();
}

void AYEmulator::SetSampleBits(int bits)
{
    if (bits != 8 && bits != 16)
        return;
    settings_.SampleBit = bits;
    RebuildLevelTables();
}

void AYEmulator::SetChannelCount(int channels)
{
    if (channels != 1 && channels != 2)
        return;
    settings_.NumberOfChannels = channels;
    RebuildLevelTables();
}

void AYEmulator::SetChipFreq(int hz)
{
    if (hz < 1000000 || hz > 3546800)
        return;
    settings_.AY_Freq = hz;
    recomputeDerived();
    rebuildFilter();
}

void AYEmulator::SetIntFreq(int millihertz)
{
    if (millihertz < 1000 || millihertz > 2000000)
        return;
    settings_.Interrupt_Freq = millihertz;
    recomputeDerived();
}

void AYEmulator::SetOptimization(OptimizationMode mode)
{
    if (mode != OptimizationMode::ForQuality && mode != OptimizationMode::ForPerformance)
        return;
    settings_.Optimization = mode;
}

void AYEmulator::SetFilter(bool on, int order)
{
    settings_.Filtering = on;
    if (validFilterOrder(order) && order != settings_.FilterQ) {
        settings_.FilterQ = order;
        rebuildFilter();
    }
}

void AYEmulator::applyAllocation(int index)
{
    settings_.StdChannelsAllocation = index;
    if (index < StandardAllocations)
        weights_ = allocationWeights(index, settings_.ChipType);
}

std::string_view AYEmulator::SetChannelAllocation(int index)
{
    if (index >= 0) {
        applyAllocation(index);
        RebuildLevelTables();
    }
    return AllocationCaption(settings_.StdChannelsAllocation);
}

std::string_view AYEmulator::ToggleChannelAllocation()
{
    const int current = settings_.StdChannelsAllocation;
    return SetChannelAllocation(current >= 0 && current < 3 ? current + 1 : 0);
}

void AYEmulator::SetChipType(int type)
{
    if (type != 1 && type != 2)
        return;
    settings_.ChipType = type;
    applyAllocation(settings_.StdChannelsAllocation);
    RebuildLevelTables();
}

void AYEmulator::SetBufferLength(int ms, int count)
{
    if (ms >= 5 && ms <= 2000)
        settings_.BufLen_ms = ms;
    if (count >= 2 && count <= 10)
        settings_.NumberOfBuffers = count;
    recomputeDerived();
}

void AYEmulator::SetChannelWeights(int channel, int left, int right)
{
    if (channel < 0 || channel > 2)
        return;
    weights_.Left[channel] = static_cast<uint8_t>(std::clamp(left, 0, 255));
    weights_.Right[channel] = static_cast<uint8_t>(std::clamp(right, 0, 255));
}

void AYEmulator::RebuildLevelTables(int volume)
{
    if (volume >= 0 && volume <= VolumeMaximum)
        settings_.Volume = volume;
    publishTables(buildLevelTables(
        settings_.ChipType, weights_, settings_.SampleBit, settings_.NumberOfChannels, settings_.Volume));
}

void AYEmulator::publishTables(const LevelTables& tables)
{
    std::lock_guard lock(tablesMutex_);
    sharedTables_ = tables;
    tablesVersion_.fetch_add(1, std::memory_order_release);
}

void AYEmulator::refreshTables()
{
    const uint32_t version = tablesVersion_.load(std::memory_order_acquire);
    if (version == renderTablesVersion_)
        return;
    std::lock_guard lock(tablesMutex_);
    tables_ = sharedTables_;
    renderTablesVersion_ = tablesVersion_.load(std::memory_order_relaxed);
    for (int c = 0; c < 3; ++c) {
        anyLevel_[c] = false;
        for (int e = 0; e < 32; ++e)
            anyLevel_[c] = anyLevel_[c] || tables_.Left[c][e] != 0 || tables_.Right[c][e] != 0;
    }
}

LevelTables AYEmulator::CurrentLevelTables() const
{
    std::lock_guard lock(tablesMutex_);
    return sharedTables_;
}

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
    pacing_ = stepIncrement_;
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

void AYEmulator::ResetMarks()
{
    markCountdown_ = 0;
    markIndex_ = 0;
}

void AYEmulator::storeMark()
{
    marks_[2 * size_t(markIndex_)].store(positions_[0], std::memory_order_relaxed);
    marks_[2 * size_t(markIndex_) + 1].store(positions_[1], std::memory_order_relaxed);
    if (++markIndex_ >= MarkRingSize())
        markIndex_ = 0;
    markCountdown_ = MarkSpacing();
}

PositionMark AYEmulator::MarkAt(uint64_t samplePosition) const
{
    const uint64_t spacing = MarkSpacing();
    const uint64_t ring = MarkRingSize();
    const size_t index = static_cast<size_t>((samplePosition % (spacing * ring)) / spacing);
    PositionMark m;
    m.Chip[0] = marks_[2 * index].load(std::memory_order_relaxed);
    m.Chip[1] = marks_[2 * index + 1].load(std::memory_order_relaxed);
    return m;
}

void AYEmulator::BeginTick(std::span<const RegisterFrame> frames, std::array<uint32_t, 2> positions)
{
    chipsInUse_ = frames.size() >= 2 ? 2 : 1;
    for (size_t i = 0; i < frames.size() && i < 2; ++i)
        writeRegisters(chips_[i], frames[i]);
    positions_ = positions;
    tickRemaining_
        = settings_.Optimization == OptimizationMode::ForQuality ? chipStepsPerTick_ : samplesPerTick_;
    tickUngenerated_ = tickRemaining_;
    pending_.clear();
    pendingHead_ = 0;
    stepHead_ = stepEnd_ = 0;
}

bool AYEmulator::RenderTick(OutputBuffer& out)
{
    refreshTables();
    if (settings_.Optimization == OptimizationMode::ForQuality)
        return renderQuality(out);
    return renderPerformance(out);
}

std::vector<uint8_t> renderTicks(
    AYEmulator& emulator, const FrameSource& source, int ticks, size_t chunkFrames)
{
    const size_t frameBytes = static_cast<size_t>(emulator.FrameBytes());
    const size_t chunk = chunkFrames > 0 ? chunkFrames : emulator.SamplesPerBuffer();
    std::vector<uint8_t> result;
    std::vector<uint8_t> buffer(chunk * frameBytes);
    OutputBuffer out { buffer.data(), chunk, 0 };
    auto flush = [&] {
        result.insert(
            result.end(), buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(out.filled * frameBytes));
        out.filled = 0;
    };
    std::array<RegisterFrame, 2> frames {};
    std::array<uint32_t, 2> positions {};
    for (int t = 0; t < ticks; ++t) {
        const int chips = source(frames, positions);
        if (chips <= 0)
            break;
        emulator.BeginTick(std::span<const RegisterFrame>(frames.data(), chips >= 2 ? 2 : 1), positions);
        while (!emulator.RenderTick(out))
            flush();
        if (out.full())
            flush();
    }
    flush();
    return result;
}

} // namespace zk
