// Playback control without sound: the seeks, the line and pattern restarts
// and the frames the playback thread would render, driven by hand. The
// device is made to fail to open, which leaves the player exactly as the
// command prepared it.
#include "audio_test_support.h"
#include "playback_test_support.h"

#include "core/song_time.h"
#include "sound/playback.h"

#include <gtest/gtest.h>

namespace zk {
namespace {

using test::TestHost;
using test::TestWindow;

class PlaybackPrepared : public ::testing::Test {
protected:
    PlaybackPrepared()
    {
        wave.SetListener(&listener);
        ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    }

    // Runs a play command up to the point where the device would open.
    template <class F> void prepare(F command)
    {
        EXPECT_THROW(command(), EMultiMediaError);
        EXPECT_FALSE(wave.DeviceOpen());
    }

    // Renders `ticks` ticks as the playback thread would.
    void render(int ticks)
    {
        std::vector<uint8_t> buffer(static_cast<size_t>(emulator.Config().Derived().SamplesPerTick) * 4);
        for (int t = 0; t < ticks && !playback.AllFinished(); ++t)
            playback.FillBuffer(buffer.data(), static_cast<int>(emulator.Config().Derived().SamplesPerTick));
    }

    test::RecordingListener listener;
    PlayerEngine player;
    AYEmulator emulator;
    AudioEngine wave;
    TestHost host;
    Playback playback { player, emulator, wave, host };
};

int ticksBefore(const TModule& m, int position, int line)
{
    const TicksAndSpeed before = TicksBeforePosition(m, position);
    return before.ticks + TicksInPosition(m, position, before.speed, line).ticks;
}

struct SeekCase {
    int position, line;
};

class PlayFromPosSeeks : public PlaybackPrepared, public ::testing::WithParamInterface<SeekCase> { };

// "Play" lands on the line with exactly the ticks the song needs to get
// there, through the first pass (position 3 comes after the loop position),
// and renders that line's tick first. Line 0 of position 0 seeks nothing.
TEST_P(PlayFromPosSeeks, LandsOnTheLineThroughTheFirstPass)
{
    const SeekCase c = GetParam();
    TestWindow window(test::makeSong());
    window.position = c.position;
    window.centreLine = c.line;
    prepare([&] { playback.PlayFromPos(window); });
    const ChipPlayerState& st = player.state(1);
    const bool start = c.position == 0 && c.line == 0;
    EXPECT_EQ(playback.RenderFirst(), !start);
    EXPECT_EQ(st.FrameCount, start ? 0 : ticksBefore(*window.module, c.position, c.line) + 1);
    if (!start) {
        EXPECT_EQ(st.CurrentPosition, c.position);
        EXPECT_EQ(st.CurrentPattern, window.module->Positions.Pattern[c.position]);
        EXPECT_EQ(st.CurrentLine, c.line + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, PlayFromPosSeeks,
    ::testing::Values(SeekCase { 0, 0 }, SeekCase { 0, 1 }, SeekCase { 1, 0 }, SeekCase { 2, 11 },
        SeekCase { 3, 0 }, SeekCase { 3, 7 }));

// Targets the song never reaches play from the nearest sensible place
// instead of seeking for ever.
TEST_F(PlaybackPrepared, UnreachableTargetsDoNotHang)
{
    TestWindow window(test::makeSong());
    window.position = 1;
    window.centreLine = 200; // pattern 1 has 8 lines
    prepare([&] { playback.PlayFromPos(window); });
    EXPECT_EQ(player.state(1).CurrentPosition, 2); // stopped at the next position
    EXPECT_EQ(player.state(1).CurrentLine, 1);

    window.position = 9; // beyond the 4 positions
    window.centreLine = 3;
    prepare([&] { playback.PlayFromPos(window); });
    EXPECT_EQ(player.state(1).FrameCount, 0);
    EXPECT_FALSE(playback.RenderFirst());
}

// The partner is advanced by the ticks the first module needed, not to the
// same position; a partner shorter than that has finished.
TEST_F(PlaybackPrepared, PairSeeksAlignByTicks)
{
    TestWindow window(test::makeSong());
    TestWindow partner(test::makePartner());
    window.partner = &partner;
    window.position = 2;
    window.centreLine = 4;
    prepare([&] { playback.PlayFromPos(window); });
    ASSERT_EQ(playback.ChipsInUse(), 2);
    EXPECT_EQ(player.state(2).FrameCount, player.state(1).FrameCount);
    EXPECT_FALSE(playback.ChipFinished(2));

    window.position = 3;
    window.centreLine = 7;
    partner.module->Positions.Length = 1;
    prepare([&] { playback.PlayFromPos(window); });
    EXPECT_TRUE(playback.ChipFinished(2));
    EXPECT_LT(player.state(2).FrameCount, player.state(1).FrameCount);

    // A partner with nothing to play is not played at all.
    partner.module->Positions.Length = 0;
    prepare([&] { playback.PlayFromStart(window); });
    EXPECT_EQ(playback.ChipsInUse(), 1);
}

// While the partner plays on after its song ended, its marks keep showing
// where it ended rather than its wrapped loop position.
TEST_F(PlaybackPrepared, FinishedChipKeepsItsLastMark)
{
    TestWindow window(test::makeSong());
    TestWindow partner(test::makePartner());
    partner.module->Positions.Length = 1; // pattern 2 alone: 12 lines at speed 4
    window.partner = &partner;
    prepare([&] { playback.PlayFromStart(window); });
    playback.ResetMarks();
    render(60);
    ASSERT_TRUE(playback.ChipFinished(2));
    ASSERT_FALSE(playback.ChipFinished(1));
    const uint64_t now = 59 * static_cast<uint64_t>(emulator.Config().Derived().SamplesPerTick);
    uint32_t chip1 = 0, chip2 = 0;
    playback.PositionsAt(now, chip1, chip2);
    const UnpackedPosition u = UnpackPosition(chip2);
    EXPECT_EQ(u.pattern, 2);
    EXPECT_EQ(u.line, 12);
}

// The device can catch up with the renderer (an underrun) at a buffer end
// that falls on a mark, whose sample is not rendered yet: what it reports
// there never runs back.
TEST_F(PlaybackPrepared, PositionsAtTheRenderedEndNeverRunBack)
{
    TestWindow window(test::makeSong());
    prepare([&] { playback.PlayFromStart(window); });
    const int chunk = 2 * static_cast<int>(emulator.Config().Derived().MarkSpacing);
    std::vector<uint8_t> buffer(static_cast<size_t>(chunk) * 4);
    uint64_t rendered = 0;
    std::pair<int, int> last { 0, 0 };
    for (int b = 0; b < 200 && !playback.AllFinished(); ++b) {
        rendered += static_cast<uint64_t>(playback.FillBuffer(buffer.data(), chunk));
        for (const uint64_t played : { rendered - 1, rendered }) {
            uint32_t chip1 = 0, chip2 = 0;
            playback.PositionsAt(played, chip1, chip2);
            const UnpackedPosition u = UnpackPosition(chip1);
            const std::pair<int, int> order { u.position, u.line };
            ASSERT_LE(last, order) << played;
            last = order;
        }
    }
    EXPECT_GT(last.first, 0);
}

TEST_F(PlaybackPrepared, EmptySongCannotStart)
{
    TestWindow window(NewModule());
    EXPECT_FALSE(playback.PlayFromStart(window));
    EXPECT_FALSE(playback.PlayFromPos(window));
    EXPECT_EQ(host.disabled, 0);
}

struct PatternSeek {
    int length, cursor, expectedLine; // expectedLine: CurrentLine after the seek, 0 = no seek
};

class PatternLineSeeks : public PlaybackPrepared, public ::testing::WithParamInterface<PatternSeek> { };

TEST_P(PatternLineSeeks, StartsAtTheCursorLine)
{
    const PatternSeek c = GetParam();
    TestWindow window(test::makeSong());
    window.module->ensurePattern(1).Length = c.length;
    window.pattern = 1;
    window.position = 1;
    window.cursorLine = c.cursor;
    prepare([&] { playback.PlayPattern(window); });
    EXPECT_EQ(playback.Mode(), PlayMode::Pattern);
    EXPECT_EQ(player.state(1).CurrentPosition, 1);
    EXPECT_EQ(player.state(1).CurrentLine, c.expectedLine);
    EXPECT_EQ(playback.RenderFirst(), c.expectedLine != 0);
}

INSTANTIATE_TEST_SUITE_P(Lines, PatternLineSeeks,
    ::testing::Values(PatternSeek { 8, 0, 0 }, PatternSeek { 8, 3, 4 }, PatternSeek { 256, 255, 256 },
        PatternSeek { 8, 8, 0 }, PatternSeek { 8, 200, 0 }));

TEST_F(PlaybackPrepared, PatternFromStartCreatesOnlyTheFirstWindowsPattern)
{
    TestWindow window(test::makeSong());
    TestWindow partner(test::makePartner());
    window.partner = &partner;
    window.pattern = 20;
    partner.pattern = 30;
    prepare([&] { playback.PlayPatternFromStart(window); });
    EXPECT_NE(window.module->pattern(20), nullptr);
    EXPECT_EQ(partner.module->pattern(30), nullptr); // plays as silence, unchanged
    EXPECT_EQ(player.state(1).CurrentPosition, 65535);
    EXPECT_EQ(UnpackPosition(PackPosition(player.state(1))).position, 511);
    render(400);
    EXPECT_TRUE(playback.AllFinished());
}

// At a pattern's end with "Move between patterns" and Enter held, pattern
// play goes on with the next position; otherwise looping repeats it.
TEST_F(PlaybackPrepared, PatternEndMovesOnOrRepeats)
{
    TestWindow window(test::makeSong());
    window.pattern = 1; // 8 lines, the speed rises to 4 on line 2
    window.moveBetweenPatterns = true;
    host.enterHeld = true;
    prepare([&] { playback.PlayPatternFromStart(window); });
    render(40);
    EXPECT_EQ(player.state(1).CurrentPosition, 0); // "no position" continues at 0
    EXPECT_EQ(player.state(1).CurrentPattern, 0);

    host.enterHeld = false;
    playback.SetLooping(true);
    prepare([&] { playback.PlayPatternFromStart(window); });
    render(200);
    EXPECT_FALSE(playback.AllFinished());
    EXPECT_EQ(player.state(1).CurrentPattern, 1);
}

// A line holding only an envelope shape sounds the previous note with the
// new envelope; the next line play replaces it without reopening.
TEST_F(PlaybackPrepared, LinePlayKeepsTheNoteForAnEnvelopeOnlyLine)
{
    TestWindow window(test::makeSong());
    TPattern& p = window.module->ensurePattern(0);
    p.Lines[1] = TPatternLine {};
    p.Lines[1].Channel[1].EnvelopeType = 12;
    p.Lines[1].Envelope = 77;
    test::useDummyDriver();
    playback.RestartPlayingLine(window, 0); // channel B: note 24 with the bass sample
    ASSERT_TRUE(wave.IsPlaying());
    playback.RestartPlayingLine(window, 1);
    wave.Pause();
    const ChipPlayerState& st = player.state(1);
    EXPECT_EQ(playback.Mode(), PlayMode::Line);
    EXPECT_TRUE(st.Channels[1].SoundOn);
    EXPECT_EQ(st.Channels[1].Note, 24);
    EXPECT_EQ(st.EnvelopeBase, 77);
    EXPECT_EQ(player.frame(1).EnvelopeShape, 12);
    EXPECT_FALSE(st.Channels[0].SoundOn); // the line has nothing for channel A
    wave.Resume();
    // Song and pattern commands that restart lines are ignored meanwhile.
    playback.RestartPlayingPos(window, 2);
    EXPECT_EQ(playback.Mode(), PlayMode::Line);
    playback.Stop();
    EXPECT_FALSE(wave.DeviceOpen());
}

TEST_F(PlaybackPrepared, TestLinePlaysOnTheTestChannel)
{
    TestWindow window(test::makeSong());
    TPattern& test = window.module->ensurePattern(TestPattern);
    test.Lines[1].Channel[0] = test::note(50, 1, 15);
    emulator.Config().SetChannelAllocation(2); // "ACB": test lines play on channel C
    prepare([&] { playback.RestartPlayingLine(window, -2); });
    EXPECT_EQ(player.state(1).CurrentPattern, TestPattern);
    EXPECT_TRUE(player.state(1).Channels[2].SoundOn);
    EXPECT_EQ(player.state(1).Channels[2].Note, 50);
    EXPECT_FALSE(player.state(1).Channels[0].SoundOn);
}

TEST(PlaybackLooping, SwitchingOneOnSwitchesTheOtherOff)
{
    PlayerEngine player;
    AYEmulator emulator;
    AudioEngine wave;
    TestHost host;
    Playback playback(player, emulator, wave, host);
    EXPECT_FALSE(playback.Looping());
    EXPECT_FALSE(playback.LoopingAll());
    playback.ToggleLooping();
    EXPECT_TRUE(playback.Looping());
    playback.ToggleLoopingAll();
    EXPECT_TRUE(playback.LoopingAll());
    EXPECT_FALSE(playback.Looping());
    playback.ToggleLoopingAll();
    EXPECT_FALSE(playback.LoopingAll());
    EXPECT_FALSE(playback.Looping());
}

} // namespace
} // namespace zk
