// Emulator of one or two AY-3-8910/12 or YM2149F chips: turns the register
// frames the player writes once per tick into PCM for the audio engine.
//
// The generators run at the chip's step rate (AY_Freq / 8). "For quality"
// runs every chip step and averages the steps of one output sample (through
// an optional FIR low-pass filter); "for perfomance" advances the generators
// once per output sample. Output is unsigned 8-bit (128 = silence) or signed
// 16-bit (0 = silence, never negative before filtering), mono or stereo
// interleaved left, right.
//
// The emulator never fails: setter values outside their ranges are ignored
// and register values are masked to their widths.
//
// Known inaccuracies:
// - Channels add up their table levels; the analogue side of a real chip
//   (channels loading each other, DC coupling, output filtering) is not
//   modelled.
// - All register writes of a tick take effect together at its start, not at
//   the moments within the tick the player would write them.
// - Without the filter the downsampler is a plain average of the steps of a
//   sample, so tones above half the output rate alias.
// - Performance mode advances noise at most once per output sample and
//   sees tone and envelope counters only at whole samples: high tones and
//   fast noise alias and lose detail.
// - The noise register starts at 0xFFFF after a reset whatever the chip's
//   own power-on state would be.
// - 8-bit full scale falls a little short of 127 (the scale factor
//   32385 / m is an integer division).
#pragma once

#include "core/register_frame.h"
#include "sound/channel_sink.h"
#include "sound/chip_rules.h"
#include "sound/fir_filter.h"
#include "sound/fixed_point.h"
#include "sound/level_tables.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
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

// Capacity of the position-mark ring; the largest ring the setter ranges
// allow (about 100000 entries) stays below it.
constexpr uint32_t MaxMarkRingSize = 1u << 17;

// One entry of the position-mark ring: the packed positions (PackPosition,
// core/player.h) of both chips when the marked sample was rendered.
struct PositionMark {
    uint32_t Chip[2] = { 0, 0 };
};

// A region the renderer fills. `data` holds room for `capacity` sample frames
// of the current format (FrameBytes() each); `filled` counts the frames
// already written and grows as RenderTick writes.
struct OutputBuffer {
    uint8_t* data = nullptr;
    size_t capacity = 0;
    size_t filled = 0;

    bool full() const { return filled >= capacity; }
};

class AYEmulator {
public:
    // Runs InitEmulator(44100, 2, 16) and resets both chips.
    AYEmulator();
    AYEmulator(const AYEmulator&) = delete;
    AYEmulator& operator=(const AYEmulator&) = delete;

    // Defaults for everything but optimisation and volume: AY_Freq 1750000,
    // Interrupt_Freq 48828, 100 ms x 3 buffers, "ABC" with YM weights,
    // ChipType 2, filter on with order 32; then the given output format
    // (a value out of range keeps 44100 / 2 / 16). Recomputes all derived
    // values and tables.
    void InitEmulator(int sampleRate, int channels, int bits);

    const EmulatorSettings& Settings() const { return settings_; }

    // Setters: a value outside its range is ignored; what depends on the
    // value is rebuilt. None of them touches chip state or the tick in
    // progress (playback control pauses and seeks around them).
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
    // current volume). Safe to call from another thread while rendering:
    // the renderer picks up the new tables at its next RenderTick.
    void RebuildLevelTables(int volume);
    void RebuildLevelTables() { RebuildLevelTables(settings_.Volume); }
    // Custom panning: weights 0..255 (clamped) of channel 0..2 (A..C).
    // Takes effect with the next RebuildLevelTables.
    void SetChannelWeights(int channel, int left, int right);
    const ChannelWeights& Weights() const { return weights_; }

    static std::string_view AllocationCaption(int index); // "" outside 0..6

    // Derived values, all rounded to nearest with ties to even.
    // Chip steps per output sample, 16.16: round(8192 * AY_Freq / SampleRate).
    uint32_t StepIncrement() const { return stepIncrement_; }
    // round(AY_Freq / (Interrupt_Freq / 1000 * 8)): the length of a quality tick.
    uint32_t ChipStepsPerTick() const { return chipStepsPerTick_; }
    // round(SampleRate * 1000 / Interrupt_Freq): the length of a performance tick.
    uint32_t SamplesPerTick() const { return samplesPerTick_; }
    // Output samples between position marks: round(SampleRate * 500 / Interrupt_Freq), half a tick.
    uint32_t MarkSpacing() const { return markSpacing_.load(std::memory_order_relaxed); }
    // Entries of the mark ring: round(SamplesPerBuffer * NumberOfBuffers / MarkSpacing) + 1.
    uint32_t MarkRingSize() const { return markRingSize_.load(std::memory_order_relaxed); }
    // Frames in one audio buffer: round(BufLen_ms * SampleRate / 1000).
    uint32_t SamplesPerBuffer() const { return samplesPerBuffer_; }
    // Bytes per sample frame: channels * bits / 8.
    int FrameBytes() const { return settings_.NumberOfChannels * settings_.SampleBit / 8; }
    // Filter coefficients, scaled by 2^24 (order + 1 taps).
    const std::vector<int32_t>& FilterCoefficients() const { return filterK_; }
    // The tables last built; rendering takes them up at its next RenderTick.
    LevelTables CurrentLevelTables() const;

    // Chip control. `chip` is 0 (chip 1) or 1 (chip 2); other values are
    // ignored.
    // All registers 0, envelope shape 0 at position 0 inactive, counters 0,
    // noise register 0xFFFF; also clears the output accumulators and the tick
    // in progress and sets the sample pacing to one step increment.
    void ResetChip(int chip);
    // Restarts the envelope with a shape (masked to 4 bits) at the next step.
    void WriteEnvelopeShape(int chip, int shape);
    // Clears the FIR history (start of playback).
    void ClearFilter();
    // Restarts mark numbering at sample 0 (the device position restarts).
    void ResetMarks();
    // A chip's state (chip & 1), for inspection.
    const ChipState& Chip(int chip) const { return chips_[chip & 1]; }

    // Starts a tick: frames[0] for chip 1 and, when two chips play, frames[1]
    // for chip 2 (further frames are ignored; an empty span starts a tick of
    // chip 1 with its registers unchanged). Registers are masked; a frame with
    // EnvelopeShapeWritten restarts the envelope. `positions` are the packed
    // positions stored in the marks rendered during this tick.
    void BeginTick(std::span<const RegisterFrame> frames, std::array<uint32_t, 2> positions = { 0, 0 });
    // Renders the rest of the current tick into `out`. Returns true when the
    // tick is complete (also when it ends exactly as `out` fills, and at once
    // when no tick is in progress), false when `out` filled first: the next
    // call continues the same tick. Picks up rebuilt level tables.
    bool RenderTick(OutputBuffer& out);
    bool TickUnfinished() const { return tickRemaining_ > 0; }
    // Chips the current tick steps (1 or 2).
    int ChipsInUse() const { return chipsInUse_; }

    // Where each channel's own output goes while rendering (null: nowhere).
    // Set it from the rendering thread, or while nothing renders.
    void SetChannelSink(ChannelSink* sink) { sink_ = sink; }

    // The mark of output sample `samplePosition`, counted from the last
    // ResetMarks. Safe to call from another thread while rendering.
    PositionMark MarkAt(uint64_t samplePosition) const;

private:
    void recomputeDerived();
    void rebuildFilter();
    void applyAllocation(int index);
    void publishTables(const LevelTables& tables);
    void refreshTables();
    void storeMark();
    bool renderQuality(OutputBuffer& out);
    template <int Bits, int Channels> bool renderQualityAs(OutputBuffer& out);
    bool renderPerformance(OutputBuffer& out);
    void generateQuality();
    // `count` samples of a running level (left | right << 32) moved on by
    // `changes`, with the position marks on the way.
    void writeLevels(OutputBuffer& out, const uint64_t* changes, uint32_t count, uint64_t& level);

    // Steps of equal output, generated ahead of the output pacing.
    using Run = StepRun;

    EmulatorSettings settings_;
    ChannelWeights weights_;

    uint32_t stepIncrement_ = 0;
    FastDivider incrementDivider_;
    uint32_t chipStepsPerTick_ = 0;
    uint32_t samplesPerTick_ = 0;
    std::atomic<uint32_t> markSpacing_ { 1 };
    std::atomic<uint32_t> markRingSize_ { 1 };
    uint32_t samplesPerBuffer_ = 0;
    std::vector<int32_t> filterK_;

    // Tables shared with the window thread, and the renderer's own copy.
    mutable std::mutex tablesMutex_;
    LevelTables sharedTables_;
    std::atomic<uint32_t> tablesVersion_ { 0 };
    uint32_t renderTablesVersion_ = ~0u;
    LevelTables tables_;

    std::array<ChipState, 2> chips_;
    int chipsInUse_ = 1;

    // Steps (quality) or samples (performance) of the current tick not yet
    // in the output, and quality steps not yet generated into pending_.
    uint32_t tickRemaining_ = 0;
    uint32_t tickUngenerated_ = 0;
    std::vector<Run> pending_;
    size_t pendingHead_ = 0;
    // With the filter on, generated steps are single values instead.
    std::vector<StepRun> filterInput_;
    std::vector<int32_t> stepLeft_, stepRight_;
    uint32_t stepHead_ = 0, stepEnd_ = 0;
    // Per channel: whether any of its table entries is non-zero.
    std::array<bool, 3> anyLevel_ {};

    // Quality-mode output pacing (16.16) and accumulators.
    uint32_t pacing_ = 0;
    uint32_t stepsAccumulated_ = 0;
    int64_t sumLeft_ = 0;
    int64_t sumRight_ = 0;
    FirFilter fir_;

    // Position marks.
    std::array<uint32_t, 2> positions_ { 0, 0 };
    uint32_t markCountdown_ = 0;
    uint32_t markIndex_ = 0;
    std::unique_ptr<std::atomic<uint32_t>[]> marks_; // 2 words per entry

    ChannelSink* sink_ = nullptr;
};

// Supplies one tick: fills frames (and the packed positions for the marks)
// and returns the number of chips in use (1 or 2), or 0 to stop.
using FrameSource
    = std::function<int(std::array<RegisterFrame, 2>& frames, std::array<uint32_t, 2>& positions)>;

// Offline rendering: `ticks` ticks from `source` (fewer when it stops) into
// PCM bytes of the emulator's format, written in chunks of `chunkFrames`
// frames (0 = one audio buffer) exactly as the audio engine fills buffers.
// Chip state is used as it is (reset the chips first for a fresh start).
std::vector<uint8_t> renderTicks(
    AYEmulator& emulator, const FrameSource& source, int ticks, size_t chunkFrames = 0);

} // namespace zk
