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
constexpr uint16_t kIdentifier = 10;
constexpr uint16_t kTitle = 38;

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
            uint8_t b = c.u8();
            if (b == 0x00) {
                // nothing
            } else if (b <= 0x60) {
                int note = (b + transposition_ - 1) & 0xFF;
                if (note >= NoteCount) {
                    note = NoteCount - 1;
                    usage_.noteClamped = true;
                }
                cell.Note = static_cast<uint8_t>(note);
                return true;
            } else if (b <= 0x6F) {
                cell.Sample = b - 0x60;
                usage_.sampleUsed[cell.Sample] = true;
            } else if (b <= 0x7F) {
                cell.Ornament = b - 0x70;
                usage_.ornamentUsed[cell.Ornament] = cell.Ornament != 0;
                cell.EnvelopeType = 15;
                reset = true;
            } else if (b <= 0xBF) {
                skip_[static_cast<size_t>(ch)] = b - 0x80;
            } else if (b == 0xC0) {
                cell.EnvelopeType = 15;
                cell.Ornament = 0;
                reset = true;
            } else if (b <= 0xCF) {
                cell.EnvelopeType = b == 0xCF ? 7 : b - 0xC0;
                row.Envelope = c.u8();
                cell.Ornament = 0;
                reset = true;
            } else if (b <= 0xDF) {
                cell.Note = NoteRelease;
                return false;
            } else if (b <= 0xEF) {
                return false;
            } else if (b == 0xF0) {
                int g = c.s8();
                if (g != 0) {
                    usage_.glissando[static_cast<size_t>(ch)] = g;
                    setSlide(cell, g);
                } else {
                    reset = true;
                }
            } else {
                cell.Volume = static_cast<uint8_t>(256 - b);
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

bool ImportSTP(const ModuleImage& image, TModule& m, std::unique_ptr<TModule>&, LoadContext& ctx)
{
    ImportReport& report = ctx.report;
    clearSongData(m);
    m.Title
        = image.matches(kIdentifier, "KSA SOFTWARE COMPILATION OF ") ? importTitle(image, kTitle, 25) : "";
    m.Author.clear();
    m.NoteTable = 1;
    m.Speed = importSpeed(image.u8(0), report);

    uint16_t list = image.u16(1);
    uint16_t table = image.u16(3);
    checkPointer(image, list, "position list", report);
    int count = image.u8(list);
    PatternKeys<std::pair<int, uint8_t>> pairs; // (pattern, transposition) per module pattern
    Usage usage;
    PositionListBuilder positions;
    for (int i = 0; i < count; ++i) {
        int at = list + 2 + 2 * i;
        int filePattern = image.u8(at) / 6;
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
        PatternReader reader(image, table + 6 * filePattern, number, transposition, pattern, usage, report);
        setPatternLength(pattern, number, walkPatternLines(reader), report);
    }
    int loop = image.u8(list + 1);
    positions.finish(m, loop, report);
    if (usage.noteClamped)
        report.note("transposed notes above the highest note set to the highest");

    uint16_t ornaments = image.u16(5);
    for (int n = 1; n <= MaxOrnament; ++n)
        if (usage.ornamentUsed[static_cast<size_t>(n)])
            readLoopFirstOrnament(image, image.u16(ornaments + 2 * n), n, m, report);
    uint16_t samples = image.u16(7);
    for (int n = 1; n <= kSamples; ++n)
        if (usage.sampleUsed[static_cast<size_t>(n)])
            readSample(image, image.u16(samples + 2 * (n - 1)), n, m, report);
    return true;
}

} // namespace zk
