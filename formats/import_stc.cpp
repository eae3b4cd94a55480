// Sound Tracker importer. Positions carry a transposition, so every distinct
// pair of pattern and transposition becomes a pattern of its own. Samples and
// ornaments are 32 steps with a separate repeat section, unrolled into a
// length and a loop; ornaments have no repeat of their own and follow the
// sample they are first played with (their companion).
#include <array>
#include <string>
#include <utility>

#include "formats/import_common.h"
#include "formats/importers.h"

namespace zk {

namespace {

// The header: the speed, three pointers, the title and the size word; the
// sample records follow it.
struct Header {
    static constexpr int Speed = 0;
    static constexpr int PositionsPointer = 1;
    static constexpr int OrnamentsPointer = 3;
    static constexpr int PatternTablePointer = 5;
    static constexpr int Title = 7;
    static constexpr int TitleLength = 18;
    static constexpr int SizeWord = 25;
    static constexpr int Samples = 27;
};
// The file holds 16 samples and 16 ornaments, each a record that starts with
// its number.
constexpr int kRecords = 16;
// A sample: its number (0..15), 32 ticks of 3 bytes, where the repeat starts
// (1..32, 0 for none) and how many ticks it takes.
struct SampleRecord {
    static constexpr int Size = 99;
    static constexpr int Ticks = 1;
    static constexpr int Repeat = 97;
    static constexpr int RepeatLength = 98;
};
// An ornament: its number (0..15) and 32 signed steps.
struct OrnamentRecord {
    static constexpr int Size = 33;
    static constexpr int Steps = 1;
};
// An entry of the pattern table, which has no end mark: the pattern's number
// and the pointers to its channel streams A, B and C.
struct PatternRecord {
    static constexpr int Size = 7;
    static constexpr int Number = 0;
    static constexpr int Channels = 1;
};
// The position list: the number of positions less one, then a pattern number
// and a transposition per position.
struct PositionList {
    static constexpr int LastIndex = 0;
    static constexpr int Entries = 1;
    static constexpr int EntrySize = 2;
    static constexpr int Pattern = 0;
    static constexpr int Transposition = 1;
};

// The bytes of a channel line.
using LineByte = CompanionByte;
constexpr ByteRange<LineByte> kLineBytes[] = {
    { 0x00, 0x5F, LineByte::Note, 0 }, // before the position's transposition
    { 0x60, 0x6F, LineByte::Sample, 1 },
    { 0x70, 0x7F, LineByte::Ornament, 0 }, // 0 = none
    { 0x80, 0x80, LineByte::Release },
    { 0x81, 0x81, LineByte::Empty },
    { 0x82, 0x82, LineByte::EnvelopeOff },
    { 0x83, 0x8E, LineByte::Envelope, 3 }, // the shape; the period byte follows
    // Empty lines after each line of the channel: (byte + 0x5F) & 0xFF.
    { 0x8F, 0xA0, LineByte::Skip, 0xEE },
    { 0xA1, 0xFF, LineByte::Skip, 0 },
};
static_assert(coversEveryByte(kLineBytes));
// An ornament switches the envelope off; the envelope commands switch the
// ornament off for the notes that follow.
constexpr CompanionLineRules kLineRules { .envelopeOrnament
    = CompanionLineRules::EnvelopeOrnament::SwitchOff };

// Texts that Sound Tracker's compilers put where a title would stand.
const char* const kCompilerSignatures[] = {
    "SONG BY ST COMPILE",
    "SONG BY MB COMPILE",
    "SONG BY ST-COMPILE",
    "SOUND TRACKER v1.1",
    "S.T.FULL EDITION  ",
    "S.T.FULL EDITION \x7f",
    "SOUND TRACKER v1.3",
};

std::string readTitle(const ModuleImage& image)
{
    std::string raw = image.text(Header::Title, Header::TitleLength);
    for (const char* sig : kCompilerSignatures)
        if (raw == sig)
            return {};
    // Without a compiler's signature the size word may hold two more characters.
    uint16_t size = image.u16(Header::SizeWord);
    if (size != image.size()) {
        if ((size & 0xFF) > 31)
            raw.push_back(static_cast<char>(size & 0xFF));
        if (size > 8191)
            raw.push_back(static_cast<char>(size >> 8));
    }
    return titleText(std::move(raw));
}

// Offset of the record among the kRecords records of `size` bytes from `at`
// whose number is `number`; -1 when none is.
int findRecord(const ModuleImage& image, int at, int size, int number)
{
    for (int k = 0; k < kRecords; ++k) {
        int rec = at + size * k;
        if (image.u8(rec) == number) // a record's number is its first byte
            return rec;
    }
    return -1;
}

class PatternReader : public CompanionPatternReader<PatternReader> {
public:
    PatternReader(const ModuleImage& image, int record, uint8_t transposition, int number, TPattern& p,
        CompanionUsage& usage, ImportReport& report)
        : CompanionPatternReader(image, record + PatternRecord::Channels, number, p, usage, report)
        , transposition_(transposition)
    {
    }

    // A line without an end cuts the pattern there.
    bool patternEnds() const { return broken_ || CompanionPatternReader::patternEnds(); }

private:
    friend class CompanionPatternReader<PatternReader>;

    void read(int ch, int line)
    {
        if (readBytes(ch, line, kLineBytes, kLineRules, transposition_))
            return;
        broken_ = true;
        report_.note(
            "pattern " + std::to_string(number_) + ": a line without an end; the pattern is cut there");
    }

    uint8_t transposition_;
    bool broken_ = false;
};

// Length and loop from a repeat position and repeat length as the sample
// record gives them; `noRepeat` is used when the repeat position is 0.
Unrolled repeatShape(int repeat, int repeatLength, std::pair<int, int> noRepeat)
{
    if (repeat == 0)
        return playOnce(noRepeat.first, noRepeat.second);
    int loop = std::min(repeat - 1, 31);
    int length = repeat + repeatLength;
    length = length > 32 ? 32 : length < 1 ? 1 : length;
    loop = std::min(loop, length - 1);
    return unrollRepeat(loop, length);
}

void readSample(const ModuleImage& image, TModule& m, int number, ImportReport& report)
{
    auto& s = m.ensureSample(number);
    int rec = findRecord(image, Header::Samples, SampleRecord::Size, number - 1);
    if (rec < 0) {
        report.note("sample " + std::to_string(number) + " is not in the file; left silent");
        return;
    }
    int repeat = image.u8(rec + SampleRecord::Repeat);
    int repeatLength = image.u8(rec + SampleRecord::RepeatLength);
    // Without a repeat the sample falls silent after its 32 ticks.
    storeUnrolledSample(image, rec + SampleRecord::Ticks, repeatShape(repeat, repeatLength, { 33, 32 }), s);
}

void readOrnament(const ModuleImage& image, TModule& m, int number, int companion, ImportReport& report)
{
    auto& o = m.ensureOrnament(number);
    int rec = findRecord(image, image.u16(Header::OrnamentsPointer), OrnamentRecord::Size, number);
    if (rec < 0) {
        report.note("ornament " + std::to_string(number) + " is not in the file; left empty");
        return;
    }
    Unrolled u = repeatShape(0, 0, { 32, 0 });
    if (companion) {
        int srec = findRecord(image, Header::Samples, SampleRecord::Size, companion - 1);
        if (srec >= 0)
            u = repeatShape(image.u8(srec + SampleRecord::Repeat),
                image.u8(srec + SampleRecord::RepeatLength), { 32, 0 });
    }
    storeUnrolledOrnament(image, rec + OrnamentRecord::Steps, u, o);
}

// The pattern table has no end mark: the search stops at the image's end.
int findPattern(const ModuleImage& image, int number)
{
    const int end = static_cast<int>(image.size());
    for (int at = image.u16(Header::PatternTablePointer); at + PatternRecord::Size <= end;
         at += PatternRecord::Size)
        if (image.u8(at + PatternRecord::Number) == number)
            return at;
    return -1;
}

} // namespace

Status ImportSTC(const ModuleImage& image, TModule& m, std::unique_ptr<TModule>&, LoadContext& ctx)
{
    ImportReport& report = ctx.report;
    clearSongData(m);
    m.Title = readTitle(image);
    m.Author.clear();
    m.NoteTable = 1;
    m.Speed = importSpeed(image.u8(Header::Speed), report);

    CompanionUsage usage;
    PatternKeys<std::pair<int, int>> pairs; // (pattern, transposition) per module pattern
    PositionListBuilder positions;
    const int list = image.u16(Header::PositionsPointer);
    int count = image.u8(list + PositionList::LastIndex) + 1;
    for (int i = 0; i < count; ++i) {
        int at = list + PositionList::Entries + PositionList::EntrySize * i;
        std::pair<int, int> pair { image.u8(at + PositionList::Pattern),
            image.u8(at + PositionList::Transposition) };
        bool added = false;
        int number = pairs.number(pair, added);
        if (added) {
            auto& pattern = m.ensurePattern(number);
            int record = findPattern(image, pair.first);
            if (record < 0) {
                report.note("pattern " + std::to_string(pair.first) + " is not in the file; left empty");
                pattern.Length = 1;
            } else {
                PatternReader reader(
                    image, record, static_cast<uint8_t>(pair.second), number, pattern, usage, report);
                setPatternLength(pattern, number, walkPatternLines(reader), report);
            }
        }
        positions.add(number, "more than 85 transposed patterns; the positions beyond are left out", report);
    }
    positions.finish(m, 0, report);

    for (int n = 1; n <= MaxOrnament; ++n)
        if (usage.ornamentUsed[static_cast<size_t>(n)])
            readOrnament(image, m, n, usage.companion[static_cast<size_t>(n)], report);
    for (int n = 1; n <= kRecords; ++n)
        if (usage.sampleUsed[static_cast<size_t>(n)])
            readSample(image, m, n, report);
    return {};
}

} // namespace zk
