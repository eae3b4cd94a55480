/*
 * Turns the selected module into one register frame per tick, separately for each of two chips. A
 * step call counts down the speed counter and, when a line is due, readCell loads its cells into
 * the channel state. ComputeFrame then runs computeChannel for channels A, B and C and gathers the
 * results into the frame. Sample, ornament, volume and envelope choices live in the module's
 * ChannelState, so two chips given the same module share them, while positions, slides and
 * counters belong to each chip. Call SelectPlayer first: the methods without a chip argument act
 * on whatever it chose last.
 */
#include "core/player.h"

#include <algorithm>

#include "core/note_tables.h"

namespace zk {

namespace {

// Integer form of the rounding: v=1, a=7 gives 29/30 = 0 and a=8 gives 31/30 = 1. The largest
// entry is 465/30 = 15, so bit 4 stays free for the envelope flag that computeChannel adds.
constexpr std::array<std::array<uint8_t, 16>, 16> makeVolumeTable()
{
    std::array<std::array<uint8_t, 16>, 16> t {};
    for (int v = 0; v < 16; ++v)
        for (int a = 0; a < 16; ++a)
            t[v][a] = static_cast<uint8_t>((2 * v * a + 15) / 30); // round half up of v*a/15
    return t;
}

// Plays an absent pattern: 64 empty lines, as the time arithmetic counts it.
const TPattern emptyPattern {};

} // namespace

const std::array<std::array<uint8_t, 16>, 16> VolumeTable = makeVolumeTable();

int TestChannelOfAllocation(int allocation)
{
    // Each entry is the middle letter of the allocation's name, for example C for ACB; Mono takes
    // A.
    static constexpr int channels[7]
        = { ChannelA, ChannelB, ChannelC, ChannelA, ChannelC, ChannelA, ChannelB };
    return allocation >= 0 && allocation < 7 ? channels[allocation] : ChannelB;
}

uint32_t PackPosition(const ChipPlayerState& s)
{
    return PackPosition(s.CurrentPosition, s.CurrentPattern, s.CurrentLine);
}

UnpackedPosition UnpackPosition(uint32_t packed)
{
    return { static_cast<int>(packed & 511), static_cast<int>((packed >> 9) & 0xFF),
        static_cast<int>(packed >> 17) };
}

// Switching resets nothing, so a chip resumes exactly where it was left.
void PlayerEngine::SelectPlayer(TModule* module, int chip)
{
    module_ = module;
    chip_ = chipIndex(chip);
}

// The lower bound matters: StepLine decrements an 8-bit counter before testing it, so a 0 would
// wrap and make the line last 256 ticks. A new speed counts from the next line read, because the
// running counter is left alone.
void PlayerEngine::SetDelay(int speed)
{
    chips_[chip_].state.Delay = static_cast<uint8_t>(std::clamp(speed, 1, 255));
}

void PlayerEngine::ResetPlayer(bool resetChannelState)
{
    Chip& c = chips_[chip_];
    c.frame = RegisterFrame {};
    c.shapePending = false;
    ChipPlayerState& s = c.state;
    // With 1 here the very next StepLine reads a line instead of waiting out the old one.
    s.DelayCounter = 1;
    s.NoiseAdd = 0;
    s.EnvelopeBase = 0;
    s.FrameCount = 0;
    s.CurrentLine = 0;
    for (ChannelPlayerState& ch : s.Channels) {
        ch.restartNote();
        ch.SoundOn = false;
        ch.Note = 0;
        ch.Tone = 0;
    }
    // The tone, noise and envelope toggles in the same structure are left alone, so muted channels
    // stay muted.
    if (resetChannelState && module_) {
        for (TChannelState& cs : module_->ChannelState) {
            cs.CurrentSample = 1;
            cs.EnvelopeInUse = false;
            cs.CurrentOrnament = 0;
            cs.CurrentVolume = 15;
        }
    }
}

void PlayerEngine::SetCurrentLine(int line)
{
    chips_[chip_].state.CurrentLine = line;
}

void PlayerEngine::SetCurrentPattern(int pattern)
{
    ChipPlayerState& s = chips_[chip_].state;
    s.CurrentPattern = pattern;
    s.CurrentLine = 0;
}

void PlayerEngine::SetCurrentPosition(int position)
{
    // The bound is the table size, not the song length, so an entry past the song's end can be
    // selected too.
    if (!module_ || module_->Positions.Length <= 0 || position < 0 || position >= MaxPositions)
        return;
    ChipPlayerState& s = chips_[chip_].state;
    s.CurrentPosition = position;
    s.CurrentPattern = module_->Positions.Pattern[static_cast<size_t>(position)];
    s.CurrentLine = 0;
}

void PlayerEngine::WriteEnvelopeShape(uint8_t shape)
{
    Chip& c = chips_[chip_];
    c.frame.EnvelopeShape = shape;
    // A separate flag is needed because writing the same shape again also restarts the envelope,
    // which comparing values would miss.
    c.shapePending = true;
}

int PlayerEngine::NoteFromEnvelopePeriod(int envelopePeriod) const
{
    // The zk:: prefix is required: the member hides the free function of the same name.
    return module_ ? zk::NoteFromEnvelopePeriod(module_->NoteTable, envelopePeriod) : 0;
}

// Needs a selected module; its callers are reached only after the public methods have checked for
// one.
int PlayerEngine::notePeriod(int note) const
{
    return NotePeriod(module_->NoteTable, note);
}

const TPattern& PlayerEngine::currentPatternData() const
{
    const TPattern* p = module_->pattern(chips_[chip_].state.CurrentPattern);
    return p ? *p : emptyPattern;
}

void PlayerEngine::readCell(Chip& c, int channel, const TPatternLine& line, const TChannelCell& cell)
{
    ChipPlayerState& s = c.state;
    ChannelPlayerState& ch = s.Channels[static_cast<size_t>(channel)];
    TChannelState& cs = module_->ChannelState[static_cast<size_t>(channel)];
    const int level = effectiveFeaturesLevel(module_->FeaturesLevel);

    // Saved before the note handling below overwrites them; a portamento starts from these values.
    const uint8_t prevNote = ch.Note;
    const int16_t prevSlide = ch.ToneSlide;

    const bool isNote = cell.Note < NoteCount;
    if (isNote || cell.Note == NoteRelease) {
        if (isNote) {
            ch.SoundOn = true;
            ch.Note = cell.Note;
        } else {
            ch.SoundOn = false;
        }
        ch.restartNote();
    }
    // Notes 96..253 are not notes: like the empty note, they change nothing.
    if ((isNote || cell.Note == NoteRelease) && cell.Sample != 0)
        cs.CurrentSample = cell.Sample;

    if (cell.EnvelopeType >= 1 && cell.EnvelopeType <= 14) {
        cs.EnvelopeInUse = true;
        s.EnvelopeBase = line.Envelope;
        c.frame.EnvelopeShape = cell.EnvelopeType;
        c.shapePending = true;
        // Next to an envelope type, ornament 0 is a real choice and switches the ornament off;
        // without one it means no change.
        cs.CurrentOrnament = cell.Ornament;
        ch.OrnamentPosition = 0;
        s.EnvelopeSlide = 0;
        s.EnvelopeSlideCounter = 0;
    } else if (cell.EnvelopeType == 15) {
        cs.EnvelopeInUse = false;
        cs.CurrentOrnament = cell.Ornament;
        ch.OrnamentPosition = 0;
    } else if (cell.Ornament != 0) {
        cs.CurrentOrnament = cell.Ornament;
        ch.OrnamentPosition = 0;
    }

    if (cell.Volume >= 1 && cell.Volume <= 15)
        cs.CurrentVolume = cell.Volume;

    const uint8_t d = cell.Delay;
    const uint8_t p = cell.Parameter;
    switch (cell.Command) {
    case CmdToneSlideDown:
    case CmdToneSlideUp:
        ch.SlideDelay = d;
        // At level 2 a delay of 0 makes a single step: the counter runs out once, then reloads
        // with 0 and the slide stops.
        ch.SlideCounter = static_cast<int8_t>(d == 0 && level == 2 ? 1 : d);
        ch.SlideStep = static_cast<int16_t>(cell.Command == CmdToneSlideDown ? p : -p);
        ch.Portamento = false;
        ch.OnOffCounter = 0;
        break;
    case CmdPortamento:
        if (cell.Note == NoteRelease || (!isNote && level == 0))
            break;
        ch.SlideDelay = d;
        ch.SlideCounter = static_cast<int8_t>(d);
        ch.SlideStep = p;
        // Must precede the restoring of Note below. With periods 400 to 380 and parameter 8, the
        // distance is -20 and ToneSlide goes -8, -16, -24; the third step passes the target, so
        // the note switches and the slide clears.
        ch.SlideDelta = static_cast<int16_t>(notePeriod(ch.Note) - notePeriod(prevNote));
        ch.SlideTargetNote = ch.Note;
        ch.Note = prevNote;
        // restartNote has just zeroed the slide; putting it back starts the glide from the bent
        // pitch. Without a new note the distance is 0, so the glide returns a leftover slide to
        // the plain note.
        if (level >= 1)
            ch.ToneSlide = prevSlide;
        // The direction comes from what is left to travel, since a restored slide may already lie
        // beyond the target.
        if (ch.SlideDelta - ch.ToneSlide < 0)
            ch.SlideStep = static_cast<int16_t>(-ch.SlideStep);
        ch.Portamento = true;
        ch.OnOffCounter = 0;
        break;
    case CmdSampleOffset:
        ch.SamplePosition = p;
        break;
    case CmdOrnamentOffset:
        ch.OrnamentPosition = p;
        break;
    case CmdVibrato:
        // Parameter 0x31 sounds 3 ticks and is silent for 1. An on time of 0 starts no toggling;
        // an off time of 0 leaves the channel silent after the first on phase.
        ch.OffDuration = p & 15;
        ch.OnDuration = p >> 4;
        ch.OnOffCounter = static_cast<int8_t>(ch.OnDuration);
        ch.SlideCounter = 0;
        ch.ToneSlide = 0;
        break;
    case CmdEnvelopeSlideDown:
    case CmdEnvelopeSlideUp:
        s.EnvelopeSlideDelay = d;
        s.EnvelopeSlideCounter = d;
        s.EnvelopeSlideStep = static_cast<int16_t>(cell.Command == CmdEnvelopeSlideDown ? p : -p);
        break;
    case CmdSetSpeed:
        // StepLine loads the counter after all three cells, so the speed already applies to this
        // line, and the last channel that sets one wins.
        if (p != 0)
            s.Delay = p;
        break;
    default:
        break;
    }
}

// Sets this channel's mute bits at 8 (tone) and 64 (noise), then shifts the mixer right once.
// After three calls in the order A, B, C, channel A's bits have reached 1 and 8 and C's are at 4
// and 32, so neither the order nor the number of calls may change.
void PlayerEngine::computeChannel(Chip& c, int channel, int& mixer)
{
    ChipPlayerState& s = c.state;
    ChannelPlayerState& ch = s.Channels[static_cast<size_t>(channel)];
    const TChannelState& cs = module_->ChannelState[static_cast<size_t>(channel)];
    const TSample* smp = module_->sample(cs.CurrentSample);
    const TOrnament* orn = module_->ornament(cs.CurrentOrnament);
    // A corrupt length above the tick array never indexes beyond it.
    const int sampleLength = smp ? std::min<int>(smp->Length, MaxSampleLength) : 0;

    // A silent channel keeps its last Tone, and its sample, ornament and slides stand still.
    if (!ch.SoundOn) {
        ch.Amplitude = 0;
    } else {
        const bool inSample = smp && ch.SamplePosition < sampleLength;
        const TSampleTick* t = inSample ? &smp->Ticks[ch.SamplePosition] : nullptr;
        int tone = 0;
        if (t) {
            tone = static_cast<int16_t>(t->ToneOffset + ch.ToneAccumulator);
            if (t->ToneAccumulate)
                ch.ToneAccumulator = static_cast<int16_t>(tone);
        }

        int n = ch.Note;
        // The sum wraps as a signed byte before clamping: 90 + 40 becomes -126 and plays note 0,
        // not 95.
        if (orn && ch.OrnamentPosition < orn->Length)
            n = static_cast<int8_t>(static_cast<uint8_t>(n + orn->Steps[ch.OrnamentPosition]));
        n = std::clamp(n, 0, 95);
        ch.Tone = static_cast<uint16_t>((tone + ch.ToneSlide + notePeriod(n)) & 0xFFF);

        // Runs after Tone is computed, so a step is heard from the next tick on.
        if (ch.SlideCounter > 0 && --ch.SlideCounter == 0) {
            ch.ToneSlide = static_cast<int16_t>(ch.ToneSlide + ch.SlideStep);
            ch.SlideCounter = static_cast<int8_t>(ch.SlideDelay);
            if (ch.Portamento
                && ((ch.SlideStep < 0 && ch.ToneSlide <= ch.SlideDelta)
                    || (ch.SlideStep >= 0 && ch.ToneSlide >= ch.SlideDelta))) {
                ch.Note = ch.SlideTargetNote;
                ch.SlideCounter = 0;
                ch.ToneSlide = 0;
            }
        }

        if (t) {
            if (t->AmplitudeSlide) {
                if (t->AmplitudeSlideUp && ch.AmplitudeSlide < 15)
                    ++ch.AmplitudeSlide;
                else if (!t->AmplitudeSlideUp && ch.AmplitudeSlide > -15)
                    --ch.AmplitudeSlide;
            }
            const int a = std::clamp(t->Amplitude + ch.AmplitudeSlide, 0, 15);
            ch.Amplitude = VolumeTable[std::min<int>(cs.CurrentVolume, 15)][static_cast<size_t>(a)];
            if (t->EnvelopeOn && cs.EnvelopeInUse)
                ch.Amplitude |= 16;
            // ExtraOffset serves two purposes: without noise it shifts the envelope period, summed
            // over the channels; with noise it shifts the noise period, where the last channel
            // replaces the earlier ones.
            if (!t->NoiseOn) {
                const int8_t e = static_cast<int8_t>(t->ExtraOffset + ch.EnvelopeAccumulator);
                if (t->ExtraAccumulate)
                    ch.EnvelopeAccumulator = e;
                s.EnvelopeAdd = static_cast<int8_t>(s.EnvelopeAdd + e);
            } else {
                s.NoiseAdd = static_cast<uint8_t>(t->ExtraOffset + ch.NoiseAccumulator);
                if (t->ExtraAccumulate)
                    ch.NoiseAccumulator = static_cast<int8_t>(s.NoiseAdd);
            }
            if (!t->ToneOn)
                mixer |= 8;
            if (!t->NoiseOn)
                mixer |= 64;
        } else {
            ch.Amplitude = 0;
        }

        if (smp && ++ch.SamplePosition >= smp->Length)
            ch.SamplePosition = smp->Loop;
        if (orn && ++ch.OrnamentPosition >= orn->Length)
            ch.OrnamentPosition = static_cast<uint8_t>(orn->Loop);
    }

    mixer >>= 1;

    // Stands outside the SoundOn branch, since otherwise a channel switched off here could never
    // come back.
    if (ch.OnOffCounter > 0 && --ch.OnOffCounter == 0) {
        ch.SoundOn = !ch.SoundOn;
        ch.OnOffCounter = static_cast<int8_t>(ch.SoundOn ? ch.OnDuration : ch.OffDuration);
    }

    // Test lines ignore the toggles and the sample's Enabled flag. After the shift above, this
    // channel's bits are 4 and 32.
    if (s.CurrentPattern != TestPattern) {
        const bool enabled = !smp || smp->Enabled;
        const bool toneOn = enabled && cs.ToneToggle;
        const bool noiseOn = enabled && cs.NoiseToggle;
        if (!toneOn)
            mixer |= 4;
        if (!noiseOn)
            mixer |= 32;
        if (!(enabled && cs.EnvelopeToggle))
            ch.Amplitude &= 15;
        // A muted channel must not leave a constant level on the output.
        if ((!toneOn || !noiseOn) && !(ch.Amplitude & 16) && (mixer & 4) && (mixer & 32))
            ch.Amplitude = 0;
    }
}

void PlayerEngine::ComputeFrame()
{
    if (!module_)
        return;
    Chip& c = chips_[chip_];
    ChipPlayerState& s = c.state;
    ++s.FrameCount;
    // Cleared every tick because channels add to it; NoiseAdd is kept, so the last noise offset
    // holds while no channel plays noise.
    s.EnvelopeAdd = 0;
    int mixer = 0;
    for (int channel = 0; channel < 3; ++channel)
        computeChannel(c, channel, mixer);

    RegisterFrame& f = c.frame;
    f.Mixer = static_cast<uint8_t>(mixer);
    f.ToneA = s.Channels[0].Tone;
    f.ToneB = s.Channels[1].Tone;
    f.ToneC = s.Channels[2].Tone;
    f.AmplitudeA = s.Channels[0].Amplitude;
    f.AmplitudeB = s.Channels[1].Amplitude;
    f.AmplitudeC = s.Channels[2].Amplitude;
    // Wraps to five bits: 30 + 5 gives 3.
    f.Noise = static_cast<uint8_t>((s.NoiseBase + s.NoiseAdd) & 31);
    f.EnvelopePeriod = static_cast<uint16_t>(s.EnvelopeAdd + s.EnvelopeSlide + s.EnvelopeBase);
    f.EnvelopeShapeWritten = c.shapePending;
    c.shapePending = false;

    if (s.EnvelopeSlideCounter > 0 && --s.EnvelopeSlideCounter == 0) {
        s.EnvelopeSlideCounter = s.EnvelopeSlideDelay;
        s.EnvelopeSlide = static_cast<int16_t>(s.EnvelopeSlide + s.EnvelopeSlideStep);
    }
}

int PlayerEngine::StepLine()
{
    if (!module_)
        return StepTick;
    Chip& c = chips_[chip_];
    ChipPlayerState& s = c.state;
    const TPattern& pattern = currentPatternData();

    // Bypasses the speed counter and does not advance the line, so each call reads the cell again
    // and restarts its note; ComputeFrame lets it ring on.
    if (s.CurrentPattern == TestPattern) {
        const TPatternLine& line = pattern.Lines[static_cast<size_t>(std::clamp(s.CurrentLine, 0, 1))];
        s.NoiseBase = line.Noise;
        readCell(c, testChannel_, line, line.Channel[0]);
        ComputeFrame();
        return StepTick;
    }

    // With speed 3 the counter goes 3, 2, 1, 0, so a line lasts three frames including the one
    // that read it.
    if (--s.DelayCounter != 0) {
        ComputeFrame();
        return StepTick;
    }

    const int length = std::clamp(pattern.Length, 0, MaxPatternLength);
    if (s.CurrentLine < 0 || s.CurrentLine >= length) {
        // The counter has just reached 0; left there, the next call would wrap it to 255 instead
        // of reading at once.
        s.DelayCounter = 1;
        return StepPatternEnd;
    }

    const TPatternLine& line = pattern.Lines[static_cast<size_t>(s.CurrentLine)];
    s.NoiseBase = line.Noise;
    for (int channel = 0; channel < 3; ++channel)
        readCell(c, channel, line, line.Channel[static_cast<size_t>(channel)]);
    ++s.CurrentLine;
    s.DelayCounter = s.Delay;
    ComputeFrame();
    return StepNewLine;
}

int PlayerEngine::StepModule()
{
    if (!module_ || module_->Positions.Length <= 0)
        return StepSongLooped;
    int r = StepLine();
    if (r != StepPatternEnd)
        return r;

    const TPositionList& pl = module_->Positions;
    const int length = std::min(pl.Length, MaxPositions);
    ChipPlayerState& s = chips_[chip_].state;
    ++s.CurrentPosition;
    if (s.CurrentPosition < 0 || s.CurrentPosition >= length) {
        s.CurrentPosition = pl.Loop >= 0 && pl.Loop < length ? pl.Loop : 0;
        r = StepSongLooped;
    }
    s.CurrentPattern = pl.Pattern[static_cast<size_t>(s.CurrentPosition)];
    s.CurrentLine = 0;
    StepLine();
    return r;
}

int PlayerEngine::StepToNextPosition()
{
    if (!module_)
        return StepTick;
    ChipPlayerState& s = chips_[chip_].state;
    // The mask turns 65535, a pattern playing without a position, into 0, so play goes on at the
    // song's first position if there is one. In a song of 3 positions, position 2 gives 3, beyond
    // the last, and its pattern repeats.
    const int next = (s.CurrentPosition + 1) & 255;
    const int last = std::min(module_->Positions.Length, MaxPositions) - 1;
    if (last < next)
        s.CurrentLine = 0;
    else
        SetCurrentPosition(next);
    return StepLine();
}

} // namespace zk
