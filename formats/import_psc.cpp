// Pro Sound Creator importer. Positions name three channel streams and a
// line count; each distinct combination becomes a pattern. The channel-B
// envelope, the climbing noise and the volume slides are rendered into
// pattern lines; samples and ornaments follow the ASC Sound Master rules.
#include <array>
#include <cstdlib>
#include <tuple>

#include "formats/import_common.h"
#include "formats/import_renumbering.h"
#include "formats/importers.h"

namespace zk {

using namespace importer;

namespace {

// The header: a version character, title and author, pointers to the
// position list and the ornament table, the speed, then the sample pointers.
// Files before version 4 hold absolute offsets; later ones count the sample
// pointers from the sample table and the ornament pointers from the
// ornament table.
constexpr int kVersion = 8;
constexpr int kTitle = 25;
constexpr int kAuthor = 49;
constexpr int kNameLength = 20;
constexpr int kPositionsPointer = 71;
constexpr int kSpeed = 73;
constexpr int kOrnamentsPointer = 74;
constexpr int kSamplePointers = 76; // + 2 r for file sample r
constexpr int kFileItems = 32; // samples and ornaments in the file
// A position record: its line count (255 ends the list), then the streams of
// channels A, B and C. The list starts one byte after the pointer, and after
// its end a pointer names the loop position's record.
constexpr int kListStart = 1;
constexpr int kRecordSize = 8;
constexpr int kRecordLines = 0;
constexpr int kRecordChannels = 1;
constexpr int kLoopPointer = 1;
// A sample tick takes 6 bytes; its last byte is unused.
constexpr int kTickUnused = 1;

// The bytes of a channel line, which ends with a byte from 0xC0 on that
// gives the lines it lasts.
enum class LineByte {
    Note,
    EnvelopeOn,
    Volume,
    Unused,
    Slide,
    Speed,
    OrnamentsOff,
    VolumeSlide,
    Envelope,
    NoiseStep,
    Release,
    Ignored,
    Sample,
    Ornament,
    End
};
constexpr ByteRange<LineByte> kLineBytes[] = {
    { 0x00, 0x56, LineByte::Note, 0 }, { 0x57, 0x57, LineByte::EnvelopeOn },
    { 0x58, 0x66, LineByte::Volume, 1 }, { 0x67, 0x6A, LineByte::Unused }, // with a parameter byte
    // Slide down, up and portamento; the step byte follows.
    { 0x6B, 0x6D, LineByte::Slide, 0 }, { 0x6E, 0x6E, LineByte::Speed }, // the speed byte follows
    { 0x6F, 0x6F, LineByte::OrnamentsOff }, // with a parameter byte
    { 0x70, 0x70, LineByte::VolumeSlide }, // a signed 7-bit period follows
    { 0x71, 0x79, LineByte::Unused },
    { 0x7A, 0x7A, LineByte::Envelope }, // in channel B: a shape byte and a 16-bit period
    { 0x7B, 0x7B, LineByte::NoiseStep }, // in channel B: the step byte
    { 0x7C, 0x7D, LineByte::Release }, { 0x7E, 0x7F, LineByte::Ignored },
    { 0x80, 0x9F, LineByte::Sample, 0 }, // a file sample
    { 0xA0, 0xBF, LineByte::Ornament, 0 }, // a file ornament
    { 0xC0, 0xFF, LineByte::End, 1 }, // lines the line lasts
};
static_assert(coversEveryByte(kLineBytes));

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
        , samples_(kFileItems, MaxSample)
        , ornaments_(kFileItems, MaxOrnament + 1)
    {
        char v = static_cast<char>(img_.u8(kVersion));
        oldVersion_ = v >= '0' && v <= '3';
    }

    Status run()
    {
        m_.Title = trimRight(img_.text(kTitle, kNameLength));
        m_.Author = trimRight(img_.text(kAuthor, kNameLength));
        m_.NoteTable = 1;
        int speed = img_.u8(kSpeed);
        m_.Speed = initialSpeed(speed, ctx_.report);
        slideSpeed_ = speed ? speed : 256;

        const uint16_t L = img_.u16(kPositionsPointer);
        using Key = std::tuple<uint16_t, uint16_t, uint16_t, int>;
        PatternKeys<Key> seen;
        std::vector<int> kept; // record index of each kept position
        int records = 0;
        int at = L + kListStart;
        for (; records < MaxPositions; ++records, at += kRecordSize) {
            int lines = img_.u8(at + kRecordLines);
            if (lines == 255)
                break;
            const int streams = at + kRecordChannels;
            Key key { img_.u16(streams), img_.u16(streams + 2), img_.u16(streams + 4), lines };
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
            int loopRecord = (img_.u16(at + kLoopPointer) - L) / kRecordSize;
            if (loopRecord >= 0 && loopRecord <= records)
                for (size_t i = 0; i < kept.size(); ++i)
                    if (kept[i] <= loopRecord)
                        m_.Positions.Loop = static_cast<int>(i);
        }

        storeSamples();
        storeOrnaments(
            m_, ornaments_, [this](int item) { return readOrnament(item); }, ctx_.report);
        return {};
    }

private:
    uint16_t samplePointer(int r) const
    {
        uint16_t w = img_.u16(kSamplePointers + 2 * r);
        return oldVersion_ ? w : ModuleImage::wrap(kSamplePointers + w);
    }
    uint16_t ornamentPointer(int r) const
    {
        uint16_t table = img_.u16(kOrnamentsPointer);
        uint16_t w = img_.u16(table + 2 * r);
        return oldVersion_ ? w : ModuleImage::wrap(table + w);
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
        if (ch.volumePeriod == 0)
            return;
        const int base = ch.lastWritten ? ch.lastWritten : ch.savedVolume;
        const int next = slideVolume(base, ch.volumePeriod, slideSpeed_, ch.volumeAcc, ctx_.report);
        if (next == base)
            return;
        cell.Volume = static_cast<uint8_t>(next);
        if (next != 0)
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
        while (end < 0 && budget.take()) {
            auto [kind, value] = decodeByte(kLineBytes, in.u8());
            switch (kind) {
            case LineByte::End:
                end = value;
                break;
            case LineByte::Note:
                cell.Note = static_cast<uint8_t>(value);
                ch.notePlayed = true;
                writeVolume(ch, cell);
                if (!slideSet)
                    ch.volumePeriod = 0;
                break;
            case LineByte::EnvelopeOn:
                ch.envelopeMode = true;
                ch.envelopeApplied = false;
                // Only a volume already at 15 is left alone: after a slide up
                // to 15 the current volume stays, and the next note restores it.
                if (ch.lastWritten != 15) {
                    ch.volume = 15;
                    writeVolume(ch, cell);
                }
                break;
            case LineByte::Volume:
                if (ch.envelopeMode) {
                    ch.envelopeMode = false;
                    cell.EnvelopeType = 15;
                    cell.Ornament = static_cast<uint8_t>(ch.ornamentsOn ? ch.ornament : 0);
                }
                ch.volume = value;
                writeVolume(ch, cell);
                break;
            case LineByte::Unused:
                in.skip(1);
                break;
            case LineByte::Slide: {
                static constexpr PatternCommand slides[]
                    = { CmdToneSlideDown, CmdToneSlideUp, CmdPortamento };
                cell.Command = slides[value];
                cell.Delay = 1;
                cell.Parameter = in.u8();
                break;
            }
            case LineByte::Speed:
                cell.Command = CmdSetSpeed;
                cell.Delay = 0;
                cell.Parameter = in.u8();
                slideSpeed_ = cell.Parameter ? cell.Parameter : 256;
                break;
            case LineByte::OrnamentsOff:
                in.skip(1);
                ornamentsOff = true;
                break;
            case LineByte::VolumeSlide: {
                uint8_t p = in.u8();
                ch.volumePeriod = (p & 0x40) ? static_cast<int8_t>(p | 0x80) : p;
                ch.volumeAcc = 0;
                slideSet = true;
                break;
            }
            case LineByte::Envelope:
                if (c == 1) {
                    int shape = in.u8() & 15;
                    envelopeShape_ = shape == 0 ? 9 : shape == 15 ? 7 : shape;
                    envelopePeriod_ = in.u16();
                    for (auto& other : ch_)
                        other.envelopeApplied = false;
                } else {
                    in.skip(1);
                }
                break;
            case LineByte::NoiseStep: {
                uint8_t v = in.u8();
                if (c == 1)
                    noiseStep_ = v & 31;
                break;
            }
            case LineByte::Release:
                cell.Note = NoteRelease;
                break;
            case LineByte::Ignored:
                break;
            case LineByte::Sample:
                ch.fileSample = value;
                cell.Sample = static_cast<uint8_t>(samples_.use(ch.fileSample));
                break;
            case LineByte::Ornament:
                ch.pending = ornaments_.use(value);
                break;
            }
        }
        if (end < 0) {
            // Bytes that never end a line are no pattern data: reading on
            // would only cut line after line of the same garbage.
            ctx_.report.note(kUnendedLineEndsPattern);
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
            ctx_.report.note(kTooManySamples);
        for (int n = 1; n <= samples_.count(); ++n) {
            TSample& s = m_.ensureSample(n);
            s = TSample {};
            ImageCursor in(img_, samplePointer(samples_.fileItem(n)));
            int len = 0, loop = 0, endType = 3;
            while (len < MaxSampleLength) {
                int tone = static_cast<int16_t>(in.u16());
                int extra = in.s8();
                uint8_t b3 = in.u8(), b4 = in.u8();
                in.skip(kTickUnused);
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
                ctx_.report.note(kLongSamplesCut);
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

Status ImportPSC(const ModuleImage& image, TModule& module, std::unique_ptr<TModule>&, LoadContext& ctx)
{
    return PscImport(image, module, ctx).run();
}

} // namespace zk
