// Window rules as a user meets them: the close question after a cancelled
// Exit, the frame's caption, the position list's clicks, Shift+arrows and
// typed numbers, the pattern view after a line-count change, tiling, and the
// settings file's folder and reset.
#include <gtest/gtest.h>

#include <algorithm>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "app/window_geometry.h"
#include "dialogs/import_notes.h"
#include "editor/child_window.h"
#include "editor/editor_globals.h"
#include "editor/position_list.h"
#include "editor/position_menu.h"
#include "editor/sound_view.h"
#include "editor/tracks_view.h"
#include "formats/ini_file.h"
#include "formats/module_loader.h"
#include "gui_support.h"

namespace zk {
namespace {

using test::Frame;

// Changes a note in the pattern the window currently shows, through the window's own editor. The
// Exit test counts on this leaving the module modified, which is what makes a window ask before it
// closes.
void edit(TMDIChild* w, int note)
{
    w->editor().ChangeNote(w->patternNumber(), 0, note, 0);
}

// Exit asks each modified window in turn. A "No" given to the first window must not stick when the
// second answers "Cancel", so the test edits, cancels, closes one window alone and then exits for
// good, checking after each step that the questions still come.
TEST(WindowRules, ACancelledExitLeavesEveryWindowAskingAgain)
{
    Frame f;
    TMDIChild* a = f.form->CreateModuleWindow();
    TMDIChild* b = f.form->CreateModuleWindow();
    edit(a, 10);
    edit(b, 11);
    // The answers are queued before close(), because the boxes appear inside that call. The first
    // box gets "No" and the second "Cancel", and the cancel makes close() return false with both
    // windows kept.
    test::answerBoxes({ QMessageBox::No, QMessageBox::Cancel });
    EXPECT_FALSE(f.form->close());
    QApplication::processEvents();
    ASSERT_EQ(f.form->GetChildsCount(), 2);
    EXPECT_TRUE(a->isModified()); // "No" discards only when the window really closes

    // a changes again and is closed on its own: it asks (Cancel keeps it).
    edit(a, 12);
    // The box's text is captured as proof that a question was asked: had the window closed or
    // stayed without one, the string would still be empty and the "Edition " check would fail.
    QString text;
    test::answerNextBox(QMessageBox::Cancel, &text);
    a->subWindow()->close();
    QApplication::processEvents();
    EXPECT_EQ(f.form->GetChildsCount(), 2);
    EXPECT_TRUE(text.startsWith("Edition "));

    // Both ask at the next Exit.
    test::answerBoxes({ QMessageBox::No, QMessageBox::No });
    // Two answers are queued because both modules are still modified. With no cancel among them,
    // close() now goes through and returns true.
    EXPECT_TRUE(f.form->close());
}

// Closing the active window hands activation to another one, and the frame's title must follow. A
// load that fails must then leave the title, the window count and the place of an existing window
// as they were, and closing the last window brings back the bare program name.
TEST(WindowRules, TheCaptionFollowsTheActiveWindowAndAFailedLoadChangesNothing)
{
    Frame f;
    TMDIChild* a = f.form->CreateModuleWindow();
    TMDIChild* b = f.form->CreateModuleWindow();
    TMDIChild* c = f.form->CreateModuleWindow();
    (void)c;
    f.form->mdiArea()->setActiveSubWindow(b->subWindow());
    QApplication::processEvents();
    b->subWindow()->close();
    // Closing and activating sub-windows works partly through posted events, and handling one may
    // post another, so the queue is run several times before the title is read.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    TMDIChild* active = f.form->activeChild();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(f.form->windowTitle(), active->caption() + " - Zelvik Tracker II");

    const QString bad = f.path("bad.zk2");
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a module\n");
    file.close();
    // The title and the place are recorded just before the failed load, so the comparison below
    // sees that load's effect and nothing earlier.
    const QString caption = f.form->windowTitle();
    const QRect place = a->subWindow()->geometry();
    // The reply has to be prepared first: the error box opens during CreateModuleWindow(), which
    // returns nullptr once the box is answered.
    test::answerNextBox(QMessageBox::Ok);
    EXPECT_EQ(f.form->CreateModuleWindow(bad), nullptr);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_EQ(f.form->GetChildsCount(), 2);
    EXPECT_EQ(a->subWindow()->geometry(), place);
    EXPECT_EQ(f.form->windowTitle(), caption);

    // subWindowList() returns a list of its own, so closing windows does not change the list being
    // walked.
    for (QMdiSubWindow* s : f.form->mdiArea()->subWindowList())
        s->close();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_EQ(f.form->windowTitle(), "Zelvik Tracker II");
}

// Follows one position list through selection by keys, selection by mouse and typed numbers. The
// steps build on each other: the patterns set at the start identify the clicked cell later, and
// the Ctrl+L in the typing part sets the loop position that the menu part starts from.
TEST(WindowRules, PositionListClicksShiftArrowsAndTypedNumbers)
{
    Frame f;
    TMDIChild* w = f.form->CreateModuleWindow();
    TPositionGrid* g = w->positionList();
    // Positions 1 to 5 each get the pattern of their own number, so a pattern number read back
    // later tells which position was selected.
    for (int p = 1; p < 6; ++p)
        w->ChangePositionValue(p, p);
    g->setFocus();
    // Position 1 becomes the anchor. Two steps right give 1-3, a step left gives 1-2, the next
    // gives 1-1, and the one after that passes the anchor and gives 0-1.
    g->selectByUser(1);
    QTest::keyClick(g, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(g, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(g->selLeft(), 1);
    EXPECT_EQ(g->selRight(), 3);
    QTest::keyClick(g, Qt::Key_Left, Qt::ShiftModifier); // the free end comes back: the range shrinks
    EXPECT_EQ(g->selRight(), 2);
    QTest::keyClick(g, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(g, Qt::Key_Left, Qt::ShiftModifier); // past the anchor: the range turns
    EXPECT_EQ(g->selLeft(), 0);
    EXPECT_EQ(g->selRight(), 1);

    // A click inside a selected range selects that one cell and its pattern.
    g->setSelection(2, 4);
    // The fourth cell starts at 3 * CellWidth, so five pixels further is inside position 3, in the
    // middle of the selected range 2-4.
    const QPoint inside(3 * TPositionGrid::CellWidth + 5, 5);
    // The list's cells lie in its viewport, so the click goes there and its coordinates are
    // relative to the viewport.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, inside);
    EXPECT_EQ(g->selLeft(), 3);
    EXPECT_EQ(g->selRight(), 3);
    EXPECT_EQ(w->patternNumber(), 3);

    // "1", Ctrl+L, "2" types 2: any other key ends the number.
    g->selectByUser(4);
    // If Ctrl+L did not end the number, the second digit would be added to the first and the
    // position would get 12 instead of 2. Ctrl+L also moves the loop to position 4, which is
    // checked below.
    QTest::keyClick(g, Qt::Key_1);
    QTest::keyClick(g, Qt::Key_L, Qt::ControlModifier);
    QTest::keyClick(g, Qt::Key_2);
    EXPECT_EQ(w->module().Positions.Pattern[4], 2);
    // The same through the position list's menu, here on the loop position itself.
    ASSERT_EQ(w->module().Positions.Loop, 4);
    // A widget gets the keyboard focus only in an active window, so the frame is shown and
    // activated before the list takes the focus.
    f.form->show();
    f.form->mdiArea()->setActiveSubWindow(w->subWindow());
    QApplication::setActiveWindow(f.form.get());
    g->setFocus();
    QApplication::processEvents();
    TPositionMenu* menu = f.form->positionMenu();
    QAction* setLoop = nullptr;
    // The command is looked up by its visible text. Renaming it makes the ASSERT below stop the
    // test before the null pointer is used.
    for (QAction* a : menu->actions())
        if (a->text() == "Set loop position")
            setLoop = a;
    ASSERT_NE(setLoop, nullptr);
    // Opens the menu by the list's own signal, as a right click would, and runs the command. The
    // ASSERT returns from the lambda alone, so after a failure there the test body still goes on.
    const auto fromMenu = [&] {
        emit g->customContextMenuRequested(QPoint(5, 5));
        ASSERT_TRUE(setLoop->isEnabled());
        setLoop->trigger();
        menu->close();
    };
    // The loop is already on position 4, so the command has nothing to move here, yet it must
    // still end the number: 1, menu, 3 gives 3 and not 13.
    QTest::keyClick(g, Qt::Key_1);
    fromMenu();
    QTest::keyClick(g, Qt::Key_3);
    EXPECT_EQ(w->module().Positions.Pattern[4], 3);
    // Left goes from position 4 to 3. There the menu really moves the loop, and 1, menu, 2 must
    // give 2 and not 12.
    QTest::keyClick(g, Qt::Key_Left);
    QTest::keyClick(g, Qt::Key_1);
    fromMenu();
    QTest::keyClick(g, Qt::Key_2);
    EXPECT_EQ(w->module().Positions.Pattern[3], 2);
    EXPECT_EQ(w->module().Positions.Loop, 3);
}

TEST(WindowRules, ALineCountChangeResetsTheViewToItsCentre)
{
    Frame f;
    TMDIChild* w = f.form->CreateModuleWindow();
    TTracks* t = w->tracks();
    t->goToLine(20, false);
    ASSERT_EQ(t->CentreLine, 20);
    EditorGlobals& g = editorGlobals();
    const int keep = f.form->settings.TrackNumberOfLines;
    f.form->settings.TrackNumberOfLines = 21;
    // The new count is announced by this flag, which has to be set while redrawAll() runs. The
    // flag and the setting are both put back before the checks, so a failed check cannot leave
    // them changed.
    g.linesChanged = true;
    w->redrawAll();
    g.linesChanged = false;
    f.form->settings.TrackNumberOfLines = keep;
    EXPECT_EQ(t->VisibleLines, 21);
    EXPECT_EQ(t->CentreRow, 10);
    EXPECT_EQ(t->CentreLine, 0);
    EXPECT_EQ(t->CursorRow, 10);
}

// With true the windows lie one above the other, sharing their left edge and each as wide as the
// area; with false they stand side by side, sharing their top edge and each as high as the area.
TEST(WindowRules, TilingFollowsItsDirection)
{
    Frame f;
    TMDIChild* a = f.form->CreateModuleWindow();
    TMDIChild* b = f.form->CreateModuleWindow();
    f.form->tileWindows(true);
    QRect ra = a->subWindow()->geometry(), rb = b->subWindow()->geometry();
    EXPECT_EQ(ra.x(), rb.x());
    EXPECT_NE(ra.y(), rb.y());
    EXPECT_EQ(ra.width(), f.form->mdiArea()->viewport()->width());
    f.form->tileWindows(false);
    ra = a->subWindow()->geometry();
    rb = b->subWindow()->geometry();
    EXPECT_EQ(ra.y(), rb.y());
    EXPECT_NE(ra.x(), rb.x());
    EXPECT_EQ(ra.height(), f.form->mdiArea()->viewport()->height());
}

// Loading settings creates the missing folders of the path, even several levels deep, although the
// file itself does not exist yet. A reset that cannot write returns a failed Status naming the
// file.
TEST(WindowRules, SettingsFolderIsMadeOnOpeningAndAFailedResetSaysWhy)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("new/folder/config.ini");
    IniFile::load(path.toStdString());
    EXPECT_TRUE(QFileInfo(dir.filePath("new/folder")).isDir());

    // A folder in the file's place cannot be written.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("taken/config.ini")));
    // A folder named config.ini occupies the path, so opening it for writing fails whatever rights
    // the user has.
    const Status refused = TMainForm::ResetOptions(dir.filePath("taken/config.ini"));
    EXPECT_FALSE(refused.ok());
    EXPECT_NE(refused.message().find("config.ini"), std::string::npos);
    // The same call on an ordinary path succeeds, which shows that the refusal above came from the
    // path.
    EXPECT_TRUE(TMainForm::ResetOptions(path).ok());
}

} // namespace
} // namespace zk

namespace zk {
namespace {

// A saved place is shrunk and moved until it lies on a screen that exists now. 32 pixels stay free
// at the top, so the tallest window on a 700 high screen is 668. A window saved at x = 1500, 800
// wide, moves to 1024 - 800 = 224 when the second screen is gone, and stays put when it is there.
TEST(WindowGeometry, SavedPlacesComeBackInsideTheScreens)
{
    const QList<QRect> one { QRect(0, 0, 1024, 700) };
    const QList<QRect> two { QRect(0, 0, 1024, 700), QRect(1024, 0, 1600, 1000) };
    // Sizes below this are raised to it: the saved -5 by -9 comes back as 545 by 200.
    const QSize minimum(545, 200);
    struct Case {
        const char* what;
        QRect saved;
        QList<QRect> screens;
        QRect expected;
    } cases[] = {
        { "inside stays", QRect(100, 80, 600, 400), one, QRect(100, 80, 600, 400) },
        { "above the top: the title bar shows", QRect(100, -40, 600, 400), one, QRect(100, 32, 600, 400) },
        { "larger than the screen", QRect(0, 0, 1600, 1000), one, QRect(0, 32, 1024, 668) },
        { "on a screen that is gone", QRect(1500, 100, 800, 600), one, QRect(224, 100, 800, 600) },
        { "on the second screen", QRect(1500, 100, 800, 600), two, QRect(1500, 100, 800, 600) },
        { "negative size", QRect(10, 40, -5, -9), one, QRect(10, 40, 545, 200) },
        { "far away and huge", QRect(-90000, 90000, 99999, 99999), one, QRect(0, 32, 1024, 668) },
    };
    for (const auto& c : cases)
        EXPECT_EQ(fitIntoScreens(c.saved, c.screens, minimum), c.expected) << c.what;
}

// Places are client rectangles, but the borders and title bar around them must fit too. On a 700
// high screen the client gets at most 700 - 24 - 1 = 675 lines, starting at y = 24; under a panel
// 30 high it starts at 30 + 24 = 54. When the screen is narrower than the minimum width, the
// screen wins: 400 - 1 - 1 = 398, although the minimum is 545.
TEST(WindowGeometry, TheWholeFrameIsBroughtInsideTheAvailableArea)
{
    const QMargins frame(1, 24, 1, 1); // borders and a title bar
    const QSize minimum(545, 200);
    struct Case {
        const char* what;
        QRect client, available, expected;
    } cases[] = {
        { "inside stays", QRect(100, 30, 600, 400), QRect(0, 0, 1024, 700), QRect(100, 30, 600, 400) },
        { "as tall as the screen: the title bar makes room", QRect(100, 20, 827, 700), QRect(0, 0, 1024, 700),
            QRect(100, 24, 827, 675) },
        { "taller than the screen", QRect(99, 39, 827, 1025), QRect(0, 0, 1600, 1000),
            QRect(99, 24, 827, 975) },
        { "a panel at the top", QRect(10, 0, 600, 400), QRect(0, 30, 1024, 670), QRect(10, 54, 600, 400) },
        { "off to the right and wider", QRect(900, 50, 1200, 400), QRect(0, 0, 1024, 700),
            QRect(1, 50, 1022, 400) },
        { "a screen narrower than the least width", QRect(0, 0, 600, 300), QRect(0, 0, 400, 300),
            QRect(1, 24, 398, 275) },
    };
    for (const auto& c : cases) {
        const QRect got = fitFrameInto(c.client, frame, c.available, minimum);
        EXPECT_EQ(got, c.expected) << c.what;
        // Adding the margins back gives the outer frame, which must lie wholly in the available
        // area whatever the expected numbers in the table say.
        EXPECT_TRUE(c.available.contains(got.marginsAdded(frame))) << c.what;
    }
    // The margins are the differences between outer and client rectangle: left 100 - 99 = 1, top
    // 24 - 0 = 24, right 928 - 927 = 1, bottom 725 - 724 = 1.
    EXPECT_EQ(frameMarginsOf(QRect(99, 0, 829, 725), QRect(100, 24, 827, 700)), frame);
}

// Saves and restores the window's place ten times through the same file. Mixing up frame and
// client coordinates would shift the window a little at each start, and the comparison with the
// first run would catch it.
TEST(WindowGeometry, ThePlaceRoundTripsWithoutDrift)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("cfg/config.ini");
    // Widgets need the application object, and this test makes its form directly instead of
    // through Frame.
    test::app();
    QRect first;
    for (int run = 0; run < 10; ++run) {
        TMainForm f(path);
        f.show();
        QApplication::processEvents();
        if (run == 0) {
            f.setGeometry(60, 70, 640, 420);
            // The reference is read back from the window, so an adjustment made when the geometry
            // was set is part of it and does not count as drift.
            first = f.geometry();
        }
        EXPECT_EQ(f.geometry(), first) << "run " << run;
        f.close();
    }
}

} // namespace
} // namespace zk

namespace zk {
namespace {

// The number of visible lines follows the sub-window's height in both directions, while the centre
// row stays at half of it and the cursor keeps its pattern line.
TEST(WindowGeometry, ThePatternViewGrowsWithItsWindowAroundTheCentre)
{
    test::Frame f;
    f.form->resize(1000, 1000);
    TMDIChild* w = f.form->CreateModuleWindow();
    QMdiSubWindow* s = w->subWindow();
    s->showNormal();
    w->AutoResizeForm();
    TTracks* t = w->tracks();
    ASSERT_EQ(t->VisibleLines, liveSettings().TrackNumberOfLines);
    t->goToLine(10, false);
    int last = t->VisibleLines;
    // The steps add up: the window is 6, then 19, then 59 line heights taller than at the start,
    // and each step must show more lines than the one before.
    for (int extra : { 6, 13, 40 }) {
        s->resize(s->width(), s->height() + extra * t->CharHeight);
        QApplication::processEvents();
        EXPECT_GT(t->VisibleLines, last) << extra;
        last = t->VisibleLines;
        EXPECT_EQ(t->CentreRow, t->VisibleLines / 2);
        EXPECT_EQ(t->cursorLine(), 10); // the cursor keeps its line
        // The view keeps one row more than the lines it counts as visible.
        EXPECT_EQ(t->rows().size(), static_cast<size_t>(t->VisibleLines + 1));
    }
    // Smaller than the setting's rows, down to a few: nothing is cut.
    s->resize(s->width(), 300);
    QApplication::processEvents();
    EXPECT_LT(t->VisibleLines, liveSettings().TrackNumberOfLines);
    EXPECT_GE(t->VisibleLines, 1);
    // The counted lines must fit in the view's height as whole lines, so the last one is not cut
    // off at the bottom.
    EXPECT_LE(t->VisibleLines * t->CharHeight, t->height());
}

} // namespace
} // namespace zk

namespace zk {
namespace {

// Notes from several imports gather in one window that does not block the work, with the latest
// file on top. Once turned off, a further import neither shows the window nor adds to its text.
TEST(ImportNotes, ShownBesideTheWorkNewestFirstUntilTurnedOff)
{
    test::Frame f;
    f.form->showImportNotes("/m/one.asc", { "initial speed 0 was set to 1" });
    f.form->showImportNotes("/m/two.stc", { "a channel line without an end was cut", "second note" });
    ImportNotesDialog* d = f.form->importNotes();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->isModal());
    const QString text = d->text();
    // Each file gives a heading line with its path and a colon, then its notes, one a line,
    // indented by two spaces.
    EXPECT_TRUE(text.startsWith("/m/two.stc:\n  a channel line without an end was cut\n  second note\n"));
    EXPECT_TRUE(text.contains("/m/one.asc:\n  initial speed 0 was set to 1"));
    d->findChild<QCheckBox*>("ImportNotesOff")->setChecked(true);
    // The window is hidden by hand, so the visibility check below tells whether the next import
    // would bring it back.
    d->hide();
    f.form->showImportNotes("/m/three.pt2", { "more" });
    EXPECT_FALSE(d->isVisible());
    EXPECT_FALSE(d->text().contains("three"));
}

// Opens a file of noise under a module's extension. The loader accepts it, and the doubt about its
// contents has to come before any other note on the file.
TEST(ImportNotes, AFileThatLooksLikeGarbageIsFlaggedFirst)
{
    test::Frame f;
    const QString path = f.path("junk.stc");
    QFile junk(path);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    QByteArray bytes(3000, '\0');
    // A fixed start value gives the same bytes on every run. The arithmetic wraps at 32 bits, and
    // the top byte is taken because the low bits of such a generator repeat quickly; the first
    // byte is 211.
    uint32_t x = 12345;
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    junk.write(bytes);
    junk.close();
    ASSERT_NE(f.form->CreateModuleWindow(path), nullptr); // it opens, but says what it thinks
    ImportNotesDialog* d = f.form->importNotes();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->text().startsWith(path + ":\n  this does not look like a real .stc module ("))
        << d->text().toStdString();
}

} // namespace
} // namespace zk

namespace zk {
namespace {

// Visible menus and their direct submenus need an & in their text, to be reachable by Alt and a
// letter; plain commands are not checked.
TEST(KeyboardReach, EveryMenuHasAMnemonicAndF10OpensTheBar)
{
    test::Frame f;
    for (QAction* m : f.form->menuBar()->actions()) {
        if (m->isVisible() && m->menu()) {
            EXPECT_TRUE(m->text().contains('&')) << m->text().toStdString();
            for (QAction* item : m->menu()->actions()) {
                if (item->menu()) {
                    EXPECT_TRUE(item->text().contains('&')) << item->text().toStdString();
                }
            }
        }
    }
    f.form->activateWindow();
    // Keys reach the menu bar as a user's would only in an active window, and activation arrives
    // later, through events.
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.form.get()));
    QTest::keyClick(f.form.get(), Qt::Key_F10);
    EXPECT_EQ(f.form->menuBar()->activeAction(), f.form->menuBar()->actions().front());
    EXPECT_EQ(f.form->action("FileClose1")->shortcut(), QKeySequence("Ctrl+F4"));
}

// Creating a module by the New command must leave the focus in the pattern, so that typing can
// begin at once. The focus is settled through events, hence the few passes before it is read.
TEST(KeyboardReach, AfterNewThePatternViewHasTheFocus)
{
    test::Frame f;
    f.form->activateWindow();
    f.form->FileNew1Execute();
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    TMDIChild* w = f.form->activeChild();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), w->tracks());
}

} // namespace
} // namespace zk

namespace zk {
namespace {

// fitWindowsIntoFrame() brings a window that was moved out of reach back beside the other one,
// without making either pattern view narrower than its minimum.
TEST(WindowGeometry, TwoWindowsShareAFrameThatHoldsTheirPatternLines)
{
    test::Frame f;
    f.form->resize(1500, 900);
    TMDIChild* a = f.form->CreateModuleWindow();
    TMDIChild* b = f.form->CreateModuleWindow();
    // The size is set again after the windows exist, so the test starts from this width even if
    // creating them resized the frame.
    f.form->resize(1500, 900);
    QApplication::processEvents();
    b->subWindow()->move(1200, 0); // past the frame's right edge
    f.form->fitWindowsIntoFrame();
    QApplication::processEvents(); // the scroll bars follow
    const QRect area = f.form->mdiArea()->viewport()->rect();
    for (TMDIChild* w : { a, b }) {
        EXPECT_TRUE(area.contains(w->subWindow()->geometry())) << w->caption().toStdString();
        EXPECT_GE(w->tracks()->width(), w->tracks()->minimumWidth());
    }
    EXPECT_EQ(a->subWindow()->geometry().top(), b->subWindow()->geometry().top()); // side by side
}

// The sub-window paints its title bar itself, so there is no button widget to click. The test asks
// the style where the close box lies and sends the mouse events there.
TEST(WindowGeometry, AnEditorWindowClosesFromItsCloseBox)
{
    test::Frame f;
    TMDIChild* a = f.form->CreateModuleWindow();
    TMDIChild* b = f.form->CreateModuleWindow();
    QApplication::processEvents();
    QMdiSubWindow* sub = b->subWindow();
    QStyleOptionTitleBar opt;
    // initFrom() fills in the general state but not the title bar's flags and parts; without them
    // the style would not know that there is a close box to place.
    opt.initFrom(sub);
    opt.subControls = QStyle::SC_All;
    opt.titleBarFlags = sub->windowFlags();
    opt.titleBarState = sub->windowState();
    opt.rect = QRect(0, 0, sub->width(), sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, sub));
    const QRect box
        = sub->style()->subControlRect(QStyle::CC_TitleBar, &opt, QStyle::SC_TitleBarCloseButton, sub);
    ASSERT_TRUE(box.isValid()) << "no close box";
    // The pointer clears itself when the window is deleted, whereas sub would be left dangling.
    QPointer<QMdiSubWindow> watched(sub);
    // The title bar presses what the pointer is over.
    const QPointF at = box.center();
    const QPointF global = sub->mapToGlobal(at);
    QMouseEvent move(QEvent::MouseMove, at, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(sub, &move);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(sub, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(sub, &release);
    // Deletion by deleteLater() waits for control to return to the event loop, which does not
    // happen inside a test body, so the pending deletions are carried out here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(f.form->mdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(f.form->mdiArea()->subWindowList().front(), a->subWindow());
}

// Three windows at their minimum width do not fit next to each other in this frame, so they are
// staggered: each starts further right than the one before, and all stay inside the area.
TEST(WindowGeometry, WindowsTooWideForColumnsOverlapInsideTheFrame)
{
    test::Frame f;
    f.form->resize(1020, 700);
    std::vector<TMDIChild*> windows;
    for (int i = 0; i < 3; ++i)
        windows.push_back(f.form->CreateModuleWindow());
    f.form->resize(1020, 700);
    QApplication::processEvents();
    windows[2]->subWindow()->move(1500, 0);
    f.form->fitWindowsIntoFrame();
    QApplication::processEvents(); // the scroll bars follow
    const QRect area = f.form->mdiArea()->viewport()->rect();
    // Starting at -1 lets the first window stand at the very left edge, x = 0.
    int left = -1;
    for (TMDIChild* w : windows) {
        const QRect g = w->subWindow()->geometry();
        EXPECT_TRUE(area.contains(g)) << w->caption().toStdString(); // nothing past a scroll bar
        EXPECT_GE(w->tracks()->width(), w->tracks()->minimumWidth());
        EXPECT_GT(g.left(), left); // in creation order, each title bar showing
        left = g.left();
    }
}

} // namespace
} // namespace zk

namespace zk {
namespace {

// The tip is made from the command's text and its current shortcut, so reassigning the key must
// change the tip as well.
TEST(ToolBar, EveryCommandHasAnIconAndItsShortcutInTheTip)
{
    test::Frame f;
    auto* bar = f.form->findChild<QToolBar*>("ToolBar1");
    ASSERT_NE(bar, nullptr);
    for (QAction* a : bar->actions()) {
        if (a->objectName().isEmpty() || a->objectName() == "ToggleChip"
            || a->objectName() == "ToggleChanAlloc")
            continue; // the slider's holder; the toggles show their state as text
        EXPECT_FALSE(a->icon().isNull()) << a->objectName().toStdString();
    }
    EXPECT_EQ(f.form->action("Play1")->toolTip(), "Play from start (F6)");
    f.form->action("Play1")->setShortcut(QKeySequence("F9")); // a hot key reassigned later
    EXPECT_EQ(f.form->action("Play1")->toolTip(), "Play from start (F9)");
    EXPECT_EQ(f.form->action("FileSave1")->toolTip(), "Save (Ctrl+S)");
}

// A text too wide for its cell gets a smaller font, down to 10 pixels at the least, and 4 pixels
// of the cell's width stay free.
TEST(PositionList, EveryCellTextFitsItsCell)
{
    Frame f;
    TMDIChild* w = f.form->CreateModuleWindow();
    TPositionGrid* g = w->positionList();
    for (const char* text : { "0", "84", "L1", "L11", "L84", "..." }) {
        const QFont font = g->cellFont(text);
        EXPECT_LE(QFontMetrics(font).horizontalAdvance(text), TPositionGrid::CellWidth - 4) << text;
        EXPECT_GE(font.pixelSize(), 10) << text; // still readable
    }
    EXPECT_EQ(g->cellFont("7"), g->font()); // what fits keeps the list's font
}

TEST(PositionList, TheSelectionIsDistinctFromEveryPositionColour)
{
    test::Frame f;
    TMDIChild* w = f.form->CreateModuleWindow();
    // darker(170) divides the colour's brightness by 1.7, so 255 becomes 150.
    const QColor sel = w->positionList()->palette().color(QPalette::Highlight).darker(170);
    for (int i = 0; i <= 7; ++i) {
        const QColor c = positionColor(i);
        // The distance is the sum of the differences in red, green and blue, from 0 for equal
        // colours to 765 between black and white.
        const int d = std::abs(c.red() - sel.red()) + std::abs(c.green() - sel.green())
            + std::abs(c.blue() - sel.blue());
        EXPECT_GT(d, 120) << "colour " << i;
    }
}

} // namespace
} // namespace zk

namespace zk {
namespace {

// Plays a saved song and waits until the view has both the chip's registers and the sound of its
// channels, then stops and expects both to fall silent.
TEST(SoundView, ShowsThePlayingChipsRegistersFromTheTap)
{
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    // The variables set above must be in place before the audio opens. SDL's disk driver writes
    // the samples to a file, here /dev/null, so no sound device is needed.
    test::Frame f;
    auto song = test::smallSong();
    const QString path = f.path("scope.zk2");
    ASSERT_TRUE(SaveModuleFile(path.toStdString(), *song, nullptr, SaveFormat::Text).ok());
    ASSERT_NE(f.form->CreateModuleWindow(path), nullptr);
    f.form->action("ShowSound")->setChecked(true);
    auto* view = f.form->findChild<TSoundView*>("SoundView");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    f.form->setLooping(true); // still playing when the pictures come, however late
    f.form->PlayFromStart();
    ASSERT_TRUE(f.form->isPlaying());
    QElapsedTimer clock;
    clock.start();
    bool seen = false, heard = false;
    // Both flags are worked out anew from each picture, so the loop ends when one picture
    // satisfies both, or after 60 seconds, when the checks below tell which was missing.
    while (!(seen && heard) && clock.elapsed() < 60000) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        const SoundPicture& p = view->picture();
        seen = p.chips == 1 && p.frames[0].ToneA != 0;
        // The channel strip hears the emulator's own channels, not the mix.
        heard = std::any_of(p.channels.begin(), p.channels.begin() + 3,
            [](const auto& c) { return std::any_of(c.begin(), c.end(), [](int16_t v) { return v > 0; }); });
    }
    EXPECT_TRUE(seen) << "no picture of the playing song";
    EXPECT_TRUE(heard) << "no channel of the playing song in the strip";
    view->resize(640, 160);
    // The picture is kept for looking at; nothing is compared with it.
    view->grab().save(ZK_BINARY_DIR "/sound_view.png");
    f.form->StopPlayback();
    // Stopped: the scopes and the registers show silence, also after the next frames.
    QTest::qWait(100);
    const SoundPicture& p = view->picture();
    EXPECT_EQ(p.frames[0].ToneA, 0);
    for (const auto& c : p.channels)
        EXPECT_TRUE(std::all_of(c.begin(), c.end(), [](int16_t v) { return v == 0; }));
    f.form->action("ShowSound")->setChecked(false);
    EXPECT_FALSE(view->isVisible());
}

// The first window has to be closed and destroyed before the second reads the same file, hence the
// inner block.
TEST(SoundView, ItsDockIsRememberedInTheSettings)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("cfg/config.ini");
    test::app();
    {
        TMainForm f(path);
        f.show();
        f.action("ShowSound")->setChecked(true);
        f.close();
    }
    TMainForm again(path);
    again.show();
    QApplication::processEvents();
    EXPECT_TRUE(again.action("ShowSound")->isChecked());
    EXPECT_TRUE(again.findChild<TSoundView*>("SoundView")->isVisible());
}

} // namespace
} // namespace zk

namespace zk {
namespace {

// A channel counts as muted only while tone, noise and envelope are all off: three clicks fade the
// middle column, and turning the tone back on is enough to clear it.
TEST(PatternView, AMutedChannelsColumnIsDrawnFaded)
{
    test::Frame f;
    TMDIChild* w = f.form->CreateModuleWindow();
    EXPECT_EQ(w->tracks()->mutedDisplayColumns(), (std::array<bool, 3> { false, false, false }));
    for (int k = 0; k < 3; ++k)
        test::channelToggle(w, 1, k)->click(); // channel B: tone, noise and envelope off
    EXPECT_EQ(w->tracks()->mutedDisplayColumns(), (std::array<bool, 3> { false, true, false }));
    test::channelToggle(w, 1, 0)->click(); // its tone back: not muted
    EXPECT_EQ(w->tracks()->mutedDisplayColumns(), (std::array<bool, 3> { false, false, false }));
}

} // namespace
} // namespace zk
