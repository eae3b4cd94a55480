// ASC Sound Master importer. Volume slides over many lines, glissandos and
// portamentos given by duration are rendered into volume changes and pattern
// commands; samples and ornaments are renumbered by first use.
#include <cstdlib>

#include "core/note_tables.h"
#include "formats/import_renumbering.h"
#include "formats/import_common.h"
#include "formats/importers.h"

namespace zk {

using namespace importer;

namespace {

struct AscChannel {
    // Kept for the whole import.
    int lastNote = 0;
    int volume = 0; // current
    int lastSet = 0; // last set volume
    int slideCounter = 0; // ticks left of the simulated tone slide; < 0 endless
    int slideStep = 0;
    int slideOffset = 0;
    int volumePeriod = 0; // volume slide: ticks per step, sign = direction
    int volumeAcc = 0;
    // Reset for each pattern.
    uint16_t pos = 0;
    int skip = 0;
    int counter = 0;
    bool envelopeMode = false;
    int ornament = 0;
    int lastWritten = 0;
};

class AscImport {
public:
    AscImport(const ModuleImage& img, TModule& m, LoadContext& ctx)
        : img_(img)
        , m_(m)
        , ctx_(ctx)
        , samples_(32, MaxSample)
        , ornaments_(32, MaxOrnament + 1)
    {
    }

    bool run()
    {
        const uint16_t P = img_.u16(2);
        const int count = img_.u8(8);
        if (P - count == 72) {
            m_.Title = trimRight(img_.text(P - 44, 20));
            m_.Author = trimRight(img_.text(P - 20, 20));
        }
        m_.NoteTable = 1;
        int speed = img_.u8(0);
        speed_ = speed ? speed : 256;
        m_.Speed = initialSpeed(speed, ctx_.report);

        bool built[256] = {};
        int length = 0;
        for (int i = 0; i < count; ++i) {
            int p = img_.u8(9 + i);
            if (p > MaxPattern) {
                ctx_.report.note("patterns above 84 cannot be held: positions naming them were dropped");
                continue;
            }
            if (!built[p]) {
                built[p] = true;
                buildPattern(p);
            }
            m_.Positions.Pattern[static_cast<size_t>(length++)] = p;
        }
        m_.Positions.Length = length;
        m_.Positions.Loop = length ? clampInt(img_.u8(1), 0, length - 1) : 0;

        storeSamples();
        storeOrnaments(
            m_, ornaments_, [this](int item) { return readOrnament(item); }, ctx_.report);
        return true;
    }

private:
    void buildPattern(int p)
    {
        const uint16_t P = img_.u16(2);
        TPattern& pat = m_.ensurePattern(p);
        for (int c = 0; c < 3; ++c) {
            auto& ch = ch_[c];
            ch.pos = static_cast<uint16_t>(P + img_.u16(P + 6 * p + 2 * c));
            ch.skip = ch.counter = 0;
            ch.envelopeMode = false;
            ch.ornament = 0;
            ch.lastWritten = 0;
        }
        noise_ = 0;
        auto ends = [this] { return ch_[0].counter <= 0 && img_.u8(ch_[0].pos) == 0xFF; };
        fillPatternLines(pat, ends, [this](TPatternLine& l) {
            for (int c = 0; c < 3; ++c)
                volumeSlide(ch_[c], l.Channel[static_cast<size_t>(c)]);
            for (int c = 0; c < 3; ++c) {
                auto& ch = ch_[c];
                if (--ch.counter < 0) {
                    readLine(ch, l, c);
                    ch.counter = ch.skip;
                }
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
        int v = ch.volumePeriod;
        if (v == 0)
            return;
        ctx_.report.note("volume slides were rendered as volume changes once per line");
        int total = ch.volumeAcc + speed_;
        int q = total / std::abs(v);
        ch.volumeAcc = total % std::abs(v);
        int next = clampInt(v > 0 ? ch.lastSet + q : ch.lastSet - q, 0, 15);
        if (next == ch.lastSet)
            return;
        cell.Volume = static_cast<uint8_t>(next); // 0 leaves the cell without a volume
        if (next == 0)
            ctx_.report.note("volume slides down to 0 stop at the last volume above 0");
        else
            ch.lastSet = next;
        ch.lastWritten = next;
    }

    void setVolume(AscChannel& ch, TChannelCell& cell, int v)
    {
        ch.volume = ch.lastSet = v;
        if (v != ch.lastWritten) {
            cell.Volume = static_cast<uint8_t>(v);
            ch.lastWritten = v;
        }
    }

    void portamento(AscChannel& ch, TChannelCell& cell, ImageCursor& in)
    {
        cell.Command = CmdPortamento;
        ctx_.report.note("portamentos given by duration became tone slides of the nearest speed");
        int d = in.u8();
        int target = in.peek(); // the note byte that ends the line
        if (d == 0)
            d = 1;
        int delta = 0;
        if (target <= 85) {
            delta = (NotePeriod(1, ch.lastNote) - NotePeriod(1, target)) * 16;
            if (ctx_.options.defaults.featuresLevel > 0)
                delta += ch.slideOffset;
        }
        ch.slideStep = delta / d;
        ch.slideCounter = d;
        ch.slideOffset = delta - delta % d;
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

    void readLine(AscChannel& ch, TPatternLine& l, int c)
    {
        TChannelCell& cell = l.Channel[static_cast<size_t>(c)];
        ImageCursor in(img_, ch.pos);
        bool noVolume = false;
        StepBudget budget(MaxLineBytes);
        bool ended = false;
        while (!ended && budget.take()) {
            uint8_t b = in.u8();
            if (b <= 0x55) {
                cell.Note = b;
                ch.lastNote = b;
                if (ch.slideCounter <= 0)
                    ch.slideOffset = 0;
                if (ch.envelopeMode) {
                    cell.EnvelopeType = static_cast<uint8_t>(envelopeShape_);
                    l.Envelope = in.u8();
                    cell.Ornament = static_cast<uint8_t>(ch.ornament);
                }
                if (!noVolume && ch.volume != ch.lastSet) {
                    cell.Volume = static_cast<uint8_t>(ch.volume);
                    ch.lastSet = ch.lastWritten = ch.volume;
                }
                ended = true;
                break;
            }
            if (b <= 0x5D) {
                ended = true;
                break;
            }
            if (b <= 0x5F) {
                cell.Note = NoteRelease;
                ended = true;
                break;
            }
            if (b <= 0x9F) {
                ch.skip = b - 0x60;
            } else if (b <= 0xBF) {
                cell.Sample = static_cast<uint8_t>(samples_.use(b - 0xA0));
                if (samples_.overflowed())
                    ctx_.report.note("more than 31 samples: samples past the 31st play as none");
            } else if (b <= 0xDF) {
                ch.ornament = ornaments_.use(b - 0xC0);
                cell.Ornament = static_cast<uint8_t>(ch.ornament);
                if (cell.EnvelopeType == 0)
                    cell.EnvelopeType = 15;
            } else if (b == 0xE0) {
                ch.envelopeMode = true;
                setVolume(ch, cell, 15);
            } else if (b <= 0xEF) {
                if (ch.envelopeMode) {
                    cell.EnvelopeType = 15;
                    cell.Ornament = static_cast<uint8_t>(ch.ornament);
                    ch.envelopeMode = false;
                }
                setVolume(ch, cell, b - 0xE0);
            } else {
                switch (b) {
                case 0xF0:
                    noise_ = in.u8();
                    break;
                case 0xF1:
                case 0xF3:
                    noVolume = true;
                    break;
                case 0xF4:
                    cell.Command = CmdSetSpeed;
                    cell.Delay = 0;
                    cell.Parameter = in.u8();
                    break;
                case 0xF5:
                case 0xF6:
                    cell.Command = b == 0xF5 ? CmdToneSlideUp : CmdToneSlideDown;
                    cell.Delay = 1;
                    cell.Parameter = in.u8();
                    ch.slideStep = cell.Parameter * (b == 0xF5 ? 16 : -16);
                    ch.slideCounter = -1;
                    break;
                case 0xF7:
                    noVolume = true;
                    portamento(ch, cell, in);
                    break;
                case 0xF9:
                    portamento(ch, cell, in);
                    break;
                case 0xF8:
                case 0xFA:
                case 0xFC:
                case 0xFE:
                    envelopeShape_ = 8 + (b - 0xF8);
                    break;
                case 0xFB:
                    ch.volumePeriod = signExtend(in.u8(), 6);
                    ch.volumeAcc = 0;
                    break;
                default: // 0xF2, 0xFD, 0xFF
                    break;
                }
            }
        }
        if (!ended)
            ctx_.report.note("a channel line without an end was cut");
        ch.pos = in.pos();
    }

    void storeSamples()
    {
        const uint16_t S = img_.u16(4);
        for (int n = 1; n <= samples_.count(); ++n) {
            int r = samples_.fileItem(n);
            TSample& s = m_.ensureSample(n);
            s = TSample {};
            ImageCursor in(img_, S + img_.u16(S + 2 * r));
            int len = 0, loop = 0, lastMark = 0;
            while (len < MaxSampleLength) {
                uint8_t b0 = in.u8(), b1 = in.u8(), b2 = in.u8();
                TSampleTick t;
                t.ToneAccumulate = t.ExtraAccumulate = true;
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
                ctx_.report.note("samples longer than 64 ticks were cut to 64");
            if (lastMark == 0x20 && len < MaxSampleLength) {
                s.Ticks[static_cast<size_t>(len)] = TSampleTick {};
                loop = len++;
            }
            s.Length = static_cast<uint8_t>(len);
            s.Loop = static_cast<uint8_t>(loop);
        }
    }

    TOrnament readOrnament(int r)
    {
        const uint16_t O = img_.u16(6);
        ImageCursor in(img_, O + img_.u16(O + 2 * r));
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
    Renumbering samples_, ornaments_;
    AscChannel ch_[3];
    int speed_ = 256;
    int noise_ = 0;
    int envelopeShape_ = 0;
};

} // namespace

bool ImportASC(const ModuleImage& image, TModule& module, std::unique_ptr<TModule>&, LoadContext& ctx)
{
    return AscImport(image, module, ctx).run();
}

} // namespace zk
