// The audio output engine on SDL's disk and dummy drivers, fed by a source
// whose every sample frame is known: what the device plays, the positions
// reported, the end-of-playback notice and shutdown in every state.
#include "audio_test_support.h"

#include "core/player.h"
#include "sound/audio_engine.h"
#include "sound/ay_emulator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace zk {
namespace {

using test::RecordingListener;

// Frame i carries i in every byte pair (never the silence pattern), and
// chip 1's packed position counts the marks of `spacing` frames.
class CountingSource : public AudioSource {
public:
    CountingSource(int block, int total, int spacing = 100)
        : block_(block)
        , total_(total)
        , spacing_(spacing)
    {
    }

    // Values run from 1 to 250, so a zero byte never appears, and the pattern repeats after 250
    // frames. With a 4-byte block, frame 0 is 1, 4, 7, 10 and frame 1 is 8, 11, 14, 17, so a lost,
    // repeated or swapped neighbour shows up.
    static uint8_t byteOf(int frame, int k) { return static_cast<uint8_t>(1 + (frame * 7 + k * 3) % 250); }

    // Computes the bytes from the frame numbers alone, without touching produced_, so it can be
    // called after a playback has used up the source.
    std::vector<uint8_t> expected(int frames) const
    {
        std::vector<uint8_t> out;
        for (int i = 0; i < frames; ++i)
            for (int k = 0; k < block_; ++k)
                out.push_back(byteOf(i, k));
        return out;
    }

    // Here samples counts whole frames of block_ bytes. The last call may return fewer than asked,
    // later calls return 0, and the bytes past the returned count are left as they were.
    int FillBuffer(uint8_t* data, int samples) override
    {
        int n = 0;
        while (n < samples && produced_ < total_) {
            for (int k = 0; k < block_; ++k)
                data[n * block_ + k] = byteOf(produced_, k);
            ++n;
            ++produced_;
        }
        // Set in the same call that hands out the last frame, so a total that exactly fills the
        // last buffer needs no extra empty call to be seen as finished.
        if (produced_ >= total_)
            finished_.store(true);
        // Counted after the data is written. The tests spin on this counter from their own thread,
        // which is why it is atomic.
        ++fills;
        return n;
    }
    bool AllFinished() const override { return finished_.load(); }
    bool ReportsPositions() const override { return true; }
    void PositionsAt(uint64_t played, uint32_t& chip1, uint32_t& chip2) const override
    {
        // The mark number wraps at 256, so a test that compares positions for order must keep
        // frames / spacing below that.
        chip1 = PackPosition(static_cast<int>(played / spacing_ % 256), 0, 0);
        // A constant, so a test can tell that the second chip's value arrives unchanged and is not
        // mixed up with the first.
        chip2 = 7;
        lastPlayed.store(played);
    }
    void ResetMarks() override { ++resets; }

    std::atomic<int> fills { 0 };
    std::atomic<int> resets { 0 };
    // Mutable because PositionsAt is const but still has to record what it was asked.
    mutable std::atomic<uint64_t> lastPlayed { 0 };

private:
    int block_, total_, spacing_;
    int produced_ = 0;
    std::atomic<bool> finished_ { false };
};

// The name becomes both the test's suffix and part of the output file's name, so it must be unique
// and made only of characters googletest accepts in a test name.
struct RingCase {
    const char* name;
    AudioConfig config;
    int frames;
};

class RingPcm : public ::testing::TestWithParam<RingCase> { };

// Every frame of the source reaches the device once and in order, whatever
// the ring's shape; the song end drains the ring and notifies once.
TEST_P(RingPcm, DevicePlaysTheSourceExactly)
{
    const RingCase& c = GetParam();
    const std::string file = test::useDiskDriver(std::string("ring_") + c.name + ".raw");
    const int block = BlockSize(c.config);
    CountingSource source(block, c.frames);
    RecordingListener listener;
    {
        // The engine lives in an inner scope, so the counts checked after it also cover any notice
        // its destructor might send.
        AudioEngine wave;
        wave.SetSource(&source);
        wave.SetListener(&listener);
        wave.OpenAndPlay(c.config);
        ASSERT_TRUE(listener.waitFinalized());
        // Taking the notice consumes it: the first call returns true and the second false.
        EXPECT_TRUE(wave.TakeFinalize());
        EXPECT_FALSE(wave.TakeFinalize());
        wave.CloseDevice();
        EXPECT_FALSE(wave.IsPlaying());
        EXPECT_FALSE(wave.DeviceOpen());
        // 8-bit samples are unsigned with their midpoint at 0x80, while 16-bit samples rest at
        // zero.
        const uint8_t silenceByte = c.config.SampleBit == 8 ? 0x80 : 0;
        // The file is read only after CloseDevice, when the disk driver has finished with it.
        EXPECT_TRUE(test::isPcmWithSilence(test::readFile(file), source.expected(c.frames), block,
            silenceByte, wave.SilenceSamples(), wave.DeviceChunk()));
    }
    EXPECT_EQ(listener.finalizedCount(), 1);
    EXPECT_EQ(listener.playingOff, 0);
}

// No total is a multiple of its buffer length, so each case ends in a partly filled buffer. For
// example, mono8 has buffers of 154 frames (22050 * 7 / 1000, rounded), and 5001 frames make 32
// full buffers and 73 frames more.
INSTANTIATE_TEST_SUITE_P(Shapes, RingPcm,
    ::testing::Values(RingCase { "default", { 44100, 16, 2, 100, 3, -1 }, 30000 },
        RingCase { "short", { 44100, 16, 2, 20, 2, -1 }, 20000 },
        RingCase { "mono8", { 22050, 8, 1, 7, 4, -1 }, 5001 },
        RingCase { "stereo8", { 48000, 8, 2, 33, 3, -1 }, 9999 },
        RingCase { "single", { 44100, 16, 1, 10, 1, -1 }, 3000 },
        RingCase { "tiny", { 8000, 16, 2, 1, 5, -1 }, 801 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AudioEngine, SongShorterThanOneBufferEndsOnce)
{
    const std::string file = test::useDiskDriver("short_song.raw");
    const AudioConfig config;
    CountingSource source(BlockSize(config), 10);
    RecordingListener listener;
    AudioEngine wave;
    wave.SetSource(&source);
    wave.SetListener(&listener);
    wave.OpenAndPlay(config);
    ASSERT_TRUE(listener.waitFinalized());
    wave.StopPlaying();
    EXPECT_FALSE(wave.TakeFinalize()); // StopPlaying removed the pending notice
    // The literal 4 and 0 are the block size and silence byte of the default AudioConfig, so they
    // must change along with those defaults.
    EXPECT_TRUE(test::isPcmWithSilence(
        test::readFile(file), source.expected(10), 4, 0, wave.SilenceSamples(), wave.DeviceChunk()));
}

TEST(AudioEngine, ReportsPlayedPositionsInOrder)
{
    test::useDummyDriver();
    const AudioConfig config { 44100, 16, 2, 20, 3, -1 };
    // Half a second is 22050 frames, or 25 buffers of 882. At 441 frames a mark that gives 50
    // marks, well short of the wrap at 256, so the reports can be compared directly.
    const int frames = 44100 / 2;
    CountingSource source(BlockSize(config), frames, 441);
    RecordingListener listener;
    AudioEngine wave;
    wave.SetSource(&source);
    wave.SetListener(&listener);
    wave.OpenAndPlay(config);
    ASSERT_TRUE(listener.waitFinalized());
    wave.StopPlaying();
    const auto positions = listener.positionsCopy();
    ASSERT_FALSE(positions.empty());
    for (size_t i = 1; i < positions.size(); ++i)
        EXPECT_LE(positions[i - 1].first, positions[i].first) << "report " << i;
    for (const auto& p : positions)
        EXPECT_EQ(p.second, 7u);
    // Silence must not count as played: the position asked for can't pass the number of frames the
    // source has.
    EXPECT_LE(source.lastPlayed.load(), static_cast<uint64_t>(frames));
}

enum class StopState { Idle, Playing, Paused, EndedByItself, StoppedTwice, DeviceFailed };

class StopIn : public ::testing::TestWithParam<StopState> { };

// Whatever the state, StopPlaying leaves no engine thread, no open device and
// no notice for a playback it ended; a playback that ended by itself has
// notified exactly once.
TEST_P(StopIn, LeavesNothingRunning)
{
    const StopState state = GetParam();
    // Taken before anything is opened, as the baseline the thread count has to return to.
    const int threadsBefore = test::threadCount();
    const AudioConfig config { 44100, 16, 2, 20, 3, -1 };
    // Opening /dev/full succeeds but each write to it fails with a full disk, so the failure comes
    // during playback and not from OpenAndPlay.
    if (state == StopState::DeviceFailed) {
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", "/dev/full", 1);
        ::setenv("SDL_DISKAUDIODELAY", "1", 1);
    } else {
        test::useDummyDriver();
    }
    // 2000 frames last about 45 ms and end quickly. The other states get a minute of sound, so the
    // dummy driver, which plays in real time, can't reach the end before the stop.
    const int frames = state == StopState::EndedByItself ? 2000 : 44100 * 60;
    CountingSource source(BlockSize(config), frames);
    RecordingListener listener;
    {
        AudioEngine wave;
        wave.SetSource(&source);
        wave.SetListener(&listener);
        if (state != StopState::Idle) {
            wave.OpenAndPlay(config);
            // A short or failing playback may already be over when this line runs, so those two
            // states are excused.
            EXPECT_TRUE(
                wave.IsPlaying() || state == StopState::EndedByItself || state == StopState::DeviceFailed);
        }
        switch (state) {
        case StopState::Playing:
        case StopState::StoppedTwice:
            while (source.fills.load() < 5)
                std::this_thread::yield();
            break;
        case StopState::Paused:
            while (source.fills.load() < 3)
                std::this_thread::yield();
            wave.Pause();
            EXPECT_TRUE(wave.Paused());
            EXPECT_EQ(wave.PlayedSamples(), 0u);
            EXPECT_EQ(source.resets.load(), 1);
            break;
        case StopState::EndedByItself:
        case StopState::DeviceFailed:
            // Waiting here makes sure the stop below comes after the playback's own end and can't
            // replace its notice.
            ASSERT_TRUE(listener.waitFinalized());
            break;
        case StopState::Idle:
            break;
        }
        // Also runs in the Idle state, where no device was ever opened.
        wave.StopPlaying();
        if (state == StopState::StoppedTwice)
            wave.StopPlaying();
        EXPECT_FALSE(wave.IsPlaying());
        EXPECT_FALSE(wave.DeviceOpen());
        EXPECT_FALSE(wave.Playing());
        EXPECT_FALSE(wave.Paused());
        // Holds for EndedByItself too: its notice was sent but not taken, and StopPlaying
        // withdraws it.
        EXPECT_FALSE(wave.TakeFinalize());
        if (state == StopState::DeviceFailed) {
            EXPECT_FALSE(wave.LastError().empty());
            EXPECT_EQ(listener.failures.size(), 1u);
        } else {
            EXPECT_TRUE(wave.LastError().empty());
            EXPECT_TRUE(listener.failures.empty());
        }
        // Checked while the engine still exists, so the threads must have been ended by
        // StopPlaying and not by the destructor.
        EXPECT_TRUE(test::threadsBackTo(threadsBefore));
    }
    // A device failure counts as an end of its own: the listener gets one umfinalizewo besides the
    // failure text.
    const bool endedItself = state == StopState::EndedByItself || state == StopState::DeviceFailed;
    EXPECT_EQ(listener.finalizedCount(), endedItself ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(States, StopIn,
    ::testing::Values(StopState::Idle, StopState::Playing, StopState::Paused, StopState::EndedByItself,
        StopState::StoppedTwice, StopState::DeviceFailed));

TEST(AudioEngine, PauseDiscardsQueuedSoundAndResumeGoesOn)
{
    test::useDummyDriver();
    const AudioConfig config { 44100, 16, 2, 20, 3, -1 };
    // 11025 frames are 12.5 buffers of 882, so the song is far from over after the four fills
    // awaited below.
    CountingSource source(BlockSize(config), 44100 / 4);
    RecordingListener listener;
    AudioEngine wave;
    wave.SetSource(&source);
    wave.SetListener(&listener);
    wave.OpenAndPlay(config);
    while (source.fills.load() < 4)
        std::this_thread::yield();
    wave.Pause();
    const int fillsWhilePaused = source.fills.load();
    // 60 ms is three buffer lengths, long enough for a thread that was still running to ask for
    // more.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(source.fills.load(), fillsWhilePaused); // the thread is held
    EXPECT_EQ(wave.PlayedSamples(), 0u);
    wave.Resume();
    ASSERT_TRUE(listener.waitFinalized());
    EXPECT_TRUE(wave.TakeFinalize());
    wave.CloseDevice();
    EXPECT_FALSE(wave.IsPlaying());
}

// A source slower than real time leaves the device without sound: that is
// counted, and the song still plays out completely.
TEST(AudioEngine, CountsUnderrunsOfASlowSource)
{
    class SlowSource : public CountingSource {
    public:
        using CountingSource::CountingSource;
        int FillBuffer(uint8_t* data, int samples) override
        {
            // Each fill takes 15 ms, but the two 5 ms buffers hold only about 10 ms of sound, so
            // the ring runs dry between fills.
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
            return CountingSource::FillBuffer(data, samples);
        }
    };
    test::useDummyDriver();
    const AudioConfig config { 44100, 16, 2, 5, 2, -1 };
    SlowSource source(BlockSize(config), 44100 / 10);
    RecordingListener listener;
    AudioEngine wave;
    wave.SetSource(&source);
    wave.SetListener(&listener);
    wave.OpenAndPlay(config);
    ASSERT_TRUE(listener.waitFinalized());
    EXPECT_GT(wave.Underruns(), 0u);
    // Exactly the source's 4410 frames: the silence played during underruns is not included.
    EXPECT_EQ(wave.PlayedSamples(), 44100u / 10);
    wave.StopPlaying();
}

// The device's buffer and the emulator's must agree, also where the exact
// length ends in a half sample (both round ties to even).
TEST(AudioEngine, BufferLengthMatchesTheEmulators)
{
    const struct {
        int rate, ms;
    } rows[] = { { 44100, 100 }, { 22050, 30 }, { 11025, 20 }, { 11025, 60 }, { 96000, 5 }, { 8000, 2000 } };
    // The half-sample rows go both ways: 11025 Hz for 20 ms is 220.5 and becomes 220, while 22050
    // Hz for 30 ms is 661.5 and becomes 662.
    for (const auto& row : rows) {
        AudioConfig c;
        c.SampleRate = row.rate;
        c.BufLen_ms = row.ms;
        AYEmulator emu;
        emu.Config().SetSampleRate(row.rate);
        emu.Config().SetBufferLength(row.ms, 3);
        EXPECT_EQ(uint32_t(BufferSamples(c)), emu.Config().Derived().SamplesPerBuffer)
            << row.rate << " " << row.ms;
    }
}

// A failed open reports umplayingoff, throws SDL's reason and leaves the
// engine closed and able to open again.
TEST(AudioEngine, OpenFailures)
{
    const AudioConfig config;
    CountingSource source(BlockSize(config), 100);
    RecordingListener listener;
    AudioEngine wave;
    wave.SetSource(&source);
    wave.SetListener(&listener);

    struct Failure {
        const char* driver;
        const char* file;
        AudioConfig config;
    };
    // The first two rows fail on the driver or its output file. The last two keep a working driver
    // and spoil only the configuration, with 99 in place of -1 as the last field or 12 bits a
    // sample.
    const Failure failures[] = {
        { "no-such-driver", "", config },
        { "disk", "/nonexistent-folder/out.raw", config },
        { "dummy", "", AudioConfig { 44100, 16, 2, 100, 3, 99 } },
        { "dummy", "", AudioConfig { 44100, 12, 2, 100, 3, -1 } },
    };
    int expectedOff = 0;
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.driver);
        ::setenv("SDL_AUDIODRIVER", f.driver, 1);
        ::setenv("SDL_DISKAUDIOFILE", f.file, 1);
        try {
            wave.OpenAndPlay(f.config);
            ADD_FAILURE() << "opened";
        } catch (const EMultiMediaError& e) {
            EXPECT_STRNE(e.what(), "");
        }
        // The count runs across the loop, so each failed open must add exactly one notice.
        EXPECT_EQ(listener.playingOff, ++expectedOff);
        EXPECT_FALSE(wave.DeviceOpen());
        EXPECT_FALSE(wave.IsPlaying());
    }
    test::useDiskDriver("after_failures.raw");
    wave.OpenAndPlay(config);
    ASSERT_TRUE(listener.waitFinalized());
    // The total is for the listener's whole life, so it also shows that none of the failed opens
    // sent an end-of-playback notice.
    EXPECT_EQ(listener.finalizedCount(), 1);
}

} // namespace
} // namespace zk
