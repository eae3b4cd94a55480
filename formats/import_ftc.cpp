// Fast Tracker importer. Each distinct pair of pattern and transposition
// becomes a pattern; samples and ornaments are renumbered by first use and
// ornaments unrolled as for ASC Sound Master.
#include <cstdlib>
#include <utility>

#include "formats/import_renumbering.h"
#include "formats/import_common.h"
#include "formats/importers.h"

namespace zk {

using namespace importer;

namespace {

struct FtcChannel {
    uint16_t pos = 0;
    int counter = 0;
    int ornament = 0;
    int portamento = 0;
};

class FtcImport {
public:
    FtcImport(const ModuleImage& img, TModule& m, LoadContext& ctx)
        : img_(img)
        , m_(m)
        , ctx_(ctx)
        , samples_(32, MaxSample)
        , ornaments_(33, MaxOrnament + 1)
    {
    }

    bool run()
    {
        std::string text = trimBoth(img_.text(8, 42));
        if (text.size() > 32) {
            m_.Author = trimBoth(text.substr(32));
            m_.Title = trimBoth(text.substr(0, 32));
        } else {
            m_.Title = text;
        }
        m_.NoteTable = 1;
        m_.Speed = initialSpeed(img_.u8(69), ctx_.report);

        PatternKeys<std::pair<int, int>> pairs;
        int length = 0, loopByte = img_.u8(70), loop = 0;
        for (int g = 0; g < MaxPositions; ++g) {
            int p = img_.u8(212 + 2 * g);
            if (p == 255)
                break;
            int transposition = img_.s8(213 + 2 * g);
            std::pair<int, int> key { p, transposition };
            bool added = false;
            int n = pairs.numberOrNote(key, added, ctx_.report, kTooManyPatternPairs);
            if (n < 0)
                continue;
            if (added)
                buildPattern(n, p, transposition);
            if (g <= loopByte)
                loop = length;
            m_.Positions.Pattern[static_cast<size_t>(length++)] = n;
        }
        m_.Positions.Length = length;
        m_.Positions.Loop = length ? clampInt(loop, 0, length - 1) : 0;

        storeSamples();
        storeOrnaments(
            m_, ornaments_, [this](int item) { return readOrnament(item); }, ctx_.report);
        return true;
    }

private:
    void buildPattern(int number, int p, int transposition)
    {
        TPattern& pat = m_.ensurePattern(number);
        const uint16_t table = img_.u16(75);
        for (int c = 0; c < 3; ++c)
            ch_[c] = FtcChannel { img_.u16(table + 6 * p + 2 * c), 0, 0, 0 };
        noise_ = 0;
        auto ends = [this] { return ch_[0].counter <= 0 && img_.u8(ch_[0].pos) == 0xFF; };
        fillPatternLines(pat, ends, [&](TPatternLine& l) {
            for (int c = 0; c < 3; ++c)
                if (--ch_[c].counter < 0)
                    readLine(ch_[c], l, c, transposition);
            l.Noise = static_cast<uint8_t>(noise_ & 31);
        });
    }

    void readLine(FtcChannel& ch, TPatternLine& l, int c, int transposition)
    {
        TChannelCell& cell = l.Channel[static_cast<size_t>(c)];
        ImageCursor in(img_, ch.pos);
        bool portamento = false;
        int end = 0;
        StepBudget budget(MaxLineBytes);
        while (budget.take()) {
            uint8_t b = in.u8();
            if (b <= 0x1F) {
                cell.Sample = static_cast<uint8_t>(samples_.use(b));
            } else if (b <= 0x2F) {
                cell.Volume = static_cast<uint8_t>(b == 0x20 ? 1 : b - 0x20);
            } else if (b == 0x30) {
                cell.Note = NoteRelease;
                ch.counter = 0;
                end = b;
                break;
            } else if (b <= 0x3E) {
                cell.EnvelopeType = static_cast<uint8_t>(b - 0x30);
                l.Envelope = in.u16();
                cell.Ornament = static_cast<uint8_t>(ch.ornament);
            } else if (b == 0x3F) {
                cell.EnvelopeType = 15;
                cell.Ornament = static_cast<uint8_t>(ch.ornament);
            } else if (b <= 0x5F) {
                ch.counter = b - 0x40;
                end = b;
                break;
            } else if (b <= 0xCB) {
                cell.Note = static_cast<uint8_t>(clampInt(b - 0x60 + transposition, 0, 95));
                ch.counter = 0;
                end = b;
                break;
            } else if (b <= 0xEC) {
                ch.ornament = ornaments_.use(b - 0xCC);
                cell.Ornament = static_cast<uint8_t>(ch.ornament);
                if (cell.EnvelopeType == 0)
                    cell.EnvelopeType = 15;
            } else if (b == 0xED) {
                int w = static_cast<int16_t>(in.u16());
                cell.Command = w >= 0 ? CmdToneSlideDown : CmdToneSlideUp;
                cell.Delay = 1;
                cell.Parameter = static_cast<uint8_t>(std::abs(w));
                portamento = false;
            } else if (b == 0xEE) {
                ch.portamento = in.u8();
                portamento = true;
            } else if (b == 0xEF) {
                noise_ = in.u8();
            } else {
                cell.Command = CmdSetSpeed;
                cell.Delay = 0;
                cell.Parameter = in.u8();
            }
        }
        if (end == 0) {
            // Bytes that never end a line are no pattern data: reading on
            // would only cut line after line of the same garbage.
            ctx_.report.note("a channel line without an end was cut; the rest of its pattern is empty");
            ch.counter = MaxPatternLength;
        }
        if (portamento && !(end >= 0x40 && end <= 0x5F)) {
            cell.Command = CmdPortamento;
            cell.Delay = 1;
            cell.Parameter = static_cast<uint8_t>(ch.portamento);
        }
        ch.pos = in.pos();
    }

    void storeSamples()
    {
        if (samples_.overflowed())
            ctx_.report.note("more than 31 samples: samples past the 31st play as none");
        for (int n = 1; n <= samples_.count(); ++n) {
            int r = samples_.fileItem(n);
            ImageCursor in(img_, img_.u16(82 + 2 * r));
            in.skip(1);
            int loop = in.u8();
            int last = in.u8();
            if (last >= MaxSampleLength) {
                ctx_.report.note("samples longer than 64 ticks were cut to 64");
                last = MaxSampleLength - 1;
            }
            TSample& s = m_.ensureSample(n);
            s = TSample {};
            s.Length = static_cast<uint8_t>(last + 1);
            s.Loop = static_cast<uint8_t>(std::min(loop, last));
            for (int i = 0; i <= last; ++i) {
                uint8_t b0 = in.u8();
                uint16_t w = in.u16();
                uint8_t b3 = in.u8(), b4 = in.u8();
                TSampleTick t;
                t.NoiseOn = !(b0 & 0x40);
                t.ToneOn = !(w & 0x4000);
                t.ToneAccumulate = w & 0x8000;
                t.ToneOffset = static_cast<int16_t>(signExtend(w, 12));
                t.Amplitude = b3 & 15;
                t.AmplitudeSlide = b3 & 0x20;
                t.AmplitudeSlideUp = t.AmplitudeSlide && !(b3 & 0x10);
                t.EnvelopeOn = b3 & 0x40;
                if (t.NoiseOn) {
                    t.ExtraOffset = static_cast<int8_t>(signExtend(b0, 5));
                    t.ExtraAccumulate = b0 & 0x80;
                } else if (t.EnvelopeOn) {
                    t.ExtraOffset = extraOffset(-static_cast<int8_t>(b4), false, ctx_.report);
                    t.ExtraAccumulate = b3 & 0x80;
                }
                s.Ticks[static_cast<size_t>(i)] = t;
            }
        }
    }

    TOrnament readOrnament(int r)
    {
        ImageCursor in(img_, img_.u16(146 + 2 * r));
        in.skip(1);
        int loop = in.u8();
        int last = in.u8();
        std::vector<OrnamentStep> steps;
        for (int i = 0; i <= last; ++i) {
            uint8_t flags = in.u8();
            OrnamentStep s;
            s.relative = flags & 0x40;
            s.value = in.s8(); // absolute values are signed too: 0xFE is two semitones down
            s.loopStart = i == loop;
            steps.push_back(s);
        }
        return unrollOrnament(steps, UnrollRules { 95, false });
    }

    const ModuleImage& img_;
    TModule& m_;
    LoadContext& ctx_;
    Renumbering samples_, ornaments_;
    FtcChannel ch_[3];
    int noise_ = 0;
};

} // namespace

bool ImportFTC(const ModuleImage& image, TModule& module, std::unique_ptr<TModule>&, LoadContext& ctx)
{
    return FtcImport(image, module, ctx).run();
}

} // namespace zk
