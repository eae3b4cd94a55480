// Fast Tracker importer. Each distinct pair of pattern and transposition
// becomes a pattern; samples and ornaments are renumbered by first use and
// ornaments unrolled as for ASC Sound Master.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "formats/import_common.h"
#include "formats/import_renumbering.h"
#include "formats/importers.h"

namespace zk {

using namespace importer;

namespace {

// The header: title and author as one text, the speed, the loop position,
// the pattern table pointer, the sample and ornament pointers, then the
// position list up to a pattern byte of 255.
constexpr int kText = 8;
constexpr int kTextLength = 42; // the title's 32 characters, then the author
constexpr int kTitleLength = 32;
constexpr int kSpeed = 69;
constexpr int kLoopPosition = 70;
constexpr int kPatternTablePointer = 75;
constexpr int kPatternEntry = 6; // pointers to channels A, B and C
constexpr int kSamplePointers = 82; // + 2 r for file sample r = 0..31
constexpr int kFileSamples = 32;
constexpr int kOrnamentPointers = 146; // + 2 r for file ornament r = 0..32
constexpr int kFileOrnaments = 33;
constexpr int kPositions = 212; // a pattern and a signed transposition each
constexpr int kPositionEntry = 2;
// Samples and ornaments start with an unused byte, the loop and the last
// step; sample ticks take 5 bytes, ornament steps 2.
constexpr int kRecordUnused = 1;

// The bytes of a channel line, which ends with a note, a release or a skip.
enum class LineByte {
    Sample,
    Volume,
    Release,
    Envelope,
    EnvelopeOff,
    Skip,
    Note,
    Ornament,
    Slide,
    Portamento,
    Noise,
    Speed
};
constexpr ByteRange<LineByte> kLineBytes[] = {
    { 0x00, 0x1F, LineByte::Sample, 0 }, // a file sample
    { 0x20, 0x20, LineByte::Volume, 1 }, // volume 0 plays as 1
    { 0x21, 0x2F, LineByte::Volume, 1 }, { 0x30, 0x30, LineByte::Release },
    { 0x31, 0x3E, LineByte::Envelope, 1 }, // the shape; a 16-bit period follows
    { 0x3F, 0x3F, LineByte::EnvelopeOff },
    { 0x40, 0x5F, LineByte::Skip, 0 }, // an empty line with this many more after it
    { 0x60, 0xCB, LineByte::Note, 0 }, // before the position's transposition
    { 0xCC, 0xEC, LineByte::Ornament, 0 }, // a file ornament
    { 0xED, 0xED, LineByte::Slide }, // a signed 16-bit step follows
    { 0xEE, 0xEE, LineByte::Portamento }, // the step byte follows
    { 0xEF, 0xEF, LineByte::Noise }, // the noise byte follows
    { 0xF0, 0xFF, LineByte::Speed }, // the speed byte follows
};
static_assert(coversEveryByte(kLineBytes));

// The three channel streams of one pattern; samples and ornaments are
// numbered as the lines first name them.
class PatternReader {
public:
    PatternReader(const ModuleImage& image, int table, int transposition, TPattern& p, Renumbering& samples,
        Renumbering& ornaments, ImportReport& report)
        : p_(p)
        , samples_(samples)
        , ornaments_(ornaments)
        , report_(report)
        , transposition_(transposition)
        , streams_ { ImageCursor(image, image.u16(table)), ImageCursor(image, image.u16(table + 2)),
            ImageCursor(image, image.u16(table + 4)) }
    {
    }

    bool patternEnds() const { return streams_[0].peek() == 0xFF; }

    int readLine(int ch, int line)
    {
        auto& in = streams_[static_cast<size_t>(ch)];
        TPatternLine& l = p_.Lines[static_cast<size_t>(line)];
        TChannelCell& cell = l.Channel[static_cast<size_t>(ch)];
        int& ornament = ornament_[static_cast<size_t>(ch)];
        bool portamento = false;
        bool ended = false, skipped = false;
        int counter = 0;
        StepBudget budget(MaxLineBytes);
        while (!ended && budget.take()) {
            auto [kind, value] = decodeByte(kLineBytes, in.u8());
            switch (kind) {
            case LineByte::Sample:
                cell.Sample = static_cast<uint8_t>(samples_.use(value));
                break;
            case LineByte::Volume:
                cell.Volume = static_cast<uint8_t>(value);
                break;
            case LineByte::Release:
                cell.Note = NoteRelease;
                ended = true;
                break;
            case LineByte::Envelope:
                cell.EnvelopeType = static_cast<uint8_t>(value);
                l.Envelope = in.u16();
                cell.Ornament = static_cast<uint8_t>(ornament);
                break;
            case LineByte::EnvelopeOff:
                cell.EnvelopeType = 15;
                cell.Ornament = static_cast<uint8_t>(ornament);
                break;
            case LineByte::Skip:
                counter = value;
                ended = skipped = true;
                break;
            case LineByte::Note:
                cell.Note = static_cast<uint8_t>(clampInt(value + transposition_, 0, 95));
                ended = true;
                break;
            case LineByte::Ornament:
                ornament = ornaments_.use(value);
                cell.Ornament = static_cast<uint8_t>(ornament);
                if (cell.EnvelopeType == 0)
                    cell.EnvelopeType = 15;
                break;
            case LineByte::Slide: {
                int w = static_cast<int16_t>(in.u16());
                cell.Command = w >= 0 ? CmdToneSlideDown : CmdToneSlideUp;
                cell.Delay = 1;
                cell.Parameter = static_cast<uint8_t>(std::abs(w));
                portamento = false;
                break;
            }
            case LineByte::Portamento:
                portamento_[static_cast<size_t>(ch)] = in.u8();
                portamento = true;
                break;
            case LineByte::Noise:
                noise_ = in.u8();
                break;
            case LineByte::Speed:
                cell.Command = CmdSetSpeed;
                cell.Delay = 0;
                cell.Parameter = in.u8();
                break;
            }
        }
        if (!ended) {
            // Bytes that never end a line are no pattern data: reading on
            // would only cut line after line of the same garbage.
            report_.note(kUnendedLineEndsPattern);
            counter = MaxPatternLength;
        }
        // A portamento needs a note to slide to: a skip line keeps it for later.
        if (portamento && !skipped) {
            cell.Command = CmdPortamento;
            cell.Delay = 1;
            cell.Parameter = static_cast<uint8_t>(portamento_[static_cast<size_t>(ch)]);
        }
        return counter;
    }

    void endLine(int line) { p_.Lines[static_cast<size_t>(line)].Noise = static_cast<uint8_t>(noise_ & 31); }

private:
    TPattern& p_;
    Renumbering& samples_;
    Renumbering& ornaments_;
    ImportReport& report_;
    int transposition_;
    std::array<ImageCursor, 3> streams_;
    std::array<int, 3> ornament_ {};
    std::array<int, 3> portamento_ {};
    int noise_ = 0;
};

void storeSamples(const ModuleImage& image, TModule& m, const Renumbering& samples, ImportReport& report)
{
    if (samples.overflowed())
        report.note(kTooManySamples);
    for (int n = 1; n <= samples.count(); ++n) {
        ImageCursor in(image, image.u16(kSamplePointers + 2 * samples.fileItem(n)));
        in.skip(kRecordUnused);
        int loop = in.u8();
        int last = in.u8();
        if (last >= MaxSampleLength) {
            report.note(kLongSamplesCut);
            last = MaxSampleLength - 1;
        }
        TSample& s = m.ensureSample(n);
        s = TSample {};
        s.Length = static_cast<uint8_t>(last + 1);
        s.Loop = static_cast<uint8_t>(std::min(loop, last));
        for (int i = 0; i <= last; ++i) {
            uint8_t b0 = in.u8();
            uint16_t w = in.u16();
            uint8_t b3 = in.u8(), b4 = in.u8();
            TSampleTick t;
            t.NoiseOn = !(b0 & 0x40);
            t.ToneOn = !(w & 0x4000);
            t.ToneAccumulate = w & 0x8000;
            t.ToneOffset = static_cast<int16_t>(signExtend(w, 12));
            t.Amplitude = b3 & 15;
            t.AmplitudeSlide = b3 & 0x20;
            t.AmplitudeSlideUp = t.AmplitudeSlide && !(b3 & 0x10);
            t.EnvelopeOn = b3 & 0x40;
            if (t.NoiseOn) {
                t.ExtraOffset = static_cast<int8_t>(signExtend(b0, 5));
                t.ExtraAccumulate = b0 & 0x80;
            } else if (t.EnvelopeOn) {
                t.ExtraOffset = extraOffset(-static_cast<int8_t>(b4), false, report);
                t.ExtraAccumulate = b3 & 0x80;
            }
            s.Ticks[static_cast<size_t>(i)] = t;
        }
    }
}

TOrnament readOrnament(const ModuleImage& image, int r)
{
    ImageCursor in(image, image.u16(kOrnamentPointers + 2 * r));
    in.skip(kRecordUnused);
    int loop = in.u8();
    int last = in.u8();
    std::vector<OrnamentStep> steps;
    for (int i = 0; i <= last; ++i) {
        uint8_t flags = in.u8();
        OrnamentStep s;
        s.relative = flags & 0x40;
        s.value = in.s8(); // absolute values are signed too: 0xFE is two semitones down
        s.loopStart = i == loop;
        steps.push_back(s);
    }
    return unrollOrnament(steps, UnrollRules { 95, false });
}

} // namespace

Status ImportFTC(const ModuleImage& image, TModule& m, std::unique_ptr<TModule>&, LoadContext& ctx)
{
    ImportReport& report = ctx.report;
    std::string text = trimBoth(image.text(kText, kTextLength));
    if (text.size() > static_cast<size_t>(kTitleLength)) {
        m.Author = trimBoth(text.substr(kTitleLength));
        m.Title = trimBoth(text.substr(0, kTitleLength));
    } else {
        m.Title = text;
    }
    m.NoteTable = 1;
    m.Speed = initialSpeed(image.u8(kSpeed), report);

    Renumbering samples(kFileSamples, MaxSample), ornaments(kFileOrnaments, MaxOrnament + 1);
    const int table = image.u16(kPatternTablePointer);
    PatternKeys<std::pair<int, int>> pairs;
    int length = 0, loopByte = image.u8(kLoopPosition), loop = 0;
    for (int g = 0; g < MaxPositions; ++g) {
        int at = kPositions + kPositionEntry * g;
        int p = image.u8(at);
        if (p == 255)
            break;
        int transposition = image.s8(at + 1);
        bool added = false;
        int n = pairs.numberOrNote({ p, transposition }, added, report, kTooManyPatternPairs);
        if (n < 0)
            continue;
        if (added) {
            TPattern& pattern = m.ensurePattern(n);
            PatternReader reader(
                image, table + kPatternEntry * p, transposition, pattern, samples, ornaments, report);
            pattern.Length = std::max(walkPatternLines(reader), 1);
        }
        if (g <= loopByte)
            loop = length;
        m.Positions.Pattern[static_cast<size_t>(length++)] = n;
    }
    m.Positions.Length = length;
    m.Positions.Loop = length ? clampInt(loop, 0, length - 1) : 0;

    storeSamples(image, m, samples, report);
    storeOrnaments(
        m, ornaments, [&](int item) { return readOrnament(image, item); }, report);
    return {};
}

} // namespace zk
