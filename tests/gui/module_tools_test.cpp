// The module tools through the windows: blocks copied in one editor window
// and pasted in another through the system clipboard, the pattern keys that
// run the transpositions, the position list's commands, pattern text files,
// and the tracks manager and global transposition driven by their controls.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>

#include "core/module_edit.h"
#include "dialogs/global_transposition.h"
#include "dialogs/tracks_manager.h"
#include "editor/child_window.h"
#include "editor/pattern_commands.h"
#include "editor/position_list.h"
#include "editor/position_menu.h"
#include "editor/tracks_view.h"
#include "formats/module_loader.h"
#include "gui_support.h"

namespace zk {
namespace {

using test::Frame;

TMDIChild* openSong(Frame& f, const char* name = "song.zk2")
{
    const QString path = f.path(name);
    const auto song = test::smallSong();
    EXPECT_TRUE(SaveModuleFile(path.toStdString(), *song, nullptr, SaveFormat::Text).ok());
    return f.form->CreateModuleWindow(path);
}

// Makes w the active window with its pattern editor focused.
void focusPatternEditor(Frame& f, TMDIChild* w)
{
    f.form->mdiArea()->setActiveSubWindow(w->subWindow());
    QApplication::setActiveWindow(f.form.get());
    w->tracks()->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(f.form->activeChild(), w);
    ASSERT_EQ(QApplication::focusWidget(), w->tracks());
}

// Cursor on (line, column) with the anchor on (anchorLine, anchorColumn).
void select(TTracks* t, int anchorLine, int anchorColumn, int line, int column)
{
    t->CentreLine = line;
    t->CursorRow = t->CentreRow;
    t->CursorColumn = column;
    t->AnchorLine = anchorLine;
    t->AnchorColumn = anchorColumn;
}

const TPatternLine& lineOf(TMDIChild* w, int line, int pattern = 0)
{
    return w->module().pattern(pattern)->Lines[static_cast<size_t>(line)];
}

TEST(WindowTools, CopyInOneWindowPasteInAnother)
{
    Frame f;
    TMDIChild* a = openSong(f);
    TMDIChild* b = f.form->CreateModuleWindow();
    ASSERT_TRUE(a && b);
    focusPatternEditor(f, a);
    // Lines 0..4, channel A's cell and channel B's note.
    select(a->tracks(), 0, 8, 4, 22);
    f.form->runCommand("EditCopy1");
    const QString text = QGuiApplication::clipboard()->text();
    ASSERT_TRUE(text.startsWith("Zelvik Tracker II v2.0 Pattern\r\n")) << text.toStdString();
    EXPECT_EQ(text.count("\r\n"), 6);
    EXPECT_FALSE(a->canUndo()); // copying is no step

    focusPatternEditor(f, b);
    select(b->tracks(), 2, 8, 2, 8);
    QTest::keyClick(b->tracks(), Qt::Key_Insert, Qt::ShiftModifier); // the pattern editor's paste key
    for (int l = 0; l < 5; ++l) {
        EXPECT_EQ(lineOf(b, l + 2).Channel[0], lineOf(a, l).Channel[0]) << l;
        EXPECT_EQ(lineOf(b, l + 2).Channel[1].Note, lineOf(a, l).Channel[1].Note) << l;
        EXPECT_EQ(lineOf(b, l + 2).Channel[1].Sample, 0) << l; // outside the block
    }
    EXPECT_EQ(b->tracks()->cursorLine(), 2); // the destination's top left cell
    EXPECT_EQ(b->tracks()->CursorColumn, 8);
    ASSERT_TRUE(b->canUndo());
    EXPECT_TRUE(b->isModified());
    b->DoUndo(1, true);
    EXPECT_EQ(lineOf(b, 2).Channel[0], TChannelCell {});
    EXPECT_FALSE(b->canUndo());

    // Merge keeps what the block leaves empty; another program's text pastes nothing.
    test::fixture(b).pattern(0)->Lines[3].Channel[0].Note = 70;
    select(b->tracks(), 2, 8, 2, 8);
    f.form->runCommand("Merge1");
    EXPECT_EQ(lineOf(b, 3).Channel[0].Note, 70); // line 1 of the block has "---"
    EXPECT_EQ(lineOf(b, 2).Channel[0].Note, 36);
    const size_t steps = b->editor().undo.count();
    QGuiApplication::clipboard()->setText("C-4 from somewhere else\r\n");
    f.form->runCommand("EditPaste1");
    EXPECT_EQ(b->editor().undo.count(), steps);

    // Cut: the block goes to the clipboard and is cleared in one step.
    focusPatternEditor(f, a);
    select(a->tracks(), 0, 8, 0, 20);
    QTest::keyClick(a->tracks(), Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(lineOf(a, 0).Channel[0], TChannelCell {});
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains("C-4"));
    EXPECT_EQ(a->editor().undo.count(), 1u);
}

// A command that cannot act says why in the status bar.
TEST(WindowTools, APasteThatCannotLandPlayWithoutPositionsAndAFileOpenedTwiceSaySo)
{
    Frame f;
    TMDIChild* a = openSong(f);
    ASSERT_NE(a, nullptr);
    focusPatternEditor(f, a);
    QStatusBar* bar = f.form->statusBar();
    // Notes copied, the cursor on the envelope column: nothing fits there.
    select(a->tracks(), 0, 8, 2, 8);
    f.form->runCommand("EditCopy1");
    const TPattern before = *a->module().pattern(0);
    select(a->tracks(), 4, 0, 4, 0);
    QTest::keyClick(a->tracks(), Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_TRUE(bar->currentMessage().startsWith("The block does not fit from the cursor's column"))
        << bar->currentMessage().toStdString();
    EXPECT_EQ(a->module().pattern(0)->Lines, before.Lines);
    // From the right column it lands, and nothing is said.
    bar->clearMessage();
    select(a->tracks(), 8, 8, 8, 8);
    QTest::keyClick(a->tracks(), Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_FALSE(bar->currentMessage().contains("does not fit"));
    EXPECT_EQ(lineOf(a, 8).Channel[0].Note, lineOf(a, 0).Channel[0].Note);
    QGuiApplication::clipboard()->setText("C-4 from somewhere else\r\n");
    QTest::keyClick(a->tracks(), Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_TRUE(bar->currentMessage().startsWith("Nothing to paste")) << bar->currentMessage().toStdString();

    // A song whose positions are all deleted does not play, and says why.
    TMDIChild* b = f.form->CreateModuleWindow();
    focusPatternEditor(f, b);
    b->positionList()->setFocus();
    QTest::keyClick(b->positionList(), Qt::Key_Delete);
    ASSERT_EQ(b->module().Positions.Length, 0);
    for (const char* play : { "Play1", "PlayFromPos1" }) {
        bar->clearMessage();
        f.form->runCommand(play);
        EXPECT_FALSE(f.form->isPlaying()) << play;
        EXPECT_EQ(bar->currentMessage(), NoPositionsText) << play;
    }

    // The same file again: a second window, and the status bar says so.
    TMDIChild* again = f.form->CreateModuleWindow(f.path("song.zk2"));
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, a);
    QApplication::processEvents();
    EXPECT_EQ(bar->currentMessage(), openTwiceText(f.path("song.zk2"), a->windowId()));
    EXPECT_TRUE(bar->currentMessage().contains("song.zk2"));
}

TEST(WindowTools, PatternKeysTransposeExpandAndCompress)
{
    Frame f;
    TMDIChild* w = openSong(f);
    focusPatternEditor(f, w);
    select(w->tracks(), 0, 0, 4, 48);
    const auto pad = Qt::KeypadModifier;
    QTest::keyClick(w->tracks(), Qt::Key_Plus, pad | Qt::ShiftModifier); // +1
    EXPECT_EQ(lineOf(w, 0).Channel[0].Note, 37);
    EXPECT_EQ(lineOf(w, 4).Channel[1].Note, 41);
    select(w->tracks(), 0, 0, 4, 48);
    QTest::keyClick(w->tracks(), Qt::Key_Minus, pad | Qt::ShiftModifier | Qt::ControlModifier); // -12
    EXPECT_EQ(lineOf(w, 0).Channel[0].Note, 25);
    w->DoUndo(1, true);
    EXPECT_EQ(lineOf(w, 0).Channel[0].Note, 37);

    QTest::keyClick(w->tracks(), Qt::Key_Asterisk, pad | Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(w->module().pattern(0)->Length, 32);
    EXPECT_EQ(test::control<QSpinBox>(w, "UpDown5")->value(), 32);
    EXPECT_EQ(lineOf(w, 8).Channel[1].Note, 41); // old line 4
    QTest::keyClick(w->tracks(), Qt::Key_Slash, pad | Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(w->module().pattern(0)->Length, 16);
    EXPECT_EQ(lineOf(w, 4).Channel[1].Note, 41);
    w->DoUndo(2, true);
    EXPECT_EQ(w->module().pattern(0)->Length, 16);
    EXPECT_EQ(test::control<QSpinBox>(w, "UpDown5")->value(), 16);
    EXPECT_EQ(lineOf(w, 4).Channel[1].Note, 41);
    EXPECT_EQ(lineOf(w, 8).Channel[2].EnvelopeType, 8);
}

TEST(WindowTools, PositionListCommandsAndMenu)
{
    Frame f;
    TMDIChild* w = openSong(f); // positions 0, 1 with the loop at 1
    f.form->mdiArea()->setActiveSubWindow(w->subWindow());
    QApplication::setActiveWindow(f.form.get());
    TPositionGrid* grid = w->positionList();
    grid->setFocus();
    QApplication::processEvents();
    grid->selectByUser(1);
    QTest::keyClick(grid, Qt::Key_Insert);
    const TPositionList& pl = w->module().Positions;
    EXPECT_EQ(pl.Length, 3);
    EXPECT_EQ(pl.Loop, 2); // inserted at the loop: the loop moves on
    EXPECT_EQ(grid->cellText(2), "L1");
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(pl.Length, 2);
    w->DoUndo(1, true);
    EXPECT_EQ(pl.Length, 3);

    // Renumber: 0 1 1 becomes 0 1 1; with pattern 5 at the end, 0 1 1 2.
    grid->setFocus();
    w->ChangePositionValue(3, 5);
    f.form->updateActions();
    f.form->action("RenumberPatterns")->trigger();
    EXPECT_EQ(pl.Pattern[3], 2);
    EXPECT_EQ(w->module().pattern(5), nullptr);
    EXPECT_EQ(grid->cellText(3), "2");

    // Colours of the last mouse selection through the menu's items.
    LastPositionSelection() = { 0, 0, 1, 0 };
    grid->setSelection(0, 1);
    f.form->updateActions();
    TPositionMenu* menu = f.form->positionMenu();
    ASSERT_TRUE(menu->colorMenu()->menuAction()->isEnabled());
    menu->colorMenu()->findChild<QAction*>("ColorTeal")->trigger();
    EXPECT_EQ(pl.Color[0], 7);
    EXPECT_EQ(pl.Color[1], 7);
    EXPECT_EQ(pl.Color[2], 0);
    test::answerNextBox(QMessageBox::Yes);
    menu->resetAction()->trigger();
    EXPECT_EQ(pl.Color[0], 0);

    // Fill empty positions up to position 6: 3 new patterns after the highest (2).
    grid->selectByUser(6);
    f.form->action("AutoNumeratePatterns")->trigger();
    EXPECT_EQ(pl.Length, 7);
    EXPECT_EQ(pl.Pattern[4], 3);
    EXPECT_EQ(pl.Pattern[6], 5);
    EXPECT_EQ(w->patternNumber(), 5);
    w->DoUndo(1, true);
    EXPECT_EQ(pl.Length, 4);

    // A duplicate drop copies the pattern through the tracks manager, one step
    // per channel, then the drag itself is one step.
    const size_t steps = w->editor().undo.position(); // the undone fill is discarded
    w->StringGrid1DragDrop(0, 0, 1, false, true);
    EXPECT_EQ(pl.Pattern[2], 3);
    ASSERT_NE(w->module().pattern(3), nullptr);
    EXPECT_EQ(*w->module().pattern(3), *w->module().pattern(0));
    ASSERT_EQ(w->editor().undo.count(), steps + 4);
    EXPECT_EQ(w->editor().undo.entry(steps).Kind, UndoKind::TracksManager);
    EXPECT_EQ(w->editor().undo.entry(steps).Number, 3);
    EXPECT_EQ(w->editor().undo.entry(steps + 3).Kind, UndoKind::InsertPosition);
    w->DoUndo(1, true);
    EXPECT_EQ(pl.Length, 4);
    EXPECT_EQ(pl.Pattern[2], 1);
}

TEST(WindowTools, RightClickOpensThePositionMenuOnTheCellUnderTheMouse)
{
    Frame f;
    TMDIChild* w = openSong(f);
    focusPatternEditor(f, w);
    TPositionGrid* grid = w->positionList();
    TPositionMenu* menu = f.form->positionMenu();
    const QPoint cell1(TPositionGrid::CellWidth + 5, 10);
    // The press selects the cell; the platform's context menu request follows it.
    QTest::mousePress(grid->viewport(), Qt::RightButton, {}, cell1);
    QContextMenuEvent request(QContextMenuEvent::Mouse, cell1, grid->viewport()->mapToGlobal(cell1));
    QApplication::sendEvent(grid->viewport(), &request);
    QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, cell1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 60000));
    EXPECT_EQ(grid->selLeft(), 1);
    EXPECT_EQ(QApplication::focusWidget(), grid);
    // The list has the focus: its commands are offered, the pattern editor's are not.
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 7);
    const char* texts[7] = { "Set Color", "Reset Colors", "Set loop position", "Insert position",
        "Delete position", "Renumber patterns", "Fill empty positions" };
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(items[i]->text(), texts[i]);
        EXPECT_TRUE(items[i]->isEnabled()) << texts[i];
    }
    EXPECT_FALSE(f.form->action("TransposeUp1")->isEnabled());
    menu->close();
}

TEST(WindowTools, WhileASongPlaysPositionsAndNumbersStay)
{
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    Frame f;
    TMDIChild* w = openSong(f);
    test::fixture(w).Positions.Pattern[1] = 7;
    test::fixture(w).ensurePattern(7);
    f.form->PlayFromStart();
    ASSERT_TRUE(f.form->isPlaying());
    f.form->updateActions();
    EXPECT_FALSE(f.form->action("RenumberPatterns")->isEnabled());
    EXPECT_FALSE(f.form->action("AutoNumeratePatterns")->isEnabled());
    const TPositionList before = w->module().Positions;
    PositionCommands::Renumber(*w);
    w->positionList()->setSelection(1, 1);
    PositionCommands::Insert(*w);
    PositionCommands::Delete(*w);
    w->positionList()->setSelection(5, 5);
    PositionCommands::Fill(*w);
    EXPECT_EQ(w->module().Positions, before);
    EXPECT_NE(w->module().pattern(7), nullptr);
    f.form->StopPlayback();
    f.form->updateActions();
    EXPECT_TRUE(f.form->action("RenumberPatterns")->isEnabled());
}

TEST(WindowTools, PatternTextFiles)
{
    Frame f;
    TMDIChild* w = openSong(f);
    const QString file = f.path("pattern.txt");
    ASSERT_TRUE(PatternCommands::SavePatternFile(*w, file).ok());
    const TPattern saved = *w->module().pattern(0);
    w->ChangePattern(1);
    ASSERT_TRUE(PatternCommands::LoadPatternFile(*w, file).ok());
    EXPECT_EQ(w->module().pattern(1)->Length, 16);
    EXPECT_EQ(w->module().pattern(1)->Lines[4], saved.Lines[4]);
    EXPECT_EQ(test::control<QSpinBox>(w, "UpDown5")->value(), 16);
    w->DoUndo(1, true);
    EXPECT_EQ(w->module().pattern(1)->Length, 12);

    QFile bad(f.path("bad.txt"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("[Pattern]\r\nHexNoise\r\nnot a pattern line\r\n");
    bad.close();
    const TPattern before = *w->module().pattern(1);
    EXPECT_EQ(PatternCommands::LoadPatternFile(*w, f.path("bad.txt")).text(), "Bad file structure (line: 3)");
    EXPECT_EQ(PatternCommands::LoadPatternFile(*w, f.path("song.zk2")).text(), "Pattern data not found");
    EXPECT_EQ(*w->module().pattern(1), before);
    EXPECT_FALSE(PatternCommands::LoadPatternFile(*w, f.path("missing.txt")).ok());
}

TEST(WindowTools, TracksManagerSwapAndCopyThroughItsControls)
{
    Frame f;
    TMDIChild* w = openSong(f);
    focusPatternEditor(f, w);
    w->editor().ChangeNote(0, 10, 50, 0); // a step that the swap's question warns about
    f.form->action("Tracksmanager1")->trigger();
    TTrMng* m = f.form->tracksManager();
    ASSERT_TRUE(m->isVisible());
    EXPECT_EQ(m->windowTitle(), "Tracks manager");
    EXPECT_EQ(m->windowType(), Qt::Tool);
    EXPECT_EQ(m->parentWidget(), f.form.get()); // above the main window
    EXPECT_EQ(m->location[1].channel->text(), "B");
    // Down in Location 2's channel box: B becomes A there only.
    QTest::keyClick(m->location[1].channel, Qt::Key_Down);
    EXPECT_EQ(m->location[1].channel->text(), "A");
    EXPECT_EQ(m->location[0].channel->text(), "A");
    QTest::keyClick(m->location[1].channel, Qt::Key_C);
    EXPECT_EQ(m->location[1].channel->value(), 2);
    QTest::keyClicks(m->location[1].channel, "7x"); // no typed text
    EXPECT_EQ(m->location[1].channel->text(), "C");

    const TPattern before = *w->module().pattern(0);
    test::answerNextBox(QMessageBox::No);
    m->swap->click();
    EXPECT_EQ(*w->module().pattern(0), before);
    EXPECT_TRUE(w->canUndo());
    QString question;
    test::answerNextBox(QMessageBox::Yes, &question);
    m->swap->click();
    EXPECT_EQ(question, "This operation cannot be undo. Are you sure you want to continue?");
    for (int l = 0; l < MaxPatternLength; ++l) {
        EXPECT_EQ(lineOf(w, l).Channel[0], before.Lines[static_cast<size_t>(l)].Channel[2]) << l;
        EXPECT_EQ(lineOf(w, l).Channel[2], before.Lines[static_cast<size_t>(l)].Channel[0]) << l;
    }
    EXPECT_FALSE(w->canUndo()); // swapping cannot be undone

    // Copy channel C of pattern 0 into channel A of pattern 1 from line 2, 3 lines, envelope too.
    QTest::keyClick(m->location[0].channel, Qt::Key_C);
    m->location[1].pattern->setValue(1);
    m->location[1].line->setValue(2);
    QTest::keyClick(m->location[1].channel, Qt::Key_0);
    m->lines->setValue(3);
    m->envelope->setChecked(true);
    m->copyRight->click();
    const TPattern& p1 = *w->module().pattern(1);
    EXPECT_EQ(p1.Lines[2].Channel[0].Note, 36);
    EXPECT_EQ(p1.Lines[5].Channel[0].Note, NoteEmpty);
    ASSERT_TRUE(w->canUndo());
    EXPECT_EQ(w->editor().undo.entry(0).Kind, UndoKind::TracksManager);
    // Transposition of Location 2's track.
    m->semitones->setValue(-2);
    m->transpose[1]->click();
    EXPECT_EQ(p1.Lines[2].Channel[0].Note, 34);
    m->closeButton->click();
    EXPECT_FALSE(m->isVisible());
}

TEST(WindowTools, GlobalTranspositionThroughItsControls)
{
    Frame f;
    TMDIChild* w = openSong(f);
    focusPatternEditor(f, w);
    w->ChangePattern(1);
    test::fixture(w).pattern(1)->Lines[0].Channel[1].Note = 90;
    f.form->action("Globaltransposition1")->trigger();
    TGlbTrans* g = f.form->globalTransposition();
    ASSERT_TRUE(g->isVisible());
    EXPECT_EQ(g->windowTitle(), "Global Transposition");
    EXPECT_EQ(g->pattern->value(), 1); // the current pattern
    g->semitones->setValue(12);
    g->onlyPattern->click();
    g->pattern->setValue(0);
    g->tracks[1]->setChecked(false); // not channel B
    g->transposeButton->click();
    EXPECT_EQ(lineOf(w, 0).Channel[0].Note, 48);
    EXPECT_EQ(lineOf(w, 4).Channel[1].Note, 40);
    EXPECT_EQ(w->editor().undo.count(), 1u);
    g->pattern->setValue(30); // absent: nothing, no step
    g->transposeButton->click();
    EXPECT_EQ(w->editor().undo.count(), 1u);

    g->wholeModule->click();
    g->tracks[1]->setChecked(true);
    test::answerNextBox(QMessageBox::Yes);
    g->transposeButton->click();
    EXPECT_EQ(lineOf(w, 0).Channel[0].Note, 60);
    EXPECT_EQ(lineOf(w, 4).Channel[1].Note, 52);
    EXPECT_EQ(lineOf(w, 0, 1).Channel[1].Note, 90); // above 83: stays
    EXPECT_EQ(lineOf(w, 2, 1).Channel[2].Note, NoteRelease);
    EXPECT_FALSE(w->canUndo());
    EXPECT_TRUE(g->isVisible()); // the window stays open
    g->closeButton->click();
    EXPECT_FALSE(g->isVisible());
}

} // namespace
} // namespace zk
