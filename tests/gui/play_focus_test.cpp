// The composer's loop: after playback stops, whichever way (Esc, the end of
// the song, a stop from another window), the keyboard is back where it was
// before, or in the pattern view, and a note key typed then lands in the
// pattern. Ctrl+` always reaches the pattern view. The control with the
// keyboard is framed in the theme's colour.
#include <gtest/gtest.h>

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTabWidget>

#include "core/instrument_edit.h"
#include "editor/child_window.h"
#include "editor/editor_globals.h"
#include "editor/ornament_editor.h"
#include "editor/ornaments_page.h"
#include "editor/position_list.h"
#include "editor/sample_editor.h"
#include "editor/samples_page.h"
#include "editor/test_line.h"
#include "editor/tracks_view.h"
#include "formats/module_loader.h"
#include "gui_support.h"

namespace zk {
namespace {

using test::Frame;

// A song of one position over pattern 0 with `lines` lines at `speed`;
// channel B sounds on line 0, channel A stays empty for the notes typed.
TMDIChild* openSong(Frame& f, const char* name, int lines, int speed)
{
    auto m = NewModule();
    m->Speed = static_cast<uint8_t>(speed);
    TPattern& p = m->ensurePattern(0);
    p.Length = lines;
    p.Lines[0].Channel[1].Note = 40;
    p.Lines[0].Channel[1].Sample = 1;
    p.Lines[0].Channel[1].Volume = 15;
    TSample& s = m->ensureSample(1);
    s.Length = 1;
    s.Ticks[0].Amplitude = 15;
    s.Ticks[0].ToneOn = true;
    m->Positions.Length = 1;
    m->Positions.Pattern[0] = 0;
    const QString path = f.path(name);
    EXPECT_TRUE(SaveModuleFile(path.toStdString(), *m, nullptr, SaveFormat::Text).ok());
    return f.form->CreateModuleWindow(path);
}

// Plays until stopped (64 lines at speed 6: about eight seconds).
TMDIChild* openLongSong(Frame& f, const char* name)
{
    return openSong(f, name, 64, 6);
}

// Ends almost at once (one line at speed 1).
TMDIChild* openShortSong(Frame& f, const char* name)
{
    return openSong(f, name, 1, 1);
}

void activate(Frame& f, TMDIChild* w)
{
    f.form->mdiArea()->setActiveSubWindow(w->subWindow());
    QApplication::setActiveWindow(f.form.get());
    QApplication::processEvents();
}

// Keys as a user types them: to whatever has the keyboard, else to the
// active window (while playback holds the pattern view, nothing may).
void type(Qt::Key key, Qt::KeyboardModifiers mods = {})
{
    QWidget* to = QApplication::focusWidget();
    if (!to)
        to = QApplication::activeWindow();
    ASSERT_NE(to, nullptr) << "no window takes keys";
    QTest::keyClick(to, key, mods);
    QApplication::processEvents();
}

// Q is a note key (C of the octave): typed into channel A's empty note
// column, it must land on the cursor's line.
void expectNoteLands(TMDIChild* w)
{
    ASSERT_EQ(QApplication::focusWidget(), w->tracks());
    TTracks* t = w->tracks();
    type(Qt::Key_Home); // the line's first column
    for (int i = 0; i < 8 && t->CursorColumn < 8; ++i)
        type(Qt::Key_Right);
    ASSERT_EQ(t->CursorColumn, 8); // channel A's note
    const int line = t->cursorLine();
    const TPattern* before = w->module().pattern(w->patternNumber());
    ASSERT_TRUE(!before || before->Lines[static_cast<size_t>(line)].Channel[0].Note == NoteEmpty);
    type(Qt::Key_Q);
    const TPattern* p = w->module().pattern(w->patternNumber());
    ASSERT_NE(p, nullptr);
    EXPECT_LT(p->Lines[static_cast<size_t>(line)].Channel[0].Note, 96) << "no note on line " << line;
}

// The song of w plays (F6) while `focus` has the keyboard.
void playFrom(Frame& f, TMDIChild* w, QWidget* focus)
{
    activate(f, w);
    focus->setFocus();
    QApplication::processEvents();
    type(Qt::Key_F6);
}

// The sound has stopped (at the song's end, or by the stop just typed).
bool stopped(Frame& f)
{
    const bool done = test::waitFor([&] { return !f.form->isPlaying(); });
    QApplication::processEvents();
    return done;
}

TEST(PlayFocus, EscapeGivesThePatternViewItsKeyboardBack)
{
    Frame f;
    TMDIChild* w = openLongSong(f, "esc.zk2");
    playFrom(f, w, w->tracks());
    ASSERT_TRUE(f.form->isPlaying());
    type(Qt::Key_Escape);
    ASSERT_TRUE(stopped(f));
    expectNoteLands(w);
}

TEST(PlayFocus, TheEndOfTheSongGivesTheKeyboardBackToWhereItWas)
{
    Frame f;
    TMDIChild* w = openShortSong(f, "end.zk2");
    // The position list had the keyboard: it gets it back.
    playFrom(f, w, w->positionList());
    ASSERT_TRUE(stopped(f)) << "the song did not end";
    EXPECT_EQ(QApplication::focusWidget(), w->positionList());
    // The pattern view likewise, after a sample built on the Samples tab.
    type(Qt::Key_1, Qt::ControlModifier);
    ASSERT_EQ(QApplication::focusWidget(), w->samplesPage()->list());
    type(Qt::Key_T); // the tone on in tick 0
    type(Qt::Key_QuoteLeft, Qt::ControlModifier);
    ASSERT_EQ(QApplication::focusWidget(), w->tracks());
    type(Qt::Key_F6);
    ASSERT_TRUE(stopped(f)) << "the song did not end";
    expectNoteLands(w);
}

TEST(PlayFocus, AStopFromAnotherWindowLeavesEachWindowItsKeyboard)
{
    Frame f;
    TMDIChild* a = openLongSong(f, "a.zk2");
    TMDIChild* b = f.form->CreateModuleWindow();
    playFrom(f, a, a->tracks());
    ASSERT_TRUE(f.form->isPlaying());
    // The user goes to the other window and stops the sound from there.
    activate(f, b);
    ASSERT_EQ(QApplication::focusWidget(), b->tracks());
    type(Qt::Key_Escape);
    ASSERT_TRUE(stopped(f));
    expectNoteLands(b);
    activate(f, a);
    expectNoteLands(a);
}

TEST(PlayFocus, CtrlBackquoteReachesThePatternViewAlsoDuringPlayback)
{
    Frame f;
    TMDIChild* w = openLongSong(f, "ctrl.zk2");
    playFrom(f, w, w->positionList());
    ASSERT_TRUE(f.form->isPlaying());
    // During playback the pattern view takes no keys; it gets them once the sound stops.
    type(Qt::Key_QuoteLeft, Qt::ControlModifier);
    type(Qt::Key_Escape);
    ASSERT_TRUE(stopped(f));
    expectNoteLands(w);
    // From a place that is not in the window at all (nothing has the keyboard).
    QWidget* had = QApplication::focusWidget();
    had->clearFocus();
    QApplication::processEvents();
    QTest::keyClick(f.form.get(), Qt::Key_QuoteLeft, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), w->tracks());
}

// A note on an empty sample sounds nothing: the status bar names the sample
// and where to shape it, until the sample sounds.
TEST(PlayFocus, ANoteOnAnEmptySampleSaysWhichAndWhere)
{
    Frame f;
    TMDIChild* w = f.form->CreateModuleWindow();
    activate(f, w);
    w->tracks()->setFocus();
    QApplication::processEvents();
    expectNoteLands(w);
    EXPECT_EQ(f.form->statusBar()->currentMessage(), emptySampleText(1));
    // Sample 1 with its tone on at volume F on tick 0.
    type(Qt::Key_1, Qt::ControlModifier);
    ASSERT_EQ(QApplication::focusWidget(), w->samplesPage()->list());
    type(Qt::Key_T);
    type(Qt::Key_End);
    type(Qt::Key_Left);
    type(Qt::Key_F);
    ASSERT_FALSE(sampleIsSilent(w->module().sample(1)));
    type(Qt::Key_QuoteLeft, Qt::ControlModifier);
    f.form->statusBar()->clearMessage();
    type(Qt::Key_Down);
    expectNoteLands(w);
    EXPECT_NE(f.form->statusBar()->currentMessage(), emptySampleText(1));
}

// The frame of the control with the keyboard, in the theme's text colour.
TEST(FocusMark, TheControlWithTheKeyboardIsFramed)
{
    Frame f;
    TMDIChild* w = f.form->CreateModuleWindow();
    activate(f, w);
    const QColor mark = editorGlobals().colors.TrkClTxt;
    struct Control {
        const char* name;
        int page;
        QWidget* widget;
    } controls[] = {
        { "pattern view", 0, w->tracks() },
        { "sample list", 1, w->samplesPage()->list() },
        { "sample test line", 1, w->samplesPage()->testLine() },
        { "ornament grid", 2, w->ornamentsPage()->grid() },
        { "ornament test line", 2, w->ornamentsPage()->testLine() },
    };
    for (const Control& c : controls) {
        w->showPage(c.page);
        c.widget->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(c.widget->hasFocus()) << c.name;
        const QImage with = c.widget->grab().toImage();
        EXPECT_EQ(with.pixelColor(0, 1), mark) << c.name;
        EXPECT_EQ(with.pixelColor(with.width() - 1, with.height() - 1), mark) << c.name;
        c.widget->clearFocus();
        QApplication::processEvents();
        const QImage without = c.widget->grab().toImage();
        EXPECT_NE(without.pixelColor(0, 1), mark) << c.name;
    }
}

} // namespace
} // namespace zk
