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

constexpr uint16_t kPositionsPointer = 1;
constexpr uint16_t kOrnamentsPointer = 3;
constexpr uint16_t kPatternTablePointer = 5;
constexpr uint16_t kTitle = 7;
constexpr uint16_t kSizeWord = 25;
constexpr uint16_t kSamples = 27;
constexpr int kSampleRecord = 99;
constexpr int kOrnamentRecord = 33;
constexpr int kRecords = 16;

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
    std::string raw = image.text(kTitle, 18);
    for (const char* sig : kCompilerSignatures)
        if (raw == sig)
            return {};
    // Without a compiler's signature the size word may hold two more characters.
    uint16_t size = image.u16(kSizeWord);
    if (size != image.size()) {
        if ((size & 0xFF) > 31)
            raw.push_back(static_cast<char>(size & 0xFF));
        if (size > 8191)
            raw.push_back(static_cast<char>(size >> 8));
    }
    size_t zero = raw.find('\0');
    if (zero != std::string::npos)
        raw.resize(zero);
    for (char& ch : raw) // line breaks and other control bytes are no title text
        if (static_cast<unsigned char>(ch) < 32)
            ch = ' ';
    while (!raw.empty() && raw.back() == ' ')
        raw.pop_back();
    return raw;
}

// Offset of the record among `count` records of `size` bytes from `at` whose
// first byte is `number`; -1 when none is.
int findRecord(const ModuleImage& image, uint16_t at, int size, int count, int number)
{
    for (int k = 0; k < count; ++k) {
        uint16_t rec = static_cast<uint16_t>(at + size * k);
        if (image.u8(rec) == number)
            return rec;
    }
    return -1;
}

class PatternReader : public CompanionPatternReader<PatternReader> {
public:
    PatternReader(const ModuleImage& image, int record, uint8_t transposition, int number, TPattern& p,
        CompanionUsage& usage, ImportReport& report)
        : CompanionPatternReader(image, static_cast<uint16_t>(record + 1), number, p, usage, report)
        , transposition_(transposition)
    {
    }

    // A line without an end cuts the pattern there.
    bool patternEnds() const { return broken_ || CompanionPatternReader::patternEnds(); }

private:
    friend class CompanionPatternReader<PatternReader>;

    void read(int ch, int line)
    {
        auto& c = streams_[static_cast<size_t>(ch)];
        auto& row = p_.Lines[static_cast<size_t>(line)];
        auto& cell = row.Channel[static_cast<size_t>(ch)];
        auto& ornament = usage_.ornament[static_cast<size_t>(ch)];
        for (int n = 0; n < MaxLineBytes; ++n) {
            uint8_t b = c.u8();
            if (b <= 0x5F) {
                int note = (b + transposition_) & 0xFF;
                cell.Note = static_cast<uint8_t>(note >= NoteCount ? NoteCount - 1 : note);
                return;
            } else if (b <= 0x6F) {
                cell.Sample = static_cast<uint8_t>(b - 0x60 + 1);
                usage_.sample[static_cast<size_t>(ch)] = cell.Sample;
                usage_.sampleUsed[cell.Sample] = true;
            } else if (b <= 0x7F) {
                cell.Ornament = b - 0x70;
                cell.EnvelopeType = 15;
                ornament = cell.Ornament;
                if (ornament)
                    usage_.ornamentUsed[ornament] = true;
            } else if (b == 0x80) {
                cell.Note = NoteRelease;
                return;
            } else if (b == 0x81) {
                return;
            } else if (b == 0x82) {
                // The envelope commands switch the ornament off for the notes that follow.
                cell.Ornament = 0;
                cell.EnvelopeType = 15;
                ornament = 0;
            } else if (b <= 0x8E) {
                cell.EnvelopeType = b - 0x80;
                row.Envelope = c.u8();
                cell.Ornament = 0;
                ornament = 0;
            } else {
                skip_[static_cast<size_t>(ch)] = (b + 0x5F) & 0xFF;
            }
        }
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
    int rec = findRecord(image, kSamples, kSampleRecord, kRecords, number - 1);
    if (rec < 0) {
        report.note("sample " + std::to_string(number) + " is not in the file; left silent");
        return;
    }
    uint16_t at = static_cast<uint16_t>(rec);
    int repeat = image.u8(at + 97);
    int repeatLength = image.u8(at + 98);
    // Without a repeat the sample falls silent after its 32 ticks.
    storeUnrolledSample(image, at + 1, repeatShape(repeat, repeatLength, { 33, 32 }), s);
}

void readOrnament(const ModuleImage& image, TModule& m, int number, int companion, ImportReport& report)
{
    auto& o = m.ensureOrnament(number);
    uint16_t table = image.u16(kOrnamentsPointer);
    int rec = findRecord(image, table, kOrnamentRecord, kRecords, number);
    if (rec < 0) {
        report.note("ornament " + std::to_string(number) + " is not in the file; left empty");
        return;
    }
    Unrolled u = repeatShape(0, 0, { 32, 0 });
    if (companion) {
        int srec = findRecord(image, kSamples, kSampleRecord, kRecords, companion - 1);
        if (srec >= 0)
            u = repeatShape(image.u8(srec + 97), image.u8(srec + 98), { 32, 0 });
    }
    storeUnrolledOrnament(image, rec + 1, u, o);
}

// The pattern table has no end mark: the search stops at the image's end.
int findPattern(const ModuleImage& image, int number)
{
    uint16_t table = image.u16(kPatternTablePointer);
    for (size_t at = table; at + 7 <= image.size(); at += 7)
        if (image.u8(at) == number)
            return static_cast<int>(at);
    return -1;
}

} // namespace

bool ImportSTC(const ModuleImage& image, TModule& m, std::unique_ptr<TModule>&, LoadContext& ctx)
{
    ImportReport& report = ctx.report;
    clearSongData(m);
    m.Title = readTitle(image);
    m.Author.clear();
    m.NoteTable = 1;
    m.Speed = importSpeed(image.u8(0), report);

    CompanionUsage usage;
    PatternKeys<std::pair<int, int>> pairs; // (pattern, transposition) per module pattern
    PositionListBuilder positions;
    uint16_t list = image.u16(kPositionsPointer);
    int count = image.u8(list) + 1;
    for (int i = 0; i < count; ++i) {
        uint16_t at = static_cast<uint16_t>(list + 1 + 2 * i);
        std::pair<int, int> pair { image.u8(at), image.u8(at + 1) };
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
    return true;
}

} // namespace zk
