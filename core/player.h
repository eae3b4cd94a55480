// The player engine: interprets a TModule into one RegisterFrame per player
// tick, following PT3 playback semantics at three behaviour levels. It keeps
// one player state and one frame per chip (chips 1 and 2) and always works on
// the chip and module selected last. It does no timing, no sound and holds no
// locks: the caller serialises access (the audio thread while sound plays,
// the window thread only while playback is paused).
#pragma once

#include <array>
#include <cstdint>

#include "core/module.h"
#include "core/register_frame.h"

namespace zk {

// VolumeTable[v][a]: level for channel volume v and sample amplitude a,
// round-half-up of v*a/15 (row 15 is 0..15, row 1 eight 0s then eight 1s).
extern const std::array<std::array<uint8_t, 16>, 16> VolumeTable;

struct ChannelPlayerState {
    uint8_t SamplePosition = 0; // current tick of the sample
    uint8_t OrnamentPosition = 0; // current step of the ornament
    bool SoundOn = false; // a note sets it, a release clears it, CmdVibrato toggles it
    uint8_t SlideTargetNote = 0; // note a portamento ends on
    uint8_t Note = 0; // current note 0..95
    uint8_t SlideDelay = 0; // ticks between two tone slide steps
    int8_t SlideCounter = 0; // ticks until the next slide step; 0 = no slide
    int16_t SlideStep = 0; // added to ToneSlide at each step
    int16_t SlideDelta = 0; // portamento distance: target period - start period
    bool Portamento = false; // the slide stops at SlideDelta
    int16_t ToneSlide = 0; // running tone slide added to the period
    uint8_t OnDuration = 0, OffDuration = 0; // CmdVibrato timings, ticks
    int8_t OnOffCounter = 0; // ticks until SoundOn toggles; 0 = no toggling
    uint16_t Tone = 0; // tone period of this tick, 12 bits
    int16_t ToneAccumulator = 0; // running tone offset kept by samples
    uint8_t Amplitude = 0; // amplitude register of this tick: level, bit 4 = envelope
    int8_t AmplitudeSlide = 0; // running amplitude slide, -15..+15
    int8_t EnvelopeAccumulator = 0;
    int8_t NoiseAccumulator = 0;

    // A note or a release starts the sample, ornament and every running
    // slide and accumulator from the beginning.
    void restartNote()
    {
        SamplePosition = 0;
        OrnamentPosition = 0;
        SlideCounter = 0;
        OnOffCounter = 0;
        ToneSlide = 0;
        ToneAccumulator = 0;
        AmplitudeSlide = 0;
        EnvelopeAccumulator = 0;
        NoiseAccumulator = 0;
    }

    bool operator==(const ChannelPlayerState&) const = default;
};

struct ChipPlayerState {
    int32_t CurrentPosition = 0; // 65535 while a pattern plays without a position
    int32_t CurrentPattern = 0; // -1 = the test-line pattern
    int32_t CurrentLine = 0; // next line to read
    uint16_t EnvelopeBase = 0; // envelope period of the last line that gave a shape
    std::array<ChannelPlayerState, 3> Channels {};
    uint8_t Delay = 3; // speed, ticks per line
    uint8_t DelayCounter = 1; // ticks left until the next line is read
    int16_t EnvelopeSlide = 0; // CmdEnvelopeSlideDown and CmdEnvelopeSlideUp
    uint8_t EnvelopeSlideCounter = 0;
    uint8_t EnvelopeSlideDelay = 0;
    int16_t EnvelopeSlideStep = 0;
    int8_t EnvelopeAdd = 0; // samples' envelope offsets of this tick
    uint8_t NoiseBase = 0; // noise of the last line read
    uint8_t NoiseAdd = 0; // noise offset of the last channel that played noise
    int32_t FrameCount = 0; // ticks computed since the last ResetPlayer

    bool operator==(const ChipPlayerState&) const = default;
};

// Results of StepLine, StepModule and StepToNextPosition.
constexpr int StepTick = 0; // a tick without a new line
constexpr int StepNewLine = 1; // a new line was read
constexpr int StepPatternEnd = 2; // the pattern ended / the song moved to the next position
constexpr int StepSongLooped = 3; // the song wrapped to its loop position, or has nothing to play

constexpr int ChannelA = 0, ChannelB = 1, ChannelC = 2;

// The channel that plays test lines for channel allocation `allocation`
// (0 Mono, 1 ABC, 2 ACB, 3 BAC, 4 BCA, 5 CAB, 6 CBA); B for custom (> 6).
int TestChannelOfAllocation(int allocation);

// Position mark of a chip: (pattern << 9 | position & 511) + line * 131072.
// The pattern takes 8 bits (the test pattern -1 packs as 255), the line 9.
constexpr uint32_t PackPosition(int position, int pattern, int line)
{
    const uint32_t l = static_cast<uint32_t>(line < 0 ? 0 : line > 511 ? 511 : line);
    return ((static_cast<uint32_t>(pattern) & 0xFF) << 9 | (static_cast<uint32_t>(position) & 511))
        + l * 131072;
}
uint32_t PackPosition(const ChipPlayerState& s);
struct UnpackedPosition {
    int position; // 0..511; 511 when a pattern plays without a position
    int pattern; // 0..255
    int line; // next line to read, 0..256
};
UnpackedPosition UnpackPosition(uint32_t packed);

class PlayerEngine {
public:
    static constexpr int ChipCount = 2;

    PlayerEngine() = default;

    // Makes `module` and chip 1 or 2 current (other chip numbers select chip 1).
    // The module is not owned; it must outlive its use here. Null = none.
    void SelectPlayer(TModule* module, int chip);
    TModule* currentModule() const { return module_; }
    int currentChip() const { return chip_ + 1; }

    // Delay := speed (ticks per line; 0 behaves as 1).
    void SetDelay(int speed);

    // Clears the current chip's RegisterFrame (all registers 0, no shape
    // written) and resets the counters and channel state as a fresh start:
    // DelayCounter 1, NoiseAdd, EnvelopeBase, FrameCount, CurrentLine 0, and
    // the per-channel sample/ornament positions, note, slides, on/off,
    // accumulators 0. With resetChannelState the module's ChannelState
    // playback fields return to sample 1, ornament 0, volume 15, no envelope.
    // Position, pattern, Delay and the envelope slide are kept. The chip
    // emulator is not reached from here: the caller resets it as well.
    void ResetPlayer(bool resetChannelState);

    void SetCurrentLine(int line);
    // CurrentPattern := pattern (-1..84), CurrentLine := 0.
    void SetCurrentPattern(int pattern);
    // Only when the module has positions: position (0..255), its pattern,
    // line 0. Out-of-range positions are ignored.
    void SetCurrentPosition(int position);

    // One tick of the current pattern; StepTick, StepNewLine or StepPatternEnd
    // (pattern end: no frame is computed, the next call tries again). The
    // test pattern (-1) reads test line CurrentLine into the test channel and
    // always returns StepTick. An absent pattern plays as 64 empty lines.
    int StepLine();
    // One tick of the song; StepTick..StepSongLooped. At a pattern end it
    // moves to the next position and reads its line 0 in the same call.
    int StepModule();
    // Pattern play past the end: continue at the next position, or restart
    // the same pattern when there is none; then StepLine's result.
    int StepToNextPosition();
    // Computes the current chip's frame of one tick without reading a line.
    void ComputeFrame();

    // Writes R13 of the current chip as a cell with shape 1..14 does: the
    // next computed frame carries EnvelopeShapeWritten (restarts the envelope).
    void WriteEnvelopeShape(uint8_t shape);

    // Player state and last computed frame of chip 1 or 2, or of the current
    // chip. The frame's EnvelopeShape keeps the last shape written since
    // ResetPlayer (an emulator starting after a seek can take it from there);
    // EnvelopeShapeWritten is true only on the tick that wrote it.
    ChipPlayerState& state(int chip) { return chips_[chipIndex(chip)].state; }
    const ChipPlayerState& state(int chip) const { return chips_[chipIndex(chip)].state; }
    ChipPlayerState& state() { return chips_[chip_].state; }
    const RegisterFrame& frame(int chip) const { return chips_[chipIndex(chip)].frame; }
    const RegisterFrame& frame() const { return chips_[chip_].frame; }

    // Channel (0..2) that test-line cells are read into; default B.
    void setTestChannel(int channel) { testChannel_ = channel >= 0 && channel <= 2 ? channel : ChannelB; }
    int testChannel() const { return testChannel_; }

    // NoteFromEnvelopePeriod in the note table of the selected module; 0 when
    // no module is selected.
    int NoteFromEnvelopePeriod(int envelopePeriod) const;

    // FeaturesLevel as the engine applies it: 0 and 2 as given, any other
    // value (1, the unlisted default 3, junk) behaves as level 1.
    static int effectiveFeaturesLevel(int level) { return level == 0 || level == 2 ? level : 1; }

private:
    struct Chip {
        ChipPlayerState state;
        RegisterFrame frame;
        bool shapePending = false; // a cell wrote R13 since the last frame
    };

    static size_t chipIndex(int chip) { return chip == 2 ? 1 : 0; }
    const TPattern& currentPatternData() const;
    void readCell(Chip& c, int channel, const TPatternLine& line, const TChannelCell& cell);
    void computeChannel(Chip& c, int channel, int& mixer);
    int notePeriod(int note) const;

    TModule* module_ = nullptr;
    size_t chip_ = 0;
    int testChannel_ = ChannelB;
    std::array<Chip, ChipCount> chips_ {};
};

} // namespace zk
