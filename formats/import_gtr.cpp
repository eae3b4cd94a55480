// Global Tracker 1.x importer. A skip byte holds for its own line only;
// files of version 16 keep an envelope on across ornament changes; sample
// lengths and loops are stored in bytes (four per tick).
#include <string>

#include "formats/import_common.h"
#include "formats/importers.h"

namespace zk {

namespace {

constexpr int kSamples = 16;
constexpr int kSpeed = 0;
constexpr int kVersion = 4;
constexpr int kTitle = 7;
constexpr int kSamplePointers = 37; // + 2m, m = 1..16
constexpr int kOrnamentPointers = 69; // + 2m, m = 1..15
// The table runs straight into the position count: 101 + 6 * 32 = 293.
constexpr int kPatterns = 101; // + 6p, the pattern table
constexpr int kTablePatterns = 32;
constexpr int kPositionCount = 293;
constexpr int kLoop = 294;
constexpr int kPositions = 295;
constexpr int kPatternEntry = 6; // pointers to channels A, B and C
// A sample: loop and length in bytes, then 4-byte ticks.
constexpr int kTickSize = 4;

// The bytes of a channel line, which ends with a note or an empty byte (and,
// before version 16, a release).
enum class LineByte { Note, Sample, Ornament, Skip, Envelope, Empty, Release, Volume, Ignored };
// The last number is the value of a range's first byte and rises with the byte: 0x60 gives sample
// 1, 0x6F sample 16, and 0xC1 to 0xCE give shapes 1 to 14.
constexpr ByteRange<LineByte> kLineBytes[] = {
    { 0x00, 0x5F, LineByte::Note, 0 },
    { 0x60, 0x6F, LineByte::Sample, 1 },
    { 0x70, 0x7F, LineByte::Ornament, 0 }, // 0 = none
    { 0x80, 0xBF, LineByte::Skip, 0 }, // empty lines after this line only
    // The shape (0xC0 and 0xCF stand for shapes 9 and 7); the period byte follows.
    { 0xC0, 0xC0, LineByte::Envelope, 9 },
    { 0xC1, 0xCE, LineByte::Envelope, 1 },
    { 0xCF, 0xCF, LineByte::Envelope, 7 },
    { 0xD0, 0xDF, LineByte::Empty },
    { 0xE0, 0xE0, LineByte::Release },
    { 0xE1, 0xEF, LineByte::Volume, 1 },
    { 0xF0, 0xFF, LineByte::Ignored },
};
static_assert(coversEveryByte(kLineBytes));

// Filled while patterns are read, then consulted by ImportGTR to decide which ornaments and
// samples to load. Both arrays are indexed by the number itself, hence the extra element.
struct Usage {
    std::array<bool, kSamples + 1> sampleUsed {};
    std::array<bool, MaxOrnament + 1> ornamentUsed {};
};

// Decodes one pattern into p. Ornament and envelope state lives in the reader, so it carries from
// line to line but starts afresh with each new reader.
class PatternReader {
public:
    PatternReader(const ModuleImage& image, int table, int number, bool version16, TPattern& p, Usage& usage,
        ImportReport& report)
        : p_(p)
        , usage_(usage)
        , report_(report)
        , number_(number)
        , version16_(version16)
        , streams_(channelStreams(image, table, number, report))
    {
    }

    bool patternEnds() const { return streams_[0].peek() == 0xFF; }

    // Reads one channel's bytes into its cell and returns how many empty lines follow. The count
    // starts at 0 on every call, so 0x83 gives 3 for this line and nothing for the next.
    int readLine(int ch, int line)
    {
        auto& c = streams_[static_cast<size_t>(ch)];
        auto& row = p_.Lines[static_cast<size_t>(line)];
        auto& cell = row.Channel[static_cast<size_t>(ch)];
        bool& envelope = envelope_[static_cast<size_t>(ch)];
        uint8_t& ornament = ornament_[static_cast<size_t>(ch)];
        int counter = 0;
        // The bound stops data that never reaches an ending byte; a period byte is read within its
        // envelope's step and not counted.
        for (int n = 0; n < MaxLineBytes; ++n) {
            auto [kind, value] = decodeByte(kLineBytes, c.u8());
            switch (kind) {
            case LineByte::Note:
                cell.Note = static_cast<uint8_t>(value);
                return counter;
            case LineByte::Sample:
                cell.Sample = static_cast<uint8_t>(value);
                usage_.sampleUsed[cell.Sample] = true;
                break;
            case LineByte::Ornament:
                ornament = static_cast<uint8_t>(value);
                cell.Ornament = ornament;
                // Ornament 0 stays unmarked, as it has no data to load.
                usage_.ornamentUsed[ornament] = ornament != 0;
                // In version 16 an ornament byte repeats the latest shape, which any of the
                // channels may have set. A period already on this line is kept.
                if (version16_ && envelope) {
                    cell.EnvelopeType = lastEnvelope_;
                    // A shape restarts the envelope with the line's period:
                    // give it the period in force, not 0.
                    if (row.Envelope == 0)
                        row.Envelope = lastPeriod_;
                } else {
                    // Otherwise an ornament byte switches the envelope off, even one set earlier
                    // on the same line.
                    envelope = false;
                    cell.EnvelopeType = 15;
                }
                break;
            case LineByte::Skip:
                counter = value;
                break;
            case LineByte::Envelope:
                cell.EnvelopeType = static_cast<uint8_t>(value);
                lastEnvelope_ = cell.EnvelopeType;
                row.Envelope = c.u8();
                lastPeriod_ = row.Envelope;
                // Restates the channel's current ornament beside the shape, 0 if the pattern has
                // set none yet.
                cell.Ornament = ornament;
                envelope = true;
                break;
            case LineByte::Empty:
                return counter;
            case LineByte::Release:
                cell.Note = NoteRelease;
                // In version 16 reading goes on, so a note later in the line replaces the release.
                if (!version16_)
                    return counter;
                break;
            case LineByte::Volume:
                cell.Volume = static_cast<uint8_t>(value);
                break;
            case LineByte::Ignored:
                break;
            }
        }
        noteUnendedLine(number_, report_);
        return counter;
    }

    void endLine(int) { }

private:
    TPattern& p_;
    Usage& usage_;
    ImportReport& report_;
    int number_;
    bool version16_;
    // Each cursor stays where its channel's last line ended, so lines must be read in order.
    std::array<ImageCursor, 3> streams_;
    std::array<bool, 3> envelope_ {};
    std::array<uint8_t, 3> ornament_ {};
    // Shared by the three channels, unlike the arrays above.
    uint8_t lastEnvelope_ = 15;
    uint16_t lastPeriod_ = 0;
};

} // namespace

// Patterns are read first because they fill usage; the ornament and sample loops depend on it.
Status ImportGTR(const ModuleImage& image, TModule& m, std::unique_ptr<TModule>&, LoadContext& ctx)
{
    ImportReport& report = ctx.report;
    clearSongData(m);
    m.Title = importTitle(image, kTitle, 32);
    m.Author.clear();
    m.NoteTable = 1;
    m.Speed = importSpeed(image.u8(kSpeed), report);
    bool version16 = image.u8(kVersion) == 16;

    Usage usage;
    PositionListBuilder positions;
    int count = image.u8(kPositionCount);
    for (int i = 0; i < count; ++i) {
        // Byte 12 gives pattern 2, whose pointers start at 101 + 12 = 113. A byte can reach 255 /
        // 6 = 42, so numbers from 32 up are reported.
        int p = image.u8(kPositions + i) / kPatternEntry; // positions hold table offsets
        if (p >= kTablePatterns)
            report.note("pattern " + std::to_string(p) + " lies beyond the pattern table");
        addPatternPosition(m, positions, p, report, [&](TPattern& pattern) {
            PatternReader reader(image, kPatterns + kPatternEntry * p, p, version16, pattern, usage, report);
            return walkPatternLines(reader);
        });
    }
    positions.finish(m, image.u8(kLoop), report);

    for (int n = 1; n <= MaxOrnament; ++n) {
        if (!usage.ornamentUsed[static_cast<size_t>(n)])
            continue;
        readLoopFirstOrnament(image, image.u16(kOrnamentPointers + 2 * n), n, m, report);
    }

    for (int n = 1; n <= kSamples; ++n) {
        if (!usage.sampleUsed[static_cast<size_t>(n)])
            continue;
        uint16_t at = image.u16(kSamplePointers + 2 * n);
        checkPointer(image, at, "sample " + std::to_string(n), report);
        ImageCursor c(image, at);
        // The loop byte comes before the length byte. Bytes 8 and 24 mean loop tick 2 and length
        // 6.
        int loop = c.u8() / kTickSize;
        int length = fitSampleLength(n, c.u8() / kTickSize, loop, 1, report);
        auto& s = m.ensureSample(n);
        s.Length = static_cast<uint8_t>(length);
        s.Loop = static_cast<uint8_t>(loop);
        for (int i = 0; i < length; ++i) {
            // Reading order matters: two single bytes, then the 16-bit tone offset.
            uint8_t b0 = c.u8(), b1 = c.u8();
            TSampleTick t;
            t.ToneOffset = static_cast<int16_t>(c.u16());
            // Bits 6 and 5 mute noise and tone when set, while bit 7 turns the envelope on: 0xA0
            // gives noise and envelope without tone.
            t.NoiseOn = !(b1 & 0x40);
            if (t.NoiseOn)
                t.ExtraOffset = signed5(b1);
            t.Amplitude = b0 & 0x0F;
            t.ToneOn = !(b1 & 0x20);
            t.EnvelopeOn = b1 & 0x80;
            s.Ticks[static_cast<size_t>(i)] = t;
        }
    }
    return {};
}

} // namespace zk
