// Global Tracker 1.x importer. A skip byte holds for its own line only;
// files of version 16 keep an envelope on across ornament changes; sample
// lengths and loops are stored in bytes (four per tick).
#include <string>

#include "formats/import_common.h"
#include "formats/importers.h"

namespace zk {

namespace {

constexpr int kSamples = 16;
constexpr uint16_t kVersion = 4;
constexpr uint16_t kTitle = 7;
constexpr uint16_t kSamplePointers = 37; // + 2m, m = 1..16
constexpr uint16_t kOrnamentPointers = 69; // + 2m, m = 1..15
constexpr uint16_t kPatterns = 101; // + 6p
constexpr int kTablePatterns = 32;
constexpr uint16_t kPositionCount = 293;
constexpr uint16_t kLoop = 294;
constexpr uint16_t kPositions = 295;

struct Usage {
    std::array<bool, kSamples + 1> sampleUsed {};
    std::array<bool, MaxOrnament + 1> ornamentUsed {};
};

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

    int readLine(int ch, int line)
    {
        auto& c = streams_[static_cast<size_t>(ch)];
        auto& row = p_.Lines[static_cast<size_t>(line)];
        auto& cell = row.Channel[static_cast<size_t>(ch)];
        bool& envelope = envelope_[static_cast<size_t>(ch)];
        uint8_t& ornament = ornament_[static_cast<size_t>(ch)];
        int counter = 0;
        for (int n = 0; n < MaxLineBytes; ++n) {
            uint8_t b = c.u8();
            if (b <= 0x5F) {
                cell.Note = b;
                return counter;
            } else if (b <= 0x6F) {
                cell.Sample = b - 0x5F;
                usage_.sampleUsed[cell.Sample] = true;
            } else if (b <= 0x7F) {
                ornament = b - 0x70;
                cell.Ornament = ornament;
                usage_.ornamentUsed[ornament] = ornament != 0;
                if (version16_ && envelope) {
                    cell.EnvelopeType = lastEnvelope_;
                    // A shape restarts the envelope with the line's period:
                    // give it the period in force, not 0.
                    if (row.Envelope == 0)
                        row.Envelope = lastPeriod_;
                } else {
                    envelope = false;
                    cell.EnvelopeType = 15;
                }
            } else if (b <= 0xBF) {
                counter = b - 0x80;
            } else if (b <= 0xCF) {
                cell.EnvelopeType = b == 0xC0 ? 9 : b == 0xCF ? 7 : b - 0xC0;
                lastEnvelope_ = cell.EnvelopeType;
                row.Envelope = c.u8();
                lastPeriod_ = row.Envelope;
                cell.Ornament = ornament;
                envelope = true;
            } else if (b <= 0xDF) {
                return counter;
            } else if (b == 0xE0) {
                cell.Note = NoteRelease;
                if (!version16_)
                    return counter;
            } else if (b <= 0xEF) {
                cell.Volume = b - 0xE0;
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
    std::array<ImageCursor, 3> streams_;
    std::array<bool, 3> envelope_ {};
    std::array<uint8_t, 3> ornament_ {};
    uint8_t lastEnvelope_ = 15;
    uint16_t lastPeriod_ = 0;
};

} // namespace

bool ImportGTR(const ModuleImage& image, TModule& m, std::unique_ptr<TModule>&, LoadContext& ctx)
{
    ImportReport& report = ctx.report;
    clearSongData(m);
    m.Title = importTitle(image, kTitle, 32);
    m.Author.clear();
    m.NoteTable = 1;
    m.Speed = importSpeed(image.u8(0), report);
    bool version16 = image.u8(kVersion) == 16;

    Usage usage;
    PositionListBuilder positions;
    int count = image.u8(kPositionCount);
    for (int i = 0; i < count; ++i) {
        int p = image.u8(kPositions + i) / 6;
        if (p >= kTablePatterns)
            report.note("pattern " + std::to_string(p) + " lies beyond the pattern table");
        addPatternPosition(m, positions, p, report, [&](TPattern& pattern) {
            PatternReader reader(image, kPatterns + 6 * p, p, version16, pattern, usage, report);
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
        int loop = c.u8() / 4;
        int length = fitSampleLength(n, c.u8() / 4, loop, 1, report);
        auto& s = m.ensureSample(n);
        s.Length = static_cast<uint8_t>(length);
        s.Loop = static_cast<uint8_t>(loop);
        for (int i = 0; i < length; ++i) {
            uint8_t b0 = c.u8(), b1 = c.u8();
            TSampleTick t;
            t.ToneOffset = static_cast<int16_t>(c.u16());
            t.NoiseOn = !(b1 & 0x40);
            if (t.NoiseOn)
                t.ExtraOffset = signed5(b1);
            t.Amplitude = b0 & 0x0F;
            t.ToneOn = !(b1 & 0x20);
            t.EnvelopeOn = b1 & 0x80;
            s.Ticks[static_cast<size_t>(i)] = t;
        }
    }
    return true;
}

} // namespace zk
