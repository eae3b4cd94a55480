// The in-memory module: positions, patterns, samples, ornaments and the
// per-channel state that the editor and the player share. Every reader fills
// it, every writer reads it. Fixed-size records; all limits are array bounds.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace zk {

constexpr int MaxPattern = 84; // patterns 0..84
constexpr int TestPattern = -1; // the two-line test pattern
constexpr int MaxPatternLength = 256; // lines per pattern
constexpr int DefaultPatternLength = 64;
constexpr int MaxPositions = 256;
constexpr int MaxSample = 31; // samples 1..31
constexpr int MaxSampleLength = 64; // ticks per sample
constexpr int MaxOrnament = 15; // ornaments 1..15
constexpr int MaxOrnamentLength = 255;
constexpr int NoteCount = 96; // notes 0..95
constexpr uint8_t NoteRelease = 254;
constexpr uint8_t NoteEmpty = 255;

// Special commands of a pattern cell (TChannelCell::Command); 7, 8 and 12..15 do nothing.
enum PatternCommand : uint8_t {
    CmdNone = 0,
    CmdToneSlideDown = 1, // "Tone slide Down": the period grows
    CmdToneSlideUp = 2,
    CmdPortamento = 3,
    CmdSampleOffset = 4,
    CmdOrnamentOffset = 5,
    CmdVibrato = 6, // sound on/off
    CmdEnvelopeSlideDown = 9,
    CmdEnvelopeSlideUp = 10,
    CmdSetSpeed = 11,
};

struct TChannelCell {
    uint8_t Note = NoteEmpty; // 0..95, 254 release, 255 empty
    uint8_t Sample = 0; // 0 none, 1..31
    uint8_t Ornament = 0; // 0..15
    uint8_t Volume = 0; // 0 none, 1..15
    uint8_t EnvelopeType = 0; // 0 none, 1..14 shape, 15 envelope off
    uint8_t Command = CmdNone; // 0..15, a PatternCommand
    uint8_t Delay = 0; // 0..15
    uint8_t Parameter = 0; // 0..255

    bool operator==(const TChannelCell&) const = default;
};

struct TPatternLine {
    uint8_t Noise = 0; // 0..31
    uint16_t Envelope = 0; // envelope period, used with a shape 1..14
    std::array<TChannelCell, 3> Channel {};

    bool operator==(const TPatternLine&) const = default;
};

// All 256 lines always exist; lines at and beyond Length keep their contents.
struct TPattern {
    int32_t Length = DefaultPatternLength; // 1..256
    std::array<TPatternLine, MaxPatternLength> Lines {};

    bool operator==(const TPattern&) const = default;
};

struct TSampleTick {
    int16_t ToneOffset = 0;
    bool ToneAccumulate = false;
    uint8_t Amplitude = 0; // 0..15
    bool AmplitudeSlide = false;
    bool AmplitudeSlideUp = false;
    bool EnvelopeOn = false;
    bool ExtraAccumulate = false;
    int8_t ExtraOffset = 0; // -16..+15: noise offset when NoiseOn, else envelope offset
    bool ToneOn = false;
    bool NoiseOn = false;

    bool operator==(const TSampleTick&) const = default;
};

struct TSample {
    uint8_t Length = 1; // 1..64
    uint8_t Loop = 0; // 0..Length-1
    bool Enabled = true;
    std::array<TSampleTick, MaxSampleLength> Ticks {};

    bool operator==(const TSample&) const = default;
};

struct TOrnament {
    std::array<int8_t, 256> Steps {}; // semitone offsets
    int32_t Length = 1; // 1..255
    int32_t Loop = 0; // 0..Length-1

    bool operator==(const TOrnament&) const = default;
};

struct TChannelState {
    bool ToneToggle = true;
    bool NoiseToggle = true;
    bool EnvelopeToggle = true;
    bool EnvelopeInUse = false;
    uint8_t CurrentOrnament = 0;
    uint8_t CurrentSample = 1;
    uint8_t CurrentVolume = 15;

    bool operator==(const TChannelState&) const = default;
};

struct TPositionList {
    std::array<int32_t, MaxPositions> Pattern {}; // 0..84
    std::array<int32_t, MaxPositions> Color {}; // colour index, 0 = default
    int32_t Length = 0; // 0..256
    int32_t Loop = 0; // 0..Length-1

    bool operator==(const TPositionList&) const = default;
};

// Program options that seed a new module (the settings own their values).
struct ModuleDefaults {
    int32_t featuresLevel = 1;
    bool zelvikHeader = true;
};

struct TModule {
    std::string Title; // Windows-1252 bytes, as module files store them
    std::string Author; // Windows-1252 bytes
    uint8_t NoteTable = 2; // 0..4
    uint8_t Speed = 3; // 1..255
    TPositionList Positions;
    std::array<std::unique_ptr<TSample>, MaxSample + 1> Samples; // [0] unused
    std::array<std::unique_ptr<TOrnament>, MaxOrnament + 1> Ornaments; // [0] never filled
    int32_t FeaturesLevel = 1; // 0..2
    bool ZelvikTrackerII = true;
    std::array<TChannelState, 3> ChannelState {};

    // Pattern n for n in -1..84, or null when absent or out of range.
    TPattern* pattern(int n);
    const TPattern* pattern(int n) const;
    // Owning slot of pattern n (-1..84); the caller guarantees the range.
    std::unique_ptr<TPattern>& patternSlot(int n) { return patterns_[static_cast<size_t>(n + 1)]; }
    const std::unique_ptr<TPattern>& patternSlot(int n) const
    {
        return patterns_[static_cast<size_t>(n + 1)];
    }

    TSample* sample(int n) { return n >= 1 && n <= MaxSample ? Samples[n].get() : nullptr; }
    const TSample* sample(int n) const { return n >= 1 && n <= MaxSample ? Samples[n].get() : nullptr; }
    TOrnament* ornament(int n) { return n >= 0 && n <= MaxOrnament ? Ornaments[n].get() : nullptr; }
    const TOrnament* ornament(int n) const
    {
        return n >= 0 && n <= MaxOrnament ? Ornaments[n].get() : nullptr;
    }

    // Create-on-first-use; a no-op when the element exists. Return the element.
    TPattern& ensurePattern(int n);
    TSample& ensureSample(int n);
    TOrnament& ensureOrnament(int n);

private:
    std::array<std::unique_ptr<TPattern>, MaxPattern + 2> patterns_; // -1..84
};

// A fresh module as NewModule describes it: empty song, test pattern with
// its two lines, channel state at defaults, level and header from options.
std::unique_ptr<TModule> NewModule(const ModuleDefaults& defaults = {});

// Deep copy (modules own their sub-records).
std::unique_ptr<TModule> CloneModule(const TModule& m);

// Same content, sub-record by sub-record (absent equals absent only).
bool ModulesEqual(const TModule& a, const TModule& b);

// Normal state after loading: existing samples enabled with ticks from the
// length to 63 emptied; ornament steps from the length to 254 zeroed.
void NormaliseModule(TModule& m);

} // namespace zk
