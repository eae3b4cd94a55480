/*
 * Plays small in-memory modules through the engine tick by tick and compares the sound registers
 * and channel state with values worked out by hand. The fixture builds a module that plays one
 * tone. A test then edits cells, samples or ornaments through references into that module, calls
 * start(), steps the engine, and reads chip 1's frame or state. Edits to the module stay in place
 * between the cases of one test, so each case has to rewrite or clear what the previous one left.
 * Song position and pitch live in the engine, while the current volume, ornament and channel
 * toggles live in the module's ChannelState, so both are checked.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/note_tables.h"
#include "core/player.h"

using namespace zk;

namespace {

// A module with one 64-line pattern 0 at position 0, a plain tone sample 1
// (full amplitude, tone on, noise off) and song speed 1 unless a test says
// otherwise; the engine is prepared as "Play from start" does.
struct Player : ::testing::Test {
    // Declared before the engine, so it is destroyed after it. The engine is only handed the raw
    // pointer and the fixture keeps ownership.
    std::unique_ptr<TModule> m = NewModule();
    PlayerEngine p;

    void SetUp() override
    {
        // At speed 1 every tick reads a new line, so in most tests the tick index is also the line
        // index.
        m->Speed = 1;
        m->Positions.Length = 1;
        m->ensurePattern(0);
        toneSample(1);
    }

    // Only tick 0 is filled. A test that raises Length must fill the further ticks itself, usually
    // by copying tick 0.
    TSample& toneSample(int n, uint8_t amplitude = 15)
    {
        TSample& s = m->ensureSample(n);
        s.Length = 1;
        s.Loop = 0;
        s.Ticks[0] = TSampleTick {};
        s.Ticks[0].Amplitude = amplitude;
        s.Ticks[0].ToneOn = true;
        return s;
    }

    // The reference points into the module, so a later write through it changes what the next
    // start() plays.
    TChannelCell& cell(int line, int channel = 0, int pattern = 0)
    {
        return m->ensurePattern(pattern).Lines[line].Channel[channel];
    }

    // Sets only the note and the sample. Command, ornament, volume and envelope keep whatever an
    // earlier call left in the cell, so clear the cell first when a clean one is needed.
    TChannelCell& note(int line, int n, int channel = 0, int pattern = 0)
    {
        TChannelCell& c = cell(line, channel, pattern);
        c.Note = static_cast<uint8_t>(n);
        c.Sample = 1;
        return c;
    }

    // SelectPlayer comes first because the calls after it act on the selected chip. Delay and
    // position may be set before the reset, since ResetPlayer keeps both. Passing true also puts
    // the module's ChannelState back to its defaults, so a test must change toggles after start(),
    // not before.
    void start()
    {
        p.SelectPlayer(m.get(), 1);
        p.SetDelay(m->Speed);
        p.SetCurrentPosition(0);
        p.ResetPlayer(true);
    }

    // Reads chip 1 by number, whichever chip is selected at the time.
    const RegisterFrame& f() const { return p.frame(1); }
    ChannelPlayerState& ch(int channel = 0) { return p.state(1).Channels[channel]; }

    // Tone of channel A over `ticks` song ticks.
    std::vector<int> tonesA(int ticks)
    {
        std::vector<int> v;
        // Element i holds the period after tick i + 1, so at speed 1 it is the period sounding
        // while line i plays.
        for (int i = 0; i < ticks; ++i) {
            p.StepModule();
            v.push_back(f().ToneA);
        }
        return v;
    }

    // Looks the period up in the module's own note table, so expectations follow the table in
    // force. A higher note has a smaller period.
    int period(int n) const { return NotePeriod(m->NoteTable, n); }
};

} // namespace

// An entry is volume * amplitude / 15 rounded to the nearest integer. With volume 1 the result
// turns to 1 at amplitude 8, as 7 / 15 is 0.47 and 8 / 15 is 0.53. A multiple of 1 / 15 never
// falls exactly on a half.
TEST(VolumeTable, RoundsHalfUp)
{
    for (int a = 0; a < 16; ++a) {
        EXPECT_EQ(VolumeTable[15][a], a);
        EXPECT_EQ(VolumeTable[0][a], 0);
        EXPECT_EQ(VolumeTable[1][a], a >= 8 ? 1 : 0);
    }
    EXPECT_EQ(VolumeTable[8][15], 8);
    EXPECT_EQ(VolumeTable[8][1], 1); // 0.53
    EXPECT_EQ(VolumeTable[7][1], 0); // 0.47
    EXPECT_EQ(VolumeTable[10][4], 3); // 2.67
}

TEST_F(Player, NoteWritesPeriodAmplitudeAndMixer)
{
    // Volume 8 with the sample's amplitude 15 gives 8 through VolumeTable.
    note(0, 36).Volume = 8;
    start();
    EXPECT_EQ(p.StepModule(), StepNewLine);
    EXPECT_EQ(f().ToneA, period(36));
    EXPECT_EQ(f().AmplitudeA, 8);
    // A: tone on, noise off; B and C silent with all mixer bits clear.
    EXPECT_EQ(f().Mixer, 0b001000);
    EXPECT_EQ(f().AmplitudeB, 0);
    EXPECT_FALSE(f().EnvelopeShapeWritten);
}

// Four sample ticks and three ornament steps make the positions move before the release, so their
// return to 0 can be seen.
TEST_F(Player, ReleaseSilencesAndFreezesPositions)
{
    TSample& s = toneSample(1);
    s.Length = 4;
    for (int i = 1; i < 4; ++i)
        s.Ticks[i] = s.Ticks[0];
    TOrnament& o = m->ensureOrnament(1);
    o.Length = 3;
    note(0, 36).Ornament = 1;
    cell(3).Note = NoteRelease;
    start();
    for (int i = 0; i < 3; ++i)
        p.StepModule();
    // The position already names the tick to be played next: three ticks played 0, 1 and 2.
    EXPECT_EQ(ch().SamplePosition, 3);
    EXPECT_EQ(f().AmplitudeA, 15);
    for (int i = 0; i < 4; ++i) {
        p.StepModule();
        EXPECT_EQ(f().AmplitudeA, 0);
        EXPECT_EQ(ch().SamplePosition, 0);
        EXPECT_EQ(ch().OrnamentPosition, 0);
    }
}

// The sum of note and offset is first cut to a signed 8-bit value and then limited to 0..95. So 95
// + 32 = 127 becomes 95, but 95 + 33 = 128 turns into -128 and becomes 0, and 60 + 127 = 187 turns
// into -69 and also becomes 0.
TEST_F(Player, OrnamentNoteClamps)
{
    struct Case {
        int note, offset, played;
    } cases[] = {
        { 10, 5, 15 },
        { 2, -5, 0 },
        { 90, 10, 95 },
        { 95, 32, 95 },
        { 95, 33, 0 }, // 128 wraps negative in 8 bits
        { 60, 127, 0 },
    };
    for (const Case& c : cases) {
        TOrnament& o = m->ensureOrnament(1);
        o.Steps[0] = static_cast<int8_t>(c.offset);
        note(0, c.note).Ornament = 1;
        start();
        p.StepModule();
        EXPECT_EQ(f().ToneA, period(c.played)) << c.note << " " << c.offset;
    }
}

TEST_F(Player, OrnamentEnvelopeRules)
{
    // A single step of 12 raises each note by an octave, so the tone alone tells whether the
    // ornament is in force: note 24 sounds as 36 with it and as 24 without.
    m->ensureOrnament(1).Steps[0] = 12;
    m->ensureOrnament(1).Length = 1;
    // Ornament 0 with a shape or envelope-off clears the ornament; with no
    // envelope column it keeps the one in force.
    struct Case {
        uint8_t envelope;
        int expected;
    } cases[] = { { 0, 1 }, { 15, 0 }, { 8, 0 } };
    for (const Case& c : cases) {
        note(0, 24).Ornament = 1;
        TChannelCell& second = note(1, 24);
        second.Ornament = 0;
        second.EnvelopeType = c.envelope;
        start();
        p.StepModule();
        p.StepModule();
        // The ornament in force is kept in the module's ChannelState, not in the engine's channel
        // state.
        EXPECT_EQ(m->ChannelState[0].CurrentOrnament, c.expected) << int(c.envelope);
        EXPECT_EQ(f().ToneA, period(c.expected ? 36 : 24));
    }
}

// The high digit of the parameter is the number of audible ticks and the low digit the number of
// silent ones, counted from the tick of the note. 0x21 gives two on and one off, 0x13 one on and
// three off. The blank lines read in between do not disturb the count.
TEST_F(Player, VibratoOnOffPattern)
{
    struct Case {
        uint8_t parameter;
        std::vector<int> audible;
    } cases[] = {
        { 0x21, { 1, 1, 0, 1, 1, 0, 1, 1, 0 } }, { 0x13, { 1, 0, 0, 0, 1, 0, 0, 0, 1 } },
        { 0x00, { 1, 1, 1, 1, 1, 1, 1, 1, 1 } }, // parameter 0 never toggles
        { 0x05, { 1, 1, 1, 1, 1, 1, 1, 1, 1 } }, // no on time: never starts toggling
    };
    for (const Case& c : cases) {
        TChannelCell& n = note(0, 36);
        n.Command = CmdVibrato;
        n.Parameter = c.parameter;
        start();
        std::vector<int> audible;
        for (size_t i = 0; i < c.audible.size(); ++i) {
            p.StepModule();
            audible.push_back(f().AmplitudeA != 0);
        }
        EXPECT_EQ(audible, c.audible) << std::hex << int(c.parameter);
    }
    // The next note ends the toggling.
    TChannelCell& n = note(0, 36);
    n.Command = CmdVibrato;
    n.Parameter = 0x21;
    // The new note falls on index 3. Had the toggling gone on, index 5 would be silent again.
    note(3, 40);
    start();
    std::vector<int> audible;
    for (int i = 0; i < 8; ++i) {
        p.StepModule();
        audible.push_back(f().AmplitudeA != 0);
    }
    EXPECT_EQ(audible, (std::vector<int> { 1, 1, 0, 1, 1, 1, 1, 1 }));
}

// Going down in pitch means the period grows. The slide takes its first step after tick 1, so tick
// 13 could be up to 12 * 50 = 600 above the start. The last step is cut short to meet the period
// of note 24 instead of passing it.
TEST_F(Player, PortamentoDownLandsExactlyOnTarget)
{
    note(0, 36);
    TChannelCell& target = note(1, 24);
    target.Command = CmdPortamento;
    target.Delay = 1;
    target.Parameter = 50;
    start();
    const std::vector<int> tones = tonesA(14);
    EXPECT_EQ(tones[0], period(36));
    EXPECT_EQ(tones[1], period(36)); // the step comes after the period is taken
    EXPECT_EQ(tones[2], period(36) + 50);
    for (size_t i = 1; i < tones.size(); ++i)
        EXPECT_GE(tones[i], tones[i - 1]) << i;
    EXPECT_EQ(tones.back(), period(24));
    // On arrival the channel's note becomes the target and the slide goes back to 0, so the period
    // now comes from note 24 itself. A SlideCounter of 0 means that no slide is running.
    EXPECT_EQ(ch().ToneSlide, 0);
    EXPECT_EQ(ch().Note, 24);
    EXPECT_EQ(ch().SlideCounter, 0);
}

TEST_F(Player, PortamentoUpAndRelease)
{
    note(0, 24);
    TChannelCell& target = note(1, 36);
    target.Command = CmdPortamento;
    // A delay of 2 makes the slide step on every second tick.
    target.Delay = 2;
    target.Parameter = 100;
    start();
    const std::vector<int> tones = tonesA(20);
    for (size_t i = 1; i < tones.size(); ++i)
        EXPECT_LE(tones[i], tones[i - 1]) << i;
    EXPECT_EQ(tones.back(), period(36));

    // A portamento on a release is ignored.
    cell(1) = TChannelCell {};
    cell(1).Note = NoteRelease;
    cell(1).Command = CmdPortamento;
    cell(1).Delay = 1;
    cell(1).Parameter = 10;
    start();
    tonesA(2);
    EXPECT_EQ(ch().SlideCounter, 0);
    EXPECT_FALSE(ch().SoundOn);
}

TEST_F(Player, FeaturesLevels)
{
    // Line 0 slides down (1 per tick); line 3 is a portamento without a
    // note, line 5 a slide with delay 0.
    TChannelCell& slide = note(0, 36);
    slide.Command = CmdToneSlideDown;
    slide.Delay = 1;
    slide.Parameter = 4;
    TChannelCell& porta = cell(3);
    porta.Command = CmdPortamento;
    porta.Delay = 1;
    porta.Parameter = 4;
    struct Case {
        int level;
        bool portamentoTaken; // level 0 ignores a portamento without a note
    } cases[] = { { 0, false }, { 1, true }, { 2, true }, { 3, true } };
    for (const Case& c : cases) {
        m->FeaturesLevel = c.level;
        start();
        const std::vector<int> tones = tonesA(8);
        if (c.portamentoTaken) {
            // Continues from the slide in force (12 after three steps) back to the note.
            EXPECT_EQ(tones[3], period(36) + 12) << c.level;
            EXPECT_EQ(tones[4], period(36) + 8) << c.level;
            EXPECT_EQ(tones[7], period(36)) << c.level;
            EXPECT_EQ(ch().ToneSlide, 0);
        } else {
            // The ignored portamento leaves the slide running, so tick 7 has seen seven steps of
            // 4.
            EXPECT_EQ(tones[7], period(36) + 28) << c.level;
        }
    }

    // Tone slide with delay 0: one step on the next tick at level 2 only.
    slide.Delay = 0;
    porta = TChannelCell {};
    for (int level : { 0, 1, 2, 3 }) {
        m->FeaturesLevel = level;
        start();
        const std::vector<int> tones = tonesA(4);
        const int moved = level == 2 ? 4 : 0;
        EXPECT_EQ(tones,
            (std::vector<int> { period(36), period(36) + moved, period(36) + moved, period(36) + moved }))
            << level;
    }
}

TEST_F(Player, PortamentoLevel0StartsFromZeroSlide)
{
    TChannelCell& slide = note(0, 36);
    slide.Command = CmdToneSlideUp; // slide up: periods shrink
    slide.Delay = 1;
    slide.Parameter = 10;
    TChannelCell& porta = note(2, 37);
    porta.Command = CmdPortamento;
    porta.Delay = 1;
    porta.Parameter = 1;
    for (int level : { 0, 1 }) {
        m->FeaturesLevel = level;
        start();
        const std::vector<int> tones = tonesA(3);
        // Level 0 restarts from note 36 unslid; level 1 keeps the -20 slide.
        EXPECT_EQ(tones[2], period(36) - (level == 0 ? 0 : 20)) << level;
    }
}

// Command 1 adds to the period and command 2 subtracts from it. The delay counts the ticks before
// each step: with delay 2 and parameter 3, ticks 0 and 1 are unmoved, 2 and 3 show +3 and tick 4
// shows +6.
TEST_F(Player, ToneSlideCommands)
{
    struct Case {
        uint8_t command, delay, parameter;
        std::vector<int> offsets;
    } cases[] = {
        { 1, 1, 3, { 0, 3, 6, 9, 12 } },
        { 1, 2, 3, { 0, 0, 3, 3, 6 } },
        { 2, 1, 5, { 0, -5, -10, -15, -20 } },
    };
    for (const Case& c : cases) {
        TChannelCell& n = note(0, 36);
        n.Command = c.command;
        n.Delay = c.delay;
        n.Parameter = c.parameter;
        start();
        const std::vector<int> tones = tonesA(static_cast<int>(c.offsets.size()));
        for (size_t i = 0; i < tones.size(); ++i)
            EXPECT_EQ(tones[i] - period(36), c.offsets[i]) << int(c.command) << " tick " << i;
    }
}

TEST_F(Player, SampleAndOrnamentOffsets)
{
    TSample& s = toneSample(1);
    s.Length = 8;
    // Each sample tick carries its own index as tone offset and each ornament step its own index
    // as note offset, so the period shows which positions were played.
    for (int i = 0; i < 8; ++i) {
        s.Ticks[i] = s.Ticks[0];
        s.Ticks[i].ToneOffset = static_cast<int16_t>(i);
    }
    TOrnament& o = m->ensureOrnament(2);
    o.Length = 8;
    for (int i = 0; i < 8; ++i)
        o.Steps[i] = static_cast<int8_t>(i);
    TChannelCell& n = note(0, 36);
    n.Ornament = 2;
    n.Command = CmdSampleOffset;
    n.Parameter = 5;
    TChannelCell& second = cell(1);
    second.Command = CmdOrnamentOffset;
    second.Parameter = 3;
    start();
    p.StepModule();
    EXPECT_EQ(f().ToneA, period(36) + 5);
    p.StepModule();
    EXPECT_EQ(f().ToneA, period(39) + 6);
    // A sample offset beyond the length plays silence until the loop.
    n.Parameter = 200;
    cell(1) = TChannelCell {};
    start();
    p.StepModule();
    EXPECT_EQ(f().AmplitudeA, 0);
    p.StepModule();
    EXPECT_EQ(f().AmplitudeA, 15);
}

// Tick 0 accumulates and tick 1 does not: its offsets are added to the running sums but not
// stored. The tone sum grows by 2 on each pass of tick 0, so the tones go 2, 2 + 1 = 3, 4, 4 + 1 =
// 5. Noise starts from the line's 10 and goes 10 + 3 = 13, 13 + 1 = 14, 16, 17. The amplitude
// slide gains 1 per pass, giving 13, 13, 14, 14.
TEST_F(Player, SampleAccumulatorsAndSlides)
{
    TSample& s = m->ensureSample(1);
    s.Length = 2;
    s.Loop = 0;
    s.Ticks[0] = { .ToneOffset = 2,
        .ToneAccumulate = true,
        .Amplitude = 12,
        .AmplitudeSlide = true,
        .AmplitudeSlideUp = true,
        .ExtraAccumulate = true,
        .ExtraOffset = 3,
        .ToneOn = true,
        .NoiseOn = true };
    s.Ticks[1] = { .ToneOffset = 1, .Amplitude = 12, .ExtraOffset = 1, .ToneOn = true, .NoiseOn = true };
    note(0, 36);
    m->Speed = 100; // only line 0 is read
    m->ensurePattern(0).Lines[0].Noise = 10;
    start();
    struct Tick {
        int tone, amplitude, noise;
    } expected[] = {
        { 2, 13, 13 },
        { 3, 13, 14 },
        { 4, 14, 16 },
        { 5, 14, 17 },
        { 6, 15, 19 },
        { 7, 15, 20 },
        { 8, 15, 22 },
    };
    for (const Tick& e : expected) {
        p.StepModule();
        EXPECT_EQ(f().ToneA - period(36), e.tone);
        EXPECT_EQ(f().AmplitudeA, e.amplitude);
        EXPECT_EQ(f().Noise, e.noise);
        // A clear mixer bit means on. Bit 0 is the tone of channel A and bit 3 its noise.
        EXPECT_EQ(f().Mixer & 0b001001, 0); // tone and noise of A on
    }
    // The slide stops at +15 and the amplitude clamps at 15; noise wraps in 5 bits.
    for (int i = 0; i < 40; ++i)
        p.StepModule();
    // The 47 ticks so far played tick 0 24 times, so without its limit the slide would stand at
    // 24.
    EXPECT_EQ(ch().AmplitudeSlide, 15);
    EXPECT_EQ(f().AmplitudeA, 15);
    EXPECT_LT(f().Noise, 32);
}

// The period is masked to 12 bits, not limited: 3344 + 5000 = 8344 leaves 152, and 3344 - 4000 =
// -656 becomes 3440.
TEST_F(Player, ToneStaysWithin12Bits)
{
    TSample& s = toneSample(1);
    s.Ticks[0].ToneOffset = 5000;
    note(0, 0); // period 3344 + 5000
    start();
    p.StepModule();
    EXPECT_EQ(f().ToneA, (period(0) + 5000) & 0xFFF);
    s.Ticks[0].ToneOffset = -4000;
    start();
    p.StepModule();
    EXPECT_EQ(f().ToneA, (period(0) - 4000) & 0xFFF);
}

// The shape is flagged as written only on the tick whose line sets it, because writing the shape
// register restarts the envelope on the chip. The later ticks change only the period, by 3 on
// every second tick.
TEST_F(Player, EnvelopeShapeBaseAndSlide)
{
    TSample& s = toneSample(1);
    s.Ticks[0].EnvelopeOn = true;
    TChannelCell& n = note(0, 36);
    n.EnvelopeType = 8;
    n.Command = CmdEnvelopeSlideDown;
    n.Delay = 2;
    n.Parameter = 3;
    m->ensurePattern(0).Lines[0].Envelope = 100;
    start();
    struct Tick {
        int period;
        bool written;
    } expected[] = { { 100, true }, { 100, false }, { 103, false }, { 103, false }, { 106, false } };
    for (const Tick& e : expected) {
        p.StepModule();
        EXPECT_EQ(f().EnvelopePeriod, e.period);
        EXPECT_EQ(f().EnvelopeShapeWritten, e.written);
        EXPECT_EQ(f().EnvelopeShape, 8);
        EXPECT_EQ(f().AmplitudeA, 16 | 15);
    }
    EXPECT_TRUE(m->ChannelState[0].EnvelopeInUse);

    // Envelope slide up on a later line; envelope off clears the flag.
    TChannelCell& up = cell(5);
    up.Command = CmdEnvelopeSlideUp;
    up.Delay = 1;
    up.Parameter = 200;
    cell(6).EnvelopeType = 15;
    p.StepModule();
    EXPECT_EQ(f().EnvelopePeriod, 106);
    p.StepModule();
    EXPECT_EQ(f().EnvelopePeriod, static_cast<uint16_t>(100 + 6 - 200)); // wraps in 16 bits
    EXPECT_FALSE(m->ChannelState[0].EnvelopeInUse);
    EXPECT_EQ(f().AmplitudeA, 15);
    // The envelope toggle strips bit 4 while the song plays.
    start();
    m->ChannelState[0].EnvelopeToggle = false;
    p.StepModule();
    EXPECT_EQ(f().AmplitudeA, 15);
}

// Channels A and B play the same sample, and each adds its own accumulated offset to the one
// envelope period: -3 - 3 on the first tick, -6 - 6 on the second. Channel B counts although its
// cell sets no envelope shape.
TEST_F(Player, SampleEnvelopeOffsetsAddUp)
{
    TSample& s = toneSample(1);
    s.Ticks[0].ExtraOffset = -3;
    s.Ticks[0].ExtraAccumulate = true;
    note(0, 36, 0).EnvelopeType = 10;
    note(0, 36, 1);
    m->ensurePattern(0).Lines[0].Envelope = 50;
    start();
    p.StepModule();
    EXPECT_EQ(f().EnvelopePeriod, 50 - 6);
    p.StepModule();
    EXPECT_EQ(f().EnvelopePeriod, 50 - 12);
}

TEST_F(Player, SpeedCommand)
{
    m->Speed = 3;
    struct Case {
        uint8_t parameterA, parameterC;
        std::vector<int> results;
    } cases[] = {
        { 2, 0, { 1, 0, 1, 0, 0 } }, { 0, 0, { 1, 0, 0, 1, 0 } }, // parameter 0 changes nothing
        { 2, 1, { 1, 1, 0, 0, 1 } }, // channel C wins; line 1 sets speed 3 again
    };
    for (const Case& c : cases) {
        cell(0, 0) = TChannelCell { .Command = CmdSetSpeed, .Parameter = c.parameterA };
        cell(0, 2)
            = TChannelCell { .Command = c.parameterC ? uint8_t(11) : uint8_t(0), .Parameter = c.parameterC };
        cell(1, 0) = TChannelCell { .Command = CmdSetSpeed, .Parameter = 3 };
        // Restores the delay from the module's speed. ResetPlayer alone would keep the delay set
        // by the last command of the previous case.
        start();
        std::vector<int> results;
        for (size_t i = 0; i < c.results.size(); ++i)
            results.push_back(p.StepModule());
        EXPECT_EQ(results, c.results) << int(c.parameterA) << " " << int(c.parameterC);
    }
}

// StepLine stays within the pattern: at its end it reports StepPatternEnd on every call and
// computes no frame. StepModule instead goes on to the next position and returns 2. One line at
// speed 3 gives three ticks before either happens.
TEST_F(Player, PatternEndAndNextPosition)
{
    m->Speed = 3;
    m->ensurePattern(0).Length = 1;
    note(0, 40, 0, 1);
    m->Positions.Length = 2;
    m->Positions.Pattern[1] = 1;
    start();
    EXPECT_EQ(p.StepLine(), StepNewLine);
    EXPECT_EQ(p.StepLine(), StepTick);
    EXPECT_EQ(p.StepLine(), StepTick);
    EXPECT_EQ(p.state(1).FrameCount, 3);
    EXPECT_EQ(p.StepLine(), StepPatternEnd);
    EXPECT_EQ(p.state(1).FrameCount, 3); // no frame in the ending call
    EXPECT_EQ(p.StepLine(), StepPatternEnd);

    start();
    std::vector<int> results;
    for (int i = 0; i < 4; ++i)
        results.push_back(p.StepModule());
    EXPECT_EQ(results, (std::vector<int> { 1, 0, 0, 2 }));
    // Line 0 of the next position was read and its frame computed in the same call.
    EXPECT_EQ(p.state(1).CurrentPosition, 1);
    EXPECT_EQ(p.state(1).CurrentPattern, 1);
    EXPECT_EQ(p.state(1).CurrentLine, 1);
    EXPECT_EQ(p.state(1).FrameCount, 4);
    EXPECT_EQ(f().ToneA, period(40));
}

// Each pattern is one line at speed 1, so every call after the first changes position. Result 2 is
// a plain move to the next position and 3 a wrap to the loop position. With Loop at 1, position 0
// is heard only once.
TEST_F(Player, SongWrapsToLoopPosition)
{
    for (int pat = 0; pat < 3; ++pat)
        m->ensurePattern(pat).Length = 1;
    m->Positions.Length = 3;
    m->Positions.Pattern = { 0, 1, 2 };
    m->Positions.Loop = 1;
    start();
    std::vector<int> results, positions;
    for (int i = 0; i < 6; ++i) {
        results.push_back(p.StepModule());
        positions.push_back(p.state(1).CurrentPosition);
    }
    EXPECT_EQ(results, (std::vector<int> { 1, 2, 2, 3, 2, 3 }));
    EXPECT_EQ(positions, (std::vector<int> { 0, 1, 2, 1, 2, 1 }));

    m->Positions.Length = 0;
    EXPECT_EQ(p.StepModule(), StepSongLooped);
    EXPECT_EQ(p.state(1).FrameCount, 6); // nothing happened
}

// Patterns 3 and 5 start with different notes, so the tone shows which of them was played.
TEST_F(Player, StepToNextPosition)
{
    m->Positions.Length = 2;
    m->Positions.Pattern[0] = 3;
    m->Positions.Pattern[1] = 4;
    note(0, 50, 0, 3);
    note(0, 60, 0, 5);
    p.SelectPlayer(m.get(), 1);
    p.SetDelay(1);
    p.state(1).CurrentPosition = 65535; // a pattern played without a position
    p.SetCurrentPattern(5);
    p.ResetPlayer(false);
    p.SetCurrentLine(64);
    EXPECT_EQ(p.StepLine(), StepPatternEnd);
    EXPECT_EQ(p.StepToNextPosition(), StepNewLine);
    EXPECT_EQ(p.state(1).CurrentPosition, 0);
    EXPECT_EQ(p.state(1).CurrentPattern, 3);
    EXPECT_EQ(f().ToneA, period(50));

    // Past the last position the same pattern starts again.
    p.state(1).CurrentPosition = 1;
    p.SetCurrentPattern(5);
    p.SetCurrentLine(64);
    EXPECT_EQ(p.StepLine(), StepPatternEnd);
    EXPECT_EQ(p.StepToNextPosition(), StepNewLine);
    EXPECT_EQ(p.state(1).CurrentPosition, 1);
    EXPECT_EQ(p.state(1).CurrentPattern, 5);
    EXPECT_EQ(p.state(1).CurrentLine, 1);
    EXPECT_EQ(f().ToneA, period(60));
}

// Muting the tone of a sample without noise must also drop the amplitude to 0, since a channel
// with both mixer bits off would hold a constant level. Switching noise off changes nothing here,
// as the sample has none.
TEST_F(Player, ChannelTogglesInSongPlay)
{
    // Sample: tone on, noise off.
    struct Case {
        bool tone, noise, envelope;
        int amplitude, mixerBits; // of channel A
    } cases[] = {
        { true, true, true, 15, 0b001000 },
        { false, true, true, 0, 0b001001 }, // muted: no constant level left
        { true, false, true, 15, 0b001000 },
        { false, false, false, 0, 0b001001 },
    };
    for (const Case& c : cases) {
        note(0, 36);
        start();
        // Set after start(), whose full reset would put the toggles back to their defaults.
        m->ChannelState[0].ToneToggle = c.tone;
        m->ChannelState[0].NoiseToggle = c.noise;
        m->ChannelState[0].EnvelopeToggle = c.envelope;
        p.StepModule();
        EXPECT_EQ(f().AmplitudeA, c.amplitude) << c.tone << c.noise << c.envelope;
        EXPECT_EQ(f().Mixer & 0b001001, c.mixerBits) << c.tone << c.noise << c.envelope;
    }
}

TEST_F(Player, DisabledSampleSilentInSongAudibleOnTestLine)
{
    m->Samples[1]->Enabled = false;
    note(0, 36);
    start();
    p.StepModule();
    EXPECT_EQ(f().AmplitudeA, 0);
    EXPECT_EQ(f().Mixer & 0b001001, 0b001001);

    // Test line 1 of the fresh module: C-4, sample 1, volume 15, envelope off.
    m->ChannelState[1].ToneToggle = false; // toggles do not apply to test lines
    for (int channel : { ChannelB, ChannelC, ChannelA }) {
        p.setTestChannel(channel);
        // Clears the frame, so the channel tested before reads 0 again. Passing false keeps the
        // ToneToggle set above, and the pattern and line have to be chosen afterwards because the
        // reset returns the line to 0.
        p.ResetPlayer(false);
        p.SetCurrentPattern(TestPattern);
        p.SetCurrentLine(1);
        EXPECT_EQ(p.StepLine(), StepTick);
        const uint8_t amps[3] = { f().AmplitudeA, f().AmplitudeB, f().AmplitudeC };
        const uint16_t tones[3] = { f().ToneA, f().ToneB, f().ToneC };
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(amps[i], i == channel ? 15 : 0) << channel;
            EXPECT_EQ(tones[i], i == channel ? period(36) : 0) << channel;
        }
        // Only the noise bit of the tested channel is set. The two silent channels keep their bits
        // clear.
        EXPECT_EQ(f().Mixer, 0b001000 << channel);
        EXPECT_EQ(p.state(1).CurrentLine, 1); // test lines do not advance
    }
}

TEST(PlayerTestChannel, FollowsAllocation)
{
    const int expected[] = { ChannelA, ChannelB, ChannelC, ChannelA, ChannelC, ChannelA, ChannelB, ChannelB };
    for (int allocation = 0; allocation < 8; ++allocation)
        EXPECT_EQ(TestChannelOfAllocation(allocation), expected[allocation]) << allocation;
    // A new engine plays test lines on channel B until told otherwise.
    PlayerEngine p;
    EXPECT_EQ(p.testChannel(), ChannelB);
}

TEST_F(Player, ResetPlayerClearsFrameAndState)
{
    m->Speed = 4;
    TChannelCell& n = note(0, 36);
    n.EnvelopeType = 12;
    n.Volume = 5;
    n.Ornament = 2;
    m->ensureOrnament(2);
    // An envelope slide on channel B moves EnvelopeSlide away from 0, so the check that the reset
    // keeps it means something.
    cell(0, 1) = TChannelCell { .Command = CmdEnvelopeSlideDown, .Delay = 1, .Parameter = 7 };
    start();
    for (int i = 0; i < 5; ++i)
        p.StepModule();
    // A copy, because the reset changes the engine's state in place.
    const ChipPlayerState before = p.state(1);
    p.ResetPlayer(false);
    EXPECT_EQ(f().registers(), RegisterFrame {}.registers());
    EXPECT_FALSE(f().EnvelopeShapeWritten);
    const ChipPlayerState& s = p.state(1);
    EXPECT_EQ(s.FrameCount, 0);
    // A counter of 1 makes the very next tick read a line instead of waiting out the old delay.
    EXPECT_EQ(s.DelayCounter, 1);
    EXPECT_EQ(s.CurrentLine, 0);
    EXPECT_EQ(s.EnvelopeBase, 0);
    EXPECT_FALSE(s.Channels[0].SoundOn);
    EXPECT_EQ(s.Delay, before.Delay);
    EXPECT_EQ(s.CurrentPosition, before.CurrentPosition);
    EXPECT_EQ(s.EnvelopeSlide, before.EnvelopeSlide);
    EXPECT_EQ(m->ChannelState[0].CurrentVolume, 5); // kept without resetChannelState
    EXPECT_TRUE(m->ChannelState[0].EnvelopeInUse);
    p.ResetPlayer(true);
    EXPECT_EQ(m->ChannelState[0], TChannelState {});

    // A rewritten shape reaches the next frame only.
    p.WriteEnvelopeShape(12);
    p.ComputeFrame();
    EXPECT_TRUE(f().EnvelopeShapeWritten);
    EXPECT_EQ(f().EnvelopeShape, 12);
    p.ComputeFrame();
    EXPECT_FALSE(f().EnvelopeShapeWritten);
}

TEST_F(Player, ChipsKeepSeparateStates)
{
    auto second = NewModule();
    second->Speed = 1;
    second->Positions.Length = 1;
    second->ensureSample(1) = *m->Samples[1];
    second->ensurePattern(0).Lines[0].Channel[2] = TChannelCell { .Note = 50, .Sample = 1 };
    note(0, 36);
    start();
    // From here on, the delay, position and reset calls act on chip 2 alone. Chip 1 keeps the
    // state start() gave it, and selecting it again below resumes its song without a reset.
    p.SelectPlayer(second.get(), 2);
    p.SetDelay(1);
    p.SetCurrentPosition(0);
    p.ResetPlayer(true);
    p.StepModule();
    p.SelectPlayer(m.get(), 1);
    p.StepModule();
    p.StepModule();
    EXPECT_EQ(p.frame(1).ToneA, period(36));
    EXPECT_EQ(p.frame(2).ToneC, period(50));
    EXPECT_EQ(p.state(1).FrameCount, 2);
    EXPECT_EQ(p.state(2).FrameCount, 1);
    EXPECT_EQ(p.currentChip(), 1);
}

// The position takes the low 9 bits, the pattern starts at bit 9 and the line at bit 17 (131072).
// Position 65535 is cut to 511, as its higher bits would otherwise run into the pattern.
TEST(PlayerPosition, PackAndUnpack)
{
    ChipPlayerState s;
    s.CurrentPattern = 84;
    s.CurrentPosition = 255;
    s.CurrentLine = 256;
    EXPECT_EQ(PackPosition(s), ((84u << 9) | 255u) + 256u * 131072u);
    s.CurrentPosition = 65535;
    s.CurrentPattern = 3;
    s.CurrentLine = 7;
    const UnpackedPosition u = UnpackPosition(PackPosition(s));
    EXPECT_EQ(u.position, 511);
    EXPECT_EQ(u.pattern, 3);
    EXPECT_EQ(u.line, 7);
}

TEST_F(Player, EnvelopeNoteLookupUsesSelectedModule)
{
    // The first lookup runs before any module has been selected. The second follows the selection
    // of a module that uses note table 0.
    EXPECT_EQ(p.NoteFromEnvelopePeriod(194), 0);
    m->NoteTable = 0;
    p.SelectPlayer(m.get(), 1);
    EXPECT_EQ(p.NoteFromEnvelopePeriod(97), 12);
}

// Corrupt values that readers do not validate must play without a fault.
TEST_F(Player, CorruptModulePlaysSafely)
{
    m->Speed = 0;
    TSample& s = toneSample(2);
    s.Length = 200;
    s.Loop = 250;
    TOrnament& o = m->ensureOrnament(3);
    o.Length = 1000;
    o.Loop = -5;
    m->ensurePattern(1).Length = 1000;
    m->ensurePattern(2).Length = 0;
    m->Positions.Length = 4;
    // Pattern 200 was never created, pattern 2 has no lines, and the loop position 77 lies beyond
    // the four positions.
    m->Positions.Pattern = { 0, 200, 1, 2 };
    m->Positions.Loop = 77;
    note(0, 36).Sample = 2;
    cell(0).Ornament = 3;
    cell(0).Command = CmdSampleOffset;
    cell(0).Parameter = 255;
    cell(1) = TChannelCell { .Note = 120, .Sample = 31, .Ornament = 15, .Volume = 15 };
    cell(2, 1) = TChannelCell { .Note = 10, .Sample = 1 };
    m->ChannelState[2].CurrentSample = 99;
    m->ChannelState[2].CurrentOrnament = 200;
    m->ChannelState[2].CurrentVolume = 200;
    start();
    for (int i = 0; i < 3000; ++i) {
        p.StepModule();
        // ASSERT ends the test at the first bad tick, where EXPECT could report thousands.
        ASSERT_LE(f().ToneA, 0xFFF);
    }
    p.SetCurrentPattern(TestPattern);
    p.SetCurrentLine(7);
    p.StepLine();
    p.SetCurrentPosition(-3);
    p.SetCurrentPosition(900);
    p.SetCurrentLine(-4);
    p.SetCurrentPattern(0);
    p.SetCurrentLine(-4);
    EXPECT_EQ(p.StepLine(), StepPatternEnd);
    // An engine without a module reports the song as looped, so a caller that plays until the loop
    // stops at once. StepLine reports an ordinary tick.
    PlayerEngine idle;
    EXPECT_EQ(idle.StepModule(), StepSongLooped);
    idle.ComputeFrame();
    EXPECT_EQ(idle.StepLine(), StepTick);
}
