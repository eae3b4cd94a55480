// SQ-Tracker importer and its address fix-up. A position combines three
// single-channel patterns with their transpositions and attenuations and a
// speed; each distinct combination becomes a pattern. Samples and ornaments
// of 32 steps with a repeat section are unrolled.
#include <array>

#include "formats/import_common.h"
#include "formats/import_renumbering.h"
#include "formats/importers.h"

namespace zk {

using namespace importer;

namespace {

// The header: the speed word, then pointers to the sample, ornament and
// pattern tables, the position list and the loop position's record. The
// sample table follows the 10-byte header, which gives the address the file
// was saved at.
constexpr int kSamplesPointer = 2;
constexpr int kOrnamentsPointer = 4;
constexpr int kPatternsPointer = 6;
constexpr int kPositionsPointer = 8;
constexpr int kLoopPointer = 10;
constexpr int kHeaderSize = 10;
// A position record: for channels C, B and A a pattern byte (bit 7: its
// commands take effect) and a byte of attenuation and transposition, then
// the speed. A pattern byte of 0 ends the list.
constexpr int kRecordSize = 7;
constexpr int kRecordChannel = 2;
constexpr int kRecordSpeed = 6;
constexpr int kFileOrnaments = 32;

// The first byte of a channel line; notes and commands may take parameter
// bytes after it.
enum class LineByte {
    Note,
    Command,
    Release,
    ReleaseCommand,
    NoteUp,
    NoteDown,
    Repeat,
    RepeatReplaying,
    Sample
};
constexpr ByteRange<LineByte> kLineBytes[] = {
    { 0x00, 0x5F, LineByte::Note, 0 }, // before the transposition; the parameters follow
    { 0x60, 0x6E, LineByte::Command, 0 }, // the command type; its byte follows
    { 0x6F, 0x6F, LineByte::Release },
    { 0x70, 0x7F, LineByte::ReleaseCommand, 1 },
    { 0x80, 0x8F, LineByte::NoteUp, 0 }, // semitones from the last note, replaying its parameters
    { 0x90, 0x9F, LineByte::NoteDown, 0 },
    { 0xA0, 0xAF, LineByte::Repeat, 0 }, // lines after this one that read nothing
    { 0xB0, 0xBF, LineByte::RepeatReplaying, 0 }, // the same, each replaying the last parameters
    { 0xC0, 0xDF, LineByte::Sample, 0 }, // bits 0-4: the sample
    { 0xE0, 0xFF, LineByte::Sample, 0 },
};
static_assert(coversEveryByte(kLineBytes));

} // namespace

// Turns the addresses in the file into offsets from its start, by adding 10 minus the sample
// table's address, modulo 65536. With that table at 0x8000, the pointer 0x8100 becomes 0x010A. The
// words from offset 2 up to the pattern table entry of the highest pattern in use are treated as
// pointers; the speed word at 0 is left alone.
bool FixupSQTrackerAddresses(ModuleImage& img)
{
    const int base = img.u16(kSamplesPointer);
    // The pointers are not shifted yet, so the list's place is worked out by hand here, as is the
    // table entry's below.
    int at = img.u16(kPositionsPointer) - base + kHeaderSize;
    int highest = 0;
    for (int i = 0; i < static_cast<int>(ModuleImage::Capacity / kRecordSize) && img.u8(at) != 0;
         ++i, at += kRecordSize)
        for (int k = 0; k < 3 * kRecordChannel; k += kRecordChannel)
            highest = std::max(highest, img.u8(at + k) & 0x7F);
    const int last = ModuleImage::wrap(img.u16(kPatternsPointer) + 2 * highest - base + kHeaderSize);
    const uint16_t shift = static_cast<uint16_t>(kHeaderSize - base);
    for (int off = kSamplesPointer; off <= last; off += 2)
        img.set16(off, static_cast<uint16_t>(img.u16(off) + shift));
    return true;
}

namespace {

// Whole-record equality decides whether a pattern can be reused, so two positions that differ just
// in speed or attenuation get patterns of their own.
struct SqtPosition {
    std::array<int, 3> pattern {}, effects {}, attenuation {}, transposition {}; // channels A, B, C
    int speed = 0;
    bool operator==(const SqtPosition&) const = default;
};

// Reading state of one channel. buildPattern() starts from a fresh one for each pattern, so no
// note, sample, ornament or repeat carries over from another pattern.
struct SqtChannel {
    uint16_t pos = 0;
    int repeat = 0; // lines left of a repeat
    bool repeatReplays = false;
    bool envelopeMode = false;
    int ornament = 0; // 0 = none
    // -1 means nothing was put aside; 0 records that an envelope was on without an ornament.
    int aside = -1; // ornament put aside by the sample rule on this line
    int sample = 0;
    int lastNote = 0;
    int attenuation = 0;
    int transposition = 0;
    bool effects = false;
    int envelopeShape = 0;
    int envelopePeriod = 0;
    uint16_t replay = 0; // parameter bytes of the last note line
    bool replaySample = false; // the last note line was a sample byte
    bool hasReplay = false;
};

// run() walks the position list and builds a pattern for each new combination. Reading the channel
// lines marks samples in used_, numbers ornaments and pairs them with samples in companion_, so
// samples and ornaments have to be stored after the last pattern.
class SqtImport {
public:
    SqtImport(const ModuleImage& img, TModule& m, LoadContext& ctx)
        : img_(img)
        , m_(m)
        , ctx_(ctx)
        , ornaments_(kFileOrnaments, MaxOrnament)
    {
    }

    Status run()
    {
        m_.NoteTable = 1;
        const uint16_t list = img_.u16(kPositionsPointer), loopAt = img_.u16(kLoopPointer);
        std::vector<SqtPosition> seen;
        int length = 0, records = 0;
        int at = list;
        for (; records < MaxPositions && img_.u8(at) != 0; ++records, at += kRecordSize) {
            SqtPosition pos;
            for (int k = 0; k < 3; ++k) {
                int c = 2 - k;
                uint8_t a = img_.u8(at + kRecordChannel * k);
                uint8_t b = img_.u8(at + kRecordChannel * k + 1);
                pos.pattern[c] = a & 0x7F;
                pos.effects[c] = a >> 7;
                pos.attenuation[c] = b & 15;
                int t = b >> 4;
                // Nibbles 0 to 8 stand for themselves, and 9 to 15 give -1 to -7.
                pos.transposition[c] = t <= 8 ? t : -(t & 7);
            }
            pos.speed = img_.u8(at + kRecordSpeed);
            if (records == 0) {
                m_.Speed = initialSpeed(pos.speed, ctx_.report);
            }
            size_t n = 0;
            while (n < seen.size() && !(seen[n] == pos))
                ++n;
            // n is now the index of an equal earlier position, or seen.size() for a new one.
            // Combinations past MaxPattern are still remembered, though no pattern is built, and
            // the check below leaves their positions out of the list.
            if (n == seen.size()) {
                seen.push_back(pos);
                if (n <= static_cast<size_t>(MaxPattern))
                    buildPattern(static_cast<int>(n), pos);
            }
            if (n > static_cast<size_t>(MaxPattern)) {
                ctx_.report.note("more than 85 distinct positions: positions past them were dropped");
                continue;
            }
            // Positions may have been dropped, so the loop is stored as an index into the kept
            // ones and not as the record number.
            if (at == loopAt)
                m_.Positions.Loop = length;
            m_.Positions.Pattern[static_cast<size_t>(length++)] = static_cast<int>(n);
        }
        m_.Positions.Length = length;
        storeSamples();
        storeOrnaments();
        return {};
    }

private:
    void volumeOnLine(TPatternLine& l, int c)
    {
        // Attenuation 3 gives volume 12; 15 is held at 1, since a cell volume of 0 writes none.
        l.Channel[static_cast<size_t>(c)].Volume = static_cast<uint8_t>(std::max(1, 15 - ch_[c].attenuation));
    }

    void buildPattern(int number, const SqtPosition& pos)
    {
        TPattern& pat = m_.ensurePattern(number);
        const uint16_t table = img_.u16(kPatternsPointer);
        for (int c = 0; c < 3; ++c) {
            SqtChannel ch;
            ch.pos = img_.u16(table + 2 * pos.pattern[c]);
            ch.attenuation = pos.attenuation[c];
            ch.transposition = pos.transposition[c];
            ch.effects = pos.effects[c];
            ch_[c] = ch;
        }
        // Channel C's first byte gives the length for all three channels; the first byte of each
        // stream is then skipped.
        int length = img_.u8(ch_[2].pos);
        if (length == 0 || length > MaxPatternLength) {
            ctx_.report.note("channel patterns of 0 lines were given 1 line");
            length = clampInt(length, 1, MaxPatternLength);
        }
        pat.Length = length;
        for (auto& ch : ch_)
            ch.pos = ModuleImage::wrap(ch.pos + 1);
        speed_ = pos.speed;
        for (int c = 0; c < 3; ++c)
            volumeOnLine(pat.Lines[0], c);
        for (int line = 0; line < length; ++line) {
            TPatternLine& l = pat.Lines[static_cast<size_t>(line)];
            // Channels are read C, B, A. The order matters when commands on one line touch shared
            // state: a later channel's relative speed or volume change builds on the earlier
            // one's.
            for (int c = 2; c >= 0; --c) {
                auto& ch = ch_[c];
                ch.aside = -1;
                if (ch.repeat > 0) {
                    --ch.repeat;
                    if (ch.repeatReplays)
                        replay(ch, l, c);
                    continue;
                }
                readLine(ch, l, c);
            }
        }
        auto& first = pat.Lines[0].Channel;
        bool hasSpeed = false;
        for (auto& cell : first)
            hasSpeed = hasSpeed || cell.Command == CmdSetSpeed;
        if (!hasSpeed)
            for (auto& cell : first)
                if (cell.Command == CmdNone) {
                    cell.Command = CmdSetSpeed;
                    cell.Delay = 0;
                    cell.Parameter = static_cast<uint8_t>(pos.speed);
                    break;
                }
    }

    void setNote(SqtChannel& ch, TChannelCell& cell, int note)
    {
        ch.lastNote = std::min(note, 95);
        cell.Note = static_cast<uint8_t>(ch.lastNote);
    }

    void replay(SqtChannel& ch, TPatternLine& l, int c)
    {
        if (!ch.hasReplay)
            return;
        if (ch.replaySample) {
            sampleRule(ch, l, c, img_.u8(ch.replay) & 31);
        } else {
            // A cursor of its own re-reads the bytes, so the channel's place in the stream does
            // not move.
            ImageCursor in(img_, ch.replay);
            params(ch, l, c, in);
        }
    }

    void readLine(SqtChannel& ch, TPatternLine& l, int c)
    {
        TChannelCell& cell = l.Channel[static_cast<size_t>(c)];
        ImageCursor in(img_, ch.pos);
        const uint8_t b = in.u8();
        auto [kind, value] = decodeByte(kLineBytes, b);
        switch (kind) {
        case LineByte::Note:
            setNote(ch, cell, clampInt(value + ch.transposition + 2, 0, 95));
            // Saved after the note byte, so a replay repeats the parameters but not the pitch.
            ch.replay = in.pos();
            ch.replaySample = false;
            ch.hasReplay = true;
            params(ch, l, c, in);
            break;
        case LineByte::Command:
            command(ch, l, c, value, in.u8());
            break;
        case LineByte::Release:
            cell.Note = NoteRelease;
            break;
        case LineByte::ReleaseCommand:
            cell.Note = NoteRelease;
            command(ch, l, c, value, in.u8());
            break;
        case LineByte::NoteUp:
            setNote(ch, cell, ch.lastNote + value);
            replay(ch, l, c);
            break;
        case LineByte::NoteDown:
            setNote(ch, cell, std::max(0, ch.lastNote - value));
            replay(ch, l, c);
            break;
        case LineByte::Repeat:
        case LineByte::RepeatReplaying:
            ch.repeat = value;
            ch.repeatReplays = kind == LineByte::RepeatReplaying;
            if (ch.repeatReplays)
                replay(ch, l, c);
            break;
        case LineByte::Sample:
            ch.replay = ModuleImage::wrap(in.pos() - 1);
            ch.replaySample = true;
            ch.hasReplay = true;
            sampleRule(ch, l, c, value);
            break;
        }
        // params() advances the same cursor, so this is past the line's parameter bytes.
        ch.pos = in.pos();
    }

    // Below 0x80 the low four bits are a command type and its byte follows. Otherwise bits 1-5 are
    // a sample and bit 6 announces a second byte: 0xC7 0x25 selects sample 3, then ornament 2 + 16
    // = 18, then command 5 with the next byte. The sample must come first, because ornamentRule()
    // takes up what sampleRule() put aside.
    void params(SqtChannel& ch, TPatternLine& l, int c, ImageCursor& in)
    {
        uint8_t p = in.u8();
        if (p < 0x80) {
            command(ch, l, c, p & 15, in.u8());
            return;
        }
        if (p & 0x3E)
            sampleRule(ch, l, c, (p >> 1) & 31);
        if (p & 0x40) {
            uint8_t q = in.u8();
            int o = (q >> 4) + (p & 1 ? 16 : 0);
            if (o)
                ornamentRule(ch, l, c, o);
            if (q & 15)
                command(ch, l, c, q & 15, in.u8());
        }
    }

    void command(SqtChannel& ch, TPatternLine& l, int c, int t, int x)
    {
        TChannelCell& cell = l.Channel[static_cast<size_t>(c)];
        // Without the position's effects bit just the slides 7 and 8 work. The callers have
        // already read the parameter byte, so the stream stays in step.
        if (!ch.effects && t != 7 && t != 8)
            return;
        switch (t) {
        case 1:
        case 2:
            // The sum wraps at 16, which lets a command lower the attenuation: 5 plus 15 gives 4.
            ch.attenuation = (t == 1 ? x : ch.attenuation + x) % 16;
            volumeOnLine(l, c);
            break;
        case 3:
        case 4:
            for (int k = 0; k < 3; ++k) {
                ch_[k].attenuation = (t == 3 ? x : ch_[k].attenuation + x) % 16;
                volumeOnLine(l, k);
            }
            break;
        case 5:
        case 6:
            // Speeds stay in 1..32, with 0 meaning 32. Adding 31 to speed 6 gives 37, which wraps
            // to 5.
            speed_ = (t == 5 ? x : speed_ + x) % 32;
            if (speed_ == 0)
                speed_ = 32;
            cell.Command = CmdSetSpeed;
            cell.Delay = 0;
            cell.Parameter = static_cast<uint8_t>(speed_);
            break;
        case 7:
        case 8:
            cell.Command = t == 7 ? CmdToneSlideUp : CmdToneSlideDown;
            cell.Delay = 1;
            cell.Parameter = static_cast<uint8_t>(x);
            break;
        default: {
            ch.envelopeMode = true;
            // Types 9 to 15 give shapes 8 to 14. Type 0 gives 15, stored as 7: the two sound alike
            // on the AY chip, and 15 in a cell is the value used here for no envelope.
            int shape = ((t - 1) % 16 + 16) % 16;
            ch.envelopeShape = shape == 15 ? 7 : shape;
            ch.envelopePeriod = x;
            cell.EnvelopeType = static_cast<uint8_t>(ch.envelopeShape);
            if (ch.ornament)
                cell.Ornament = static_cast<uint8_t>(ch.ornament);
            l.Envelope = static_cast<uint16_t>(x);
            break;
        }
        }
    }

    void sampleRule(SqtChannel& ch, TPatternLine& l, int c, int s)
    {
        TChannelCell& cell = l.Channel[static_cast<size_t>(c)];
        // A sample ends the envelope and the ornament. The old ornament is kept in aside because
        // an ornament on the same line may name it again.
        if (ch.envelopeMode || ch.ornament) {
            ch.aside = ch.ornament;
            ch.ornament = 0;
            ch.envelopeMode = false;
            cell.EnvelopeType = 15;
            cell.Ornament = 0;
        }
        used_[static_cast<size_t>(s)] = true;
        if (s != ch.sample) {
            ch.sample = s;
            cell.Sample = static_cast<uint8_t>(s);
        }
        if (s != 0) {
            cell.Note = static_cast<uint8_t>(ch.lastNote);
            if (ch.ornament)
                companionOf(ch.ornament, s);
        }
    }

    void companionOf(int ornament, int s)
    {
        // The first sample played with an ornament wins; storeOrnaments() may borrow its repeat
        // section.
        auto& c = companion_[static_cast<size_t>(ornament)];
        if (c == 0)
            c = s;
    }

    void ornamentRule(SqtChannel& ch, TPatternLine& l, int c, int fileOrnament)
    {
        TChannelCell& cell = l.Channel[static_cast<size_t>(c)];
        int o = ornaments_.use(fileOrnament);
        if (ornaments_.overflowed())
            ctx_.report.note(kTooManyOrnaments);
        // With ornament 2 in force, a line of a sample and ornament 2 has just written an ornament
        // off. Putting 2 back and clearing the envelope type lets the comparison below find no
        // change, so the cell stays free of it.
        if (ch.aside >= 0) {
            ch.ornament = ch.aside;
            ch.aside = -1;
            if (!ch.envelopeMode)
                cell.EnvelopeType = 0;
        }
        if (o == 0)
            return;
        if (!ch.envelopeMode && o == ch.ornament)
            return;
        ch.ornament = o;
        cell.Ornament = static_cast<uint8_t>(o);
        if (ch.envelopeMode) {
            cell.EnvelopeType = static_cast<uint8_t>(ch.envelopeShape);
            l.Envelope = static_cast<uint16_t>(ch.envelopePeriod);
        } else {
            cell.EnvelopeType = 15;
        }
        if (ch.sample)
            companionOf(o, ch.sample);
    }

    uint16_t samplePos(int s) const { return img_.u16(img_.u16(kSamplesPointer) + 2 * s); }

    void storeSamples()
    {
        for (int s = 1; s <= MaxSample; ++s) {
            if (!used_[static_cast<size_t>(s)])
                continue;
            TSample& smp = m_.ensureSample(s);
            smp = TSample {};
            ImageCursor in(img_, samplePos(s));
            int r = in.u8();
            int e = std::min(r + in.u8(), 32);
            for (int i = 0; i < 32; ++i) {
                uint8_t b0 = in.u8(), b1 = in.u8(), b2 = in.u8();
                TSampleTick t;
                t.Amplitude = b0 & 15;
                t.EnvelopeOn = t.Amplitude == 0;
                t.NoiseOn = b1 & 0x20;
                t.ToneOn = b1 & 0x40;
                // The high nibble of b0 and the top bit of b1 form a 5-bit number: nibble 10 with
                // the bit clear is 20, read as -12.
                if (t.NoiseOn)
                    t.ExtraOffset = static_cast<int8_t>(signExtend((b0 >> 4) * 2 + (b1 >> 7), 5));
                int tone = (b1 & 15) << 8 | b2;
                // Bit 4 set means a positive offset: 0x11 0x20 gives 288, 0x01 0x20 gives -288.
                t.ToneOffset = static_cast<int16_t>(b1 & 0x10 ? tone : -tone);
                smp.Ticks[static_cast<size_t>(i)] = t;
            }
            // Without a usable repeat the sample loops on tick 32, which still holds the default
            // set by the reset above.
            if (r >= 32 || e <= r) {
                smp.Loop = 32;
                smp.Length = 33;
            } else if (e == 32) {
                smp.Loop = static_cast<uint8_t>(r);
                smp.Length = 32;
            } else {
                // The 32 ticks play once, then the repeat section is copied behind them and
                // looped: r = 4 with length 6 gives ticks 32..37 as copies of 4..9. The longest
                // result is 63 ticks, from r = 0 and e = 31.
                smp.Loop = 32;
                smp.Length = static_cast<uint8_t>(e - r + 32);
                for (int i = 32; i < smp.Length; ++i)
                    smp.Ticks[static_cast<size_t>(i)] = smp.Ticks[static_cast<size_t>(r + i - 32)];
            }
        }
    }

    // Hides the importer function of the same name. Numbers here stop at MaxOrnament, so no
    // ornament has to be dropped and no cell rewritten.
    void storeOrnaments()
    {
        for (int n = 1; n <= ornaments_.count(); ++n) {
            TOrnament& o = m_.ensureOrnament(n);
            o = TOrnament {};
            ImageCursor in(img_, img_.u16(img_.u16(kOrnamentsPointer) + 2 * ornaments_.fileItem(n)));
            int r = in.u8();
            int e = std::min(r + in.u8(), 32);
            for (int i = 0; i < 32; ++i)
                o.Steps[static_cast<size_t>(i)] = in.s8();
            // A repeat start of 32 or more means the ornament has none of its own; it takes that
            // of the first sample it was played with, if there was one.
            if (r >= 32) {
                int s = companion_[static_cast<size_t>(n)];
                r = 32;
                if (s) {
                    ImageCursor sc(img_, samplePos(s));
                    r = sc.u8();
                    e = std::min(r + sc.u8(), 32);
                }
            }
            if (r >= 32 || e <= r) {
                o.Loop = 31;
                o.Length = 32;
            } else if (e == 32) {
                o.Loop = r;
                o.Length = 32;
            } else {
                o.Loop = 32;
                o.Length = e - r + 32;
                for (int i = 32; i < o.Length; ++i)
                    o.Steps[static_cast<size_t>(i)] = o.Steps[static_cast<size_t>(r + i - 32)];
            }
        }
    }

    const ModuleImage& img_;
    TModule& m_;
    LoadContext& ctx_;
    Renumbering ornaments_;
    SqtChannel ch_[3];
    int speed_ = 0;
    std::array<bool, 32> used_ {};
    // Indexed by the module's ornament number, not the file's; 0 means no sample.
    std::array<int, MaxOrnament + 1> companion_ {};
};

} // namespace

Status ImportSQT(const ModuleImage& image, TModule& module, std::unique_ptr<TModule>&, LoadContext& ctx)
{
    return SqtImport(image, module, ctx).run();
}

} // namespace zk
