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
// (emulator_config.h) and register values are masked to their widths.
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
#include "sound/emulator_config.h"
#include "sound/fir_filter.h"
#include "sound/level_tables.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace zk {

// A region the renderer fills. `data` holds room for `capacity` sample frames
// of the current format (FrameBytes each); `filled` counts the frames
// already written and grows as RenderTick writes. The frames from `filled`
// to `capacity` belong to the renderer: it may store there ahead (whole
// blocks at a time) and overwrite them later, so a caller keeps nothing
// there.
struct OutputBuffer {
    uint8_t* data = nullptr;
    size_t capacity = 0;
    size_t filled = 0;

    bool full() const { return filled >= capacity; }
};

// The chips and the renderer. One thread at a time calls them: the playback
// thread while sound plays, the window thread while playback is paused or
// the device closed (seeks reset the chips then), never during a settings
// change (see emulator_config.h). Chip numbers are 0 (chip 1) or 1 (chip 2);
// other values are ignored.
class AYEmulator {
public:
    // Default settings (EmulatorConfig), both chips reset.
    AYEmulator();
    AYEmulator(const AYEmulator&) = delete;
    AYEmulator& operator=(const AYEmulator&) = delete;

    // The settings the renderer follows. It reads them at every call and
    // picks up rebuilt filter coefficients and level tables at its next
    // RenderTick; changing them touches neither the chips nor the tick in
    // progress (playback control pauses and seeks around them).
    EmulatorConfig& Config() { return config_; }
    const EmulatorConfig& Config() const { return config_; }

    // All registers 0, envelope shape 0 at position 0 inactive, counters 0,
    // noise register 0xFFFF; also clears the output accumulators and the tick
    // in progress and sets the sample pacing to one step increment.
    void ResetChip(int chip);
    // Restarts the envelope with a shape (masked to 4 bits) at the next step.
    void WriteEnvelopeShape(int chip, int shape);
    // Clears the FIR history (start of playback).
    void ClearFilter();

    // Starts a tick: frames[0] for chip 1 and, when two chips play, frames[1]
    // for chip 2 (further frames are ignored; an empty span starts a tick of
    // chip 1 with its registers unchanged). Registers are masked; a frame with
    // EnvelopeShapeWritten restarts the envelope. Drops what is left of the
    // tick before.
    void BeginTick(std::span<const RegisterFrame> frames);
    // Renders the rest of the current tick into `out`, from out.filled on.
    // Returns true when the tick is complete (also when it ends exactly as
    // `out` fills, and at once when no tick is in progress), false when
    // `out` filled first: the next call continues the same tick.
    bool RenderTick(OutputBuffer& out);
    bool TickUnfinished() const { return tickRemaining_ > 0; }
    // Chips the current tick steps (1 or 2).
    int ChipsInUse() const { return chipsInUse_; }

    // A chip's state (chip & 1), for inspection between calls.
    const ChipState& Chip(int chip) const { return chips_[chip & 1]; }

    // Where each channel's own output goes while rendering (null: nowhere).
    // Set it from the rendering thread, or while nothing renders.
    void SetChannelSink(ChannelSink* sink) { sink_ = sink; }

private:
    void refreshFromConfig();
    bool renderQuality(OutputBuffer& out);
    template <int Bits, int Channels> bool renderQualityAs(OutputBuffer& out);
    bool renderPerformance(OutputBuffer& out);
    void generateQuality();
    // `count` samples of a running level (left | right << 32) moved on by
    // `changes`.
    void writeLevels(OutputBuffer& out, const uint64_t* changes, uint32_t count, uint64_t& level);

    // Steps of equal output, generated ahead of the output pacing.
    using Run = StepRun;

    EmulatorConfig config_;

    // The renderer's copies of what the settings build.
    uint32_t tablesVersion_ = ~0u;
    LevelTables tables_;
    uint32_t filterVersion_ = ~0u;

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

    ChannelSink* sink_ = nullptr;
};

// Supplies one tick: fills frames and returns the number of chips in use
// (1 or 2), or 0 to stop.
using FrameSource = std::function<int(std::array<RegisterFrame, 2>& frames)>;

// Offline rendering: `ticks` ticks from `source` (fewer when it stops) into
// PCM bytes of the emulator's format, written in chunks of `chunkFrames`
// frames (0 = one audio buffer) exactly as the audio engine fills buffers.
// Chip state is used as it is (reset the chips first for a fresh start).
std::vector<uint8_t> renderTicks(
    AYEmulator& emulator, const FrameSource& source, int ticks, size_t chunkFrames = 0);

} // namespace zk
