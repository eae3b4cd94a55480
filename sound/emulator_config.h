// The emulator's settings, the values derived from them, the stereo weights
// and the level tables built from them. The renderer (sound/ay_emulator.h)
// reads all of it; nothing here touches chip state.
//
// Threads: everything is changed on one (window) thread while nothing
// renders (playback paused or the device closed), except the level tables:
// RebuildLevelTables may run while the playback thread renders, and the
// renderer picks the new tables up at its next tick (TakeLevelTables).
#pragma once

#include "sound/fixed_point.h"
#include "sound/level_tables.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <vector>

namespace zk {

enum class OptimizationMode : uint8_t {
    ForPerformance = 0, // settings file value 0
    ForQuality = 1, // settings file value 1
};

// Process-wide emulator settings, under their settings-file names.
struct EmulatorSettings {
    int ChipType = 2; // 1 = AY (16 levels), 2 = YM (32 levels)
    int AY_Freq = 1750000; // chip clock, Hz, 1000000..3546800
    int Interrupt_Freq = 48828; // player tick rate, mHz, 1000..2000000
    int SampleRate = 44100; // Hz, 8000..96000
    int SampleBit = 16; // 8 or 16
    int NumberOfChannels = 2; // 1 mono, 2 stereo
    OptimizationMode Optimization = OptimizationMode::ForQuality;
    bool Filtering = true; // FIR filter, quality mode only
    int FilterQ = 32; // filter order, power of two 16..512 (order + 1 taps)
    int StdChannelsAllocation = 1; // 0..6 standard allocations; above 6 = custom weights
    int Volume = 56; // volume control 0..64
    int BufLen_ms = 100; // one audio buffer, ms, 5..2000
    int NumberOfBuffers = 3; // 2..10
};

constexpr int VolumeMaximum = 64;

// Values derived from the settings, all rounded to nearest with ties to
// even; none below 1.
struct DerivedValues {
    // Chip steps per output sample, 16.16: round(8192 * AY_Freq / SampleRate).
    uint32_t StepIncrement = 0;
    FastDivider IncrementDivider; // divides by StepIncrement
    // round(AY_Freq / (Interrupt_Freq / 1000 * 8)): the length of a quality tick.
    uint32_t ChipStepsPerTick = 0;
    // round(SampleRate * 1000 / Interrupt_Freq): the length of a performance tick.
    uint32_t SamplesPerTick = 0;
    // Output samples between position marks: round(SampleRate * 500 / Interrupt_Freq), half a tick.
    uint32_t MarkSpacing = 1;
    // Frames in one audio buffer: round(BufLen_ms * SampleRate / 1000).
    uint32_t SamplesPerBuffer = 0;
    // Bytes per sample frame: channels * bits / 8.
    int FrameBytes = 4;
};

DerivedValues deriveValues(const EmulatorSettings& s);

class EmulatorConfig {
public:
    // The state InitEmulator(44100, 2, 16) gives.
    EmulatorConfig();
    EmulatorConfig(const EmulatorConfig&) = delete;
    EmulatorConfig& operator=(const EmulatorConfig&) = delete;

    // Defaults for everything but optimisation and volume: AY_Freq 1750000,
    // Interrupt_Freq 48828, 100 ms x 3 buffers, "ABC" with YM weights,
    // ChipType 2, filter on with order 32; then the given output format
    // (a value out of range keeps 44100 / 2 / 16). Recomputes all derived
    // values and tables.
    void InitEmulator(int sampleRate, int channels, int bits);

    const EmulatorSettings& Settings() const { return settings_; }
    const DerivedValues& Derived() const { return derived_; }

    // Setters: a value outside its range is ignored; what depends on the
    // value is rebuilt.
    void SetSampleRate(int hz); // 8000..96000
    void SetSampleBits(int bits); // 8 or 16
    void SetChannelCount(int channels); // 1 or 2
    void SetChipFreq(int hz); // 1000000..3546800
    void SetIntFreq(int millihertz); // 1000..2000000
    void SetOptimization(OptimizationMode mode);
    // On/off always applies; an order that is not a power of two in 16..512
    // is ignored (the current order stays).
    void SetFilter(bool on, int order);
    // 0..6 applies a standard allocation's weights for the current chip;
    // above 6 keeps the weights (custom) and only rebuilds the tables;
    // negative is ignored. Returns the caption ("Mono", "ABC", ...; "" for
    // custom weights).
    std::string_view SetChannelAllocation(int index);
    // "Mono" -> "ABC" -> "ACB" -> "BAC" -> "Mono"; any other goes to "Mono".
    std::string_view ToggleChannelAllocation();
    // 1 or 2; reapplies a standard allocation for the new "far" weight.
    void SetChipType(int type);
    // 5..2000 ms and 2..10 buffers, each checked on its own.
    void SetBufferLength(int ms, int count);
    // After a weight or volume change; volume 0..64 (out of range keeps the
    // current volume). Safe while the playback thread renders.
    void RebuildLevelTables(int volume);
    void RebuildLevelTables() { RebuildLevelTables(settings_.Volume); }
    // Custom panning: weights 0..255 (clamped) of channel 0..2 (A..C).
    // Takes effect with the next RebuildLevelTables.
    void SetChannelWeights(int channel, int left, int right);
    const ChannelWeights& Weights() const { return weights_; }

    static std::string_view AllocationCaption(int index); // "" outside 0..6

    // Filter coefficients, scaled by 2^24 (order + 1 taps), and a number
    // that changes whenever they are rebuilt.
    const std::vector<int32_t>& FilterCoefficients() const { return filterK_; }
    uint32_t FilterVersion() const { return filterVersion_; }

    // The tables last built (any thread).
    LevelTables CurrentLevelTables() const;
    // Renderer side: when tables newer than `version` were built, copies
    // them into `tables`, updates `version` and returns true.
    bool TakeLevelTables(uint32_t& version, LevelTables& tables) const;

private:
    void recomputeDerived();
    void rebuildFilter();
    void applyAllocation(int index);

    EmulatorSettings settings_;
    DerivedValues derived_;
    ChannelWeights weights_;
    std::vector<int32_t> filterK_;
    uint32_t filterVersion_ = 0;

    mutable std::mutex tablesMutex_;
    LevelTables tables_;
    std::atomic<uint32_t> tablesVersion_ { 0 };
};

} // namespace zk
