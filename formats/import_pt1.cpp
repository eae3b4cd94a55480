// Pro Tracker 1 importer. Ornaments have no length or loop of their own:
// they run in step with the sample they are played with, so each used
// ornament takes the length and loop of the first sample found playing it.
#include <string>

#include "formats/import_common.h"
#include "formats/importers.h"

namespace zk {

namespace {

constexpr int kSamples = 16; // file samples 0..15 become samples 1..16
// The header: speed, position count, loop position, the pointer tables, the
// title, then the position list.
constexpr int kSpeed = 0;
constexpr int kPositionCount = 1;
constexpr int kLoopPosition = 2;
constexpr int kSamplePointers = 3; // + 2 (n - 1) for sample n = 1..16
constexpr int kOrnamentPointers = 35; // + 2 n for ornament n = 0..15
constexpr int kPatternTablePointer = 67;
constexpr int kPatternEntry = 6; // pointers to channels A, B and C
constexpr int kTitle = 69;
constexpr int kTitleLength = 30;
constexpr int kPositions = 99;
// A sample: its length and loop in ticks, then 3-byte Sound Tracker ticks.
constexpr int kSampleLength = 0;
constexpr int kSampleLoop = 1;
constexpr int kSampleTicks = 2;

// The bytes of a channel line.
using LineByte = CompanionByte;
constexpr ByteRange<LineByte> kLineBytes[] = {
    { 0x00, 0x5F, LineByte::Note, 0 }, { 0x60, 0x6F, LineByte::Sample, 1 },
    { 0x70, 0x7F, LineByte::Ornament, 0 }, // 0 = none
    { 0x80, 0x80, LineByte::Release }, { 0x81, 0x81, LineByte::EnvelopeOff },
    { 0x82, 0x8F, LineByte::Envelope, 1 }, // the shape; a 16-bit period follows
    { 0x90, 0x90, LineByte::Empty }, { 0x91, 0xA0, LineByte::Speed, 0 },
    { 0xA1, 0xA1, LineByte::Volume, 1 }, // volume 0 plays as 1
    { 0xA2, 0xB0, LineByte::Volume, 1 },
    { 0xB1, 0xFF, LineByte::Skip, 0 }, // empty lines after each line of the channel
};
static_assert(coversEveryByte(kLineBytes));
// An ornament switches the envelope off only where the line set none; after
// an envelope the cell names the channel's ornament again.
constexpr CompanionLineRules kLineRules { .ornamentKeepsEnvelope = true,
    .envelopeOrnament = CompanionLineRules::EnvelopeOrnament::Restore,
    .periodBytes = 2 };

class PatternReader : public CompanionPatternReader<PatternReader> {
public:
    PatternReader(const ModuleImage& image, int table, int number, TPattern& p, CompanionUsage& usage,
        ImportReport& report)
        : CompanionPatternReader(image, table, number, p, usage, report)
    {
    }

private:
    friend class CompanionPatternReader<PatternReader>;

    void read(int ch, int line)
    {
        if (!readBytes(ch, line, kLineBytes, kLineRules))
            noteUnendedLine(number_, report_);
    }
};

// Length and loop of file sample n (1..16) as the module holds them; a
// sample longer than 64 ticks keeps its first 64.
struct SampleShape {
    int length;
    int loop;
};

SampleShape sampleShape(const ModuleImage& image, int n, ImportReport& report)
{
    uint16_t at = image.u16(kSamplePointers + 2 * (n - 1));
    int loop = image.u8(at + kSampleLoop);
    int length = fitSampleLength(n, image.u8(at + kSampleLength), loop, 1, report);
    return { length, loop };
}

} // namespace

Status ImportPT1(const ModuleImage& image, TModule& m, std::unique_ptr<TModule>&, LoadContext& ctx)
{
    ImportReport& report = ctx.report;
    clearSongData(m);
    m.Title = importTitle(image, kTitle, kTitleLength);
    m.Author.clear();
    m.NoteTable = 1;
    m.Speed = importSpeed(image.u8(kSpeed), report);

    CompanionUsage usage;
    uint16_t table = image.u16(kPatternTablePointer);
    int count = image.u8(kPositionCount);
    PositionListBuilder positions;
    for (int i = 0; i < count; ++i) {
        uint8_t p = image.u8(kPositions + i);
        addPatternPosition(m, positions, p, report, [&](TPattern& pattern) {
            PatternReader reader(image, table + kPatternEntry * p, p, pattern, usage, report);
            return walkPatternLines(reader);
        });
    }
    positions.finish(m, image.u8(kLoopPosition), report);

    for (int n = 1; n <= MaxOrnament; ++n) {
        if (!usage.ornamentUsed[static_cast<size_t>(n)])
            continue;
        uint16_t at = image.u16(kOrnamentPointers + 2 * n);
        checkPointer(image, at, "ornament " + std::to_string(n), report);
        SampleShape shape { 32, 0 };
        if (int s = usage.companion[static_cast<size_t>(n)]) {
            ImportReport quiet; // the sample reports its own fitting
            shape = sampleShape(image, s, quiet);
        }
        auto& o = m.ensureOrnament(n);
        o.Length = shape.length;
        o.Loop = shape.loop;
        ImageCursor c(image, at);
        for (int i = 0; i < shape.length; ++i)
            o.Steps[static_cast<size_t>(i)] = c.s8();
    }

    for (int n = 1; n <= kSamples; ++n) {
        if (!usage.sampleUsed[static_cast<size_t>(n)])
            continue;
        uint16_t at = image.u16(kSamplePointers + 2 * (n - 1));
        checkPointer(image, at, "sample " + std::to_string(n), report);
        SampleShape shape = sampleShape(image, n, report);
        auto& s = m.ensureSample(n);
        s.Length = static_cast<uint8_t>(shape.length);
        s.Loop = static_cast<uint8_t>(shape.loop);
        for (int i = 0; i < shape.length; ++i)
            s.Ticks[static_cast<size_t>(i)]
                = soundTrackerTick(image, at + kSampleTicks + SoundTrackerTickSize * i);
    }
    return {};
}

} // namespace zk
