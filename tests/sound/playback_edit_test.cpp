// Editing samples, ornaments and test lines through the editing layer while
// the playback thread plays the same module: the song goes on and every
// tick reads whole values. Under ThreadSanitizer (scripts/tsan.sh) a write
// or read outside the module data lock is reported as a race.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "audio_test_support.h"
#include "core/module_edit.h"
#include "playback_test_support.h"

namespace zk {
namespace {

TEST(PlaybackWhileEditing, SongAndTestLinePlayOnWhileInstrumentsChange)
{
    test::useDummyDriver();
    test::RecordingListener listener;
    PlayerEngine player;
    AYEmulator emulator;
    AudioEngine wave;
    wave.SetListener(&listener);
    test::TestHost host;
    Playback playback { player, emulator, wave, host };
    test::TestWindow window(test::makeSong());
    host.windows = { &window };
    ModuleEditor edit { window.module };
    playback.SetLooping(true);

    auto edits = [&](int rounds) {
        for (int i = 0; i < rounds; ++i) {
            TSampleTick t;
            t.ToneOn = true;
            t.Amplitude = static_cast<uint8_t>(i % 16);
            t.ToneOffset = static_cast<int16_t>(i % 300 - 150);
            edit.SetSampleTick(1 + i % 3, i % 4, t);
            edit.SetSampleLength(1 + i % 3, 1 + i % 6);
            edit.SetOrnamentStep(1, i % 3, i % 12);
            edit.SetOrnamentLength(1, 1 + i % 5);
            if (i % 50 == 0) {
                edit.ReplaceSample(2, std::make_unique<TSample>());
                edit.CopyOrnament(1, 2);
            }
            TPatternLine l = window.module->pattern(TestPattern)->Lines[1];
            l.Channel[0].Sample = static_cast<uint8_t>(1 + i % 3);
            edit.SetTestLine(1, l);
            if (TUndoEntry* e = i % 97 == 0 ? edit.undo.stepBack() : nullptr)
                edit.replay(*e, true);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    };

    ASSERT_TRUE(playback.PlayFromStart(window));
    edits(600);
    EXPECT_TRUE(playback.IsPlaying());
    EXPECT_EQ(playback.Mode(), PlayMode::Song);
    playback.Stop();

    playback.RestartPlayingLine(window, -2); // test line 1 sounds until stopped
    edits(300);
    EXPECT_TRUE(playback.IsPlaying());
    EXPECT_EQ(playback.Mode(), PlayMode::Line);
    playback.Stop();
}

} // namespace
} // namespace zk
