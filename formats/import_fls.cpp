// Flash Tracker importer and its address fix-up. Flash Tracker files hold
// absolute addresses of the machine they were saved on; the fix-up finds the
// load address from the file's own structure and turns the pointers into
// image offsets. Samples and ornaments are 32 steps with a repeat section,
// unrolled as Sound Tracker's are; ornaments take the repeat of the sample
// they are played with.
#include <algorithm>
#include <string>

#include "formats/import_common.h"
#include "formats/importers.h"

namespace zk {

namespace {

constexpr int kSamples = 16;
constexpr int kSteps = 32;
// The header: pointers to the position list, the ornament table and the
// sample records, then the pattern table, whose entry for pattern n (from 1)
// lies at 6 n.
constexpr int kPositionsPointer = 0;
constexpr int kOrnamentsPointer = 2; // a pointer per ornament 1..15
constexpr int kSamplesPointer = 4;
constexpr int kPatternEntry = 6; // pointers to channels A, B and C
constexpr int kChannelPointer = 2;
// The position list: the speed, then pattern numbers up to a 0.
constexpr int kListSpeed = 0;
constexpr int kListPatterns = 1;
// A sample: where its repeat starts (1..32, 0 for none), the repeat's
// length, and a pointer to its 32 ticks.
constexpr int kSampleRecord = 4;
constexpr int kSampleRepeat = 0;
constexpr int kSampleRepeatLength = 1;
constexpr int kSampleTicks = 2;

// The bytes of a channel line.
using LineByte = CompanionByte;
constexpr ByteRange<LineByte> kLineBytes[] = {
    { 0x00, 0x5F, LineByte::Note, 0 },
    { 0x60, 0x6F, LineByte::Sample, 1 },
    { 0x70, 0x7F, LineByte::Ornament, 0 }, // 0 = none
    { 0x80, 0x80, LineByte::Release },
    { 0x81, 0x81, LineByte::Empty },
    { 0x82, 0x8E, LineByte::Envelope, 2 }, // the shape; the period byte follows
    // Empty lines after each line of the channel: (byte - 0xA1) & 0xFF.
    { 0x8F, 0xA0, LineByte::Skip, 0xEE },
    { 0xA1, 0xFF, LineByte::Skip, 0 },
};
static_assert(coversEveryByte(kLineBytes));
// An ornament switches the envelope off; an envelope leaves the ornament out
// of its cell.
constexpr CompanionLineRules kLineRules {};
// Steps a hostile image may cost the fix-up's stream walks in all; a real
// file needs a few thousand.
constexpr uint32_t kFixupBudget = 1u << 24;
constexpr int kFirstOrnamentTable = 12;

// Walks channel A's stream of pattern 1 from `at`, line by line, to the 0xFF
// that ends the pattern; returns the position after it, or -1 when the image
// ends first, the pattern would pass 256 lines, or the budget is spent.
int endOfFirstChannel(const ModuleImage& image, int at, int len, StepBudget& budget)
{
    int p = at;
    for (int line = 0; line <= MaxPatternLength; ++line) {
        if (p >= len || !budget.take())
            return -1;
        if (image.u8(p) == 0xFF)
            return p + 1;
        while (p < len && budget.take()) {
            uint8_t b = image.u8(p++);
            if (b < 0x60 || b == 0x80 || b == 0x81)
                break;
            if (b >= 0x82 && b <= 0x8E)
                ++p;
        }
    }
    return -1;
}

class PatternReader : public CompanionPatternReader<PatternReader> {
public:
    PatternReader(
        const ModuleImage& image, int number, TPattern& p, CompanionUsage& usage, ImportReport& report)
        : CompanionPatternReader(image, kPatternEntry * number, number, p, usage, report)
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

// Loop and length of a 32-step sample or ornament from a sample record's
// repeat position r (not 0) and repeat length.
Unrolled repeatOf(int r, int repeatLength)
{
    int loop = std::min(r - 1, kSteps - 1);
    int length = std::clamp(repeatLength + r - 1, 1, kSteps);
    return unrollRepeat(std::min(loop, length - 1), length);
}

} // namespace

bool FixupFlashTrackerAddresses(ModuleImage& image)
{
    const int len = static_cast<int>(image.size());
    auto A = [&](int x) { return static_cast<int>(image.u16(x)); };
    auto inside = [&](int v, int low) { return v >= low && v <= len - 1; };
    StepBudget budget(kFixupBudget);
    int found = -1;
    // The ornament table follows the header and the pattern table, so it
    // lies at offset 12 or later (one pattern).
    for (int n = A(kOrnamentsPointer) - kFirstOrnamentTable; n >= 0 && found < 0; --n) {
        int b = A(kSamplesPointer) - n + kSampleTicks;
        if (!inside(b, 8))
            continue;
        int s = A(b) - n;
        if (!inside(s, 8))
            continue;
        int o = A(b - 4) - n;
        if (!inside(o, 6) || s - o != kSteps)
            continue;
        int cB = A(kPatternEntry + kChannelPointer) - n;
        int cA = A(kPatternEntry) - n;
        if (!inside(cB, 22) || !inside(cA, 21) || image.u8(cA - 1) != 0)
            continue;
        int end = endOfFirstChannel(image, cA, len, budget);
        if (end == cB)
            found = n;
        else if (budget.spent())
            return false;
    }
    if (found < 0)
        return false;
    const int sampleTable = A(kSamplesPointer) - found;
    for (int x = 0; x < sampleTable; x += 2)
        image.set16(x, static_cast<uint16_t>(A(x) - found));
    const int positionList = A(kPositionsPointer);
    for (int k = 0; k < kSamples; ++k) {
        int record = sampleTable + kSampleRecord * k;
        if (record >= positionList)
            break;
        image.set16(record + kSampleTicks, static_cast<uint16_t>(A(record + kSampleTicks) - found));
    }
    return true;
}

Status ImportFLS(const ModuleImage& image, TModule& m, std::unique_ptr<TModule>&, LoadContext& ctx)
{
    ImportReport& report = ctx.report;
    clearSongData(m);
    m.Title.clear();
    m.Author.clear();
    m.NoteTable = 1;

    uint16_t list = image.u16(kPositionsPointer);
    checkPointer(image, list, "position list", report);
    m.Speed = importSpeed(image.u8(list + kListSpeed), report);
    CompanionUsage usage;
    PositionListBuilder positions;
    for (int i = 0; i < MaxPositions; ++i) {
        uint8_t p = image.u8(list + kListPatterns + i);
        if (p == 0)
            break;
        addPatternPosition(m, positions, p, report, [&](TPattern& pattern) {
            PatternReader reader(image, p, pattern, usage, report);
            return walkPatternLines(reader);
        });
    }
    positions.finish(m, 0, report);

    uint16_t samples = image.u16(kSamplesPointer);
    auto record = [&](int n) { return samples + kSampleRecord * (n - 1); };

    uint16_t ornaments = image.u16(kOrnamentsPointer);
    for (int n = 1; n <= MaxOrnament; ++n) {
        if (!usage.ornamentUsed[static_cast<size_t>(n)])
            continue;
        uint16_t at = image.u16(ornaments + 2 * (n - 1));
        checkPointer(image, at, "ornament " + std::to_string(n), report);
        Unrolled shape = unrollRepeat(0, kSteps);
        int companion = usage.companion[static_cast<size_t>(n)];
        if (companion != 0 && image.u8(record(companion) + kSampleRepeat) != 0)
            shape = repeatOf(image.u8(record(companion) + kSampleRepeat),
                image.u8(record(companion) + kSampleRepeatLength));
        storeUnrolledOrnament(image, at, shape, m.ensureOrnament(n));
    }

    for (int n = 1; n <= kSamples; ++n) {
        if (!usage.sampleUsed[static_cast<size_t>(n)])
            continue;
        int r = record(n);
        uint16_t ticks = image.u16(r + kSampleTicks);
        checkPointer(image, ticks, "sample " + std::to_string(n), report);
        int repeat = image.u8(r + kSampleRepeat);
        // No repeat: the sample falls silent after its 32 ticks.
        Unrolled shape = repeat == 0 ? playOnce(kSteps + 1, kSteps)
                                     : repeatOf(repeat, image.u8(r + kSampleRepeatLength));
        storeUnrolledSample(image, ticks, shape, m.ensureSample(n));
    }
    return {};
}

} // namespace zk
