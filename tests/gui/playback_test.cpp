// Playing from the tracker on SDL's disk driver: the controls are disabled,
// the play cursor and the position list follow the sound in order, and the
// end of the song restores the controls. A missing device gives its message.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "app/playback_link.h"
#include "editor/child_window.h"
#include "editor/position_list.h"
#include "editor/sample_editor.h"
#include "editor/samples_page.h"
#include "editor/tracks_view.h"
#include "formats/module_loader.h"
#include "gui_support.h"

namespace zk {
namespace {

// A window opened on `song` from a file in the frame's folder, with sound
// going to SDL's disk driver; null when that failed.
TMDIChild* windowPlaying(test::Frame& f, const TModule& song, const QString& name)
{
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    const QString path = f.path(name);
    if (!SaveModuleFile(path.toStdString(), song, nullptr, SaveFormat::Text).ok())
        return nullptr;
    return f.form->CreateModuleWindow(path);
}

TEST(Playback, CursorFollowsTheSongAndTheEndRestoresControls)
{
    test::Frame f;
    auto song = test::smallSong();
    song->Speed = 4; // about 2 s: time for a slow event loop to see the cursor move
    TMDIChild* w = windowPlaying(f, *song, "play.zk2");
    ASSERT_NE(w, nullptr);

    f.form->PlayFromStart();
    ASSERT_TRUE(f.form->isPlaying());
    EXPECT_FALSE(w->tracks()->isEnabled());
    EXPECT_FALSE(test::control<QSpinBox>(w, "UpDown1")->isEnabled());
    EXPECT_FALSE(test::control<QPushButton>(w, "TSBut")->isEnabled());
    f.form->updateActions();
    EXPECT_TRUE(f.form->action("Stop1")->isEnabled());

    std::vector<std::pair<int, int>> seen; // (position, line) as the view shows them
    QElapsedTimer clock;
    clock.start();
    while (!w->tracks()->isEnabled() && clock.elapsed() < 60000) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        const std::pair<int, int> now { w->positionList()->selLeft(), w->tracks()->CentreLine };
        if (seen.empty() || seen.back() != now)
            seen.push_back(now);
    }
    ASSERT_TRUE(w->tracks()->isEnabled()) << "the song did not end";
    EXPECT_FALSE(f.form->isPlaying());
    EXPECT_TRUE(test::control<QSpinBox>(w, "UpDown1")->isEnabled());
    EXPECT_TRUE(test::control<QPushButton>(w, "TSBut")->isEnabled());
    EXPECT_EQ(w->tracks()->CursorRow, w->tracks()->CentreRow);
    ASSERT_GE(seen.size(), 3u);
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_LT(seen[i - 1], seen[i]) << "step " << i; // never backwards
    EXPECT_EQ(seen.back().first, 1); // reached the second position
    EXPECT_EQ(w->patternNumber(), 1);
}

// Changes made through the window while its song plays on the playback
// thread: channel toggles and channel buttons, position drags (moves, copies,
// duplicates that create patterns) and sample ticks typed, inserted and
// deleted on the "Samples" tab. Each goes through the editing layer under
// the module data lock; under ThreadSanitizer (scripts/tsan.sh) one that
// bypassed it is reported as a race with the player.
TEST(Playback, EditsWhileTheSongPlaysReachTheModuleUnderTheLock)
{
    for (const bool pair : { false, true }) {
        SCOPED_TRACE(pair ? "a Turbo Sound pair" : "one window");
        test::Frame f;
        auto song = test::smallSong();
        song->Speed = 1;
        song->ensureSample(1).Length = 8;
        std::vector<TMDIChild*> windows { windowPlaying(f, *song, "edits.zk2") };
        if (pair)
            windows.push_back(windowPlaying(f, *song, "second.zk2"));
        for (TMDIChild* w : windows) {
            ASSERT_NE(w, nullptr);
            test::control<QTabWidget>(w, "PageControl1")->setCurrentIndex(1);
        }
        if (pair)
            windows[0]->pairWith(windows[1]);
        windows[0]->samplesPage()->list()->setFocus();
        f.form->setLooping(true);
        f.form->PlayFromStart();
        ASSERT_TRUE(f.form->isPlaying());

        struct Count {
            int copies = 0, duplicates = 0;
            int ticks = 8; // sample 1's length
        };
        std::vector<Count> counts(windows.size());
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; clock.elapsed() < 1000; ++i) {
            TMDIChild* w = windows[static_cast<size_t>(i) % windows.size()];
            Count& n = counts[static_cast<size_t>(i) % windows.size()];
            test::channelToggle(w, i % 3, (i / 3) % 3)->click();
            if (i % 7 == 0)
                test::control<QAbstractButton>(w, qPrintable(QString("SpeedButton%1").arg(4 * (i % 3) + 1)))
                    ->click();
            if (i % 4 == 0)
                w->StringGrid1DragDrop(0, 0, 1, false, false); // the first two positions swap
            if (i % 9 == 0 && n.copies < 4) {
                w->StringGrid1DragDrop(0, 0, 1, true, false); // a copy after position 1
                ++n.copies;
            }
            if (i % 11 == 0 && n.duplicates < 4) {
                w->StringGrid1DragDrop(1, 1, 2, false, true); // a fresh pattern at position 2
                ++n.duplicates;
            }
            TSamples* ticks = w->samplesPage()->list();
            QTest::keyClick(ticks, i % 2 ? Qt::Key_T : Qt::Key_N);
            if (i % 5 == 0) {
                const bool insert = i % 10 == 0 || n.ticks == 1;
                QTest::keyClick(ticks, insert ? Qt::Key_Insert : Qt::Key_Delete);
                n.ticks = std::min(MaxSampleLength, n.ticks + (insert ? 1 : -1));
            }
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            QTest::qWait(2);
        }
        EXPECT_TRUE(f.form->isPlaying());
        f.form->StopPlayback();

        for (size_t k = 0; k < windows.size(); ++k) {
            const TMDIChild* w = windows[k];
            const TModule& m = w->module();
            EXPECT_EQ(m.Positions.Length, 2 + counts[k].copies + counts[k].duplicates) << k;
            for (int p = 0; p < m.Positions.Length; ++p)
                EXPECT_NE(m.pattern(m.Positions.Pattern[static_cast<size_t>(p)]), nullptr) << p;
            for (int c = 0; c < 3; ++c) {
                const TChannelState& s = m.ChannelState[static_cast<size_t>(c)];
                const bool on[3] = { s.ToneToggle, s.NoiseToggle, s.EnvelopeToggle };
                for (int t = 0; t < 3; ++t)
                    EXPECT_EQ(test::channelToggle(w, c, t)->isChecked(), on[t]) << c << " " << t;
            }
            const TSample* sample = m.sample(1);
            ASSERT_NE(sample, nullptr);
            EXPECT_EQ(sample->Length, counts[k].ticks);
        }
    }
}

TEST(Playback, MissingDeviceShowsTheEngineMessageAndRestoresControls)
{
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    test::Frame f;
    TMDIChild* w = f.form->CreateModuleWindow();
    QString text;
    test::answerNextBox(QMessageBox::Ok, &text);
    f.form->PlayFromStart();
    EXPECT_FALSE(text.isEmpty());
    EXPECT_FALSE(f.form->isPlaying());
    EXPECT_TRUE(w->tracks()->isEnabled());
    EXPECT_TRUE(test::control<QSpinBox>(w, "UpDown1")->isEnabled());
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
}

} // namespace
} // namespace zk

namespace zk {
namespace {

// A device chosen in the options that cannot be opened: the engine's message,
// and the device that last played is chosen again.
TEST(Playback, FailingDeviceGivesItsMessageAndTheWorkingOneComesBack)
{
    test::Frame f;
    ASSERT_NE(windowPlaying(f, *test::smallSong(), "play.zk2"), nullptr);
    Playback& play = f.form->playbackLink()->control();
    const int working = play.Device();
    f.form->PlayFromStart();
    ASSERT_TRUE(f.form->isPlaying());
    f.form->StopPlayback();

    Settings s = f.form->currentSettings();
    s.WODevice = 99;
    s.BufLen_ms = 250;
    f.form->applySettings(s, ApplyMode::Dialog);
    ASSERT_EQ(play.Device(), 99);
    QString text;
    test::answerNextBox(QMessageBox::Ok, &text);
    f.form->PlayFromStart();
    EXPECT_FALSE(f.form->isPlaying());
    EXPECT_NE(text.indexOf("99"), -1) << text.toStdString();
    EXPECT_EQ(play.Device(), working);
    EXPECT_EQ(f.form->emulator().Config().Settings().BufLen_ms, 100);
    f.form->PlayFromStart(); // and it plays again
    EXPECT_TRUE(f.form->isPlaying());
    f.form->StopPlayback();
}

} // namespace
} // namespace zk
