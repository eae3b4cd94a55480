// PT3 reader: header kind and features level, samples, ornaments, the
// per-channel pattern streams, and the split of a two-chip file into two
// modules whose speed changes fall on the same lines.
#include <algorithm>
#include <string>

#include "formats/import_common.h"
#include "formats/importers.h"
#include "formats/pt3_layout.h"

namespace zk {

namespace {

// A real line holds a handful of state commands; a stream that goes on past
// this many without ending the line is broken and ends the pattern there.
constexpr int MaxCommandsPerLine = 64;

std::string trimRight(std::string s)
{
    size_t end = s.find_last_not_of(' ');
    // An all-blank field has no last non-space, so it becomes empty; otherwise "AB  " finds index
    // 1 and keeps two characters. Leading and inner blanks stay.
    s.resize(end == std::string::npos ? 0 : end + 1);
    return s;
}

void readHeader(const ModuleImage& img, TModule& m, const LoadOptions& opt, ImportReport& report)
{
    bool pt = img.matches(0, pt3::ProTrackerPrefix);
    uint8_t digit = img.u8(pt3::VersionDigit);
    // Each detection is optional: with its option off, the module keeps the value it came in with,
    // so a caller can fix the level or the header kind beforehand.
    if (opt.detectFeaturesLevel)
        m.FeaturesLevel = pt3::HeaderFeaturesLevel(pt, digit, img.matches(0, "Zelvik Tracker II"));
    if (opt.detectModuleHeader)
        m.ZelvikTrackerII = !pt;
    m.Title = trimRight(img.text(pt3::TitleAt, 32));
    m.Author = trimRight(img.text(pt3::AuthorAt, 32));
    // Every table number from 4 up plays table 4; the module holds 0..4.
    m.NoteTable = std::min<uint8_t>(img.u8(pt3::NoteTableAt), 4);
    if (img.u8(pt3::NoteTableAt) > 4)
        report.note("note table " + std::to_string(img.u8(pt3::NoteTableAt)) + " read as 4");
    m.Speed = importSpeed(img.u8(pt3::SpeedAt), report);
    // ReadPT3Module fills the position list entry by entry later, so nothing of an earlier song
    // may remain in it.
    m.Positions = TPositionList {};
    // readOrnaments starts at 1, so slot 0 has to be cleared here.
    m.Ornaments[0].reset();
}

void readOrnaments(const ModuleImage& img, TModule& m, ImportReport& report)
{
    for (int n = 1; n <= MaxOrnament; ++n) {
        // The pointer table holds one word per number, entry 0 included, so ornament n sits at
        // byte 2 * n. A zero word means the ornament is absent and its slot is emptied.
        uint16_t ptr = img.u16(pt3::OrnamentPointers + 2 * n);
        if (!ptr) {
            m.Ornaments[n].reset();
            continue;
        }
        // The data is a loop byte, a length byte, then one signed byte per step. The cursor reads
        // in sequence, so these reads must stay in this order.
        ImageCursor c(img, ptr);
        int loop = c.u8();
        int length = c.u8();
        auto& o = m.ensureOrnament(n);
        o = TOrnament {};
        for (int i = 0; i < length; ++i)
            o.Steps[static_cast<size_t>(i)] = c.s8();
        if (length == 0) {
            // An empty ornament cannot be played; one step of 0 sounds the same as none.
            length = 1;
            report.note("ornament " + std::to_string(n) + " of length 0 read as one step");
        }
        o.Length = length;
        // The loop may point past the end in the file. With length 4, a loop of 9 becomes 3, so
        // playback returns to a step that exists. This runs after the zero-length case has raised
        // the length to 1.
        o.Loop = std::min(loop, length - 1);
    }
}

// A tick takes four bytes: two of packed flags and values, then the tone offset as a word. The
// switch bits for envelope, tone and noise are inverted: a set bit means off. The writer's
// writeSamples packs the same layout.
TSampleTick decodeTick(ImageCursor& c)
{
    uint8_t b0 = c.u8();
    uint8_t b1 = c.u8();
    TSampleTick t;
    t.EnvelopeOn = !(b0 & 0x01);
    int extra = (b0 >> 1) & 0x1F;
    // Bits 1-5 of the first byte form a five-bit signed number. For b0 = 0x3E, extra is 31, bit 4
    // is set, and the result is 31 - 32 = -1; the range is -16 to 15.
    t.ExtraOffset = static_cast<int8_t>(extra & 0x10 ? extra - 32 : extra);
    t.AmplitudeSlideUp = b0 & 0x40;
    t.AmplitudeSlide = b0 & 0x80;
    t.Amplitude = b1 & 0x0F;
    t.ToneOn = !(b1 & 0x10);
    t.ExtraAccumulate = b1 & 0x20;
    t.ToneAccumulate = b1 & 0x40;
    t.NoiseOn = !(b1 & 0x80);
    t.ToneOffset = static_cast<int16_t>(c.u16());
    return t;
}

void readSamples(const ModuleImage& img, TModule& m, ImportReport& report)
{
    for (int n = 1; n <= MaxSample; ++n) {
        uint16_t ptr = img.u16(pt3::SamplePointers + 2 * n);
        if (!ptr) {
            m.Samples[n].reset();
            continue;
        }
        ImageCursor c(img, ptr);
        int loop = c.u8();
        int length = c.u8();
        auto& s = m.ensureSample(n);
        s = TSample {};
        // The cut comes before the ticks are read, because the length byte can reach 255 while the
        // module stores at most MaxSampleLength ticks.
        if (length > MaxSampleLength) {
            report.note(
                "sample " + std::to_string(n) + " cut from " + std::to_string(length) + " to 64 ticks");
            length = MaxSampleLength;
        }
        for (int t = 0; t < length; ++t)
            s.Ticks[static_cast<size_t>(t)] = decodeTick(c);
        if (length == 0) {
            length = 1; // one silent tick: an empty sample would have nothing to play
            report.note("sample " + std::to_string(n) + " of length 0 read as one silent tick");
        }
        s.Length = static_cast<uint8_t>(length);
        // The clamp uses the length after cutting, so a loop that pointed into dropped ticks falls
        // on the last one kept: length 100 with loop 80 ends as length 64, loop 63.
        s.Loop = static_cast<uint8_t>(std::min(loop, length - 1));
    }
}

// Decodes one pattern of the file into a module pattern.
class PatternDecoder {
public:
    PatternDecoder(const ModuleImage& img, ImportReport& report)
        : img_(img)
        , report_(report)
    {
    }

    // The number in the file and the number in the module are passed apart because they differ for
    // the first chip of a pair; moduleNumber is used only in the report. Whatever pat held before
    // is discarded.
    void build(int filePattern, TPattern& pat, int moduleNumber)
    {
        pat = TPattern {};
        // Each pattern has three words in the table, one stream start per channel: pattern 5,
        // channel 2 is found at 6 * 5 + 2 * 2 = 34 bytes from the table's start.
        int table = img_.u16(pt3::PatternTableAt) + 6 * filePattern;
        for (int ch = 0; ch < 3; ++ch) {
            chan_[ch] = Channel {};
            chan_[ch].pos = img_.u16(table + 2 * ch);
        }
        // Noise is one value for all three channels and holds from line to line, but it starts at
        // 0 in each pattern.
        noise_ = 0;
        int i = 0;
        bool broken = false;
        for (; i < MaxPatternLength && !broken; ++i) {
            bool ended = false;
            for (int ch = 0; ch < 3; ++ch) {
                Channel& c = chan_[ch];
                if (--c.counter != 0)
                    continue;
                // Only a zero in channel 0, where a new line would begin, ends the pattern. It is
                // tested before any channel is decoded, so line i is still empty and i is already
                // the right length.
                if (ch == 0 && img_.u8(c.pos) == 0x00) {
                    ended = true;
                    break;
                }
                if (!readLine(c, pat.Lines[static_cast<size_t>(i)], ch)) {
                    broken = true;
                    report_.note("pattern " + std::to_string(moduleNumber)
                        + ": a channel never ends its line " + std::to_string(i)
                        + "; the pattern is cut there");
                    break;
                }
                // Set after the line is read, so a skip command within the line already applies to
                // that same line.
                c.counter = c.skip;
            }
            if (ended)
                break;
            // Stored once all channels are done, since a command in any of them may have changed
            // the noise for this line.
            pat.Lines[static_cast<size_t>(i)].Noise = noise_;
        }
        if (broken) {
            --i; // the broken line is not part of the pattern, nor are its half-read cells
            pat.Lines[static_cast<size_t>(i)] = TPatternLine {};
        }
        // A pattern of no lines could not be played or edited: keep one empty line.
        pat.Length = std::max(i, 1);
    }

private:
    // The stream position, skip and ornament carry over between lines of a pattern. build resets
    // them, so nothing passes from one pattern to the next.
    struct Channel {
        uint16_t pos = 0;
        uint8_t skip = 1; // 0 = 256 lines
        uint8_t counter = 1; // counts down to the channel's next line
        uint8_t ornament = 0;
    };

    static uint8_t sampleOf(uint8_t byte) { return (byte / 2) & 0x1F; }

    // Reads the commands of one line; false when no line end came within bounds.
    bool readLine(Channel& c, TPatternLine& line, int ch)
    {
        // Commands may come in any order until a note, a release or 0xD0 ends the line. For B1 02
        // 09 50 06: skip becomes 2, a speed effect is remembered, note 0 ends the line, and 06 is
        // then read as the speed.
        ImageCursor cur(img_, c.pos);
        TChannelCell& cell = line.Channel[static_cast<size_t>(ch)];
        uint8_t effect = 0;
        StepBudget budget(MaxCommandsPerLine);
        bool done = false;
        while (!done) {
            if (!budget.take()) {
                c.pos = cur.pos();
                return false;
            }
            uint8_t b = cur.u8();
            if (b >= 0x01 && b <= 0x09 && b != 0x06 && b != 0x07) {
                // Only the latest effect code survives, because a cell has room for one command.
                // Its parameters are not here but behind the byte that ends the line.
                effect = b;
            } else if (b == 0x10) {
                cell.EnvelopeType = 15;
                // A cell with an envelope type also sets its ornament, and 0 there would mean
                // ornament off. The channel's current ornament is therefore repeated, here and in
                // the other envelope branches.
                cell.Ornament = c.ornament;
                cell.Sample = sampleOf(cur.u8());
            } else if (b >= 0x11 && b <= 0x1F) {
                cell.EnvelopeType = b - 0x10;
                // The envelope period is high byte first, unlike the other words, and belongs to
                // the line rather than the channel: if two channels set it, the later one wins.
                line.Envelope = cur.u16be();
                cell.Ornament = c.ornament;
                cell.Sample = sampleOf(cur.u8());
            } else if (b >= 0x20 && b <= 0x3F) {
                noise_ = b - 0x20;
            } else if (b == 0x40) {
                cell.Ornament = 0;
                c.ornament = 0;
                // Ornament 0 in a cell without an envelope type reads as "no change". Type 15,
                // envelope off, makes it count; a type already set on this line is left alone.
                if (cell.EnvelopeType == 0)
                    cell.EnvelopeType = 15;
            } else if (b >= 0x41 && b <= 0x4F) {
                cell.Ornament = b - 0x40;
                c.ornament = cell.Ornament;
            } else if (b >= 0x50 && b <= 0xAF) {
                cell.Note = b - 0x50;
                done = true;
            } else if (b == 0xB0) {
                cell.EnvelopeType = 15;
                cell.Ornament = c.ornament;
            } else if (b == 0xB1) {
                c.skip = cur.u8();
            } else if (b >= 0xB2 && b <= 0xBF) {
                cell.EnvelopeType = b - 0xB1;
                line.Envelope = cur.u16be();
                cell.Ornament = c.ornament;
            } else if (b == 0xC0) {
                cell.Note = NoteRelease;
                done = true;
            } else if (b >= 0xC1 && b <= 0xCF) {
                cell.Volume = b - 0xC0;
            } else if (b == 0xD0) {
                done = true;
            } else if (b >= 0xD1 && b <= 0xEF) {
                cell.Sample = b - 0xD0;
            } else if (b >= 0xF0) {
                cell.EnvelopeType = 15;
                cell.Ornament = b - 0xF0;
                c.ornament = cell.Ornament;
                cell.Sample = sampleOf(cur.u8());
            }
            // 0x00, 0x06, 0x07 and 0x0A-0x0F inside a line carry nothing.
        }
        // Must follow the loop: the cursor now stands on the effect's parameters. Saving the
        // position before this would make the next line read them as commands.
        readEffect(cur, effect, cell);
        c.pos = cur.pos();
        return true;
    }

    static void readEffect(ImageCursor& cur, uint8_t effect, TChannelCell& cell)
    {
        // Delays above 15 are limited to 15.
        auto delay = [&] { return std::min<uint8_t>(cur.u8(), 15); };
        switch (effect) {
        case 0x01:
        case 0x08: {
            cell.Delay = delay();
            int16_t step = static_cast<int16_t>(cur.u16());
            // One code covers both directions, and the sign of the step chooses the command. Bytes
            // FB FF read as -5, giving a slide up with parameter 5; a zero step counts as down.
            if (effect == 0x01)
                cell.Command = step >= 0 ? CmdToneSlideDown : CmdToneSlideUp;
            else
                cell.Command = step >= 0 ? CmdEnvelopeSlideDown : CmdEnvelopeSlideUp;
            cell.Parameter = static_cast<uint8_t>(step >= 0 ? step : -step);
            break;
        }
        case 0x02: {
            cell.Command = CmdPortamento;
            cell.Delay = delay();
            // These two bytes hold the tone distance to the target, which the writer computes
            // afresh, so the module doesn't keep it. They must still be passed over to reach the
            // step.
            cur.skip(2);
            int16_t step = static_cast<int16_t>(cur.u16());
            cell.Parameter = static_cast<uint8_t>(step >= 0 ? step : -step);
            break;
        }
        case 0x03:
        case 0x04:
            cell.Command = effect == 0x03 ? CmdSampleOffset : CmdOrnamentOffset;
            cell.Parameter = cur.u8();
            break;
        case 0x05: {
            uint8_t on = cur.u8();
            uint8_t off = cur.u8();
            cell.Command = CmdVibrato;
            // Both durations share one byte: 3 on and 2 off become 0x32, which the writer splits
            // again.
            cell.Parameter = static_cast<uint8_t>(on * 16 + off);
            break;
        }
        case 0x09:
            cell.Command = CmdSetSpeed;
            cell.Parameter = cur.u8();
            break;
        default:
            break;
        }
    }

    const ModuleImage& img_;
    ImportReport& report_;
    Channel chan_[3];
    uint8_t noise_ = 0;
};

// Version 3.6 files may hold a second module in the patterns below 24 that
// mirror each used pattern p as 47 - p.
bool looksLikeTurboSound36(const ModuleImage& img)
{
    // Every test below must hold for every position up to the 255 mark, and at least one position
    // must exist. Even then the result is only a likelihood, which is why the caller asks before
    // acting on it.
    if (img.u8(pt3::VersionDigit) != '6')
        return false;
    int positions = 0;
    uint16_t table = img.u16(pt3::PatternTableAt);
    for (int i = 0; i < MaxPositions; ++i) {
        uint8_t b = img.u8(pt3::PositionsAt + i);
        if (b == 255)
            break;
        int p = b / 3;
        if (p < 24)
            return false;
        for (int ch = 0; ch < 3; ++ch) {
            // Pattern 30 mirrors to 17, whose three stream pointers must each lie within the image
            // and not below 100; one bad pointer rejects the pairing.
            uint16_t ptr = img.u16(table + 6 * (47 - p) + 2 * ch);
            if (ptr < 100 || ptr + 4 >= static_cast<int>(img.size()))
                return false;
        }
        ++positions;
    }
    return positions > 0;
}

// Picks the highest-numbered channel with no command, or also one already holding a speed command
// if acceptSpeed is set. It gives -1 when all three are taken by other effects.
int speedChannel(const TPatternLine& line, bool acceptSpeed)
{
    for (int ch = 2; ch >= 0; --ch) {
        uint8_t cmd = line.Channel[static_cast<size_t>(ch)].Command;
        if (cmd == CmdNone || (acceptSpeed && cmd == CmdSetSpeed))
            return ch;
    }
    return -1;
}

int channelWithSpeed(const TPatternLine& line)
{
    for (int ch = 2; ch >= 0; --ch)
        if (line.Channel[static_cast<size_t>(ch)].Command == CmdSetSpeed)
            return ch;
    return -1;
}

// Moves only the command, delay and parameter, so a note, sample or volume in the receiving cell
// survives.
void copySpeed(const TChannelCell& from, TChannelCell& to)
{
    to.Command = from.Command;
    to.Delay = from.Delay;
    to.Parameter = from.Parameter;
}

// Both chips must change speed on the same lines: a speed command of either
// module is copied to a free channel of the other.
void shareSpeedCommands(TPattern& first, TPattern& second)
{
    for (int i = 0; i < MaxPatternLength; ++i) {
        TPatternLine& a = first.Lines[static_cast<size_t>(i)];
        TPatternLine& b = second.Lines[static_cast<size_t>(i)];
        // The second module goes first: if both set a speed on a line, its value replaces one in
        // the first. When no channel can take the command, the line stays as it was.
        int from = channelWithSpeed(b);
        if (from >= 0) {
            int to = speedChannel(a, true);
            if (to >= 0)
                copySpeed(b.Channel[static_cast<size_t>(from)], a.Channel[static_cast<size_t>(to)]);
            continue;
        }
        from = channelWithSpeed(a);
        if (from >= 0) {
            int to = speedChannel(b, false);
            if (to >= 0)
                copySpeed(a.Channel[static_cast<size_t>(from)], b.Channel[static_cast<size_t>(to)]);
        }
    }
}

void clampLoop(TModule& m, int loop)
{
    m.Positions.Loop = m.Positions.Length > 0 ? std::min(loop, m.Positions.Length - 1) : 0;
}

} // namespace

Status ReadPT3Module(const ModuleImage& img, TModule& m, std::unique_ptr<TModule>& second, LoadContext& ctx)
{
    second.reset();
    // Everything shared by both chips must be read before CloneModule below, which gives the
    // second module the same header fields, samples and ornaments, with positions and patterns
    // still empty.
    readHeader(img, m, ctx.options, ctx.report);
    readOrnaments(img, m, ctx.report);
    readSamples(img, m, ctx.report);
    for (int p = 0; p <= MaxPattern; ++p)
        m.patternSlot(p).reset();

    int pairing = 0; // N: position pattern d of chip 1 pairs with N - 1 - d
    uint8_t digit = img.u8(pt3::VersionDigit);
    uint8_t b98 = img.u8(pt3::PairingAt);
    // The pairing byte counts only for version digits 7 to 9. Otherwise the 3.6 layout is tested
    // first, so the question is put only for files that fit it; 48 then gives the 47 - p mirror.
    if (b98 != ' ' && digit >= '7' && digit <= '9')
        pairing = b98;
    else if (looksLikeTurboSound36(img) && ctx.ask().askTurboSoundImport())
        pairing = 48;
    if (pairing)
        second = CloneModule(m);

    PatternDecoder decoder(img, ctx.report);
    int count = 0;
    for (int i = 0; i < MaxPositions; ++i) {
        uint8_t b = img.u8(pt3::PositionsAt + i);
        if (b == 255)
            break;
        // Position bytes hold the pattern number times three.
        int d = b / 3;
        if (!second) {
            m.Positions.Pattern[static_cast<size_t>(count++)] = d;
            // A pattern that recurs in the song is decoded only at its first position.
            if (!m.pattern(d))
                decoder.build(d, m.ensurePattern(d), d);
            continue;
        }
        // Both modules use e as the pattern number, so their position lists are the same. With
        // pairing 48 and d = 30, e is 17: the second module's pattern 17 comes from file pattern
        // 17, the first's from file pattern 30.
        int e = pairing - 1 - d;
        if (e < 0 || e > MaxPattern) {
            ctx.report.note("Turbo Sound position " + std::to_string(i) + " names no pattern pair; left out");
            continue;
        }
        m.Positions.Pattern[static_cast<size_t>(count)] = e;
        second->Positions.Pattern[static_cast<size_t>(count)] = e;
        ++count;
        if (!second->pattern(e))
            decoder.build(e, second->ensurePattern(e), e);
        if (!m.pattern(e))
            decoder.build(d, m.ensurePattern(e), e);
        // Both patterns of the pair must exist by now, as this edits them in place.
        shareSpeedCommands(*m.pattern(e), *second->pattern(e));
    }
    int loop = img.u8(pt3::LoopAt);
    // The length must be set before clampLoop, which limits the loop by it.
    m.Positions.Length = count;
    clampLoop(m, loop);
    if (second) {
        second->Positions.Length = count;
        clampLoop(*second, loop);
    }
    return {};
}

} // namespace zk
