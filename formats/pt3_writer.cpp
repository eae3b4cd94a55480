// PT3 compiler. Patterns are compressed the way PT3 players expect: only
// changes of sample, ornament, volume, envelope and noise are written, runs
// of empty lines become skip counts, and identical channel streams are stored
// once. Only the patterns, samples and ornaments that the song uses go in.
#include "formats/pt3_writer.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "core/note_tables.h"
#include "formats/pt3_layout.h"

namespace zk {

namespace {

// Highest offset at which the last byte of a channel stream or a sample may lie; placeStream and
// writeSamples refuse anything that would go past it.
constexpr size_t LastStreamByte = 65533;

// Slide bookkeeping that lasts for the whole compilation, per channel.
struct SlideState {
    // Last note written in the channel, from which the distance of the next portamento is
    // measured.
    int lastNote = 0;
    int accumulator = 0; // tone slide still pending, in period units
    // Distance as it stands at the current line, kept apart from accumulator because the run loop
    // moves that one on before the parameters are written.
    int workDelta = 0;
    int slideDelay = 0; // negative for a portamento
    // Lines left until the next step; reloaded from the size of slideDelay.
    int slideCounter = 0;
    // Signed: positive for a downward slide, where the period grows. Each step is subtracted from
    // accumulator.
    int slideStep = 0;
};

// Out-of-range fields would spill into other command bytes: they count as none.
TChannelCell sanitised(TChannelCell c)
{
    if (c.Note >= NoteCount && c.Note != NoteRelease)
        c.Note = NoteEmpty;
    if (c.Sample > MaxSample)
        c.Sample = 0;
    if (c.Ornament > MaxOrnament)
        c.Ornament = 0;
    if (c.Volume > 15)
        c.Volume = 0;
    if (c.EnvelopeType > 15)
        c.EnvelopeType = 0;
    return c;
}

bool hasNote(const TChannelCell& c)
{
    return c.Note < NoteCount;
}
bool hasRelease(const TChannelCell& c)
{
    return c.Note == NoteRelease;
}

class Compiler {
public:
    explicit Compiler(const TModule& m)
        : m_(m)
    {
    }

    // Fills a full-size image and trims it at the end. The order matters: pattern streams are
    // compiled first because doing so marks which samples and ornaments are used. A false result
    // means the data did not fit, and out then holds an unfinished image.
    bool compile(std::vector<uint8_t>& out)
    {
        out.assign(PT3MaxImageSize, 0);
        img_ = &out;
        // One fewer than the maximum, so that the closing 255 still has a place in the list.
        int count = std::min(m_.Positions.Length, MaxPositions - 1);
        writeHeader(count);

        // Used patterns are numbered anew without gaps, in ascending order: if the song plays 2, 7
        // and 9, they become 0, 1 and 2 and appear in the position list as 0, 3 and 6.
        std::array<int, MaxPattern + 1> newNumber;
        newNumber.fill(-1);
        std::array<bool, MaxPattern + 1> usedPattern {};
        for (int i = 0; i < count; ++i) {
            int p = m_.Positions.Pattern[static_cast<size_t>(i)];
            if (p >= 0 && p <= MaxPattern)
                usedPattern[static_cast<size_t>(p)] = true;
        }
        int used = 0;
        for (int p = 0; p <= MaxPattern; ++p)
            if (usedPattern[static_cast<size_t>(p)])
                newNumber[static_cast<size_t>(p)] = used++;
        for (int i = 0; i < count; ++i) {
            int p = std::clamp(m_.Positions.Pattern[static_cast<size_t>(i)], 0, MaxPattern);
            out[pt3::PositionsAt + static_cast<size_t>(i)]
                = static_cast<uint8_t>(newNumber[static_cast<size_t>(p)] * 3);
        }
        out[pt3::PositionsAt + static_cast<size_t>(count)] = 255;

        // The table's start moves with the song length: 10 positions put it at 212. Six bytes per
        // used pattern are reserved there, and the streams follow directly.
        size_t table = static_cast<size_t>(count) + 202;
        put16(pt3::PatternTableAt, table);
        offset_ = table + 6 * static_cast<size_t>(used);
        // Patterns are compiled in order of first appearance in the song, not by number, because
        // slide_ carries pending slides from one pattern into the next.
        std::array<bool, MaxPattern + 1> compiled {};
        for (int i = 0; i < count; ++i) {
            int p = std::clamp(m_.Positions.Pattern[static_cast<size_t>(i)], 0, MaxPattern);
            if (compiled[static_cast<size_t>(p)])
                continue;
            compiled[static_cast<size_t>(p)] = true;
            size_t entry = table + 6 * static_cast<size_t>(newNumber[static_cast<size_t>(p)]);
            const TPattern* pat = m_.pattern(p);
            for (int ch = 0; ch < 3; ++ch) {
                // A position may name a pattern the module lacks. These bytes stand for it: skip
                // 64, one empty line, end of stream, which plays as 64 empty lines.
                std::vector<uint8_t> s
                    = pat ? compileChannel(*pat, ch) : std::vector<uint8_t> { 0xB1, 0x40, 0xD0, 0x00 };
                size_t at;
                if (!placeStream(s, at))
                    return false;
                put16(entry + 2 * static_cast<size_t>(ch), at);
            }
        }
        if (!writeSamples() || !writeOrnaments())
            return false;
        // offset_ is the first free byte, so this removes the unused rest of the buffer.
        out.resize(offset_);
        return true;
    }

private:
    void put16(size_t at, size_t v)
    {
        (*img_)[at] = static_cast<uint8_t>(v);
        (*img_)[at + 1] = static_cast<uint8_t>(v >> 8);
    }

    // Longer text is cut at width and shorter text is padded with blanks, so the field is always
    // filled.
    void putText(size_t at, const std::string& s, size_t width)
    {
        for (size_t i = 0; i < width; ++i)
            (*img_)[at + i] = i < s.size() ? static_cast<uint8_t>(s[i]) : ' ';
    }

    void writeHeader(int count)
    {
        std::vector<uint8_t>& o = *img_;
        // The Zelvik header is used only at level 1. At other levels the ProTracker header goes
        // in, and its version digit carries the level: 5 for level 0, 7 for level 2. The digit has
        // to be set after the copy, which would overwrite it.
        if (m_.ZelvikTrackerII && m_.FeaturesLevel == 1) {
            std::memcpy(o.data(), pt3::ZelvikHeader, 30);
        } else {
            std::memcpy(o.data(), pt3::ProTrackerHeader, 30);
            if (m_.FeaturesLevel == 0)
                o[pt3::VersionDigit] = '5';
            else if (m_.FeaturesLevel == 2)
                o[pt3::VersionDigit] = '7';
        }
        putText(pt3::TitleAt, m_.Title, 32);
        std::memcpy(o.data() + pt3::ByAt, " by ", 4);
        // For version digits 7 to 9 the reader takes a non-blank pairing byte as the sign of a
        // two-chip file.
        putText(pt3::AuthorAt, m_.Author, 33); // byte 98 stays a blank
        o[pt3::NoteTableAt] = m_.NoteTable;
        o[pt3::SpeedAt] = m_.Speed;
        o[pt3::PositionCountAt] = static_cast<uint8_t>(count);
        // The count may have been limited, so the loop is held within the positions actually
        // written.
        int loop = count > 0 ? std::clamp(m_.Positions.Loop, 0, count - 1) : 0;
        o[pt3::LoopAt] = static_cast<uint8_t>(loop);
    }

    // Places a stream after the others unless an identical one exists.
    bool placeStream(const std::vector<uint8_t>& s, size_t& at)
    {
        // The whole stream is compared, and channels and patterns share one pool, so two silent
        // channels of equal length point to the same bytes.
        for (size_t i = 0; i < streams_.size(); ++i)
            if (streams_[i] == s) {
                at = streamAt_[i];
                return true;
            }
        // The test is on the stream's last byte: a 10-byte stream at 65524 ends at 65533 and still
        // fits. A stream is never empty, as each one ends with a zero byte.
        if (offset_ + s.size() - 1 > LastStreamByte)
            return false;
        at = offset_;
        std::copy(s.begin(), s.end(), img_->begin() + static_cast<std::ptrdiff_t>(offset_));
        offset_ += s.size();
        streams_.push_back(s);
        streamAt_.push_back(at);
        return true;
    }

    // True when line `next` must start a new run in channel `ch`.
    static bool breaksRun(const TPattern& pat, int next, int ch, int firstNoise, int envState, int lastOrn)
    {
        const TPatternLine& line = pat.Lines[static_cast<size_t>(next)];
        const TChannelCell c = sanitised(line.Channel[static_cast<size_t>(ch)]);
        // A speed command of 0 writes nothing, so it is no reason to end a run.
        bool command = c.Command != CmdNone && !(c.Command == CmdSetSpeed && c.Parameter == 0);
        // These tests mirror what compileChannel would write. A sample alone doesn't count, as it
        // is written only with a note or release. Envelope off counts only while the envelope
        // isn't known to be off, and noise only in channel 1, which carries it.
        return hasNote(c) || hasRelease(c) || command || c.Volume != 0
            || (c.EnvelopeType >= 1 && c.EnvelopeType <= 14) || (c.EnvelopeType == 15 && envState != 0)
            || (c.EnvelopeType == 15 && c.Ornament == 0 && lastOrn != 0) || c.Ornament != 0
            || (ch == 1 && line.Noise != firstNoise);
    }

    // Each pass of the outer loop handles one run: the first line's changes, a skip count covering
    // the empty lines after it, the byte that ends the line, then the effect's parameters.
    // Channels must be compiled in the order 0, 1, 2, since channel 0 resets the noise that
    // channel 1 compares with.
    std::vector<uint8_t> compileChannel(const TPattern& pat, int ch)
    {
        std::vector<uint8_t> s;
        if (ch == 0)
            lastNoise_ = 0;
        // The skip count starts unknown: a first run of 255 lines must still be
        // written, since the reader starts every channel at a skip of 1.
        int lastSample = -1, lastOrn = -1, envState = -1, lastVolume = -1, lastSkip = -1;
        // A reference, so slide progress outlives this call, unlike the values above, which start
        // unknown in every pattern and are therefore written again at first use.
        SlideState& sl = slide_[static_cast<size_t>(ch)];
        int length = std::clamp(pat.Length, 1, MaxPatternLength);
        for (int i = 0; i < length; ++i) {
            const TPatternLine& line = pat.Lines[static_cast<size_t>(i)];
            const TChannelCell c = sanitised(line.Channel[static_cast<size_t>(ch)]);
            const int env = c.EnvelopeType;
            const uint8_t envHi = static_cast<uint8_t>(line.Envelope >> 8);
            const uint8_t envLo = static_cast<uint8_t>(line.Envelope);
            const bool note = hasNote(c), release = hasRelease(c);

            // A cell with neither envelope type nor ornament leaves the ornament alone. With
            // ornament 3 active, another 3 is dropped on a line with a note but written again on a
            // line without one; ornament 0 is written only when it is a change.
            bool writeOrn
                = (env != 0 || c.Ornament != 0) && (c.Ornament != lastOrn || (lastOrn != 0 && !note));
            bool ornPending = writeOrn;
            if (writeOrn)
                usedOrnament_[c.Ornament & 15] = true;
            // A sample named without a note or release is ignored and doesn't change lastSample.
            bool samplePending = (note || release) && c.Sample != 0 && c.Sample != lastSample;
            if (samplePending) {
                usedSample_[c.Sample & 31] = true;
                lastSample = c.Sample;
            }
            // A vibrato can switch a channel on without a note.
            if ((note || c.Command == CmdVibrato) && !((note || release) && c.Sample != 0))
                mayPlayFirstSample_ = true;
            // With both pending, one command can carry the sample with the envelope. For sample 3,
            // ornament 2, type 14 and period 0x0123 the bytes are 1E 01 23 06 42; with the
            // envelope being switched off they are F2 06. The sample is stored doubled.
            if (samplePending && ornPending && env != 0) {
                if (env <= 14) {
                    s.insert(s.end(),
                        { static_cast<uint8_t>(0x10 + env), envHi, envLo, static_cast<uint8_t>(c.Sample * 2),
                            static_cast<uint8_t>(0x40 + c.Ornament) });
                    samplePending = ornPending = false;
                } else if (envState != 0) {
                    s.insert(s.end(),
                        { static_cast<uint8_t>(0xF0 + c.Ornament), static_cast<uint8_t>(c.Sample * 2) });
                    samplePending = ornPending = false;
                }
            }
            if (samplePending)
                s.push_back(static_cast<uint8_t>(0xD0 + c.Sample));
            // Relies on envState from before this line, so it has to run ahead of the update
            // below. Types 1 to 14 are always written with their period; type 15 becomes B0 only
            // if the envelope isn't already off.
            auto envelopeBytes = [&] {
                if (env >= 1 && env <= 14)
                    s.insert(s.end(), { static_cast<uint8_t>(0xB1 + env), envHi, envLo });
                else if (env == 15 && envState != 0)
                    s.push_back(0xB0);
            };
            if (ornPending) {
                s.push_back(static_cast<uint8_t>(0x40 + c.Ornament));
                envelopeBytes();
            }
            // Tests writeOrn rather than ornPending: a combined command clears ornPending but has
            // already written the envelope, which would otherwise be repeated here.
            if (!writeOrn)
                envelopeBytes();
            if (writeOrn)
                lastOrn = c.Ornament;
            if (env != 0)
                envState = env < 15 ? 1 : 0;
            // Volume 0 in a cell means none given, not silence.
            if (c.Volume != 0 && c.Volume != lastVolume) {
                s.push_back(static_cast<uint8_t>(0xC0 + c.Volume));
                lastVolume = c.Volume;
            }
            // The reader keeps one noise value for all channels, so writing it in channel 1 alone
            // is enough.
            if (ch == 1 && line.Noise != lastNoise_) {
                s.push_back(static_cast<uint8_t>(0x20 + (line.Noise & 31)));
                lastNoise_ = line.Noise;
            }

            // A portamento needs a note to aim at, or from level 1 on any line that isn't a
            // release. In other cases neither its code nor its parameters are written.
            const bool portamento
                = c.Command == CmdPortamento && (note || (!release && m_.FeaturesLevel >= 1));
            // Only the effect's code goes out here. Its parameters must wait until the byte that
            // ends the line, where the reader looks for them.
            switch (c.Command) {
            case CmdToneSlideDown:
            case CmdToneSlideUp:
                s.push_back(0x01);
                sl.slideDelay = c.Delay;
                sl.slideCounter = c.Delay;
                sl.slideStep = c.Command == CmdToneSlideDown ? c.Parameter : -c.Parameter;
                break;
            case CmdPortamento:
                if (!portamento)
                    break;
                s.push_back(0x02);
                sl.slideDelay = -c.Delay;
                sl.slideCounter = c.Delay;
                // What an earlier slide left over is added to the distance between the notes. With
                // 10 pending and a new period 50 below the old one, the distance is -40, and the
                // step takes the same negative sign.
                sl.workDelta = sl.accumulator;
                if (note)
                    sl.workDelta += NotePeriod(m_.NoteTable, c.Note) - NotePeriod(m_.NoteTable, sl.lastNote);
                sl.slideStep = sl.workDelta < 0 ? -c.Parameter : c.Parameter;
                sl.accumulator = sl.workDelta;
                break;
            case CmdSampleOffset:
                s.push_back(0x03);
                break;
            case CmdOrnamentOffset:
                s.push_back(0x04);
                break;
            case CmdVibrato:
                s.push_back(0x05);
                break;
            case CmdEnvelopeSlideDown:
            case CmdEnvelopeSlideUp:
                s.push_back(0x08);
                break;
            case CmdSetSpeed:
                if (c.Parameter != 0)
                    s.push_back(0x09);
                break;
            default:
                break;
            }
            const bool slides
                = c.Command == CmdToneSlideDown || c.Command == CmdToneSlideUp || c.Command == CmdPortamento;
            // A release, or a note without a slide of its own, starts from its exact pitch, so
            // nothing of an older slide may remain pending.
            if (release || (note && !slides)) {
                sl.workDelta = 0;
                sl.slideDelay = 0;
                sl.accumulator = 0;
            }

            const TChannelCell first = c;
            const int firstNoise = line.Noise;
            int lines = 0;
            // Goes through the run line by line, counting it and advancing the slide alongside, so
            // that a later portamento starts from the pitch reached by then. The index i moves too
            // and ends on the run's last line.
            for (;;) {
                if (sl.slideDelay != 0 && --sl.slideCounter == 0) {
                    sl.slideCounter = std::abs(sl.slideDelay);
                    sl.accumulator -= sl.slideStep;
                    // A portamento stops on reaching or passing its target. From -40 with step -8
                    // the remainder goes -32, -24, -16, -8, 0, and the fifth step ends it; a plain
                    // tone slide has no such end.
                    if (sl.slideDelay < 0
                        && ((sl.accumulator >= 0 && sl.slideStep < 0)
                            || (sl.accumulator <= 0 && sl.slideStep >= 0))) {
                        sl.slideDelay = 0;
                        sl.accumulator = 0;
                    }
                }
                ++lines;
                if (i == length - 1 || breaksRun(pat, i + 1, ch, firstNoise, envState, lastOrn))
                    break;
                ++i;
            }
            // The skip must stand before the byte that ends the line. A run of three empty lines
            // gives B1 03 D0, and further runs of three need only D0.
            if (lines != lastSkip) {
                s.push_back(0xB1);
                s.push_back(static_cast<uint8_t>(lines)); // 256 is written as 0
                lastSkip = lines;
            }
            if (release) {
                s.push_back(0xC0);
            } else if (!note) {
                s.push_back(0xD0);
            } else {
                s.push_back(static_cast<uint8_t>(0x50 + first.Note));
                sl.lastNote = first.Note;
            }
            // workDelta still holds the distance at the start of the run, as the parameters need;
            // only afterwards does it take what is left.
            writeEffectParameters(s, first, portamento, sl.workDelta);
            sl.workDelta = sl.accumulator;
        }
        // In channel 0 this ends the pattern for the reader. The other channels get it as well,
        // which lets equal streams be shared between channels.
        s.push_back(0x00);
        return s;
    }

    static void writeEffectParameters(
        std::vector<uint8_t>& s, const TChannelCell& c, bool portamento, int delta)
    {
        const uint8_t p = c.Parameter;
        // The low byte of -p in two's complement: a slide up by 5 is written FB FF, which the
        // reader turns back into parameter 5.
        const uint8_t minusP = static_cast<uint8_t>(-p);
        // High byte of the step -p: for p = 0 the word is 0, since 0x00 0xFF
        // would make Z80 players step by -256.
        const uint8_t minusHigh = p != 0 ? 0xFF : 0x00;
        switch (c.Command) {
        case CmdToneSlideDown:
        case CmdEnvelopeSlideDown:
            s.insert(s.end(), { c.Delay, p, 0x00 });
            break;
        case CmdToneSlideUp:
        case CmdEnvelopeSlideUp:
            s.insert(s.end(), { c.Delay, minusP, minusHigh });
            break;
        case CmdPortamento: {
            // Uses the same flag as the code byte in compileChannel. If the two disagreed, the
            // reader would take parameters for commands or commands for parameters.
            if (!portamento)
                break;
            // The distance is written without its sign, which only the step carries: -40 with
            // parameter 8 gives 28 00 F8 FF after the delay.
            unsigned magnitude = static_cast<unsigned>(std::abs(delta));
            s.insert(
                s.end(), { c.Delay, static_cast<uint8_t>(magnitude), static_cast<uint8_t>(magnitude >> 8) });
            if (delta < 0)
                s.insert(s.end(), { minusP, minusHigh });
            else
                s.insert(s.end(), { p, 0x00 });
            break;
        }
        case CmdSampleOffset:
        case CmdOrnamentOffset:
            s.push_back(p);
            break;
        case CmdVibrato:
            s.insert(s.end(), { static_cast<uint8_t>(p / 16), static_cast<uint8_t>(p % 16) });
            break;
        case CmdSetSpeed:
            // Agrees with compileChannel, which leaves out the code byte for speed 0.
            if (p != 0)
                s.push_back(p);
            break;
        default:
            break;
        }
    }

    bool writeSamples()
    {
        std::vector<uint8_t>& o = *img_;
        // Every channel starts on sample 1: a line that sounds without naming
        // a sample may play it, so it goes in whenever it exists and such a
        // line occurs.
        if (mayPlayFirstSample_ && m_.sample(1))
            usedSample_[1] = true;
        for (int n = 1; n <= MaxSample; ++n) {
            if (!usedSample_[static_cast<size_t>(n)])
                continue;
            const TSample* smp = m_.sample(n);
            int length = smp ? std::clamp<int>(smp->Length, 1, MaxSampleLength) : 1;
            // A sample needs two bytes and four per tick, 258 for 64 ticks. The space is checked
            // before the pointer is set, so the direct writes below stay within the buffer.
            if (offset_ > 65530 || offset_ + 2 + 4 * static_cast<size_t>(length) - 1 > LastStreamByte)
                return false;
            put16(pt3::SamplePointers + 2 * static_cast<size_t>(n), offset_);
            if (!smp) {
                // Silent like a missing sample, though a channel on it shows
                // tone and noise off in the mixer.
                const uint8_t silent[] = { 0, 1, 0x01, 0x90, 0x00, 0x00 };
                std::copy(
                    std::begin(silent), std::end(silent), o.begin() + static_cast<std::ptrdiff_t>(offset_));
                offset_ += sizeof silent;
                continue;
            }
            // Loop and length are both limited to ticks that are written, even if the module holds
            // larger values.
            o[offset_++] = static_cast<uint8_t>(std::min<int>(smp->Loop, length - 1));
            o[offset_++] = static_cast<uint8_t>(length);
            for (int t = 0; t < length; ++t) {
                const TSampleTick& k = smp->Ticks[static_cast<size_t>(t)];
                // The reverse of decodeTick: an offset of -1 masks to 31 and shifts to 0x3E. The
                // direction bit is set only together with the slide bit.
                uint8_t b0 = static_cast<uint8_t>((k.EnvelopeOn ? 0 : 0x01) | (k.ExtraOffset & 0x1F) << 1);
                if (k.AmplitudeSlide)
                    b0 |= k.AmplitudeSlideUp ? 0xC0 : 0x80;
                uint8_t b1 = static_cast<uint8_t>((k.Amplitude & 0x0F) | (k.ToneOn ? 0 : 0x10)
                    | (k.ExtraAccumulate ? 0x20 : 0) | (k.ToneAccumulate ? 0x40 : 0)
                    | (k.NoiseOn ? 0 : 0x80));
                o[offset_++] = b0;
                o[offset_++] = b1;
                // The cast keeps the two's complement form, so -2 is stored as FE FF.
                put16(offset_, static_cast<uint16_t>(k.ToneOffset));
                offset_ += 2;
            }
        }
        return true;
    }

    // A null ornament is written as 00 01 00: loop 0, length 1, one step of 0. This way a number
    // that patterns use but the module lacks still gets a valid pointer.
    bool writeOrnament(int n, const TOrnament* orn)
    {
        std::vector<uint8_t>& o = *img_;
        int length = orn ? std::clamp(orn->Length, 1, MaxOrnamentLength) : 1;
        if (offset_ > LastStreamByte || offset_ + 2 + static_cast<size_t>(length) > PT3MaxImageSize)
            return false;
        put16(pt3::OrnamentPointers + 2 * static_cast<size_t>(n), offset_);
        o[offset_++] = orn ? static_cast<uint8_t>(std::clamp(orn->Loop, 0, length - 1)) : 0;
        o[offset_++] = static_cast<uint8_t>(length);
        for (int i = 0; i < length; ++i)
            o[offset_++] = orn ? static_cast<uint8_t>(orn->Steps[static_cast<size_t>(i)]) : 0;
        return true;
    }

    bool writeOrnaments()
    {
        // Ornament 0 always goes in and is always the neutral one, since patterns can select it to
        // switch an ornament off.
        if (!writeOrnament(0, nullptr))
            return false;
        for (int n = 1; n <= MaxOrnament; ++n)
            if (usedOrnament_[static_cast<size_t>(n)] && !writeOrnament(n, m_.ornament(n)))
                return false;
        return true;
    }

    const TModule& m_;
    // Points to the caller's buffer, set at the start of compile; the helpers write through it.
    std::vector<uint8_t>* img_ = nullptr;
    size_t offset_ = 0;
    // Entry i of streams_ lies at offset streamAt_[i] in the image, so the two lists must grow
    // together.
    std::vector<std::vector<uint8_t>> streams_;
    std::vector<size_t> streamAt_;
    std::array<SlideState, 3> slide_ {};
    int lastNoise_ = 0;
    bool mayPlayFirstSample_ = false;
    // These flags are set while patterns are compiled and read when samples and ornaments are
    // written.
    std::array<bool, MaxSample + 1> usedSample_ {};
    std::array<bool, MaxOrnament + 1> usedOrnament_ {};
};

} // namespace

bool CompilePT3Module(std::vector<uint8_t>& image, const TModule& module)
{
    if (!Compiler(module).compile(image))
        return false;
    // A module's last bytes can read "02TS", the mark that ends a Turbo Sound
    // pair's trailer: a file of this image alone would then not load as this
    // module. A zero byte after the data, which the reader never looks at,
    // keeps the mark away from the end.
    static constexpr uint8_t PairMark[] = { '0', '2', 'T', 'S' };
    // The size test comes first so that the step back of four bytes stays within the image.
    if (image.size() >= 16 && image.size() < 65536 && std::equal(image.end() - 4, image.end(), PairMark))
        image.push_back(0);
    return true;
}

std::vector<uint8_t> JoinTurboSoundFile(const std::vector<uint8_t>& first, const std::vector<uint8_t>& second)
{
    // The modules lie back to back, followed by a 16-byte trailer: a "PT3!" tag and size for each,
    // then "02TS". The trailer gives lengths only, so the second module's start follows from the
    // first size.
    std::vector<uint8_t> out(first);
    out.insert(out.end(), second.begin(), second.end());
    auto put = [&](size_t size) {
        out.insert(out.end(), { 'P', 'T', '3', '!' });
        // Low byte first: a size of 5000, 0x1388, is stored as 88 13.
        out.push_back(static_cast<uint8_t>(size));
        out.push_back(static_cast<uint8_t>(size >> 8));
    };
    put(first.size());
    put(second.size());
    out.insert(out.end(), { '0', '2', 'T', 'S' });
    return out;
}

} // namespace zk
