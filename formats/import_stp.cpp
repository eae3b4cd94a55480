// Sound Tracker Pro importer. Positions carry a transposition, so each
// distinct pair of pattern and transposition becomes a pattern of its own;
// the tracker's glissando keeps sliding on every new note until switched off,
// which is written out as a tone-slide effect on each such note.
#include <string>
#include <vector>

#include "formats/import_common.h"
#include "formats/importers.h"

namespace zk {

namespace {

constexpr int kSamples = 15; // file samples 0..14 become samples 1..15
// The header: the speed and pointers to the position list, the pattern
// table, the ornament pointers and the sample pointers; compiled files
// may carry a title after an identifier.
constexpr int kSpeed = 0;
constexpr int kPositionsPointer = 1;
constexpr int kPatternTablePointer = 3;
constexpr int kOrnamentsPointer = 5; // at it: + 2 n for ornament n = 0..15
constexpr int kSamplesPointer = 7; // at it: + 2 (n - 1) for sample n = 1..15
constexpr int kIdentifier = 10;
constexpr int kTitle = 38;
constexpr int kTitleLength = 25;
constexpr int kPatternEntry = 6; // pointers to channels A, B and C
// The position list: its length and loop, then a pattern (as its offset in
// the pattern table) and a transposition per position.
constexpr int kListLength = 0;
constexpr int kListLoop = 1;
constexpr int kListEntries = 2;
constexpr int kListEntry = 2;

// The bytes of a channel line, which ends with a note, a release or an empty
// byte. A pattern ends where channel A's next line starts with 0x00.
enum class LineByte {
    Ignored,
    Note,
    Sample,
    Ornament,
    Skip,
    EnvelopeOff,
    Envelope,
    Release,
    Empty,
    Glissando,
    Volume
};
constexpr ByteRange<LineByte> kLineBytes[] = {
    { 0x00, 0x00, LineByte::Ignored },
    { 0x01, 0x60, LineByte::Note, 0 }, // before the position's transposition
    { 0x61, 0x6F, LineByte::Sample, 1 }, { 0x70, 0x7F, LineByte::Ornament, 0 }, // 0 = none
    { 0x80, 0xBF, LineByte::Skip, 0 }, // empty lines after each line of the channel
    { 0xC0, 0xC0, LineByte::EnvelopeOff },
    { 0xC1, 0xCE, LineByte::Envelope, 1 }, // the shape; the period byte follows
    { 0xCF, 0xCF, LineByte::Envelope, 7 }, { 0xD0, 0xDF, LineByte::Release }, { 0xE0, 0xEF, LineByte::Empty },
    { 0xF0, 0xF0, LineByte::Glissando }, // a signed step follows; 0 switches it off
    { 0xF1, 0xFF, LineByte::Volume, 0 }, // counting down: 0xF1 is volume 15
};
static_assert(coversEveryByte(kLineBytes));

struct Usage {
    std::array<bool, kSamples + 1> sampleUsed {};
    std::array<bool, MaxOrnament + 1> ornamentUsed {};
    std::array<int, 3> glissando {}; // carries over from pattern to pattern
    bool noteClamped = false;
};

class PatternReader {
public:
    PatternReader(const ModuleImage& image, int table, int number, uint8_t transposition, TPattern& p,
        Usage& usage, ImportReport& report)
        : p_(p)
        , usage_(usage)
        , report_(report)
        , number_(number)
        , transposition_(transposition)
        , streams_(channelStreams(image, table, number, report))
    {
    }

    bool patternEnds() const { return streams_[0].peek() == 0x00; }

    int readLine(int ch, int line)
    {
        auto& cell = p_.Lines[static_cast<size_t>(line)].Channel[static_cast<size_t>(ch)];
        int& glissando = usage_.glissando[static_cast<size_t>(ch)];
        bool reset = false;
        bool note = read(ch, line, reset);
        if (note) {
            if (reset)
                glissando = 0;
            else if (glissando != 0 && cell.Command == CmdNone)
                setSlide(cell, glissando);
        }
        if (reset && glissando != 0) {
            glissando = 0;
            if (cell.Command == CmdNone) {
                cell.Command = CmdToneSlideDown;
                cell.Delay = 0;
                cell.Parameter = 0;
            }
        }
        return skip_[static_cast<size_t>(ch)];
    }

    void endLine(int) { }

private:
    static void setSlide(TChannelCell& cell, int g)
    {
        cell.Command = g > 0 ? CmdToneSlideDown : CmdToneSlideUp;
        cell.Delay = 1;
        cell.Parameter = static_cast<uint8_t>(g > 0 ? g : -g);
    }

    // Reads one line; true when it ended with a note.
    bool read(int ch, int line, bool& reset)
    {
        auto& c = streams_[static_cast<size_t>(ch)];
        auto& row = p_.Lines[static_cast<size_t>(line)];
        auto& cell = row.Channel[static_cast<size_t>(ch)];
        for (int n = 0; n < MaxLineBytes; ++n) {
            auto [kind, value] = decodeByte(kLineBytes, c.u8());
            switch (kind) {
            case LineByte::Ignored:
                break;
            case LineByte::Note: {
                int note = (value + transposition_) & 0xFF;
                if (note >= NoteCount) {
                    note = NoteCount - 1;
                    usage_.noteClamped = true;
                }
                cell.Note = static_cast<uint8_t>(note);
                return true;
            }
            case LineByte::Sample:
                cell.Sample = static_cast<uint8_t>(value);
                usage_.sampleUsed[cell.Sample] = true;
                break;
            case LineByte::Ornament:
                cell.Ornament = static_cast<uint8_t>(value);
                usage_.ornamentUsed[cell.Ornament] = cell.Ornament != 0;
                cell.EnvelopeType = 15;
                reset = true;
                break;
            case LineByte::Skip:
                skip_[static_cast<size_t>(ch)] = value;
                break;
            case LineByte::EnvelopeOff:
                cell.EnvelopeType = 15;
                cell.Ornament = 0;
                reset = true;
                break;
            case LineByte::Envelope:
                cell.EnvelopeType = static_cast<uint8_t>(value);
                row.Envelope = c.u8();
                cell.Ornament = 0;
                reset = true;
                break;
            case LineByte::Release:
                cell.Note = NoteRelease;
                return false;
            case LineByte::Empty:
                return false;
            case LineByte::Glissando: {
                int g = c.s8();
                if (g != 0) {
                    usage_.glissando[static_cast<size_t>(ch)] = g;
                    setSlide(cell, g);
                } else {
                    reset = true;
                }
                break;
            }
            case LineByte::Volume:
                cell.Volume = static_cast<uint8_t>(15 - value);
                break;
            }
        }
        noteUnendedLine(number_, report_);
        return false;
    }

    TPattern& p_;
    Usage& usage_;
    ImportReport& report_;
    int number_;
    uint8_t transposition_;
    std::array<ImageCursor, 3> streams_;
    std::array<int, 3> skip_ {};
};

void readSample(const ModuleImage& image, uint16_t at, int n, TModule& m, ImportReport& report)
{
    checkPointer(image, at, "sample " + std::to_string(n), report);
    ImageCursor c(image, at);
    int loopByte = c.u8();
    int fileLength = c.u8();
    bool looped = loopByte < 128;
    int loop = looped ? loopByte : 0;
    int length = fitSampleLength(n, fileLength, loop, 1, report);
    // A sample without loop falls silent after its last tick: it needs one
    // more tick, which a 64-tick sample gets in place of its last.
    if (!looped && length == MaxSampleLength) {
        if (fileLength <= MaxSampleLength)
            report.note("sample " + std::to_string(n) + " cut from 64 to 63 ticks to fall silent");
        length = MaxSampleLength - 1;
    }
    auto& s = m.ensureSample(n);
    for (int i = 0; i < length; ++i) {
        uint8_t b0 = c.u8(), b1 = c.u8();
        TSampleTick t;
        t.ToneOffset = static_cast<int16_t>(c.u16());
        t.Amplitude = b0 & 0x0F;
        t.ToneOn = !(b0 & 0x10);
        t.NoiseOn = !(b0 & 0x80);
        t.EnvelopeOn = b1 & 0x01;
        if (t.NoiseOn || t.EnvelopeOn)
            t.ExtraOffset = signed5(static_cast<uint8_t>(b1 >> 1));
        s.Ticks[static_cast<size_t>(i)] = t;
    }
    if (looped) {
        s.Length = static_cast<uint8_t>(length);
        s.Loop = static_cast<uint8_t>(loop);
    } else {
        s.Ticks[static_cast<size_t>(length)] = TSampleTick {};
        s.Length = static_cast<uint8_t>(length + 1);
        s.Loop = static_cast<uint8_t>(length);
    }
}

} // namespace

Status ImportSTP(const ModuleImage& image, TModule& m, std::unique_ptr<TModule>&, LoadContext& ctx)
{
    ImportReport& report = ctx.report;
    clearSongData(m);
    m.Title = image.matches(kIdentifier, "KSA SOFTWARE COMPILATION OF ")
        ? importTitle(image, kTitle, kTitleLength)
        : "";
    m.Author.clear();
    m.NoteTable = 1;
    m.Speed = importSpeed(image.u8(kSpeed), report);

    uint16_t list = image.u16(kPositionsPointer);
    uint16_t table = image.u16(kPatternTablePointer);
    checkPointer(image, list, "position list", report);
    int count = image.u8(list + kListLength);
    PatternKeys<std::pair<int, uint8_t>> pairs; // (pattern, transposition) per module pattern
    Usage usage;
    PositionListBuilder positions;
    for (int i = 0; i < count; ++i) {
        int at = list + kListEntries + kListEntry * i;
        int filePattern = image.u8(at) / kPatternEntry;
        uint8_t transposition = image.u8(at + 1);
        bool added = false;
        int number = pairs.number({ filePattern, transposition }, added);
        if (number < 0) {
            positions.add(-1, "positions beyond 85 distinct patterns and transpositions left out", report);
            continue;
        }
        if (!added) {
            usage.glissando = {};
            positions.add(number, "", report);
            continue;
        }
        positions.add(number, "", report);
        auto& pattern = m.ensurePattern(number);
        PatternReader reader(
            image, table + kPatternEntry * filePattern, number, transposition, pattern, usage, report);
        setPatternLength(pattern, number, walkPatternLines(reader), report);
    }
    int loop = image.u8(list + kListLoop);
    positions.finish(m, loop, report);
    if (usage.noteClamped)
        report.note("transposed notes above the highest note set to the highest");

    uint16_t ornaments = image.u16(kOrnamentsPointer);
    for (int n = 1; n <= MaxOrnament; ++n)
        if (usage.ornamentUsed[static_cast<size_t>(n)])
            readLoopFirstOrnament(image, image.u16(ornaments + 2 * n), n, m, report);
    uint16_t samples = image.u16(kSamplesPointer);
    for (int n = 1; n <= kSamples; ++n)
        if (usage.sampleUsed[static_cast<size_t>(n)])
            readSample(image, image.u16(samples + 2 * (n - 1)), n, m, report);
    return {};
}

} // namespace zk
