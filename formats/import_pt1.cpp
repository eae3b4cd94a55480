// Pro Tracker 1 importer. Ornaments have no length or loop of their own:
// they run in step with the sample they are played with, so each used
// ornament takes the length and loop of the first sample found playing it.
#include <string>

#include "formats/import_common.h"
#include "formats/importers.h"

namespace zk {

namespace {

constexpr int kSamples = 16; // file samples 0..15 become samples 1..16
constexpr uint16_t kSamplePointers = 3;
constexpr uint16_t kOrnamentPointers = 35;
constexpr uint16_t kPatternTablePointer = 67;
constexpr uint16_t kTitle = 69;
constexpr uint16_t kPositions = 99;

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
        auto& c = streams_[static_cast<size_t>(ch)];
        auto& row = p_.Lines[static_cast<size_t>(line)];
        auto& cell = row.Channel[static_cast<size_t>(ch)];
        for (int n = 0; n < MaxLineBytes; ++n) {
            uint8_t b = c.u8();
            if (b <= 0x5F) {
                cell.Note = b;
                return;
            } else if (b <= 0x6F) {
                cell.Sample = b - 0x5F;
                usage_.sample[static_cast<size_t>(ch)] = cell.Sample;
                usage_.sampleUsed[cell.Sample] = true;
            } else if (b <= 0x7F) {
                uint8_t o = b - 0x70;
                cell.Ornament = o;
                usage_.ornament[static_cast<size_t>(ch)] = o;
                usage_.ornamentUsed[o] = o != 0;
                if (cell.EnvelopeType == 0)
                    cell.EnvelopeType = 15;
            } else if (b == 0x80) {
                cell.Note = NoteRelease;
                return;
            } else if (b == 0x81) {
                cell.EnvelopeType = 15;
                cell.Ornament = usage_.ornament[static_cast<size_t>(ch)];
            } else if (b <= 0x8F) {
                cell.EnvelopeType = b - 0x81;
                row.Envelope = c.u16();
                cell.Ornament = usage_.ornament[static_cast<size_t>(ch)];
            } else if (b == 0x90) {
                return;
            } else if (b <= 0xA0) {
                cell.Command = CmdSetSpeed;
                cell.Delay = 0;
                cell.Parameter = b - 0x91;
            } else if (b <= 0xB0) {
                cell.Volume = b == 0xA1 ? 1 : b - 0xA1;
            } else {
                skip_[static_cast<size_t>(ch)] = b - 0xB1;
            }
        }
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
    int loop = image.u8(at + 1);
    int length = fitSampleLength(n, image.u8(at), loop, 1, report);
    return { length, loop };
}

} // namespace

bool ImportPT1(const ModuleImage& image, TModule& m, std::unique_ptr<TModule>&, LoadContext& ctx)
{
    ImportReport& report = ctx.report;
    clearSongData(m);
    m.Title = importTitle(image, kTitle, 30);
    m.Author.clear();
    m.NoteTable = 1;
    m.Speed = importSpeed(image.u8(0), report);

    CompanionUsage usage;
    uint16_t table = image.u16(kPatternTablePointer);
    int count = image.u8(1);
    PositionListBuilder positions;
    for (int i = 0; i < count; ++i) {
        uint8_t p = image.u8(kPositions + i);
        addPatternPosition(m, positions, p, report, [&](TPattern& pattern) {
            PatternReader reader(image, table + 6 * p, p, pattern, usage, report);
            return walkPatternLines(reader);
        });
    }
    positions.finish(m, image.u8(2), report);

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
            s.Ticks[static_cast<size_t>(i)] = soundTrackerTick(image, at + 2 + 3 * i);
    }
    return true;
}

} // namespace zk
