// Playback control driving the real audio engine on SDL's disk driver: the
// device must play exactly what a straight render of the same song from the
// same start gives, report what it plays in song order, and end once.
#include "audio_test_support.h"
#include "playback_test_support.h"

#include "core/song_time.h"
#include "sound/playback.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace zk {
namespace {

using test::TestHost;
using test::TestWindow;

// Each test gets its own fixture, so the counts in the listener and host start from zero. Playback
// is declared last because it is built on the members above it and has to be destroyed before
// them.
class PlaybackOnDevice : public ::testing::Test {
protected:
    PlaybackOnDevice() { wave.SetListener(&listener); }

    // Plays to the end on the disk driver; returns what the device played.
    std::vector<uint8_t> playToEnd(const std::string& name, const std::function<void()>& start)
    {
        // The driver has to be chosen first, since the play command in start() opens the device.
        const std::string file = test::useDiskDriver(name);
        start();
        // The song's end only raises a notice. OnFinalize(), called on this thread, takes it and
        // leaves the device closed, so the file is read back only after that.
        EXPECT_TRUE(listener.waitFinalized());
        EXPECT_TRUE(playback.OnFinalize());
        silence = wave.SilenceSamples(); // the device played silence until closed
        EXPECT_FALSE(wave.DeviceOpen());
        EXPECT_FALSE(playback.IsPlaying());
        return test::readFile(file);
    }

    test::RecordingListener listener;
    PlayerEngine player;
    AYEmulator emulator;
    AudioEngine wave;
    TestHost host;
    Playback playback { player, emulator, wave, host };
    // Set by playToEnd and passed to the PCM comparison, which has to allow for that much silence
    // in the file.
    uint64_t silence = 0;
};

// Ticks before line `line` of position `position`, plus the tick reading it.
int seekTicks(const TModule& m, int position, int line)
{
    const TicksAndSpeed before = TicksBeforePosition(m, position);
    return before.ticks + TicksInPosition(m, position, before.speed, line).ticks + 1;
}

// The name becomes part of both the output file name and the test name, so it must be unique
// within the list and hold only letters, digits and underscores.
struct SongStart {
    const char* name;
    int position, line;
    bool pair;
};

class SongPcm : public PlaybackOnDevice, public ::testing::WithParamInterface<SongStart> { };

TEST_P(SongPcm, DeviceOutputEqualsStraightRender)
{
    const SongStart& s = GetParam();
    TestWindow window(test::makeSong());
    TestWindow partner(test::makePartner());
    if (s.pair) {
        window.partner = &partner;
        partner.partner = &window;
    }
    // PlayFromPos takes its line from the window's centre line, while PlayPattern in the pattern
    // tests starts at the cursor line.
    window.position = s.position;
    window.centreLine = s.line;
    host.windows = { &window, &partner };
    const bool fromStart = s.position == 0 && s.line == 0;
    const int ticks = fromStart ? 0 : seekTicks(*window.module, s.position, s.line);
    // The reference plays clones of the modules, so rendering it first leaves the windows' songs
    // untouched for the device run.
    const auto expected = test::referenceSong(*window.module, s.pair ? partner.module.get() : nullptr, ticks);

    const auto played = playToEnd(std::string("song_") + s.name + ".raw", [&] {
        if (fromStart)
            ASSERT_TRUE(playback.PlayFromStart(window));
        else
            ASSERT_TRUE(playback.PlayFromPos(window));
        // Checked inside the start callback, while the playback is still set up; by the time
        // playToEnd returns it has ended.
        EXPECT_EQ(playback.ChipsInUse(), s.pair ? 2 : 1);
    });
    // Plain equality would not hold: the device goes on playing silence after the song until it is
    // closed, so the counted silence goes into the comparison.
    EXPECT_TRUE(test::isPcmWithSilence(played, expected, 4, 0, silence, wave.DeviceChunk()));
    EXPECT_EQ(listener.finalizedCount(), 1);
    EXPECT_EQ(host.disabled, 1);
    EXPECT_EQ(host.restored, 1);
}

INSTANTIATE_TEST_SUITE_P(Starts, SongPcm,
    ::testing::Values(SongStart { "from_start", 0, 0, false }, SongStart { "line", 0, 5, false },
        SongStart { "position", 2, 0, false }, SongStart { "position_line", 3, 3, false },
        SongStart { "pair", 0, 0, true }, SongStart { "pair_seek", 1, 7, true }),
    [](const auto& info) { return std::string(info.param.name); });

struct PatternStart {
    const char* name;
    int pattern, line;
};

class PatternPcm : public PlaybackOnDevice, public ::testing::WithParamInterface<PatternStart> { };

TEST_P(PatternPcm, PlaysThePatternOnceAndEnds)
{
    const PatternStart& s = GetParam();
    TestWindow window(test::makeSong());
    window.pattern = s.pattern;
    window.cursorLine = s.line;
    // Position 1 holds pattern 1, which no case here plays, so a reported position of 1 can only
    // come from the window and not from looking up the pattern in the song.
    window.position = 1;
    host.windows = { &window };
    const auto expected = test::referencePattern(*window.module, s.pattern, s.line);
    const auto played = playToEnd(std::string("pattern_") + s.name + ".raw", [&] {
        if (s.line == 0)
            playback.PlayPatternFromStart(window);
        else
            playback.PlayPattern(window);
        EXPECT_EQ(playback.Mode(), PlayMode::Pattern);
    });
    EXPECT_TRUE(test::isPcmWithSilence(played, expected, 4, 0, silence, wave.DeviceChunk()));
    EXPECT_EQ(listener.finalizedCount(), 1);
    const auto positions = listener.positionsCopy();
    // Play from the pattern's start sets the position to 65535, which packs down to 511. Play from
    // the cursor line keeps the window's position, 1.
    for (const auto& p : positions) {
        const UnpackedPosition u = UnpackPosition(p.first);
        // Played from the pattern alone, the position bits say "none".
        EXPECT_EQ(u.position, s.line == 0 ? 511 : 1);
        EXPECT_EQ(u.pattern, s.pattern);
    }
}

INSTANTIATE_TEST_SUITE_P(Starts, PatternPcm,
    ::testing::Values(PatternStart { "from_start", 1, 0 }, PatternStart { "from_line", 2, 5 },
        PatternStart { "last_line", 0, 15 }),
    [](const auto& info) { return std::string(info.param.name); });

// Song order of a packed position: position index, then line.
std::pair<int, int> songOrder(uint32_t packed)
{
    const UnpackedPosition u = UnpackPosition(packed);
    return { u.position, u.line };
}

TEST_F(PlaybackOnDevice, ReportedPositionsFollowTheSongInOrder)
{
    TestWindow window(test::makeSong());
    TestWindow partner(test::makePartner());
    window.partner = &partner;
    host.windows = { &window, &partner };
    // The callback runs after the disk driver is chosen and before the device opens, which is when
    // SDL reads the delay.
    playToEnd("positions.raw", [&] {
        ::setenv("SDL_DISKAUDIODELAY", "3", 1);
        playback.PlayFromStart(window);
    });
    const auto positions = listener.positionsCopy();
    ASSERT_FALSE(positions.empty());
    const TModule* modules[2] = { window.module.get(), partner.module.get() };
    for (int chip = 0; chip < 2; ++chip) {
        SCOPED_TRACE(chip + 1);
        // The order is followed for each chip separately. The shorter partner ends first and has
        // loop position 0, so its marks must stay where it ended; showing the wrapped position
        // would run back and fail here.
        std::pair<int, int> last { 0, 0 };
        for (const auto& p : positions) {
            const uint32_t packed = chip == 0 ? p.first : p.second;
            const UnpackedPosition u = UnpackPosition(packed);
            const auto order = songOrder(packed);
            // Equal neighbours are allowed, because a line lasts several ticks and can be reported
            // more than once.
            EXPECT_LE(last, order);
            last = order;
            // This one must stop the test, as the position indexes the pattern list on the next
            // line.
            ASSERT_LT(u.position, modules[chip]->Positions.Length);
            EXPECT_EQ(u.pattern, modules[chip]->Positions.Pattern[u.position]);
            // The reported line is the one after the line being played, so the last line of a
            // 12-line pattern shows as 12, equal to the length.
            EXPECT_LE(u.line, modules[chip]->pattern(u.pattern)->Length);
        }
    }
}

TEST_F(PlaybackOnDevice, OneFinalizePerPlayback)
{
    TestWindow window(test::makeSong());
    host.windows = { &window };
    // Ended by itself: one notice, taken once.
    playToEnd("finalize_1.raw", [&] { playback.PlayFromStart(window); });
    // playToEnd has already taken the only notice.
    EXPECT_FALSE(playback.OnFinalize());
    // Replaced by a new command while playing, then stopped: neither notifies
    // (both repeat, so neither ends by itself however slowly this runs).
    test::useDummyDriver();
    playback.SetLooping(true);
    playback.PlayFromStart(window);
    playback.PlayPatternFromStart(window);
    playback.Stop();
    // Looping must be off again for the short pattern below to end by itself.
    playback.SetLooping(false);
    EXPECT_FALSE(playback.OnFinalize());
    EXPECT_EQ(listener.finalizedCount(), 1);
    // Stopped while it was already ending: still nothing to act on.
    window.module->ensurePattern(0).Length = 1;
    // Pattern 0 is now one line long, so at speed 3 it ends after a few ticks.
    playback.PlayPatternFromStart(window);
    // The count runs over the whole test: one notice from the first song and one from this
    // pattern. Stop() then comes before OnFinalize() and discards the second.
    ASSERT_TRUE(listener.waitFinalized(2));
    playback.Stop();
    EXPECT_FALSE(playback.OnFinalize());
}

TEST_F(PlaybackOnDevice, LoopingAllPlaysTheNextWindow)
{
    TestWindow first(test::makeSong());
    TestWindow second(test::makePartner());
    host.windows = { &first, &second };
    playback.SetLoopingAll(true);
    // playToEnd does not fit here, since it expects the device closed after OnFinalize(), whereas
    // this playback carries on with the second window.
    test::useDiskDriver("looping_all.raw");
    playback.PlayFromStart(first);
    ASSERT_TRUE(listener.waitFinalized());
    ASSERT_TRUE(playback.OnFinalize());
    EXPECT_EQ(host.activated, &second);
    EXPECT_TRUE(playback.IsPlaying());
    EXPECT_EQ(playback.PlayingWindow(1), &second);
    playback.Stop();
    EXPECT_FALSE(wave.DeviceOpen());
}

// A device that fails mid-play ends the playback with its reason; the next
// window is not started on it.
TEST_F(PlaybackOnDevice, DeviceFailureEndsPlayback)
{
    TestWindow first(test::makeSong());
    TestWindow second(test::makePartner());
    host.windows = { &first, &second };
    // With two windows and this mode on, a normal end would activate the second window, so a null
    // host.activated shows that the failure prevented it.
    playback.SetLoopingAll(true);
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", "/dev/full", 1);
    ::setenv("SDL_DISKAUDIODELAY", "1", 1);
    // Opening /dev/full succeeds but writing to it fails for lack of space, so the command itself
    // does not throw and the failure arrives during play.
    playback.PlayFromStart(first);
    ASSERT_TRUE(listener.waitFinalized());
    EXPECT_EQ(listener.failures.size(), 1u);
    EXPECT_TRUE(playback.OnFinalize());
    EXPECT_EQ(host.activated, nullptr);
    EXPECT_FALSE(playback.IsPlaying());
    EXPECT_FALSE(wave.DeviceOpen());
    EXPECT_EQ(host.restored, 1);
}

// With one window, LoopingAll loops the song like Looping: it never ends.
TEST_F(PlaybackOnDevice, LoopingKeepsTheSongGoing)
{
    // Both rounds share one Playback and the first mode is not switched off by hand:
    // SetLoopingAll(true) has to clear Looping, which the EXPECT_NE below checks.
    for (const bool all : { false, true }) {
        TestWindow window(test::makeSong());
        // The song is cut to pattern 0 looping onto itself: 16 lines at speed 3 make 48 ticks, so
        // the wait below covers 144 ticks.
        window.module->Positions.Length = 1;
        window.module->Positions.Loop = 0;
        host.windows = { &window };
        if (all)
            playback.SetLoopingAll(true);
        else
            playback.SetLooping(true);
        EXPECT_NE(playback.Looping(), playback.LoopingAll());
        test::useDiskDriver("looping.raw");
        playback.PlayFromStart(window);
        // Three times the song's length played, still going.
        const uint64_t songSamples
            = static_cast<uint64_t>(SongLength(*window.module)) * emulator.Config().Derived().SamplesPerTick;
        // The deadline keeps a stalled device from hanging the test; the check after the loop then
        // reports the shortfall.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (wave.PlayedSamples() < 3 * songSamples && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_GE(wave.PlayedSamples(), 3 * songSamples);
        EXPECT_TRUE(playback.IsPlaying());
        EXPECT_FALSE(playback.ChipFinished(1));
        // The window lives only for this round, so playback has to stop before its module is
        // destroyed.
        playback.Stop();
    }
    EXPECT_EQ(listener.finalizedCount(), 0);
}

enum class PlayState { Song, Pattern, Line, TestLine, SeekedSong };

class StopWhile : public PlaybackOnDevice, public ::testing::WithParamInterface<PlayState> { };

TEST_P(StopWhile, NoThreadNoDeviceNoNotice)
{
    // Counted before a device is opened, so threads started by the playback come on top of this
    // number.
    const int threadsBefore = test::threadCount();
    TestWindow window(test::makeSong());
    host.windows = { &window };
    test::useDummyDriver();
    // However long this thread is held up, no playback ends by itself
    // before the stop: the song and the pattern repeat.
    playback.SetLooping(true);
    switch (GetParam()) {
    case PlayState::Song:
        playback.PlayFromStart(window);
        break;
    case PlayState::Pattern:
        playback.PlayPatternFromStart(window);
        break;
    case PlayState::Line:
        playback.RestartPlayingLine(window, 4);
        playback.RestartPlayingLine(window, 6); // replaces the line without closing
        break;
    case PlayState::TestLine:
        playback.RestartPlayingLine(window, -1);
        break;
    case PlayState::SeekedSong:
        playback.PlayFromStart(window);
        // These commands act on a song already playing, so PlayFromStart has to come first;
        // together they must still leave one playback that a single Stop() ends.
        playback.RestartPlayingPos(window, 2);
        playback.StopAndRestart();
        playback.SetIntFreq(50000);
        break;
    }
    EXPECT_TRUE(playback.IsPlaying());
    // Stopped while the device plays.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Waiting for the first played samples makes Stop() meet a running device and not one that has
    // only just opened.
    while (wave.PlayedSamples() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_GT(wave.PlayedSamples(), 0u);
    playback.Stop();
    EXPECT_FALSE(playback.IsPlaying());
    EXPECT_FALSE(wave.DeviceOpen());
    EXPECT_FALSE(playback.OnFinalize());
    EXPECT_EQ(listener.finalizedCount(), 0);
    EXPECT_TRUE(test::threadsBackTo(threadsBefore));
}

INSTANTIATE_TEST_SUITE_P(States, StopWhile,
    ::testing::Values(
        PlayState::Song, PlayState::Pattern, PlayState::Line, PlayState::TestLine, PlayState::SeekedSong));

// The controls are disabled before the device is opened, so a failed opening has to restore them
// before the exception reaches the caller; one call of each shows the pair is balanced.
TEST_F(PlaybackOnDevice, NoDeviceRestoresControlsAndThrows)
{
    TestWindow window(test::makeSong());
    host.windows = { &window };
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_THROW(playback.PlayFromStart(window), EMultiMediaError);
    EXPECT_EQ(host.disabled, 1);
    EXPECT_EQ(host.restored, 1);
    EXPECT_FALSE(playback.IsPlaying());
    EXPECT_FALSE(wave.DeviceOpen());
}

} // namespace
} // namespace zk
