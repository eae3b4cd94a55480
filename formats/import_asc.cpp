// ASC Sound Master importer. Volume slides over many lines, glissandos and
// portamentos given by duration are rendered into volume changes and pattern
// commands; samples and ornaments are renumbered by first use.
#include <cstdlib>

#include "core/note_tables.h"
#include "formats/import_common.h"
#include "formats/import_renumbering.h"
#include "formats/importers.h"

namespace zk {

using namespace importer;

namespace {

// The header: speed, loop position, pointers to the pattern, sample and
// ornament tables, then the position list. The pattern, sample and ornament
// tables hold offsets from their own start.
constexpr int kSpeed = 0;
constexpr int kLoopPosition = 1;
constexpr int kPatternsPointer = 2;
constexpr int kSamplesPointer = 4;
constexpr int kOrnamentsPointer = 6;
constexpr int kPositionCount = 8;
constexpr int kPositions = 9;
// Three 16-bit offsets, so channel B of pattern 2 has its offset at byte 2 * 6 + 2 = 14 of the
// table.
constexpr int kPatternEntry = 6; // offsets of channels A, B and C
constexpr int kFileItems = 32; // samples and ornaments in the file
// A compiled file puts 63 bytes of text between the positions and the
// pattern table: a signature, the title, " BY " and the author, so the title
// starts 44 bytes and the author 20 bytes before the pattern table.
constexpr int kTextBlock = 63;
// The 24 bytes between the two starts are the 20 of the title and the 4 of " BY ".
constexpr int kTitleBack = 44;
constexpr int kAuthorBack = 20;
constexpr int kNameLength = 20;

// The bytes of a channel line, which ends with a note, a release or an empty
// byte.
enum class LineByte {
    Note,
    Empty,
    Release,
    Skip,
    Sample,
    Ornament,
    EnvelopeOn,
    Volume,
    Noise,
    NoVolume,
    Ignored,
    Speed,
    Slide,
    PortamentoNoVolume,
    Portamento,
    EnvelopeShape,
    VolumeSlide
};
// The ranges join without a gap from 0x00 to 0xFF, so the switch in readLine needs no default.
// 0xFF is ignored inside a line, but where channel A is about to start a line it ends the pattern.
constexpr ByteRange<LineByte> kLineBytes[] = {
    { 0x00, 0x55, LineByte::Note, 0 },
    { 0x56, 0x5D, LineByte::Empty },
    { 0x5E, 0x5F, LineByte::Release },
    { 0x60, 0x9F, LineByte::Skip, 0 }, // empty lines after each line of the channel
    { 0xA0, 0xBF, LineByte::Sample, 0 }, // a file sample
    { 0xC0, 0xDF, LineByte::Ornament, 0 }, // a file ornament
    { 0xE0, 0xE0, LineByte::EnvelopeOn },
    { 0xE1, 0xEF, LineByte::Volume, 1 },
    { 0xF0, 0xF0, LineByte::Noise }, // the noise byte follows
    { 0xF1, 0xF1, LineByte::NoVolume }, // the note keeps the volume it has
    { 0xF2, 0xF2, LineByte::Ignored },
    { 0xF3, 0xF3, LineByte::NoVolume },
    { 0xF4, 0xF4, LineByte::Speed }, // the speed byte follows
    { 0xF5, 0xF5, LineByte::Slide, 1 }, // up; the step byte follows
    { 0xF6, 0xF6, LineByte::Slide, -1 }, // down
    { 0xF7, 0xF7, LineByte::PortamentoNoVolume },
    { 0xF8, 0xF8, LineByte::EnvelopeShape, 8 },
    { 0xF9, 0xF9, LineByte::Portamento }, // the duration byte follows
    { 0xFA, 0xFA, LineByte::EnvelopeShape, 10 },
    { 0xFB, 0xFB, LineByte::VolumeSlide }, // a signed 6-bit period follows
    { 0xFC, 0xFC, LineByte::EnvelopeShape, 12 },
    { 0xFD, 0xFD, LineByte::Ignored },
    { 0xFE, 0xFE, LineByte::EnvelopeShape, 14 },
    { 0xFF, 0xFF, LineByte::Ignored },
};
static_assert(coversEveryByte(kLineBytes));

// What one channel carries from line to line. The first group outlives a pattern, so a slide or a
// volume may run on into the next pattern built; buildPattern resets the second group.
struct AscChannel {
    // Kept for the whole import.
    int lastNote = 0;
    int volume = 0; // current
    // Follows the volume slide while `volume` stays as set, so the difference tells a new note
    // that it has a volume to restore.
    int lastSet = 0; // last set volume
    int slideCounter = 0; // ticks left of the simulated tone slide; < 0 endless
    // In sixteenths of a period unit per tick, as is slideOffset; positive raises the pitch, which
    // lowers the period.
    int slideStep = 0;
    // How far the simulated period stands from that of the last note.
    int slideOffset = 0;
    int volumePeriod = 0; // volume slide: ticks per step, sign = direction
    int volumeAcc = 0;
    // Reset for each pattern.
    uint16_t pos = 0;
    // Lines left empty after each line read. With 2, a line read at row 10 is followed by the next
    // one at row 13.
    int skip = 0;
    int counter = 0;
    // While set, a note is followed by one more byte, the envelope period.
    bool envelopeMode = false;
    int ornament = 0;
    // The volume the pattern last received; 0 at a pattern's start, so that its first volume byte
    // is written even when it repeats the old volume.
    int lastWritten = 0;
};

// Converts one image. Patterns are built in the order the position list first names them, each
// with the channel state its predecessor left, and reading their lines hands out the sample and
// ornament numbers. Samples and ornaments can therefore be stored only after the last pattern.
class AscImport {
public:
    AscImport(const ModuleImage& img, TModule& m, LoadContext& ctx)
        : img_(img)
        , m_(m)
        , ctx_(ctx)
        , samples_(kFileItems, MaxSample)
        , ornaments_(kFileItems, MaxOrnament + 1)
    {
    }

    Status run()
    {
        const int patterns = img_.u16(kPatternsPointer);
        const int count = img_.u8(kPositionCount);
        // The text is there only if the gap fits exactly: with 10 positions the pattern table must
        // start at 10 + 9 + 63 = 82, which puts the title at 38 and the author at 62.
        if (patterns - count == kPositions + kTextBlock) {
            m_.Title = trimRight(img_.text(patterns - kTitleBack, kNameLength));
            m_.Author = trimRight(img_.text(patterns - kAuthorBack, kNameLength));
        }
        // Must agree with the table number that portamento passes to NotePeriod.
        m_.NoteTable = 1;
        int speed = img_.u8(kSpeed);
        // A speed byte of 0 counts as 256 ticks a line in the slide simulation.
        speed_ = speed ? speed : 256;
        m_.Speed = initialSpeed(speed, ctx_.report);

        bool built[256] = {};
        int length = 0;
        for (int i = 0; i < count; ++i) {
            int p = img_.u8(kPositions + i);
            if (p > MaxPattern) {
                ctx_.report.note("patterns above 84 cannot be held: positions naming them were dropped");
                continue;
            }
            // A pattern named by several positions is converted once, at its first use.
            if (!built[p]) {
                built[p] = true;
                buildPattern(p);
            }
            m_.Positions.Pattern[static_cast<size_t>(length++)] = p;
        }
        m_.Positions.Length = length;
        // The clamp keeps the loop inside the positions that were kept: 7 in a list of 5 becomes
        // 4. An empty list gets 0, as there is no last position to clamp to.
        m_.Positions.Loop = length ? clampInt(img_.u8(kLoopPosition), 0, length - 1) : 0;

        storeSamples();
        storeOrnaments(
            m_, ornaments_, [this](int item) { return readOrnament(item); }, ctx_.report);
        return {};
    }

private:
    void buildPattern(int p)
    {
        const int patterns = img_.u16(kPatternsPointer);
        TPattern& pat = m_.ensurePattern(p);
        for (int c = 0; c < 3; ++c) {
            auto& ch = ch_[c];
            // Two 16-bit values are added here and may pass 65535, so the sum is wrapped before it
            // goes into `pos`.
            ch.pos = ModuleImage::wrap(patterns + img_.u16(patterns + kPatternEntry * p + 2 * c));
            ch.skip = ch.counter = 0;
            ch.envelopeMode = false;
            ch.ornament = 0;
            ch.lastWritten = 0;
        }
        noise_ = 0;
        // Only channel A is asked for the end mark, and only when its next line is due; during
        // skipped lines `pos` already points at data that belongs to a later row.
        auto ends = [this] { return ch_[0].counter <= 0 && img_.u8(ch_[0].pos) == 0xFF; };
        // The volume slides go first, so that a volume byte or a note in the same line has the
        // last word, and a slide started in this line first shows in the next one.
        fillPatternLines(pat, ends, [this](TPatternLine& l) {
            for (int c = 0; c < 3; ++c)
                volumeSlide(ch_[c], l.Channel[static_cast<size_t>(c)]);
            for (int c = 0; c < 3; ++c) {
                auto& ch = ch_[c];
                if (--ch.counter < 0) {
                    readLine(ch, l, c);
                    ch.counter = ch.skip;
                }
                // Plays the line's ticks to learn where the pitch ends up. A positive counter
                // stops the slide at 0, a negative one never gets there and runs through every
                // tick.
                for (int t = 0; t < speed_ && ch.slideCounter != 0; ++t) {
                    if (ch.slideCounter > 0)
                        --ch.slideCounter;
                    ch.slideOffset -= ch.slideStep;
                }
            }
            l.Noise = static_cast<uint8_t>(noise_ & 31);
        });
    }

    void volumeSlide(AscChannel& ch, TChannelCell& cell)
    {
        if (ch.volumePeriod == 0)
            return;
        const int next = slideVolume(ch.lastSet, ch.volumePeriod, speed_, ch.volumeAcc, ctx_.report);
        if (next == ch.lastSet)
            return;
        cell.Volume = static_cast<uint8_t>(next); // 0 leaves the cell without a volume
        // On a slide down to 0 the last audible volume is kept as the slide's start, while
        // lastWritten becomes 0, so that the next volume byte is written.
        if (next != 0)
            ch.lastSet = next;
        ch.lastWritten = next;
    }

    // Writes the volume only when it differs from what the pattern last received, but records it
    // in any case, so that a later note has the right one to return to.
    void setVolume(AscChannel& ch, TChannelCell& cell, int v)
    {
        ch.volume = ch.lastSet = v;
        if (v != ch.lastWritten) {
            cell.Volume = static_cast<uint8_t>(v);
            ch.lastWritten = v;
        }
    }

    // Turns "reach the note in d ticks" into a tone slide of fixed speed. It must run before the
    // line's note is decoded, because it needs the previous note in lastNote and peeks at the new
    // one without consuming it.
    void portamento(AscChannel& ch, TChannelCell& cell, ImageCursor& in)
    {
        cell.Command = CmdPortamento;
        ctx_.report.note("portamentos given by duration became tone slides of the nearest speed");
        // A duration of 0 is taken as 1, as it divides below.
        int d = in.u8();
        int target = in.peek(); // the note byte that ends the line
        if (d == 0)
            d = 1;
        int delta = 0;
        // Anything but a note byte leaves the distance at 0, which gives the slowest slide.
        if (target <= 85) {
            delta = (NotePeriod(1, ch.lastNote) - NotePeriod(1, target)) * 16;
            if (ctx_.options.defaults.featuresLevel > 0)
                delta += ch.slideOffset;
        }
        // After d ticks the offset is exactly 0. For periods 30 apart and d = 7, delta is 480, the
        // step 68 and the offset 480 - 4 = 476 = 7 * 68.
        ch.slideStep = delta / d;
        ch.slideCounter = d;
        ch.slideOffset = delta - delta % d;
        // Back in whole period units. A distance of 30 in 7 ticks gives 4 units each tick; in 100
        // ticks it gives 1 unit every 3 ticks. The zero case comes first because the last branch
        // divides by `mag`.
        int mag = std::abs(delta / 16);
        if (mag == 0) {
            cell.Delay = 15;
            cell.Parameter = 1;
        } else if (mag / d >= 1) {
            cell.Delay = 1;
            cell.Parameter = static_cast<uint8_t>(std::min(mag / d, 255));
        } else {
            cell.Delay = static_cast<uint8_t>(std::min(d / mag, 15));
            cell.Parameter = 1;
        }
    }

    // Decodes one line of a channel and leaves `pos` at the next. Bytes before the note set up
    // state that the note then uses, so they must be handled in file order. The budget stops data
    // that never ends a line; the next line then goes on from where this one was cut.
    void readLine(AscChannel& ch, TPatternLine& l, int c)
    {
        TChannelCell& cell = l.Channel[static_cast<size_t>(c)];
        ImageCursor in(img_, ch.pos);
        bool noVolume = false;
        StepBudget budget(MaxLineBytes);
        bool ended = false;
        while (!ended && budget.take()) {
            auto [kind, value] = decodeByte(kLineBytes, in.u8());
            switch (kind) {
            case LineByte::Note:
                cell.Note = static_cast<uint8_t>(value);
                ch.lastNote = value;
                // A portamento earlier in this line has just set a positive counter, and its
                // offset must survive the note that is its target.
                if (ch.slideCounter <= 0)
                    ch.slideOffset = 0;
                // The line has a single envelope period, so when several channels set it, the last
                // of A, B, C wins.
                if (ch.envelopeMode) {
                    cell.EnvelopeType = static_cast<uint8_t>(envelopeShape_);
                    l.Envelope = in.u8();
                    cell.Ornament = static_cast<uint8_t>(ch.ornament);
                }
                // Undoes a volume slide: set to 12 and slid to 9, a plain note writes 12 again,
                // while one after a NoVolume byte stays at 9.
                if (!noVolume && ch.volume != ch.lastSet) {
                    cell.Volume = static_cast<uint8_t>(ch.volume);
                    ch.lastSet = ch.lastWritten = ch.volume;
                }
                ended = true;
                break;
            case LineByte::Empty:
                ended = true;
                break;
            case LineByte::Release:
                cell.Note = NoteRelease;
                ended = true;
                break;
            case LineByte::Skip:
                ch.skip = value;
                break;
            case LineByte::Sample:
                cell.Sample = static_cast<uint8_t>(samples_.use(value));
                if (samples_.overflowed())
                    ctx_.report.note(kTooManySamples);
                break;
            case LineByte::Ornament:
                ch.ornament = ornaments_.use(value);
                cell.Ornament = static_cast<uint8_t>(ch.ornament);
                // Type 15 goes in only where no other type stands; in envelope mode the note that
                // ends the line replaces it with the current shape.
                if (cell.EnvelopeType == 0)
                    cell.EnvelopeType = 15;
                break;
            case LineByte::EnvelopeOn:
                ch.envelopeMode = true;
                setVolume(ch, cell, 15);
                break;
            case LineByte::Volume:
                // A plain volume ends envelope mode, so a note after it no longer has a period
                // byte. The ornament is written again along with the type.
                if (ch.envelopeMode) {
                    cell.EnvelopeType = 15;
                    cell.Ornament = static_cast<uint8_t>(ch.ornament);
                    ch.envelopeMode = false;
                }
                setVolume(ch, cell, value);
                break;
            case LineByte::Noise:
                noise_ = in.u8();
                break;
            case LineByte::NoVolume:
                noVolume = true;
                break;
            case LineByte::Ignored:
                break;
            case LineByte::Speed:
                // A cell holds one command, so of several command bytes in a line the last one
                // stays.
                cell.Command = CmdSetSpeed;
                cell.Delay = 0;
                cell.Parameter = in.u8();
                break;
            case LineByte::Slide:
                cell.Command = value > 0 ? CmdToneSlideUp : CmdToneSlideDown;
                cell.Delay = 1;
                cell.Parameter = in.u8();
                // The factor 16 brings the step to the unit that portamento uses; `value` is 1 or
                // -1 and gives the direction.
                ch.slideStep = cell.Parameter * 16 * value;
                ch.slideCounter = -1;
                break;
            case LineByte::PortamentoNoVolume:
                noVolume = true;
                portamento(ch, cell, in);
                break;
            case LineByte::Portamento:
                portamento(ch, cell, in);
                break;
            case LineByte::EnvelopeShape:
                envelopeShape_ = value;
                break;
            case LineByte::VolumeSlide:
                // Six bits with sign: 0x05 is 5, 0x3F is -1. The slide lasts over notes and
                // patterns until another such byte, and 0 ends it.
                ch.volumePeriod = signExtend(in.u8(), 6);
                ch.volumeAcc = 0;
                break;
            }
        }
        if (!ended)
            ctx_.report.note(kUnendedLineCut);
        ch.pos = in.pos();
    }

    // Walks the samples in their new numbers and fetches each by its number in the file. A tick is
    // three bytes: flags with the noise or envelope offset, the tone offset, then mixer bits and
    // amplitude.
    void storeSamples()
    {
        const int table = img_.u16(kSamplesPointer);
        for (int n = 1; n <= samples_.count(); ++n) {
            int r = samples_.fileItem(n);
            TSample& s = m_.ensureSample(n);
            s = TSample {};
            ImageCursor in(img_, table + img_.u16(table + 2 * r));
            int len = 0, loop = 0, lastMark = 0;
            while (len < MaxSampleLength) {
                // Separate initialisers run from left to right, which the byte order relies on; as
                // arguments of one call they would have no fixed order.
                uint8_t b0 = in.u8(), b1 = in.u8(), b2 = in.u8();
                TSampleTick t;
                t.ToneAccumulate = t.ExtraAccumulate = true;
                // Tone and noise bits are inverted, clear means on. 0xAC gives tone on, noise off,
                // mode 2 (amplitude slide down) and amplitude 10.
                t.ToneOn = !(b2 & 1);
                t.NoiseOn = !(b2 & 8);
                int mode = (b2 >> 1) & 3;
                t.EnvelopeOn = mode == 1;
                t.AmplitudeSlide = mode >= 2;
                t.AmplitudeSlideUp = mode == 3;
                t.Amplitude = b2 >> 4;
                t.ToneOffset = static_cast<int8_t>(b1);
                if (t.NoiseOn || t.EnvelopeOn)
                    t.ExtraOffset = static_cast<int8_t>(signExtend(b0, 5));
                if (b0 & 0x80)
                    loop = len;
                s.Ticks[static_cast<size_t>(len++)] = t;
                lastMark = b0 & 0x60;
                if (lastMark)
                    break;
            }
            if (!lastMark)
                ctx_.report.note(kLongSamplesCut);
            // Mark 0x20 alone means the sample does not repeat: a blank tick is added and looped
            // on, so 5 ticks become length 6 with loop 5. A sample that fills all ticks has no
            // room for it and keeps its own loop.
            if (lastMark == 0x20 && len < MaxSampleLength) {
                s.Ticks[static_cast<size_t>(len)] = TSampleTick {};
                loop = len++;
            }
            s.Length = static_cast<uint8_t>(len);
            s.Loop = static_cast<uint8_t>(loop);
        }
    }

    // Called back by storeOrnaments with the ornament's number in the file. Each step is a flag
    // byte and a signed value; the step marked 0x40 is still part of the ornament, and 256 steps
    // is the limit for data without that mark.
    TOrnament readOrnament(int r)
    {
        const int table = img_.u16(kOrnamentsPointer);
        ImageCursor in(img_, table + img_.u16(table + 2 * r));
        std::vector<OrnamentStep> steps;
        while (steps.size() < 256) {
            uint8_t flags = in.u8();
            OrnamentStep s;
            s.value = in.s8();
            s.loopStart = flags & 0x80;
            steps.push_back(s);
            if (flags & 0x40)
                break;
        }
        return unrollOrnament(steps, UnrollRules { 85, false });
    }

    const ModuleImage& img_;
    TModule& m_;
    LoadContext& ctx_;
    // Filled while lines are read, then used by the store steps to find each item in the file.
    Renumbering samples_, ornaments_;
    AscChannel ch_[3];
    int speed_ = 256;
    int noise_ = 0;
    // One shape for all three channels, kept from pattern to pattern.
    int envelopeShape_ = 0;
};

} // namespace

// The signature is the one the format table asks for; the second module is left unset, as this
// reader yields just one.
Status ImportASC(const ModuleImage& image, TModule& module, std::unique_ptr<TModule>&, LoadContext& ctx)
{
    return AscImport(image, module, ctx).run();
}

} // namespace zk
