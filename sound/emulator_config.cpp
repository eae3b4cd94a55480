// The emulator's settings, derived values and level tables; see
// emulator_config.h.
#include "sound/emulator_config.h"

#include "sound/fir_filter.h"

#include <algorithm>

namespace zk {

namespace {

// Accepts powers of two from 16 to 512. The bit test clears the lowest set bit: 32 & 31 is 0 and
// passes, 48 & 47 is 32 and fails. The range check also keeps out 0, which the bit test alone
// would accept.
bool validFilterOrder(int order)
{
    return order >= 16 && order <= 512 && (order & (order - 1)) == 0;
}

} // namespace

DerivedValues deriveValues(const EmulatorSettings& s)
{
    // Widened to 64 bits because the products overflow an int: 8192 * 1750000 is already
    // 14336000000.
    const int64_t ay = s.AY_Freq, rate = s.SampleRate, tick = s.Interrupt_Freq;
    DerivedValues d;
    // A chip step is 8 clocks, so 65536 / 8 gives the 8192. At 1750000 Hz and 44100 Hz this is
    // 325079, about 4.96 steps per sample.
    d.StepIncrement = static_cast<uint32_t>(roundDivide(8192 * ay, rate));
    // Must follow StepIncrement, whose value it captures.
    d.IncrementDivider = FastDivider(d.StepIncrement);
    // Interrupt_Freq is in mHz, hence the factor 1000. With the defaults a tick is 4480 chip
    // steps, 903 samples, and the marks are 452 samples apart.
    d.ChipStepsPerTick = static_cast<uint32_t>(std::max<int64_t>(1, roundDivide(ay * 1000, tick * 8)));
    d.SamplesPerTick = static_cast<uint32_t>(std::max<int64_t>(1, roundDivide(rate * 1000, tick)));
    d.MarkSpacing = static_cast<uint32_t>(std::max<int64_t>(1, roundDivide(rate * 500, tick)));
    d.SamplesPerBuffer = static_cast<uint32_t>(std::max<int64_t>(1, roundDivide(s.BufLen_ms * rate, 1000)));
    d.FrameBytes = s.NumberOfChannels * s.SampleBit / 8;
    return d;
}

EmulatorConfig::EmulatorConfig()
{
    // Optimization and Volume are not set by this call, so they keep their member initialisers,
    // ForQuality and 56.
    InitEmulator(44100, 2, 16);
}

std::string_view EmulatorConfig::AllocationCaption(int index)
{
    return index >= 0 && index < StandardAllocations ? AllocationNames[static_cast<size_t>(index)]
                                                     : std::string_view {};
}

void EmulatorConfig::InitEmulator(int sampleRate, int channels, int bits)
{
    settings_.AY_Freq = 1750000;
    settings_.Interrupt_Freq = 48828;
    settings_.BufLen_ms = 100;
    settings_.NumberOfBuffers = 3;
    settings_.ChipType = 2;
    settings_.Filtering = true;
    settings_.FilterQ = 32;
    // Each output value is checked on its own: (4000, 1, 16) gives 44100 Hz but keeps mono and 16
    // bits.
    settings_.SampleRate = sampleRate >= 8000 && sampleRate <= 96000 ? sampleRate : 44100;
    settings_.NumberOfChannels = channels == 1 || channels == 2 ? channels : 2;
    settings_.SampleBit = bits == 8 || bits == 16 ? bits : 16;
    settings_.StdChannelsAllocation = 1;
    // The arguments repeat StdChannelsAllocation 1 and ChipType 2 set above and must stay equal to
    // them. The weights have to be ready before RebuildLevelTables reads them.
    weights_ = allocationWeights(1, 2);
    recomputeDerived();
    rebuildFilter();
    RebuildLevelTables();
}

void EmulatorConfig::recomputeDerived()
{
    derived_ = deriveValues(settings_);
}

void EmulatorConfig::rebuildFilter()
{
    // Depends on the order, the sample rate and the chip clock, so a setter that changes one of
    // these has to call this. Neither the vector nor the version is locked.
    filterK_ = firCoefficients(settings_.FilterQ, settings_.SampleRate, settings_.AY_Freq);
    ++filterVersion_;
}

void EmulatorConfig::SetSampleRate(int hz)
{
    if (hz < 8000 || hz > 96000)
        return;
    settings_.SampleRate = hz;
    recomputeDerived();
    rebuildFilter();
}

void EmulatorConfig::SetSampleBits(int bits)
{
    if (bits != 8 && bits != 16)
        return;
    settings_.SampleBit = bits;
    // The sample width changes FrameBytes and the scale of the level tables, but not the filter.
    recomputeDerived();
    RebuildLevelTables();
}

void EmulatorConfig::SetChannelCount(int channels)
{
    if (channels != 1 && channels != 2)
        return;
    settings_.NumberOfChannels = channels;
    recomputeDerived();
    // Mono tables hold the combined weight in Left, so a new channel count needs new tables.
    RebuildLevelTables();
}

void EmulatorConfig::SetChipFreq(int hz)
{
    if (hz < 1000000 || hz > 3546800)
        return;
    settings_.AY_Freq = hz;
    recomputeDerived();
    rebuildFilter();
}

void EmulatorConfig::SetIntFreq(int millihertz)
{
    if (millihertz < 1000 || millihertz > 2000000)
        return;
    settings_.Interrupt_Freq = millihertz;
    // The filter does not depend on the tick rate, so its coefficients stay.
    recomputeDerived();
}

void EmulatorConfig::SetOptimization(OptimizationMode mode)
{
    if (mode != OptimizationMode::ForQuality && mode != OptimizationMode::ForPerformance)
        return;
    settings_.Optimization = mode;
}

void EmulatorConfig::SetFilter(bool on, int order)
{
    settings_.Filtering = on;
    // Switching on or off does not touch the coefficients; a rebuild happens just for a new valid
    // order.
    if (validFilterOrder(order) && order != settings_.FilterQ) {
        settings_.FilterQ = order;
        rebuildFilter();
    }
}

void EmulatorConfig::applyAllocation(int index)
{
    settings_.StdChannelsAllocation = index;
    // Indexes from 7 up mean custom weights, which stay as they are. The tables are left to the
    // caller to rebuild.
    if (index < StandardAllocations)
        weights_ = allocationWeights(index, settings_.ChipType);
}

std::string_view EmulatorConfig::SetChannelAllocation(int index)
{
    if (index >= 0) {
        applyAllocation(index);
        RebuildLevelTables();
    }
    return AllocationCaption(settings_.StdChannelsAllocation);
}

std::string_view EmulatorConfig::ToggleChannelAllocation()
{
    const int current = settings_.StdChannelsAllocation;
    // Indexes 0, 1 and 2 step up by one; 3 and above, custom included, return to 0.
    return SetChannelAllocation(current >= 0 && current < 3 ? current + 1 : 0);
}

void EmulatorConfig::SetChipType(int type)
{
    if (type != 1 && type != 2)
        return;
    // Stored before applyAllocation, which reads it to choose the far weight, 85 for AY or 13 for
    // YM.
    settings_.ChipType = type;
    applyAllocation(settings_.StdChannelsAllocation);
    RebuildLevelTables();
}

void EmulatorConfig::SetBufferLength(int ms, int count)
{
    if (ms >= 5 && ms <= 2000)
        settings_.BufLen_ms = ms;
    if (count >= 2 && count <= 10)
        settings_.NumberOfBuffers = count;
    recomputeDerived();
}

void EmulatorConfig::SetChannelWeights(int channel, int left, int right)
{
    if (channel < 0 || channel > 2)
        return;
    // Clamped before the cast, since 256 would wrap to 0. StdChannelsAllocation is unchanged:
    // while it is 0..6, the next SetChipType replaces these weights.
    weights_.Left[channel] = static_cast<uint8_t>(std::clamp(left, 0, 255));
    weights_.Right[channel] = static_cast<uint8_t>(std::clamp(right, 0, 255));
}

void EmulatorConfig::RebuildLevelTables(int volume)
{
    if (volume >= 0 && volume <= VolumeMaximum)
        settings_.Volume = volume;
    // Built before the lock is taken, so a renderer waits for no more than a copy.
    const LevelTables tables = buildLevelTables(
        settings_.ChipType, weights_, settings_.SampleBit, settings_.NumberOfChannels, settings_.Volume);
    std::lock_guard lock(tablesMutex_);
    tables_ = tables;
    // Raised under the lock, so that a reader holding it sees a version that matches the tables.
    tablesVersion_.fetch_add(1, std::memory_order_release);
}

LevelTables EmulatorConfig::CurrentLevelTables() const
{
    std::lock_guard lock(tablesMutex_);
    return tables_;
}

bool EmulatorConfig::TakeLevelTables(uint32_t& version, LevelTables& tables) const
{
    // Lets a renderer with current tables skip the mutex on each check.
    if (tablesVersion_.load(std::memory_order_acquire) == version)
        return false;
    std::lock_guard lock(tablesMutex_);
    tables = tables_;
    // Read again under the lock: a rebuild may have come in after the first check, and the version
    // must belong to the tables just copied.
    version = tablesVersion_.load(std::memory_order_relaxed);
    return true;
}

} // namespace zk
