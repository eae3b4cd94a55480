// Pieces shared by the importers of the foreign tracker formats: titles,
// sample tick layouts and repeat unrolling, the line-by-line walk over three
// channel streams, ornaments that follow a companion sample, position lists
// that drop what the module cannot hold, patterns numbered by a key, and the
// checks that record approximations in the import report; and the byte
// tables through which importers read what a channel stream's bytes mean.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/module.h"
#include "formats/binary_reader.h"
#include "formats/load_context.h"

namespace zk {

// Bytes a channel line may take before it is cut; real lines use a dozen.
constexpr int MaxLineBytes = 64;

// What the bytes of a channel stream mean, as data: each format lists its
// byte ranges in order, 0x00 to 0xFF without gaps, each with the kind of
// command and the value its first byte stands for; the bytes after it stand
// for the values after that (a sample number, an envelope shape, a skip).
template <class Kind> struct ByteRange {
    uint8_t first;
    uint8_t last;
    Kind kind;
    int value = 0; // value of `first`; `first + k` stands for value + k
};

// A byte of a channel stream, decoded.
template <class Kind> struct StreamByte {
    Kind kind;
    int value;
};

// True when the ranges follow one another from 0x00 to 0xFF without gap or overlap.
template <class Kind, size_t N> constexpr bool coversEveryByte(const ByteRange<Kind> (&table)[N])
{
    int next = 0;
    for (const auto& r : table) {
        if (r.first != next || r.last < r.first)
            return false;
        next = r.last + 1;
    }
    return next == 256;
}

// The kind and value of byte b in a table that covers every byte.
template <class Kind, size_t N>
constexpr StreamByte<Kind> decodeByte(const ByteRange<Kind> (&table)[N], uint8_t b)
{
    for (const auto& r : table)
        if (b <= r.last)
            return { r.kind, r.value + (b - r.first) };
    return { table[N - 1].kind, table[N - 1].value + (b - table[N - 1].first) };
}

// A title as a file holds it, cut at the first zero byte, control bytes made
// blanks, trailing blanks removed.
std::string titleText(std::string raw);
// The title of the `count` bytes at pos (see titleText).
std::string importTitle(const ModuleImage& image, int pos, size_t count);

// Bits 0..4 of v as a signed 5-bit value, -16..+15.
inline int8_t signed5(uint8_t v)
{
    int x = v & 0x1F;
    return static_cast<int8_t>(x >= 16 ? x - 32 : x);
}

// The 3-byte Sound Tracker tick (also used by Pro Tracker 1 and Flash
// Tracker): byte 0 volume (bits 0-3) and tone offset high bits (4-7); byte 1
// noise (0-4), tone offset positive (5), tone off (6), noise off (7); byte 2
// tone offset low bits. The envelope flag is on.
TSampleTick soundTrackerTick(const ModuleImage& image, int pos);
constexpr int SoundTrackerTickSize = 3;

// Clears what a reader fills: samples, ornaments, song patterns, positions.
// The test pattern stays.
void clearSongData(TModule& m);

// Notes a pointer that lies outside the file (`what` names the element).
// Pointer 0 means "none" to most formats and is not reported.
void checkPointer(const ModuleImage& image, int pointer, const std::string& what, ImportReport& report);

// The module's speed from a file byte; 0 cannot be played and becomes 1.
uint8_t importSpeed(uint8_t byte, ImportReport& report);

// Fits a sample of `length` ticks (as the file gives it) with loop `loop`
// into the module's limits: 0 ticks become `zeroLength`, more than 64 are cut
// to 64, a loop not below the length becomes length - 1. Each change is
// reported. Returns the length to use; `loop` is updated.
int fitSampleLength(int sampleNumber, int length, int& loop, int zeroLength, ImportReport& report);
// The same for an ornament: 1..255 steps.
int fitOrnamentLength(int ornamentNumber, int length, int& loop, int zeroLength, ImportReport& report);

// Reads ornament n from `at` as a loop byte, a length byte and one signed
// byte per step (Sound Tracker Pro, Global Tracker); the pointer is checked
// and the length fitted (0 steps read as 1).
void readLoopFirstOrnament(const ModuleImage& image, int at, int n, TModule& m, ImportReport& report);

// Builds the position list. Positions naming a pattern the module cannot hold
// are left out (and reported); the loop position follows the positions kept.
class PositionListBuilder {
public:
    // Adds a position of the file; pattern < 0 or > 84 drops it. `why` is the
    // report line for a dropped position.
    void add(int pattern, const std::string& why, ImportReport& report);
    // Source position index to use as the loop; out of range is clamped to the
    // last position (and reported). Fills m.Positions.
    void finish(TModule& m, int sourceLoop, ImportReport& report);
    int kept() const { return length_; }
    int sourceCount() const { return source_; }

private:
    std::array<int32_t, MaxPositions> pattern_ {};
    std::array<int, MaxPositions + 1> keptBefore_ {}; // kept positions before source index i
    int length_ = 0;
    int source_ = 0;
};

// Sets a built pattern's length from the lines read; an empty pattern keeps
// one empty line (the module's patterns have at least one).
void setPatternLength(TPattern& p, int patternNumber, int lines, ImportReport& report);

// Adds a position naming file pattern `p` (positions naming patterns above 84
// are left out and reported). The first position naming a pattern builds it:
// `read(pattern)` fills the empty pattern and returns its number of lines.
template <class Read>
void addPatternPosition(TModule& m, PositionListBuilder& positions, int p, ImportReport& report, Read read)
{
    positions.add(p, "positions naming patterns above 84 left out", report);
    if (p > MaxPattern || m.pattern(p))
        return;
    auto& pattern = m.ensurePattern(p);
    setPatternLength(pattern, p, read(pattern), report);
}

// Numbers the distinct keys (a pattern with its transposition, or a whole
// position record) that become the module's patterns 0..84, in order of
// first appearance.
// Report line of formats that number (pattern, transposition) pairs.
inline constexpr const char* kTooManyPatternPairs
    = "more than 85 pattern and transposition pairs: positions past them were dropped";

template <class Key> class PatternKeys {
public:
    // The pattern number of `key`; `added` tells whether it was numbered just
    // now. -1 when the key is new and all 85 numbers are taken.
    int number(const Key& key, bool& added)
    {
        added = false;
        for (size_t k = 0; k < keys_.size(); ++k)
            if (keys_[k] == key)
                return static_cast<int>(k);
        if (keys_.size() > static_cast<size_t>(MaxPattern))
            return -1;
        keys_.push_back(key);
        added = true;
        return static_cast<int>(keys_.size() - 1);
    }

    // As number(), noting `whenFull` in the report when no number is left.
    int numberOrNote(const Key& key, bool& added, ImportReport& report, const char* whenFull)
    {
        int n = number(key, added);
        if (n < 0)
            report.note(whenFull);
        return n;
    }

private:
    std::vector<Key> keys_;
};

// The three channel streams of pattern `patternNumber` from the three 16-bit
// pointers at `table`; a pointer outside the file is reported.
std::array<ImageCursor, 3> channelStreams(
    const ModuleImage& image, int table, int patternNumber, ImportReport& report);

// Reports a channel line that ran MaxLineBytes bytes without its end.
void noteUnendedLine(int patternNumber, ImportReport& report);

// What the channel streams tell about samples and ornaments in the formats
// whose ornaments take the repeat of a sample: which are used, and for each
// ornament the first sample it is played with (its companion). The channels'
// current sample and ornament carry over from one pattern to the next.
struct CompanionUsage {
    std::array<bool, MaxSample + 1> sampleUsed {};
    std::array<bool, MaxOrnament + 1> ornamentUsed {};
    std::array<int, MaxOrnament + 1> companion {}; // sample number, 0 = none yet
    std::array<uint8_t, 3> sample {};
    std::array<uint8_t, 3> ornament {};

    // Sample s or ornament o (0 = none) set on channel ch (0..2) by a line.
    void useSample(int ch, uint8_t s)
    {
        sample[static_cast<size_t>(ch)] = s;
        sampleUsed[s] = true;
    }
    void useOrnament(int ch, uint8_t o)
    {
        ornament[static_cast<size_t>(ch)] = o;
        if (o != 0)
            ornamentUsed[o] = true;
    }

    // After a line of channel ch (0..2): an ornament without a companion
    // takes the channel's current sample.
    void noteCompanion(int ch)
    {
        uint8_t o = ornament[static_cast<size_t>(ch)];
        uint8_t s = sample[static_cast<size_t>(ch)];
        if (o != 0 && companion[o] == 0 && s != 0)
            companion[o] = s;
    }
};

// The bytes of a channel line in the formats with companion ornaments; each
// format's table says which it has and where. A line ends with a note, a
// release or an empty byte.
enum class CompanionByte {
    Note,
    Sample,
    Ornament,
    Release,
    Empty,
    EnvelopeOff,
    Envelope,
    Speed,
    Volume,
    Skip
};

// Where those formats differ in what a line's bytes do.
struct CompanionLineRules {
    // What an envelope byte or envelope-off byte does to the ornament.
    enum class EnvelopeOrnament {
        Restore, // the cell names the channel's ornament again
        LeaveOut, // the cell names none
        SwitchOff, // the cell names none and the channel's notes after it play none
    };
    // An ornament byte switches the envelope off (type 15) whatever the line
    // says, or only when no envelope byte before it on the line set one.
    bool ornamentKeepsEnvelope = false;
    EnvelopeOrnament envelopeOrnament = EnvelopeOrnament::LeaveOut;
    int periodBytes = 1; // of the envelope period that follows an envelope byte
};

// The part of a pattern reader (see walkPatternLines) that the formats with
// companion ornaments share: three streams from the pointer table at `table`,
// channel A's 0xFF ending the pattern, a skip per channel that holds until
// changed, and the reading of a line's bytes (readBytes).
// `Reader::read(ch, line)` reads one channel line, setting skip_ and the
// usage; the companions are noted after it.
template <class Reader> class CompanionPatternReader {
public:
    bool patternEnds() const { return streams_[0].peek() == 0xFF; }

    int readLine(int ch, int line)
    {
        static_cast<Reader*>(this)->read(ch, line);
        usage_.noteCompanion(ch);
        return skip_[static_cast<size_t>(ch)];
    }

    void endLine(int) { }

protected:
    CompanionPatternReader(const ModuleImage& image, int table, int number, TPattern& p,
        CompanionUsage& usage, ImportReport& report)
        : p_(p)
        , usage_(usage)
        , report_(report)
        , number_(number)
        , streams_(channelStreams(image, table, number, report))
    {
    }

    // Reads the bytes of channel ch's line into line `line` of the pattern,
    // as `table` and `rules` say, notes raised by `transposition` semitones
    // (above the highest note they play it); false when the line has no end
    // within MaxLineBytes bytes.
    template <size_t N>
    bool readBytes(int ch, int line, const ByteRange<CompanionByte> (&table)[N],
        const CompanionLineRules& rules, int transposition = 0)
    {
        using Byte = CompanionByte;
        using EnvelopeOrnament = CompanionLineRules::EnvelopeOrnament;
        auto& c = streams_[static_cast<size_t>(ch)];
        auto& row = p_.Lines[static_cast<size_t>(line)];
        auto& cell = row.Channel[static_cast<size_t>(ch)];
        auto& ornament = usage_.ornament[static_cast<size_t>(ch)];
        auto envelopeOrnament = [&] {
            if (rules.envelopeOrnament == EnvelopeOrnament::Restore)
                cell.Ornament = ornament;
            else
                cell.Ornament = 0;
            if (rules.envelopeOrnament == EnvelopeOrnament::SwitchOff)
                ornament = 0;
        };
        for (int n = 0; n < MaxLineBytes; ++n) {
            auto [kind, value] = decodeByte(table, c.u8());
            switch (kind) {
            case Byte::Note: {
                int note = (value + transposition) & 0xFF;
                cell.Note = static_cast<uint8_t>(note >= NoteCount ? NoteCount - 1 : note);
                return true;
            }
            case Byte::Sample:
                cell.Sample = static_cast<uint8_t>(value);
                usage_.useSample(ch, cell.Sample);
                break;
            case Byte::Ornament:
                cell.Ornament = static_cast<uint8_t>(value);
                usage_.useOrnament(ch, cell.Ornament);
                if (!rules.ornamentKeepsEnvelope || cell.EnvelopeType == 0)
                    cell.EnvelopeType = 15;
                break;
            case Byte::Release:
                cell.Note = NoteRelease;
                return true;
            case Byte::Empty:
                return true;
            case Byte::EnvelopeOff:
                cell.EnvelopeType = 15;
                envelopeOrnament();
                break;
            case Byte::Envelope:
                cell.EnvelopeType = static_cast<uint8_t>(value);
                row.Envelope = rules.periodBytes == 2 ? c.u16() : c.u8();
                envelopeOrnament();
                break;
            case Byte::Speed:
                cell.Command = CmdSetSpeed;
                cell.Delay = 0;
                cell.Parameter = static_cast<uint8_t>(value);
                break;
            case Byte::Volume:
                cell.Volume = static_cast<uint8_t>(value);
                break;
            case Byte::Skip:
                skip_[static_cast<size_t>(ch)] = value;
                break;
            }
        }
        return false;
    }

    TPattern& p_;
    CompanionUsage& usage_;
    ImportReport& report_;
    int number_;
    std::array<ImageCursor, 3> streams_;
    std::array<int, 3> skip_ {};
};

// Reads one pattern line by line. For every line i (at most 256) and every
// channel, the channel's counter goes down by one; below zero, for channel A
// first `patternEnds()` is asked, then `readLine(ch, line)` reads the
// channel's next line and returns the new counter. `endLine(line)` runs after
// the three channels. Returns the number of lines (0 when the pattern ended at
// once).
template <class Reader> int walkPatternLines(Reader& r)
{
    std::array<int, 3> counter {};
    for (int i = 0; i < MaxPatternLength; ++i) {
        for (int ch = 0; ch < 3; ++ch) {
            if (--counter[static_cast<size_t>(ch)] < 0) {
                if (ch == 0 && r.patternEnds())
                    return i;
                counter[static_cast<size_t>(ch)] = r.readLine(ch, i);
            }
        }
        r.endLine(i);
    }
    return MaxPatternLength;
}

struct Unrolled {
    int length;
    int loop;
    std::array<int, MaxSampleLength> source; // step of the file each step copies
};
// A 32-step Sound Tracker style sample or ornament with its repeat given as
// loop < length <= 32. A length below 32 cannot loop back inside the 32 steps
// the tracker always plays first, so the repeat section is appended after step
// 31: the length grows by 32 - loop and the loop moves to 32.
Unrolled unrollRepeat(int loop, int length);
// The same without a repeat: steps 0..31 play once, steps from 32 on are
// silent (source -1).
Unrolled playOnce(int length, int loop);

// Fills a sample from the 3-byte Sound Tracker ticks at `ticks` (see
// soundTrackerTick): step i copies file tick u.source[i], or is silent where
// that is -1.
void storeUnrolledSample(const ModuleImage& image, int ticks, const Unrolled& u, TSample& s);
// Fills an ornament from the signed steps at `steps`: step i copies file step
// u.source[i].
void storeUnrolledOrnament(const ModuleImage& image, int steps, const Unrolled& u, TOrnament& o);

} // namespace zk
