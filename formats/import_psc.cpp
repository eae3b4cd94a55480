// Pro Sound Creator importer. Positions name three channel streams and a
// line count; each distinct combination becomes a pattern. The channel-B
// envelope, the climbing noise and the volume slides are rendered into
// pattern lines; samples and ornaments follow the ASC Sound Master rules.
#include <array>
#include <cstdlib>
#include <tuple>

#include "formats/import_renumbering.h"
#include "formats/import_common.h"
#include "formats/importers.h"

namespace zk {

using namespace importer;

namespace {

struct PscChannel {
    // Kept for the whole import.
    int volume = 15;
    int lastWritten = 15;
    int volumePeriod = 0;
    int volumeAcc = 0;
    int ornament = 0;
    // Envelope mode lasts until a volume byte ends it, also across patterns:
    // the pattern after one that ends in envelope mode must still switch the
    // envelope off where the file does.
    bool envelopeMode = false;
    bool envelopeApplied = false;
    // Reset for each pattern.
    uint16_t pos = 0;
    int counter = 1;
    bool ornamentsOn = false;
    int pending = -1; // none
    int savedVolume = 15;
    bool notePlayed = false;
    int fileSample = 0;
};

class PscImport {
public:
    PscImport(const ModuleImage& img, TModule& m, LoadContext& ctx)
        : img_(img)
        , m_(m)
        , ctx_(ctx)
        , samples_(32, MaxSample)
        , ornaments_(32, MaxOrnament + 1)
    {
        char v = static_cast<char>(img_.u8(8));
        oldVersion_ = v >= '0' && v <= '3';
    }

    bool run()
    {
        m_.Title = trimRight(img_.text(25, 20));
        m_.Author = trimRight(img_.text(49, 20));
        m_.NoteTable = 1;
        int speed = img_.u8(73);
        m_.Speed = initialSpeed(speed, ctx_.report);
        slideSpeed_ = speed ? speed : 256;

        const uint16_t L = img_.u16(71);
        using Key = std::tuple<uint16_t, uint16_t, uint16_t, int>;
        PatternKeys<Key> seen;
        std::vector<int> kept; // record index of each kept position
        int records = 0;
        int at = L + 1;
        for (; records < MaxPositions; ++records, at += 8) {
            int lines = img_.u8(at);
            if (lines == 255)
                break;
            Key key { img_.u16(at + 1), img_.u16(at + 3), img_.u16(at + 5), lines };
            bool added = false;
            int n = seen.numberOrNote(
                key, added, ctx_.report, "more than 85 distinct positions: positions past them were dropped");
            if (n < 0)
                continue;
            if (added)
                buildPattern(n, key);
            m_.Positions.Pattern[kept.size()] = n;
            kept.push_back(records);
        }
        m_.Positions.Length = static_cast<int>(kept.size());
        if (records < MaxPositions || img_.u8(at) == 255) {
            int loopRecord = (img_.u16(at + 1) - L) / 8;
            if (loopRecord >= 0 && loopRecord <= records)
                for (size_t i = 0; i < kept.size(); ++i)
                    if (kept[i] <= loopRecord)
                        m_.Positions.Loop = static_cast<int>(i);
        }

        storeSamples();
        storeOrnaments(
            m_, ornaments_, [this](int item) { return readOrnament(item); }, ctx_.report);
        return true;
    }

private:
    uint16_t samplePointer(int r) const
    {
        uint16_t w = img_.u16(76 + 2 * r);
        return oldVersion_ ? w : static_cast<uint16_t>(76 + w);
    }
    uint16_t ornamentPointer(int r) const
    {
        uint16_t O = img_.u16(74);
        uint16_t w = img_.u16(O + 2 * r);
        return oldVersion_ ? w : static_cast<uint16_t>(O + w);
    }

    // True when file sample r plays noise on some tick.
    bool sampleHasNoise(int r) const
    {
        ImageCursor in(img_, samplePointer(r));
        for (int i = 0; i < MaxSampleLength; ++i) {
            in.skip(4);
            uint8_t b4 = in.u8();
            in.skip(1);
            if (!(b4 & 8))
                return true;
            if ((b4 & 0x60) != 0x60)
                break;
        }
        return false;
    }

    void buildPattern(int number, const std::tuple<uint16_t, uint16_t, uint16_t, int>& key)
    {
        TPattern& pat = m_.ensurePattern(number);
        int length = clampInt(std::get<3>(key), 1, MaxPatternLength);
        if (std::get<3>(key) == 0)
            ctx_.report.note("positions of 0 lines were given 1 line");
        pat.Length = length;
        const uint16_t ptr[3] = { std::get<0>(key), std::get<1>(key), std::get<2>(key) };
        for (int c = 0; c < 3; ++c) {
            auto& ch = ch_[c];
            ch.pos = ptr[c];
            ch.counter = 1;
            ch.ornamentsOn = false;
            ch.pending = -1;
            if (ch.lastWritten != 0)
                ch.savedVolume = ch.lastWritten;
            ch.lastWritten = 0;
        }
        noise_ = noiseStep_ = 0;
        for (int line = 0; line < length; ++line) {
            TPatternLine& l = pat.Lines[static_cast<size_t>(line)];
            for (int c = 0; c < 3; ++c)
                volumeSlide(ch_[c], l.Channel[static_cast<size_t>(c)]);
            for (int c = 0; c < 3; ++c) {
                ch_[c].notePlayed = false;
                if (--ch_[c].counter <= 0)
                    readLine(ch_[c], l, c);
            }
            for (int c = 0; c < 3; ++c) {
                auto& ch = ch_[c];
                TChannelCell& cell = l.Channel[static_cast<size_t>(c)];
                if (ch.envelopeMode && (cell.EnvelopeType == 15 || !ch.envelopeApplied)) {
                    cell.EnvelopeType = static_cast<uint8_t>(envelopeShape_);
                    l.Envelope = static_cast<uint16_t>(envelopePeriod_);
                    cell.Ornament = static_cast<uint8_t>(ch.ornament);
                    ch.envelopeApplied = true;
                }
            }
            for (int c = 2; c >= 0; --c)
                if (ch_[c].notePlayed && sampleHasNoise(ch_[c].fileSample)) {
                    noise_ = 0;
                    break;
                }
            noise_ = (noise_ + noiseStep_) % 32;
            l.Noise = static_cast<uint8_t>(noise_);
        }
    }

    void volumeSlide(PscChannel& ch, TChannelCell& cell)
    {
        int v = ch.volumePeriod;
        if (v == 0)
            return;
        ctx_.report.note("volume slides were rendered as volume changes once per line");
        int base = ch.lastWritten ? ch.lastWritten : ch.savedVolume;
        int total = ch.volumeAcc + slideSpeed_;
        int q = total / std::abs(v);
        ch.volumeAcc = total % std::abs(v);
        int next = clampInt(v > 0 ? base + q : base - q, 0, 15);
        if (next == base)
            return;
        cell.Volume = static_cast<uint8_t>(next);
        if (next == 0)
            ctx_.report.note("volume slides down to 0 stop at the last volume above 0");
        else
            ch.lastWritten = next;
    }

    void writeVolume(PscChannel& ch, TChannelCell& cell)
    {
        if (ch.volume != ch.lastWritten) {
            cell.Volume = static_cast<uint8_t>(ch.volume);
            ch.lastWritten = ch.volume;
        }
    }

    void readLine(PscChannel& ch, TPatternLine& l, int c)
    {
        TChannelCell& cell = l.Channel[static_cast<size_t>(c)];
        ImageCursor in(img_, ch.pos);
        bool slideSet = false, ornamentsOff = false;
        StepBudget budget(MaxLineBytes);
        int end = -1;
        while (budget.take()) {
            uint8_t b = in.u8();
            if (b >= 0xC0) {
                end = b - 0xBF;
                break;
            }
            if (b <= 0x56) {
                cell.Note = b;
                ch.notePlayed = true;
                writeVolume(ch, cell);
                if (!slideSet)
                    ch.volumePeriod = 0;
            } else if (b == 0x57) {
                ch.envelopeMode = true;
                ch.envelopeApplied = false;
                // Only a volume already at 15 is left alone: after a slide up
                // to 15 the current volume stays, and the next note restores it.
                if (ch.lastWritten != 15) {
                    ch.volume = 15;
                    writeVolume(ch, cell);
                }
            } else if (b <= 0x66) {
                if (ch.envelopeMode) {
                    ch.envelopeMode = false;
                    cell.EnvelopeType = 15;
                    cell.Ornament = static_cast<uint8_t>(ch.ornamentsOn ? ch.ornament : 0);
                }
                ch.volume = b - 0x57;
                writeVolume(ch, cell);
            } else if (b <= 0x6A || (b >= 0x71 && b <= 0x79)) {
                in.skip(1);
            } else if (b <= 0x6D) {
                static constexpr PatternCommand slides[]
                    = { CmdToneSlideDown, CmdToneSlideUp, CmdPortamento };
                cell.Command = slides[b - 0x6B];
                cell.Delay = 1;
                cell.Parameter = in.u8();
            } else if (b == 0x6E) {
                cell.Command = CmdSetSpeed;
                cell.Delay = 0;
                cell.Parameter = in.u8();
                slideSpeed_ = cell.Parameter ? cell.Parameter : 256;
            } else if (b == 0x6F) {
                in.skip(1);
                ornamentsOff = true;
            } else if (b == 0x70) {
                uint8_t p = in.u8();
                ch.volumePeriod = (p & 0x40) ? static_cast<int8_t>(p | 0x80) : p;
                ch.volumeAcc = 0;
                slideSet = true;
            } else if (b == 0x7A) {
                if (c == 1) {
                    int shape = in.u8() & 15;
                    envelopeShape_ = shape == 0 ? 9 : shape == 15 ? 7 : shape;
                    envelopePeriod_ = in.u16();
                    for (auto& other : ch_)
                        other.envelopeApplied = false;
                } else {
                    in.skip(1);
                }
            } else if (b == 0x7B) {
                uint8_t v = in.u8();
                if (c == 1)
                    noiseStep_ = v & 31;
            } else if (b <= 0x7D) {
                cell.Note = NoteRelease;
            } else if (b <= 0x7F) {
                // ignored
            } else if (b <= 0x9F) {
                ch.fileSample = b - 0x80;
                cell.Sample = static_cast<uint8_t>(samples_.use(ch.fileSample));
            } else {
                ch.pending = ornaments_.use(b - 0xA0);
            }
        }
        if (end < 0) {
            // Bytes that never end a line are no pattern data: reading on
            // would only cut line after line of the same garbage.
            ctx_.report.note("a channel line without an end was cut; the rest of its pattern is empty");
            end = MaxPatternLength;
        }
        ch.counter = end;
        int chosen = -1;
        if (ch.notePlayed && ch.pending >= 0 && (!ch.ornamentsOn || ch.pending != ch.ornament)) {
            chosen = ch.pending;
            ch.ornamentsOn = true;
        }
        if (ornamentsOff && ch.ornamentsOn) {
            ch.ornamentsOn = false;
            chosen = 0;
        }
        if (chosen >= 0) {
            ch.ornament = chosen;
            cell.Ornament = static_cast<uint8_t>(chosen);
            if (cell.EnvelopeType == 0) {
                cell.EnvelopeType = 15;
                ch.envelopeApplied = false;
            }
        }
        ch.pos = in.pos();
    }

    void storeSamples()
    {
        if (samples_.overflowed())
            ctx_.report.note("more than 31 samples: samples past the 31st play as none");
        for (int n = 1; n <= samples_.count(); ++n) {
            TSample& s = m_.ensureSample(n);
            s = TSample {};
            ImageCursor in(img_, samplePointer(samples_.fileItem(n)));
            int len = 0, loop = 0, endType = 3;
            while (len < MaxSampleLength) {
                int tone = static_cast<int16_t>(in.u16());
                int extra = in.s8();
                uint8_t b3 = in.u8(), b4 = in.u8();
                in.skip(1);
                TSampleTick t;
                t.ToneAccumulate = t.ExtraAccumulate = true;
                t.ToneOffset = static_cast<int16_t>(tone);
                t.Amplitude = b3 & 15;
                t.ToneOn = !(b4 & 1);
                int slide = (b4 >> 1) & 3;
                t.AmplitudeSlide = slide == 1 || slide == 2;
                t.AmplitudeSlideUp = slide == 1;
                t.NoiseOn = !(b4 & 8);
                t.EnvelopeOn = !(b4 & 16);
                if (t.NoiseOn || t.EnvelopeOn)
                    t.ExtraOffset = extraOffset(extra, t.NoiseOn, ctx_.report);
                if (!(b4 & 0x80))
                    loop = len;
                s.Ticks[static_cast<size_t>(len++)] = t;
                endType = (b4 >> 5) & 3;
                if (endType != 3)
                    break;
            }
            if (endType == 3)
                ctx_.report.note("samples longer than 64 ticks were cut to 64");
            if (endType == 2 && len < MaxSampleLength) {
                s.Ticks[static_cast<size_t>(len)] = TSampleTick {};
                loop = len++;
            }
            s.Length = static_cast<uint8_t>(len);
            s.Loop = static_cast<uint8_t>(loop);
        }
    }

    TOrnament readOrnament(int r)
    {
        ImageCursor in(img_, ornamentPointer(r));
        std::vector<OrnamentStep> steps;
        int endType = 3;
        while (steps.size() < 256 && endType == 3) {
            uint8_t flags = in.u8();
            OrnamentStep s;
            s.value = in.s8();
            s.loopStart = !(flags & 0x80);
            steps.push_back(s);
            endType = (flags >> 5) & 3;
        }
        return unrollOrnament(steps, UnrollRules { 85, endType == 2 });
    }

    const ModuleImage& img_;
    TModule& m_;
    LoadContext& ctx_;
    Renumbering samples_, ornaments_;
    bool oldVersion_ = false;
    PscChannel ch_[3];
    int slideSpeed_ = 256;
    int envelopeShape_ = 0;
    int envelopePeriod_ = 0;
    int noise_ = 0;
    int noiseStep_ = 0;
};

} // namespace

bool ImportPSC(const ModuleImage& image, TModule& module, std::unique_ptr<TModule>&, LoadContext& ctx)
{
    return PscImport(image, module, ctx).run();
}

} // namespace zk
