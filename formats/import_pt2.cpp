// Pro Tracker 2 importer: fixed header of pointers, 3-byte sample ticks,
// ornaments with their own length and loop, and one byte stream per channel
// whose skip value holds until the next skip byte.
#include <string>

#include "formats/import_common.h"
#include "formats/importers.h"

namespace zk {

namespace {

// The header: speed, position count, loop position, the pointer tables, the
// title, then the position list up to a byte of 128 or more.
constexpr int kSpeed = 0;
constexpr int kLoopPosition = 2;
constexpr int kSamplePointers = 3; // + 2 n for sample n = 0..31
constexpr int kOrnamentPointers = 67; // + 2 n for ornament n = 0..15
constexpr int kPatternTablePointer = 99;
constexpr int kPatternEntry = 6; // pointers to channels A, B and C
constexpr int kTitle = 101;
constexpr int kTitleLength = 30;
constexpr int kPositions = 131;

// The bytes of a channel line, which ends with a note, a release or an empty
// byte. A pattern ends where channel A's next line starts with 0x00.
enum class LineByte {
    Noise,
    SlideOff,
    Portamento,
    Glissando,
    Speed,
    Volume,
    Skip,
    Ornament,
    Empty,
    Envelope,
    EnvelopeOff,
    Note,
    Release,
    Sample
};
constexpr ByteRange<LineByte> kLineBytes[] = {
    { 0x00, 0x0B, LineByte::Noise }, // the noise byte follows
    { 0x0C, 0x0C, LineByte::SlideOff },
    { 0x0D, 0x0D, LineByte::Portamento }, // a signed step, then two bytes unused
    { 0x0E, 0x0E, LineByte::Glissando }, // a signed step follows
    { 0x0F, 0x0F, LineByte::Speed }, // the speed byte follows
    { 0x10, 0x1F, LineByte::Volume, 0 },
    { 0x20, 0x5F, LineByte::Skip, 0 }, // empty lines after each line of the channel
    { 0x60, 0x6F, LineByte::Ornament, 0 },
    { 0x70, 0x70, LineByte::Empty },
    { 0x71, 0x7E, LineByte::Envelope, 1 }, // the shape; a 16-bit period follows
    { 0x7F, 0x7F, LineByte::EnvelopeOff },
    { 0x80, 0xDF, LineByte::Note, 0 },
    { 0xE0, 0xE0, LineByte::Release },
    { 0xE1, 0xFF, LineByte::Sample, 1 },
};
static_assert(coversEveryByte(kLineBytes));

void readOrnament(const ModuleImage& image, uint16_t at, int n, TModule& m, ImportReport& report)
{
    checkPointer(image, at, "ornament " + std::to_string(n), report);
    ImageCursor c(image, at);
    int length = c.u8();
    int loop = c.u8();
    // A length byte of 0 counts 256 steps; the module holds 255.
    if (length == 0)
        report.note("ornament " + std::to_string(n) + " cut from 256 to 255 steps");
    length = fitOrnamentLength(n, length == 0 ? MaxOrnamentLength : length, loop, MaxOrnamentLength, report);
    auto& o = m.ensureOrnament(n);
    o.Length = length;
    o.Loop = loop;
    for (int i = 0; i < length; ++i)
        o.Steps[static_cast<size_t>(i)] = c.s8();
}

void readSample(const ModuleImage& image, uint16_t at, int n, TModule& m, ImportReport& report)
{
    checkPointer(image, at, "sample " + std::to_string(n), report);
    ImageCursor c(image, at);
    int length = c.u8();
    int loop = c.u8();
    length = fitSampleLength(n, length, loop, MaxSampleLength, report);
    auto& s = m.ensureSample(n);
    s.Length = static_cast<uint8_t>(length);
    s.Loop = static_cast<uint8_t>(loop);
    for (int i = 0; i < length; ++i) {
        uint8_t b0 = c.u8(), b1 = c.u8(), b2 = c.u8();
        TSampleTick t;
        t.EnvelopeOn = true;
        int tone = (b1 & 0x0F) * 256 + b2;
        t.ToneOffset = static_cast<int16_t>(b0 & 0x04 ? tone : -tone);
        t.Amplitude = b1 >> 4;
        t.NoiseOn = !(b0 & 0x01);
        if (t.NoiseOn)
            t.ExtraOffset = signed5(static_cast<uint8_t>(b0 >> 3));
        t.ToneOn = !(b0 & 0x02);
        s.Ticks[static_cast<size_t>(i)] = t;
    }
}

// The three channel streams of one pattern.
class PatternReader {
public:
    PatternReader(const ModuleImage& image, int table, int number, TPattern& p, ImportReport& report)
        : p_(p)
        , report_(report)
        , number_(number)
        , streams_(channelStreams(image, table, number, report))
    {
    }

    bool patternEnds() const { return streams_[0].peek() == 0x00; }

    int readLine(int ch, int line)
    {
        auto& c = streams_[static_cast<size_t>(ch)];
        auto& row = p_.Lines[static_cast<size_t>(line)];
        auto& cell = row.Channel[static_cast<size_t>(ch)];
        int& skip = skip_[static_cast<size_t>(ch)];
        uint8_t& ornament = ornament_[static_cast<size_t>(ch)];
        for (int n = 0; n < MaxLineBytes; ++n) {
            auto [kind, value] = decodeByte(kLineBytes, c.u8());
            switch (kind) {
            case LineByte::Noise:
                noise_ = c.u8();
                break;
            case LineByte::SlideOff:
                cell.Command = CmdToneSlideDown;
                cell.Delay = 0;
                cell.Parameter = 0;
                break;
            case LineByte::Portamento: {
                int v = c.s8();
                cell.Command = CmdPortamento;
                cell.Delay = 1;
                cell.Parameter = static_cast<uint8_t>(v < 0 ? -v : v);
                c.skip(2);
                break;
            }
            case LineByte::Glissando: {
                int v = c.s8();
                cell.Command = v >= 0 ? CmdToneSlideDown : CmdToneSlideUp;
                cell.Delay = 1;
                cell.Parameter = static_cast<uint8_t>(v < 0 ? -v : v);
                break;
            }
            case LineByte::Speed:
                cell.Command = CmdSetSpeed;
                cell.Delay = 0;
                cell.Parameter = c.u8();
                break;
            case LineByte::Volume:
                cell.Volume = static_cast<uint8_t>(value);
                if (cell.Volume == 0)
                    report_.note("volume 0 has no equivalent; left out");
                break;
            case LineByte::Skip:
                skip = value;
                break;
            case LineByte::Ornament:
                ornament = static_cast<uint8_t>(value);
                cell.Ornament = ornament;
                if (cell.EnvelopeType == 0)
                    cell.EnvelopeType = 15;
                break;
            case LineByte::Empty:
                return skip;
            case LineByte::Envelope:
                cell.EnvelopeType = static_cast<uint8_t>(value);
                row.Envelope = c.u16();
                cell.Ornament = ornament;
                break;
            case LineByte::EnvelopeOff:
                cell.EnvelopeType = 15;
                cell.Ornament = ornament;
                break;
            case LineByte::Note:
                cell.Note = static_cast<uint8_t>(value);
                return skip;
            case LineByte::Release:
                cell.Note = NoteRelease;
                return skip;
            case LineByte::Sample:
                cell.Sample = static_cast<uint8_t>(value);
                break;
            }
        }
        noteUnendedLine(number_, report_);
        return skip;
    }

    void endLine(int line)
    {
        if (noise_ > 31)
            noise_ &= 31; // the chip's noise period has 5 bits
        p_.Lines[static_cast<size_t>(line)].Noise = noise_;
    }

private:
    TPattern& p_;
    ImportReport& report_;
    int number_;
    std::array<ImageCursor, 3> streams_;
    std::array<int, 3> skip_ {};
    std::array<uint8_t, 3> ornament_ {};
    uint8_t noise_ = 0;
};

} // namespace

Status ImportPT2(const ModuleImage& image, TModule& m, std::unique_ptr<TModule>&, LoadContext& ctx)
{
    ImportReport& report = ctx.report;
    if (ctx.options.detectFeaturesLevel)
        m.FeaturesLevel = 0;
    if (ctx.options.detectModuleHeader)
        m.ZelvikTrackerII = false;
    clearSongData(m);
    m.Title = importTitle(image, kTitle, kTitleLength);
    m.Author.clear();
    m.NoteTable = 1;
    m.Speed = importSpeed(image.u8(kSpeed), report);

    for (int n = 1; n <= MaxOrnament; ++n)
        if (uint16_t at = image.u16(kOrnamentPointers + 2 * n))
            readOrnament(image, at, n, m, report);
    for (int n = 1; n <= MaxSample; ++n)
        if (uint16_t at = image.u16(kSamplePointers + 2 * n))
            readSample(image, at, n, m, report);

    uint16_t table = image.u16(kPatternTablePointer);
    PositionListBuilder positions;
    for (int i = 0; i < MaxPositions; ++i) {
        uint8_t p = image.u8(kPositions + i);
        if (p >= 128)
            break;
        addPatternPosition(m, positions, p, report, [&](TPattern& pattern) {
            PatternReader reader(image, table + kPatternEntry * p, p, pattern, report);
            return walkPatternLines(reader);
        });
    }
    positions.finish(m, image.u8(kLoopPosition), report);
    return {};
}

} // namespace zk
