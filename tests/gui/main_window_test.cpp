// The main window: every command from its key or menu entry, captions and
// window numbering, recent files, channel allocation, the close prompt and
// the window list.
#include <gtest/gtest.h>

#include "formats/module_loader.h"
#include <QAction>
#include <QClipboard>
#include <QDialog>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>

#include "dialogs/global_transposition.h"
#include "dialogs/toggle_samples.h"
#include "dialogs/tracks_manager.h"
#include "editor/child_window.h"
#include "editor/editor_globals.h"
#include "editor/position_list.h"
#include "editor/tracks_view.h"
#include "gui_support.h"

namespace zk {
namespace {

using test::Frame;

// Closes the next modal window that opens (a file dialog, a message box, a
// dialog) and records its class and title as "Class: title".
void closeNextModal(QString* seen)
{
    // The timer lives on the heap because it must outlast this function: the caller arms it,
    // returns, and only then runs the command whose modal window blocks in its own event loop.
    // Timers still fire inside that loop, which is how the window gets closed. The string behind
    // "seen" must stay alive until then.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, seen] {
        QWidget* modal = QApplication::activeModalWidget();
        // No modal window yet means another try 20 ms later, so it does not matter how long the
        // command takes to open one.
        if (!modal)
            return;
        *seen = QString(modal->metaObject()->className()) + ": " + modal->windowTitle();
        // Rejecting a dialog ends its exec() as a cancel, so the command behind it returns without
        // doing its work. Other widgets have no such result and are simply closed.
        if (auto* d = qobject_cast<QDialog*>(modal))
            d->reject();
        else
            modal->close();
        // One window per call: stopping here keeps the timer from closing a modal window that a
        // later case opens. It is deleted through the event loop because this code runs inside the
        // timer's own signal.
        timer->stop();
        timer->deleteLater();
    });
    timer->start();
}

// Every command of the frame, reached the way a user reaches it: its key
// pressed in the window (or, without a key, its menu entry triggered), and
// what it does checked, not how it is declared. The caption is the text the
// menus show.
TEST(MainWindow, EveryCommandDoesItsWork)
{
    // One frame and one module window serve the whole table, so what a case leaves behind is what
    // the next one starts from.
    Frame f;
    TMDIChild* w = f.form->CreateModuleWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.form.get()));
    TModule& m = test::fixture(w);
    // Positions 0 and 1 share pattern 4 and position 2 holds pattern 7. The gaps in the numbers
    // give the renumbering case something to close.
    m.Positions.Length = 3;
    m.Positions.Pattern[0] = 4;
    m.Positions.Pattern[1] = 4;
    m.Positions.Pattern[2] = 7;
    TPattern& four = m.ensurePattern(4);
    four.Length = 16;
    // The block, transpose and renumber cases all work on this one cell. Note 40 leaves room for
    // an octave up, to 52, and back.
    four.Lines[0].Channel[0] = { .Note = 40, .Sample = 1, .Volume = 15 };
    m.ensurePattern(7).Length = 8;
    // The window has to show pattern 4, because the helpers below read and edit whatever pattern
    // the window currently shows.
    w->SelectPosition2(0);
    w->ChangePattern(4);
    TTracks* t = w->tracks();
    TPositionGrid* list = w->positionList();
    // Looks the pattern up through the window on each call instead of keeping a pointer, so it
    // follows the window's pattern number when a command changes it.
    auto note = [&] { return w->module().pattern(w->patternNumber())->Lines[0].Channel[0].Note; };
    // The cursor on channel A's note of line 0, no selection.
    auto onNote = [&] {
        // Focus decides which edit commands are enabled and what a shared key means, so it is set
        // before anything else. The selection is collapsed after the cursor has moved, leaving a
        // block of exactly one cell. The events processed at the end let the focus change take
        // effect before a key is sent.
        t->setFocus();
        t->goToLine(0, false);
        t->CursorColumn = 8;
        t->collapseSelection();
        QApplication::processEvents();
    };
    // Puts the focus in the position list and selects one position, which may lie past the end:
    // with three positions, onList(5) makes "Fill empty positions" extend the list to six. The
    // commands are refreshed afterwards, because a disabled action ignores its key.
    auto onList = [&](int position) {
        list->setFocus();
        list->setSelection(position, position);
        QApplication::processEvents();
        f.form->updateActions();
    };
    // The playback checks end with this, so that the next case starts from silence.
    auto stop = [&] { f.form->StopPlayback(); };
    QString modal;
    // Returns the check to run later. It holds "modal" by reference, since the text is written
    // only when the case runs, and "what" by value. Just the beginning is compared, so a title may
    // go on after it, and an empty string, meaning that no window opened, fails.
    auto expectModal = [&](const char* what) {
        return [&modal, what] { EXPECT_TRUE(modal.startsWith(what)) << modal.toStdString(); };
    };
    // These variables carry values from a "before" to its "check", and some reach further:
    // noteBefore is set by the cut and read up to the renumbering, and length is set by the
    // expansion and read by the compression.
    int count = 0;
    uint8_t noteBefore = 0;
    bool flag = false;
    int length = 0;

    // One command with its expected caption and key. "before" sets the scene and notes old values,
    // then the command runs, then "check" compares. The closures capture the test's locals by
    // reference, so they are valid only inside this test.
    struct Case {
        const char* name;
        const char* caption;
        QKeySequence key; // empty: triggered as its menu entry is
        std::function<void()> before;
        std::function<void()> check;
        bool modal = false; // opens a modal window, which is closed again
    };
    // The order of the entries is part of the test. Close removes the window New made; Paste needs
    // what Cut put on the clipboard; Undo and Redo step over that paste, so the note goes 40,
    // empty, 40, empty, 40. The transpositions then give 41, 40, 52 and 40, and the position
    // commands build on each other's list.
    const Case cases[] = {
        { "FileNew1", "&New", QKeySequence("Ctrl+N"), [&] { count = f.form->GetChildsCount(); },
            [&] { EXPECT_EQ(f.form->GetChildsCount(), count + 1); } },
        // Closes the window just made, which is unchanged.
        { "FileClose1", "&Close", QKeySequence("Ctrl+F4"), [&] { count = f.form->GetChildsCount(); },
            [&] {
                // Work that the close has left to the event loop is done before the windows are
                // counted.
                QApplication::processEvents();
                EXPECT_EQ(f.form->GetChildsCount(), count - 1);
                // The original window must be the active one again, since the remaining cases act
                // on it.
                EXPECT_EQ(f.form->activeChild(), w);
            } },
        { "FileOpen1", "&Open", QKeySequence("Ctrl+O"), onNote, expectModal("QFileDialog: Open module(s):"),
            true },
        // A changed module with a name is written under it.
        { "FileSave1", "&Save", QKeySequence("Ctrl+S"),
            [&] {
                onNote();
                w->standFor(f.path("song.zk2"));
                w->setModified(true);
                // Save is off in a fresh, unmodified window. The command states are refreshed
                // after the name and the modified mark are set, or Ctrl+S would find the action
                // still disabled.
                f.form->updateActions();
            },
            [&] {
                EXPECT_TRUE(QFile::exists(f.path("song.zk2")));
                // A successful save also clears the modified mark, so closing the window later has
                // nothing to ask.
                EXPECT_FALSE(w->isModified());
            } },
        { "FileSaveAs1", "Save &As...", QKeySequence("Ctrl+Shift+S"), onNote, expectModal("QFileDialog"),
            true },
        { "SaveSNDHMenu", "Save in SNDH (Atari ST)", {}, onNote, expectModal("QFileDialog"), true },
        { "SaveforZXMenu", "Save with ZX Spectrum player", {}, onNote,
            expectModal("zk::TExpDlg: ZX Spectrum PT3/TS player parameters"), true },
        { "RenderToFile", "Render to file...", {}, onNote, expectModal("zk::TRenderDlg: Render to file"),
            true },
        { "Options1", "Options...", QKeySequence("Ctrl+Shift+O"), onNote, expectModal("zk::TForm1"), true },
        { "HelpAbout1", "&About...", {}, onNote, expectModal("QMessageBox: About"), true },
        { "Play1", "Play from start", QKeySequence(Qt::Key_F6), onNote,
            [&] {
                EXPECT_TRUE(f.form->isPlayingSong(w));
                stop();
            } },
        { "PlayFromPos1", "Play", QKeySequence(Qt::Key_F5), onNote,
            [&] {
                EXPECT_TRUE(f.form->isPlayingSong(w));
                stop();
            } },
        { "PlayPatFromLine", "Play pattern", QKeySequence(Qt::Key_F7), onNote,
            [&] {
                // Something plays, yet it does not count as a song: that pair of answers tells
                // pattern playback from the two song commands above.
                EXPECT_TRUE(f.form->isPlaying());
                EXPECT_FALSE(f.form->isPlayingSong(nullptr));
                stop();
            } },
        { "PlayPat", "Play pattern from start", QKeySequence(Qt::Key_F8), onNote,
            [&] {
                EXPECT_TRUE(f.form->isPlaying());
                EXPECT_FALSE(f.form->isPlayingSong(nullptr));
                stop();
            } },
        { "Stop1", "Stop", QKeySequence(Qt::Key_Escape),
            [&] {
                // Playback is started by a direct call, so that this case depends on Escape alone
                // and not on one of the play keys.
                onNote();
                f.form->PlayFromStart();
                // In a lambda a failed ASSERT leaves just the lambda. The loop still presses the
                // key and runs the check afterwards.
                ASSERT_TRUE(f.form->isPlaying());
                f.form->updateActions();
            },
            [&] { EXPECT_FALSE(f.form->isPlaying()); } },
        { "ToggleLooping", "Toggle looping", QKeySequence("Ctrl+L"),
            [&] {
                // With the focus in the pattern editor Ctrl+L means this toggle; in the position
                // list the same key sets the loop position, as a later case shows.
                onNote();
                flag = f.form->settings.LoopMode == 1;
            },
            [&] { EXPECT_NE(f.form->settings.LoopMode == 1, flag); } },
        { "ToggleLoopingAll", "Toggle looping all", QKeySequence("Ctrl+Alt+L"),
            [&] {
                onNote();
                // What is remembered is whether the mode was 2, not the mode itself. The check
                // therefore holds whatever mode the case before has left.
                flag = f.form->settings.LoopMode == 2;
            },
            [&] { EXPECT_NE(f.form->settings.LoopMode == 2, flag); } },
        { "Togglesamples1", "Toggle samples", QKeySequence("Ctrl+M"), onNote,
            [&] { EXPECT_TRUE(f.form->toggleSamplesWindow()->isVisible()); } },
        { "Tracksmanager1", "Tracks manager", QKeySequence("Ctrl+T"), onNote,
            [&] { EXPECT_TRUE(f.form->findChild<TTrMng*>()->isVisible()); } },
        { "Globaltransposition1", "Global transposition", QKeySequence("Ctrl+Alt+T"), onNote,
            [&] { EXPECT_TRUE(f.form->findChild<TGlbTrans*>()->isVisible()); } },
        { "ToggleChip", "YM", QKeySequence("Ctrl+Alt+C"), onNote,
            [&] {
                // The table's caption "YM" is the one before the key. Afterwards the chip type is
                // 1 and the entry reads "AY", and a second toggle restores the start for the cases
                // that follow.
                EXPECT_EQ(f.form->settings.ChipType, 1);
                EXPECT_EQ(f.form->action("ToggleChip")->text(), "AY");
                f.form->ToggleChipExecute();
            } },
        { "ToggleChanAlloc", "ABC", QKeySequence("Ctrl+Alt+A"), onNote,
            [&] {
                // Display column 1 now shows channel 2 and column 2 shows channel 1, which is ACB.
                EXPECT_EQ(editorGlobals().ChanAlloc, (std::array<int, 3> { 0, 2, 1 }));
                // Index 1 is ABC again, the allocation this case began with.
                f.form->SetChannelsAllocationVis(1);
            } },
        { "DuplicateLastNoteParams", "Duplicate Last Note Params", QKeySequence("Shift+Esc"),
            [&] {
                onNote();
                flag = liveSettings().DupNoteParams;
            },
            [&] {
                EXPECT_NE(liveSettings().DupNoteParams, flag);
                // Toggled a second time so that the following cases run with the setting they had
                // at the start.
                f.form->ChangeDupNoteParams();
            } },
        { "MoveBetwnPatrns", "Move Between Patterns", QKeySequence("Shift+`"),
            [&] {
                onNote();
                flag = liveSettings().MoveBetweenPatterns;
            },
            [&] {
                // The old value is compared instead of a fixed one, so the case does not depend on
                // the default. The line after it puts the setting back.
                EXPECT_NE(liveSettings().MoveBetweenPatterns, flag);
                f.form->ChangeBetweenPatterns();
            } },
        // Block commands on the note under the cursor.
        { "EditCopy1", "&Copy", QKeySequence("Ctrl+C"), onNote,
            [&] { EXPECT_FALSE(QApplication::clipboard()->text().isEmpty()); } },
        { "EditCut1", "Cu&t", QKeySequence("Ctrl+X"),
            [&] {
                onNote();
                // Read before the key removes it, giving 40. Read after the cut it would be
                // NoteEmpty, and the paste, redo, merge, transpose and renumber checks that
                // compare with it would lose their meaning.
                noteBefore = note();
            },
            [&] { EXPECT_EQ(note(), NoteEmpty); } },
        { "EditPaste1", "&Paste", QKeySequence("Ctrl+V"), onNote, [&] { EXPECT_EQ(note(), noteBefore); } },
        { "Undo", "Undo", QKeySequence("Ctrl+Z"), onNote, [&] { EXPECT_EQ(note(), NoteEmpty); } },
        { "Redo", "Redo", QKeySequence("Ctrl+Shift+Z"), onNote, [&] { EXPECT_EQ(note(), noteBefore); } },
        { "Merge1", "Merge", QKeySequence("Ctrl+Alt+V"),
            [&] {
                onNote();
                // The cell is emptied first, because a merge onto a cell that already held the
                // note would look the same whether it worked or not. The menu entry is triggered
                // here, as the cut is only preparation and its key has had its own case.
                f.form->action("EditCut1")->trigger();
                ASSERT_EQ(note(), NoteEmpty);
            },
            [&] { EXPECT_EQ(note(), noteBefore); } },
        // The hot-key table's defaults, set at start-up.
        { "TransposeUp1", "Transpose +1", QKeySequence(Qt::ShiftModifier | Qt::KeypadModifier | Qt::Key_Plus),
            onNote, [&] { EXPECT_EQ(note(), noteBefore + 1); } },
        { "TransposeDown1", "Transpose -1",
            QKeySequence(Qt::ShiftModifier | Qt::KeypadModifier | Qt::Key_Minus), onNote,
            [&] { EXPECT_EQ(note(), noteBefore); } },
        { "TransposeUp12", "Transpose +12",
            QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::KeypadModifier | Qt::Key_Plus), onNote,
            [&] { EXPECT_EQ(note(), noteBefore + 12); } },
        { "TransposeDown12", "Transpose -12",
            QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::KeypadModifier | Qt::Key_Minus),
            onNote, [&] { EXPECT_EQ(note(), noteBefore); } },
        { "ExpandTwice1", "Expand pattern",
            QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::KeypadModifier | Qt::Key_Asterisk),
            [&] {
                onNote();
                // 16 lines at this point, so the expansion must give 32 and the compression after
                // it 16 again.
                length = w->module().pattern(w->patternNumber())->Length;
            },
            [&] { EXPECT_EQ(w->module().pattern(w->patternNumber())->Length, 2 * length); } },
        { "Compresspattern1", "Compress pattern",
            QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::KeypadModifier | Qt::Key_Slash),
            onNote, [&] { EXPECT_EQ(w->module().pattern(w->patternNumber())->Length, length); } },
        // Position commands, in the position list.
        { "SetLoopPos", "Set loop position", QKeySequence("Ctrl+L"), [&] { onList(2); },
            [&] { EXPECT_EQ(w->module().Positions.Loop, 2); } },
        { "InsertPosition", "Insert position", QKeySequence(Qt::Key_Insert), [&] { onList(1); },
            [&] { EXPECT_EQ(w->module().Positions.Length, 4); } },
        { "DeletePosition", "Delete position", QKeySequence(Qt::Key_Delete), [&] { onList(1); },
            [&] { EXPECT_EQ(w->module().Positions.Length, 3); } },
        // Patterns 4, 4, 7 become 0, 0, 1 with their contents.
        { "RenumberPatterns", "Renumber patterns", {}, [&] { onList(0); },
            [&] {
                // Inserting and then deleting at position 1 has left three positions, so the
                // numbers checked here are those of the list set up at the top.
                EXPECT_EQ(w->module().Positions.Pattern[0], 0);
                EXPECT_EQ(w->module().Positions.Pattern[2], 1);
                // Stops before the next line would follow a null pointer if no pattern 0 had been
                // made.
                ASSERT_NE(w->module().pattern(0), nullptr);
                EXPECT_EQ(w->module().pattern(0)->Lines[0].Channel[0].Note, noteBefore);
            } },
        { "AutoNumeratePatterns", "Fill empty positions", {}, [&] { onList(5); },
            [&] { EXPECT_EQ(w->module().Positions.Length, 6); } },
    };
    for (const Case& c : cases) {
        // Adds the command's name to each failure inside the loop, including those raised in the
        // closures, whose own lines do not tell which case was running.
        SCOPED_TRACE(c.name);
        QAction* a = f.form->action(c.name);
        // An unknown name ends the whole test here: the pointer is used on the next line, and the
        // later cases build on this one.
        ASSERT_NE(a, nullptr);
        // Compared before the command runs, since the chip and allocation toggles change their own
        // captions.
        EXPECT_EQ(a->text(), c.caption);
        // The frame is the active window again once a modal one has gone.
        QApplication::setActiveWindow(f.form.get());
        // Activation is asynchronous, and a shortcut is matched only in the active window. Without
        // the wait a key could arrive too early and do nothing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.form.get()));
        c.before();
        // Emptied so that a command which opens no window cannot pass on the text recorded for an
        // earlier one.
        modal.clear();
        // Armed before the command, because a modal window does not let the command return until
        // it has been closed.
        if (c.modal)
            closeNextModal(&modal);
        if (c.key.isEmpty()) {
            a->trigger();
        } else {
            // The key goes to the focused widget, as a real key press would, so the focus chosen
            // in "before" takes part in deciding which command gets it. The frame itself is the
            // fallback when nothing has the focus.
            QWidget* at = QApplication::focusWidget() ? QApplication::focusWidget() : f.form.get();
            QTest::keySequence(at, c.key);
        }
        // Lets work the command has queued finish before its effect is checked.
        QApplication::processEvents();
        c.check();
    }
}

// "Exit" closes the frame.
TEST(MainWindow, ExitClosesTheFrame)
{
    // The frame has no module window, so no question about unsaved changes can hold up the close.
    Frame f;
    EXPECT_EQ(f.form->action("FileExit1")->text(), "E&xit");
    f.form->action("FileExit1")->trigger();
    EXPECT_FALSE(f.form->isVisible());
}

// Without a window: Save, Save As, Close and the play and looping commands
// are off; what needs no module stays on.
TEST(MainWindow, CommandsNeedingAWindowAreOffWithout)
{
    // No module window is made. The refresh is called by hand so that the states reflect exactly
    // this situation.
    Frame f;
    f.form->updateActions();
    for (const char* n :
        { "FileSave1", "FileSaveAs1", "FileClose1", "Play1", "Stop1", "ToggleLooping", "ToggleLoopingAll" })
        EXPECT_FALSE(f.form->action(n)->isEnabled()) << n;
    for (const char* n : { "FileNew1", "ToggleChip", "ToggleChanAlloc", "DuplicateLastNoteParams" })
        EXPECT_TRUE(f.form->action(n)->isEnabled()) << n;
}

// Gives the focus to one widget after another in the same window and compares the command states
// each time. The same commands switch on and off with the focus alone; the module does not change
// in between.
TEST(MainWindow, FocusDecidesLoopPositionAndEditCommands)
{
    Frame f;
    TMDIChild* w = f.form->CreateModuleWindow();
    QApplication::setActiveWindow(f.form.get());
    struct Case {
        QWidget* focus;
        // Each flag stands for a group that switches together: loopPos also covers inserting and
        // deleting positions, and copy also covers cut.
        bool loopPos, copy, paste, transpose;
    };
    // Gives the box something to select. With an empty box selectAll() would select nothing, and
    // copying would stay off.
    test::control<QLineEdit>(w, "Edit3")->setText("title");
    const Case cases[] = {
        { w->positionList(), true, false, false, false },
        { test::control<QLineEdit>(w, "Edit3"), false, true, true, false },
        { test::control<QSpinBox>(w, "UpDown1"), false, false, true, false }, // a spin box is a text box too
        { w->tracks(), false, true, true, true }, // the pattern editor's block commands
    };
    for (const Case& c : cases) {
        c.focus->setFocus();
        QApplication::processEvents();
        // If the widget did not take the focus, the states below would belong to another one, so
        // the test stops and names the culprit.
        ASSERT_EQ(QApplication::focusWidget(), c.focus) << c.focus->objectName().toStdString();
        if (c.focus == test::control<QLineEdit>(w, "Edit3")) {
            test::control<QLineEdit>(w, "Edit3")->selectAll(); // a selection is cleared when the focus leaves
            // Selecting text moves no focus, so the command states are refreshed explicitly to
            // take the new selection into account.
            f.form->updateActions();
        }
        const std::string at = c.focus->metaObject()->className();
        EXPECT_EQ(f.form->action("SetLoopPos")->isEnabled(), c.loopPos) << at;
        EXPECT_EQ(f.form->action("EditCopy1")->isEnabled(), c.copy) << at;
        EXPECT_EQ(f.form->action("EditPaste1")->isEnabled(), c.paste) << at;
        EXPECT_EQ(f.form->action("EditCut1")->isEnabled(), c.copy) << at;
        EXPECT_EQ(f.form->action("TransposeUp12")->isEnabled(), c.transpose) << at;
        EXPECT_EQ(f.form->action("InsertPosition")->isEnabled(), c.loopPos) << at;
        EXPECT_EQ(f.form->action("DeletePosition")->isEnabled(), c.loopPos) << at;
        // These act on the module or open a tool window, and stay enabled for each of the four
        // focus widgets.
        for (const char* always : { "Merge1", "Tracksmanager1", "Globaltransposition1", "ExpandTwice1",
                 "Compresspattern1", "RenumberPatterns", "AutoNumeratePatterns" })
            EXPECT_TRUE(f.form->action(always)->isEnabled()) << at << " " << always;
        // Ctrl+L is the looping toggle wherever the position list is not focused.
        EXPECT_TRUE(f.form->action("ToggleLooping")->isEnabled()) << at;
    }
}

// Checks the link between the running number, the caption and the frame's title, and that the
// position in the window list is a separate thing from the number.
TEST(MainWindow, NewWindowsAreNumberedAndCaptioned)
{
    Frame f;
    EXPECT_EQ(f.form->windowTitle(), "Zelvik Tracker II");
    TMDIChild* a = f.form->CreateModuleWindow();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->caption(), "1: new module");
    EXPECT_EQ(f.form->windowTitle(), "1: new module - Zelvik Tracker II");
    // A new module has one position holding pattern 0 and is not modified.
    EXPECT_EQ(a->module().Positions.Length, 1);
    EXPECT_EQ(a->module().Positions.Pattern[0], 0);
    EXPECT_FALSE(a->isModified());
    // With nothing changed Save stays off, while Save As can still write the new module under a
    // name.
    f.form->updateActions();
    EXPECT_FALSE(f.form->action("FileSave1")->isEnabled());
    EXPECT_TRUE(f.form->action("FileSaveAs1")->isEnabled());
    a->subWindow()->close();
    QApplication::processEvents();
    TMDIChild* b = f.form->CreateModuleWindow();
    EXPECT_EQ(b->caption(), "2: new module"); // numbers are never reused
    // The counter holds the last number given, not the count of open windows: just one is open
    // here, yet it reads 2.
    EXPECT_EQ(f.form->LastChildId, 2);
    // A missing file still opens an empty window, without positions.
    TMDIChild* c = f.form->CreateModuleWindow(f.path("missing.pt3"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->module().Positions.Length, 0);
    // Entry 0 is the fixed choice of having no partner, so the windows start at 1. Their place
    // follows what is open and not their number: window 2 stands at 1 since window 1 has gone.
    EXPECT_EQ(f.form->windowListText(0), "2nd soundchip is disabled");
    EXPECT_EQ(f.form->windowListWindow(1), b);
    EXPECT_EQ(f.form->windowListWindow(2), c);
}

// Compares the whole string, because a file dialog takes its filters from it in this order, split
// at each ";;". A new format has to appear twice: in the joined first filter and as an entry of
// its own.
TEST(MainWindow, OpenFilterListsEveryFormatInTheDialogsOrder)
{
    EXPECT_EQ(TMainForm::openFilter().toStdString(),
        "All supported files (*.zk2 *.pt3 *.pt2 *.stc *.stp *.sqt *.asc *.psc *.fls *.pt1 *.gtr *.ftc *.fxm "
        "*.ay "
        "*.psm);;Pro Tracker 3.xx files (PT3) (*.pt3);;Pro Tracker 2.xx files (PT2) (*.pt2);;"
        "Sound Tracker 1.x compiled files (STC) (*.stc);;Sound Tracker Pro compiled files (STP) (*.stp);;"
        "SQ-Tracker compiled files (SQT) (*.sqt);;ASC Sound Master compiled files (ASC) (*.asc);;"
        "Pro Sound Creator files (PSC) (*.psc);;Flash Tracker files (FLS) (*.fls);;"
        "Pro Tracker 1.xx files (PT1) (*.pt1);;Global Tracker 1.x (GTR) (*.gtr);;Fast Tracker (FTC) (*.ftc);;"
        "Tovrin's AY Language (FXM, AY AMAD) (*.fxm *.ay);;Pro Sound Maker files (PSM) (*.psm)");
}

// The list has six places. Seven names go in, so g ends in place 0, b in place 5, and a is pushed
// out.
TEST(MainWindow, RecentFilesKeepOneEntryPerFileMostRecentFirst)
{
    Frame f;
    for (const char* n :
        { "/m/a.pt3", "/m/b.pt3", "/m/c.pt3", "/m/d.pt3", "/m/e.pt3", "/m/f.pt3", "/m/g.pt3" })
        f.form->AddFileName(n);
    EXPECT_EQ(f.form->settings.Recent[0], "/m/g.pt3");
    EXPECT_EQ(f.form->settings.Recent[5], "/m/b.pt3"); // a dropped off
    // The name is found again regardless of case, moves from place 3 to the front and takes the
    // new spelling. The files behind its old place, c and b, stay where they were, so nothing
    // drops off.
    f.form->AddFileName("/M/D.PT3"); // same file, other case
    const std::array<std::string, 6> want
        = { "/M/D.PT3", "/m/g.pt3", "/m/f.pt3", "/m/e.pt3", "/m/c.pt3", "/m/b.pt3" };
    EXPECT_EQ(f.form->settings.Recent, want);
    EXPECT_EQ(f.form->action("RFile1")->text(), "&1 /M/D.PT3"); // the number is the mnemonic
    EXPECT_EQ(f.form->action("RFile6")->text(), "&6 /m/b.pt3");
    EXPECT_TRUE(f.form->action("RFile6")->isVisible());
    // In an action's text a single "&" marks the mnemonic, so one in a file name has to be
    // escaped. iconText() returns the text with the marks resolved, and the name must come out
    // whole.
    f.form->AddFileName("/m/rock&roll.pt3"); // shown as it is, no mnemonic
    EXPECT_EQ(f.form->action("RFile1")->iconText().toStdString(), "1 /m/rock&roll.pt3");
    // Brings the missing file back to place 0, the one opened next. Places count from 0 while the
    // action names count from 1, so RFile1 shows Recent[0].
    f.form->AddFileName("/M/D.PT3");
    // A recent file that no longer exists opens nothing and stays listed.
    f.form->OpenRecent(0);
    EXPECT_EQ(f.form->GetChildsCount(), 0);
    EXPECT_EQ(f.form->settings.Recent[0], "/M/D.PT3");
}

// The window starts with ABC, so the first step gives ACB. Five steps run through the four
// allocations of the cycle and one beyond, which shows that it closes.
TEST(MainWindow, ChannelAllocationCyclesAndKeepsTheCursorOnItsChannel)
{
    Frame f;
    TMDIChild* w = f.form->CreateModuleWindow();
    w->tracks()->CursorColumn = 8 + 14 + 5; // display column 1 (B), envelope type
    // Mono, ABC, ACB, BAC and back to Mono; BCA, CAB and CBA are never reached.
    for (const char* want : { "ACB", "BAC", "Mono", "ABC", "ACB" }) {
        f.form->ToggleChanAllocExecute();
        EXPECT_EQ(f.form->action("ToggleChanAlloc")->text(), want);
    }
    // Now ACB: channel B is shown in display column 2.
    EXPECT_EQ(editorGlobals().ChanAlloc, (std::array<int, 3> { 0, 2, 1 }));
    // A channel takes 14 columns after the first 8, so B moves from 8 + 14 + 5 = 27 to 8 + 28 + 5
    // = 41. The offset 5 within the channel is kept, and with it the field the cursor is on.
    EXPECT_EQ(w->tracks()->CursorColumn, 8 + 28 + 5);
    // A value outside the cycle has no successor in it; the next step leads back to Mono instead
    // of counting on to 6.
    f.form->settings.StdChannelsAllocation = 5; // CAB, reachable only from the options
    f.form->ToggleChanAllocExecute();
    EXPECT_EQ(f.form->action("ToggleChanAlloc")->text(), "Mono");
    f.form->SetChannelsAllocationVis(0);
}

// Calls the toggle directly, so the caption and the setting are shown to change together without a
// key or a menu entry being involved.
TEST(MainWindow, ChipToggleSwitchesCaption)
{
    Frame f;
    EXPECT_EQ(f.form->action("ToggleChip")->text(), "YM");
    f.form->ToggleChipExecute();
    EXPECT_EQ(f.form->action("ToggleChip")->text(), "AY");
    EXPECT_EQ(f.form->settings.ChipType, 1);
}

TEST(MainWindow, ClosePromptOnModifiedModule)
{
    Frame f;
    TMDIChild* w = f.form->CreateModuleWindow();
    test::control<QLineEdit>(w, "Edit3")->setFocus();
    // Typed key by key, as a user would. The test never sets the modified mark itself, so the text
    // box has to pass the title to the module and mark it as changed.
    QTest::keyClicks(test::control<QLineEdit>(w, "Edit3"), "Hi");
    ASSERT_TRUE(w->isModified());
    EXPECT_EQ(w->module().Title, "Hi");
    QString text;
    // The answer is prepared before the close, since the message box blocks inside close(). Cancel
    // makes close() return false and the window stays.
    test::answerNextBox(QMessageBox::Cancel, &text);
    EXPECT_FALSE(w->subWindow()->close());
    EXPECT_EQ(text, "Edition 1: new module is changed. Save it now?");
    EXPECT_EQ(f.form->GetChildsCount(), 1);
    // No throws the changes away and lets the window close.
    test::answerNextBox(QMessageBox::No);
    EXPECT_TRUE(w->subWindow()->close());
    QApplication::processEvents();
    EXPECT_EQ(f.form->GetChildsCount(), 0);
    // With the last window gone the frame's title loses the module caption and is the bare program
    // name again.
    EXPECT_EQ(f.form->windowTitle(), "Zelvik Tracker II");
}

TEST(MainWindow, ClosingAPartnerUnpairsTheOther)
{
    Frame f;
    TMDIChild* a = f.form->CreateModuleWindow();
    TMDIChild* b = f.form->CreateModuleWindow();
    a->pairWith(b);
    b->setModified(true); // only the partner is modified: closing a still asks
    QString text;
    // The text is recorded so that the test can tell afterwards whether the question came up at
    // all.
    test::answerNextBox(QMessageBox::No, &text);
    a->subWindow()->close();
    QApplication::processEvents();
    EXPECT_FALSE(text.isEmpty());
    // The closed window goes away, so a link left in the other one would point at nothing.
    EXPECT_EQ(b->partner(), nullptr);
    EXPECT_TRUE(test::control<QPushButton>(b, "TSBut")->property("fullText").toString()
        == "2nd soundchip is disabled");
    // The list closes up: the remaining window moves from entry 2 to entry 1, and an index past
    // the end gives a null pointer.
    EXPECT_EQ(f.form->windowListWindow(1), b);
    EXPECT_EQ(f.form->windowListWindow(2), nullptr);
}

} // namespace
} // namespace zk

namespace zk {
namespace {

// Hands over twenty names, of which seventeen get a window. The limit concerns a single call to
// openFiles.
TEST(MainWindow, OpeningManyFilesOpensSeventeenLastFirst)
{
    test::Frame f;
    QStringList files;
    for (int i = 0; i < 20; ++i)
        files << f.path(QString("missing%1.pt3").arg(i)); // missing files open empty windows
    f.form->openFiles(files);
    ASSERT_EQ(f.form->GetChildsCount(), 17);
    // The windows of one call are numbered in the order they are made, so the first list entry has
    // number 1 and the counter ends at 17.
    EXPECT_EQ(f.form->windowListWindow(1)->windowId(), 1);
    EXPECT_EQ(f.form->LastChildId, 17);
}

TEST(MainWindow, CommandLineAndDroppedFilesOpen)
{
    test::Frame f;
    auto song = test::smallSong();
    QStringList paths;
    for (const char* n : { "a.zk2", "b.zk2", "c.zk2" }) {
        paths << f.path(n);
        // Real files are needed here, because the checks go by the names the windows carry after
        // loading.
        ASSERT_TRUE(SaveModuleFile(paths.back().toStdString(), *song, nullptr, SaveFormat::Text).ok());
    }
    f.form->CheckCommandLine(paths);
    ASSERT_EQ(f.form->GetChildsCount(), 3);
    EXPECT_TRUE(f.form->windowListWindow(1)->fileName().endsWith("c.zk2")); // the last argument first
    EXPECT_TRUE(f.form->windowListWindow(3)->fileName().endsWith("a.zk2"));

    QMimeData data;
    // Drops the second path, a file that is already open in a window. It still gets a new one, the
    // fourth.
    data.setUrls({ QUrl::fromLocalFile(paths[1]) });
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.form.get(), &enter); // a drop goes to the widget that took the drag
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.form.get(), &drop);
    ASSERT_EQ(f.form->GetChildsCount(), 4);
    EXPECT_TRUE(f.form->windowListWindow(4)->fileName().endsWith("b.zk2"));
    // A dropped file enters the recent list like any other opened one, at the front.
    EXPECT_EQ(QString::fromStdString(f.form->settings.Recent[0]), paths[1]);

    // Over a text box, which takes dropped text, a file still opens.
    TMDIChild* w = f.form->windowListWindow(4);
    const std::string title = w->module().Title;
    // The data now offers text beside the file. A line edit accepts plain text on its own, so
    // without special handling the path would be typed into the title.
    data.setText(paths[0]);
    QDragEnterEvent overEdit(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(test::control<QLineEdit>(w, "Edit3"), &overEdit);
    ASSERT_TRUE(overEdit.isAccepted());
    QDropEvent dropOnEdit(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(test::control<QLineEdit>(w, "Edit3"), &dropOnEdit);
    // Both halves matter: the file opened in a fifth window, and the title of the window under the
    // drop is unchanged.
    EXPECT_EQ(f.form->GetChildsCount(), 5);
    EXPECT_EQ(w->module().Title, title);
}

} // namespace
} // namespace zk

namespace zk {
namespace {

// Both windows are marked as changed, so each has a question to ask. Closing the frame has to
// collect the answers first and act on them afterwards.
TEST(MainWindow, ClosingTheFrameAsksEveryWindowBeforeAnythingCloses)
{
    test::Frame f;
    TMDIChild* a = f.form->CreateModuleWindow();
    TMDIChild* b = f.form->CreateModuleWindow();
    a->setModified(true);
    b->setModified(true);
    // The first window is given up with No, then the second cancels. Had the first been closed
    // straight after its answer, just one window would be left when they are counted.
    test::answerBoxes({ QMessageBox::No, QMessageBox::Cancel });
    EXPECT_FALSE(f.form->close());
    QApplication::processEvents();
    EXPECT_EQ(f.form->GetChildsCount(), 2); // nothing closed
    // After the cancelled Exit both windows ask again.
    test::answerBoxes({ QMessageBox::No, QMessageBox::No });
    EXPECT_TRUE(f.form->close());
}

} // namespace
} // namespace zk
