// Pro Sound Maker importer. Notes are downward intervals, envelopes may
// follow the note played, and a sample's loudness depends on the channel
// volume while the envelope is in use: each pair of file sample and
// loudness becomes a sample of its own, each pair of pattern and
// transposition a pattern.
#include <array>
#include <utility>

#include "core/note_tables.h"
#include "formats/import_common.h"
#include "formats/import_renumbering.h"
#include "formats/importers.h"

namespace zk {

using namespace importer;

namespace {

// The header: pointers to the position list and the sample, ornament and
// pattern tables; the text lies between it and the position list.
constexpr int kPositionsPointer = 0;
constexpr int kSamplesPointer = 2;
constexpr int kOrnamentsPointer = 4;
constexpr int kPatternsPointer = 6;
constexpr int kText = 8;
// The ornament bytes 0x70 to 0x8F can name just this many, numbered 0 to 31.
constexpr int kFileOrnaments = 32;
// A position: a pattern (255 ends the list, and the loop position follows)
// and a signed transposition.
constexpr int kPositionEntry = 2;
// A pattern record: the speed, then the streams of channels A, B and C.
constexpr int kPatternRecord = 7;
constexpr int kPatternSpeed = 0;
// Three two-byte stream addresses, at offsets 1, 3 and 5 of the record for channels A, B and C.
constexpr int kPatternChannels = 1;

// The bytes of a channel line, which ends with a note, a release or an empty
// byte.
enum class LineByte {
    Note,
    Release,
    Sample,
    Ornament,
    Empty,
    Volume,
    EnvelopeOff,
    NoteEnvelope,
    Envelope,
    LineCount,
    Call,
    EnvelopeFollow
};
// The fourth number is the value of the range's first byte, and later bytes count up from it: 0xB3
// is shape 8 + 2 = 10.
constexpr ByteRange<LineByte> kLineBytes[] = {
    { 0x00, 0x5F, LineByte::Note, 0 }, // semitones down from the last note
    { 0x60, 0x60, LineByte::Release },
    { 0x61, 0x6F, LineByte::Sample, 0 }, // a file sample
    { 0x70, 0x8F, LineByte::Ornament, 0 }, // a file ornament
    { 0x90, 0x90, LineByte::Empty },
    { 0x91, 0x9F, LineByte::Volume, 1 },
    { 0xA0, 0xA0, LineByte::EnvelopeOff },
    { 0xA1, 0xB0, LineByte::NoteEnvelope }, // an envelope whose period follows the notes
    { 0xB1, 0xB7, LineByte::Envelope, 8 }, // the shape; the period byte follows
    { 0xB8, 0xF8, LineByte::LineCount, 1 }, // lines each line of the channel lasts
    { 0xF9, 0xF9, LineByte::Call }, // a stream address and a line count follow
    // 33: the envelope period follows the notes again, 32: it stays.
    { 0xFA, 0xFB, LineByte::EnvelopeFollow, 32 },
    { 0xFC, 0xFF, LineByte::Empty },
};
// The switch in readLine has no default branch, so each byte value has to fall in a range here.
static_assert(coversEveryByte(kLineBytes));

// What one channel carries from line to line. buildPattern resets it for each pattern, so no note,
// volume, envelope or call passes from one pattern into the next.
struct PsmChannel {
    uint16_t pos = 0;
    // Pattern lines until the stream is read again. Starting at 1 makes the pattern's first line
    // read at once.
    int counter = 1;
    int lineCount = 1;
    bool hadNote = false;
    // The note before the offset of 2 and the clamping applied to the cell; the next interval is
    // taken from this unclamped value.
    int running = 0;
    int fileSample = 0;
    int volume = 0;
    bool envelopeMode = false;
    // The raw byte of the last envelope command. Up to 0xB0 the period is worked out from the
    // note; above that fixedType and fixedPeriod hold the envelope.
    int envelopeCode = 0;
    int fixedType = 0, fixedPeriod = 0;
    // 0 to 31 is a file ornament, while 32 and 33 are envelope marks that share the field. A note
    // restates the envelope only from 33 up, so choosing an ornament also ends that.
    int ornamentIndex = 0;
    // The module sample last written in this channel. It starts at 0 in each pattern, so the first
    // note names its sample again whatever pattern played before.
    int lastSample = 0;
    bool inCall = false;
    int callLines = 0;
    uint16_t returnPos = 0;
};

// Converts one module in a single pass of run. The patterns come first, because reading them fills
// ornaments_ and pairs_, which the two store methods then turn into module ornaments and samples.
class PsmImport {
public:
    PsmImport(const ModuleImage& img, TModule& m, LoadContext& ctx)
        : img_(img)
        , m_(m)
        , ctx_(ctx)
        , ornaments_(kFileOrnaments, MaxOrnament)
    {
    }

    Status run()
    {
        readText();
        m_.NoteTable = 1;
        const uint16_t P = img_.u16(kPositionsPointer);
        const int patterns = img_.u16(kPatternsPointer);
        PatternKeys<std::pair<int, int>> pairs;
        int length = 0, records = 0;
        // records counts the entries read, dropped ones included, and length the positions kept.
        // The loop byte is found through records, as it stands behind the last entry read.
        for (; records < MaxPositions; ++records) {
            const int at = P + kPositionEntry * records;
            int p = img_.u8(at);
            if (p == 255)
                break;
            int transposition = img_.s8(at + 1);
            // The whole record has to lie in the image, hence p + 1: pattern 2 needs 21 bytes from
            // the start of the table.
            if (static_cast<size_t>(patterns + kPatternRecord * (p + 1)) > img_.size()) {
                ctx_.report.note("positions naming patterns missing from the pattern table were dropped");
                continue;
            }
            std::pair<int, int> key { p, transposition };
            bool added = false;
            int n = pairs.numberOrNote(key, added, ctx_.report, kTooManyPatternPairs);
            if (n < 0)
                continue;
            // A pair that already has a number is not built again; the position just refers to the
            // earlier pattern.
            if (added)
                buildPattern(n, p, transposition);
            // The module's initial speed comes from the first position kept, not from a dropped
            // one before it.
            if (length == 0) {
                int speed = img_.u8(patterns + kPatternRecord * p + kPatternSpeed);
                m_.Speed = initialSpeed(speed, ctx_.report);
            }
            m_.Positions.Pattern[static_cast<size_t>(length++)] = n;
        }
        m_.Positions.Length = length;
        // Without an end mark within MaxPositions entries there is no loop byte to read. A loop
        // byte of 255 leaves the loop position as it was, and one past the list is held to the
        // last position.
        if (records < MaxPositions && length > 0) {
            int loop = img_.u8(P + kPositionEntry * records + 1);
            if (loop != 255)
                m_.Positions.Loop = std::min(loop, length - 1);
        }
        // Both store steps must follow the position loop, or the lists of used samples and
        // ornaments would still be empty.
        storeSamples();
        storeOrnaments();
        return {};
    }

private:
    void readText()
    {
        const int P = img_.u16(kPositionsPointer);
        if (P - kText < 1 || P - kText > 65528)
            return;
        std::string text = img_.text(kText, static_cast<size_t>(P - kText));
        // The mark has to go before the cut at the first zero byte, as its own zero would
        // otherwise cut the text down to the mark alone.
        if (text.size() >= 5 && text.compare(0, 4, "psm1") == 0 && text[4] == '\0')
            text.erase(0, 5);
        if (auto z = text.find('\0'); z != std::string::npos)
            text.resize(z);
        text = trimBoth(text);
        // Up to 32 characters are all title. In a longer text the first 32 are the title and the
        // next 32 the author; anything beyond is dropped.
        if (text.size() > 32) {
            m_.Author = trimBoth(text.substr(32, 32));
            m_.Title = trimBoth(text.substr(0, 32));
        } else {
            m_.Title = text;
        }
    }

    void buildPattern(int number, int p, int transposition)
    {
        TPattern& pat = m_.ensurePattern(number);
        const int rec = img_.u16(kPatternsPointer) + kPatternRecord * p;
        for (int c = 0; c < 3; ++c) {
            ch_[c] = PsmChannel {};
            ch_[c].pos = img_.u16(rec + kPatternChannels + 2 * c);
        }
        // Channel C leads: its stream holds the pattern's end.
        auto ends = [this] { return ch_[2].counter == 1 && img_.u8(ch_[2].pos) == 0xFF; };
        // The end test waits for channel C's counter to reach 1, since only then does its next
        // line start on this pattern line. A 0xFF met after other bytes of a line is just an empty
        // byte.
        fillPatternLines(pat, ends, [&](TPatternLine& l) {
            // The channels share the line's one envelope period. Going from C down to A, the value
            // of the channel read last stays, so A wins over B and B over C.
            for (int c = 2; c >= 0; --c) {
                auto& ch = ch_[c];
                if (--ch.counter != 0)
                    continue;
                readLine(ch, l, c, transposition);
                // Set after the read, so a line count byte already holds for its own line: with a
                // count of 3 this line is read and the next two stay blank.
                ch.counter = ch.lineCount;
            }
        });
        // The speed belongs to the pattern, so each pattern states it on its first line, whichever
        // pattern was played before.
        auto& cell = pat.Lines[0].Channel[0];
        cell.Command = CmdSetSpeed;
        cell.Delay = 0;
        cell.Parameter = img_.u8(rec + kPatternSpeed);
    }

    // Writes the channel's envelope into a note's cell, either worked out from the running note or
    // as the fixed shape and period.
    void restateEnvelope(PsmChannel& ch, TPatternLine& l, TChannelCell& cell)
    {
        // Full volume, because storeSamples has already worked the channel volume into the
        // sample's amplitudes.
        cell.Volume = 15;
        int c = ch.envelopeCode;
        if (c <= 0xB0) {
            int k = c - 0xA1;
            // The low two bits of k pick shape 8, 10, 12 or 14, the high two an interval of 0, 12,
            // 24 or 36 semitones. Code 0xA6 gives k = 5: shape 10, 12 semitones up.
            cell.EnvelopeType = static_cast<uint8_t>(8 + 2 * (k % 4));
            int u = ((k % 16) & ~3) * 3 + ch.running;
            if (u >= 96)
                u -= 96;
            else if (u >= 48)
                u -= 48;
            // With a running note of 40 and 12 semitones up, u is 52, folds to 4 and takes the
            // period of note 54. The clamp keeps the note between 50 and 95.
            l.Envelope = NotePeriod(1, 50 + clampInt(u, 0, 45));
        } else {
            cell.EnvelopeType = static_cast<uint8_t>(ch.fixedType);
            l.Envelope = static_cast<uint16_t>(ch.fixedPeriod);
        }
    }

    // Reads one line of a stream into the cell. Sample, volume and envelope bytes change the
    // channel's state, and the sample number is chosen only after the line is complete, as it
    // depends on all three.
    void readLine(PsmChannel& ch, TPatternLine& l, int c, int transposition)
    {
        TChannelCell& cell = l.Channel[static_cast<size_t>(c)];
        ImageCursor in(img_, ch.pos);
        const bool wasEnvelope = ch.envelopeMode;
        bool note = false;
        StepBudget budget(MaxLineBytes);
        bool ended = false;
        while (!ended && budget.take()) {
            uint16_t at = in.pos();
            const uint8_t b = in.u8();
            auto [kind, value] = decodeByte(kLineBytes, b);
            switch (kind) {
            case LineByte::Note:
                // With transposition 0, a first note byte of 5 gives 43, and a following 3 gives
                // 40. A result below 0 wraps up by 96, so 2 less 5 becomes 93.
                ch.running = ch.hadNote ? ch.running - value : transposition + 48 - value;
                ch.hadNote = true;
                if (ch.running < 0)
                    ch.running += 96;
                cell.Note = static_cast<uint8_t>(clampInt(ch.running + 2, 0, 95));
                note = true;
                if (ch.envelopeMode && ch.ornamentIndex >= 33)
                    restateEnvelope(ch, l, cell);
                ended = true;
                break;
            case LineByte::Release:
                cell.Note = NoteRelease;
                ended = true;
                break;
            case LineByte::Empty:
                ended = true;
                break;
            case LineByte::Sample:
                // Only remembered here: the module sample also depends on the loudness, which a
                // later byte of the line may change.
                ch.fileSample = value;
                break;
            case LineByte::Ornament:
                ch.ornamentIndex = value;
                cell.Ornament = static_cast<uint8_t>(ornaments_.use(ch.ornamentIndex));
                if (ornaments_.overflowed())
                    ctx_.report.note(kTooManyOrnaments);
                // Playing an ornament switches the envelope off, so later notes use the sample
                // without added loudness.
                cell.EnvelopeType = 15;
                ch.envelopeMode = false;
                break;
            case LineByte::Volume:
                ch.volume = value;
                cell.Volume = static_cast<uint8_t>(ch.volume);
                break;
            case LineByte::EnvelopeOff:
                cell.EnvelopeType = 15;
                cell.Ornament = 0;
                ch.envelopeMode = false;
                break;
            case LineByte::NoteEnvelope:
                // Nothing goes into the cell yet. The mark 33 makes the next note, on this line or
                // a later one, write shape and period through restateEnvelope.
                ch.envelopeCode = b;
                ch.envelopeMode = true;
                ch.ornamentIndex = 33;
                break;
            case LineByte::Envelope: {
                ch.fixedType = value;
                int p = in.u8();
                // Periods up to 240 are given directly. Above that the low four bits count steps
                // of 256, so 243 means 3 * 256 = 768.
                ch.fixedPeriod = p <= 240 ? p : (p % 16) * 256;
                cell.EnvelopeType = static_cast<uint8_t>(ch.fixedType);
                l.Envelope = static_cast<uint16_t>(ch.fixedPeriod);
                cell.Volume = 15;
                ch.envelopeMode = true;
                ch.envelopeCode = b;
                break;
            }
            case LineByte::LineCount:
                ch.lineCount = value;
                break;
            case LineByte::Call: {
                uint16_t target = img_.u16(at);
                in.skip(1);
                int lines = in.u8();
                // Calls do not nest, as there is one return address. A refused call has had its
                // bytes read, and the line goes on behind them.
                if (ch.inCall || lines == 0 || target >= img_.size()) {
                    ctx_.report.note("calls that cannot be followed were skipped");
                } else {
                    // The jump happens in the middle of the line, which goes on with the bytes at
                    // the target until one of them ends it.
                    ch.inCall = true;
                    ch.callLines = lines;
                    ch.returnPos = in.pos();
                    in.seek(target);
                }
                break;
            }
            case LineByte::EnvelopeFollow:
                ch.ornamentIndex = value;
                break;
            }
        }
        if (!ended)
            ctx_.report.note(kUnendedLineCut);
        ch.pos = in.pos();
        // Counts stream lines read, not pattern lines, and includes the line holding the call: a
        // count of 1 returns as soon as that line ends.
        if (ch.inCall && --ch.callLines <= 0) {
            ch.inCall = false;
            ch.pos = ch.returnPos;
        }
        // Notes under the envelope may have left the cell volume at 15, so the channel's own
        // volume is written again once the envelope goes off. A volume of 0 means the pattern has
        // set none yet.
        if (wasEnvelope && !ch.envelopeMode && ch.volume)
            cell.Volume = static_cast<uint8_t>(ch.volume);
        if (!note)
            return;
        // Outside the envelope the loudness is 0, since there the cell volume does the work and
        // one plain copy of the sample serves every volume.
        int number = sampleNumber(ch.fileSample, ch.envelopeMode ? ch.volume : 0);
        if (number && number != ch.lastSample) {
            cell.Sample = static_cast<uint8_t>(number);
            ch.lastSample = number;
        }
    }

    // Gives the 1-based module sample for a file sample and loudness, adding the pair if it is
    // new. Once the list is full, the loudest pair of the same file sample stands in, or 0 if it
    // has none.
    int sampleNumber(int s, int loudness)
    {
        int best = 0, bestLoudness = -1;
        for (size_t i = 0; i < pairs_.size(); ++i) {
            if (pairs_[i].first != s)
                continue;
            if (pairs_[i].second == loudness)
                return static_cast<int>(i) + 1;
            if (pairs_[i].second > bestLoudness) {
                bestLoudness = pairs_[i].second;
                best = static_cast<int>(i) + 1;
            }
        }
        if (pairs_.size() < static_cast<size_t>(MaxSample)) {
            pairs_.emplace_back(s, loudness);
            return static_cast<int>(pairs_.size());
        }
        ctx_.report.note("more than 31 sample and loudness pairs: the rest share samples");
        return best;
    }

    void storeSamples()
    {
        const uint16_t table = img_.u16(kSamplesPointer);
        for (size_t i = 0; i < pairs_.size(); ++i) {
            auto [s, v] = pairs_[i];
            TSample& smp = m_.ensureSample(static_cast<int>(i) + 1);
            smp = TSample {};
            ImageCursor in(img_, img_.u16(table + 2 * s));
            uint8_t head = in.u8(), loopByte = in.u8();
            // The low five bits give the last tick, 0 to 31, so the ticks fit the array of 32. The
            // top three bits go to unrollSample as the amplitude step.
            int last = head & 31;
            std::array<TSampleTick, 32> ticks {};
            for (int t = 0; t <= last; ++t) {
                uint8_t b0 = in.u8(), b1 = in.u8(), b2 = in.u8();
                TSampleTick& k = ticks[static_cast<size_t>(t)];
                k.ToneAccumulate = true;
                k.Amplitude = b0 & 15;
                // The mixer bits are inverted: a set bit switches the tone or the noise off.
                k.ToneOn = !(b0 & 0x10);
                k.NoiseOn = !(b0 & 0x80);
                // The low three bits of b1 and all of b2 form a signed 11-bit offset, so 7 and
                // 0xFF give -1. The upper five bits of b1 are the signed noise offset, used only
                // with noise on.
                k.ToneOffset = static_cast<int16_t>(signExtend((b1 & 7) << 8 | b2, 11));
                if (k.NoiseOn)
                    k.ExtraOffset = static_cast<int8_t>(static_cast<int8_t>(b1) >> 3);
            }
            // The loop copies must exist before the loudness is added, so that they receive it too
            // and their fade works on the file's own amplitudes.
            unrollSample(smp, ticks, last, loopByte, head >> 5);
            if (v > 0)
                for (int t = 0; t < smp.Length; ++t) {
                    TSampleTick& k = smp.Ticks[static_cast<size_t>(t)];
                    // This comes to amplitude + v + 1. At v = 10 an amplitude of 4 gives a plain
                    // 15, while 5 gives 16 and hands the tick to the envelope.
                    int a = k.Amplitude + 16 + v - 15;
                    if (a > 15) {
                        a = 15;
                        k.EnvelopeOn = true;
                    }
                    k.Amplitude = static_cast<uint8_t>(std::max(a, 0));
                }
        }
    }

    // The body, then the loop section repeated as often as the loop byte
    // says with the amplitude moved by the step each time; the last copy is
    // the loop. A step of one also slides on the loop's first tick, so the
    // fade goes on while the loop repeats.
    void unrollSample(
        TSample& smp, const std::array<TSampleTick, 32>& ticks, int last, int loopByte, int stepBits)
    {
        int len = last + 1;
        for (int t = 0; t < len; ++t)
            smp.Ticks[static_cast<size_t>(t)] = ticks[static_cast<size_t>(t)];
        // No loop in the file: a default tick is added behind the body, and the sample stays on
        // it.
        if (loopByte <= 31) {
            smp.Ticks[static_cast<size_t>(len)] = TSampleTick {};
            smp.Loop = static_cast<uint8_t>(len);
            smp.Length = static_cast<uint8_t>(len + 1);
            return;
        }
        // Held to the last tick, so the section has at least one tick and can divide the room left
        // below.
        int loop = std::min(loopByte & 31, last);
        int repeats = loopByte >> 5;
        // The lowest bit is the sign and the two above it the size: 5 gives -2, 4 gives 2, and 0
        // or 1 means no step.
        int step = (stepBits >> 1) * (stepBits & 1 ? -1 : 1);
        int section = len - loop;
        if (step == 0 || repeats == 0) {
            smp.Loop = static_cast<uint8_t>(loop);
            smp.Length = static_cast<uint8_t>(len);
            return;
        }
        // A body of 10 ticks looping from 6, with 3 repeats and step -1, gets 4 copies of 4 ticks:
        // 26 ticks in all, looping from 22.
        int copies = repeats + (std::abs(step) == 1 ? 1 : 0);
        if (len + copies * section > MaxSampleLength) {
            // Only whole copies are kept. With a body of at most 32 ticks there is room for at
            // least one.
            copies = (MaxSampleLength - len) / section;
            ctx_.report.note("sample loop repeats past 64 ticks were cut");
        }
        int start = loop;
        for (int k = 1; k <= copies; ++k) {
            start = len;
            // The extra copy for a step of one keeps the shift of the last repeat, because the
            // slide carries the fade on from there.
            int shift = std::min(k, repeats) * step;
            for (int t = loop; t <= last; ++t) {
                TSampleTick tick = ticks[static_cast<size_t>(t)];
                tick.Amplitude = static_cast<uint8_t>(clampInt(tick.Amplitude + shift, 0, 15));
                smp.Ticks[static_cast<size_t>(len++)] = tick;
            }
        }
        // The slide is set only if the extra copy was not cut away; start is then the first tick
        // of that copy.
        if (std::abs(step) == 1 && copies > repeats) {
            smp.Ticks[static_cast<size_t>(start)].AmplitudeSlide = true;
            smp.Ticks[static_cast<size_t>(start)].AmplitudeSlideUp = step > 0;
        }
        smp.Loop = static_cast<uint8_t>(start);
        smp.Length = static_cast<uint8_t>(len);
    }

    // Goes through the module numbers given out while the patterns were read and fetches the file
    // ornament behind each, so unused ones are left out.
    void storeOrnaments()
    {
        const uint16_t table = img_.u16(kOrnamentsPointer);
        for (int n = 1; n <= ornaments_.count(); ++n) {
            TOrnament& o = m_.ensureOrnament(n);
            o = TOrnament {};
            ImageCursor in(img_, img_.u16(table + 2 * ornaments_.fileItem(n)));
            int last = in.u8() & 31;
            uint8_t loopByte = in.u8();
            for (int i = 0; i <= last; ++i)
                o.Steps[static_cast<size_t>(i)] = in.s8();
            o.Length = last + 1;
            // Without the top bit the ornament does not loop, so a step of 0 is added to stay on:
            // steps 0 to 3 become length 5 with the loop at 4.
            if (loopByte & 0x80) {
                o.Loop = std::min(loopByte & 31, last);
            } else {
                o.Steps[static_cast<size_t>(o.Length)] = 0;
                o.Loop = o.Length++;
            }
        }
    }

    const ModuleImage& img_;
    TModule& m_;
    LoadContext& ctx_;
    Renumbering ornaments_;
    PsmChannel ch_[3];
    std::vector<std::pair<int, int>> pairs_; // sample n = pairs_[n-1]: file sample, loudness
};

} // namespace

Status ImportPSM(const ModuleImage& image, TModule& module, std::unique_ptr<TModule>&, LoadContext& ctx)
{
    return PsmImport(image, module, ctx).run();
}

} // namespace zk
