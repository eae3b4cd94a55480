// Editing in the pattern view through key events: a tune typed into a new
// module plays like the same module built in code, undo and redo bring
// cells, views and header fields back, and held keys enter once.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

#include "core/note_tables.h"
#include "core/player.h"
#include "editor/child_window.h"
#include "editor/editor_globals.h"
#include "editor/position_list.h"
#include "editor/speed_spin.h"
#include "editor/tracks_view.h"
#include "formats/module_loader.h"
#include "gui_support.h"

namespace zk {
namespace {

using test::Frame;

std::vector<RegisterFrame> songFrames(TModule& m, int ticks)
{
    PlayerEngine p;
    p.SelectPlayer(&m, 1);
    p.SetDelay(m.Speed);
    p.SetCurrentPosition(0);
    p.ResetPlayer(true);
    std::vector<RegisterFrame> out;
    for (int i = 0; i < ticks; ++i) {
        p.StepModule();
        out.push_back(p.frame(1));
    }
    return out;
}

void keys(QWidget* w, const std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>& seq)
{
    for (auto [k, m] : seq)
        QTest::keyClick(w, k, m);
}

const TChannelCell& cellOf(TMDIChild* w, int line, int channel = 0)
{
    return w->module()
        .pattern(w->patternNumber())
        ->Lines[static_cast<size_t>(line)]
        .Channel[static_cast<size_t>(channel)];
}

struct EditFrame : Frame {
    TMDIChild* w = nullptr;
    TTracks* t = nullptr;
    EditFrame()
    {
        w = form->CreateModuleWindow();
        t = w->tracks();
        t->setFocus();
        QApplication::processEvents();
    }
};

TEST(PatternEditing, TypedTuneSavesReopensAndPlaysLikeTheModuleBuiltInCode)
{
    EditFrame f;
    TMDIChild* w = f.w;
    TTracks* t = f.t;
    const auto none = Qt::NoModifier;
    keys(t, { { Qt::Key_Space, none }, { Qt::Key_Tab, none } }); // AutoStep on, channel A's note
    ASSERT_TRUE(w->autoStep());
    keys(t,
        { { Qt::Key_Z, none }, { Qt::Key_X, none }, { Qt::Key_Z, Qt::ShiftModifier }, { Qt::Key_A, none } });
    EXPECT_EQ(t->cursorLine(), 4);
    // Sample 1 and volume F on line 0 with AutoStep off.
    keys(t,
        { { Qt::Key_Space, none }, { Qt::Key_Up, Qt::ControlModifier }, { Qt::Key_Right, none },
            { Qt::Key_1, none }, { Qt::Key_Right, none }, { Qt::Key_Right, none }, { Qt::Key_Right, none },
            { Qt::Key_F, none } });
    // Speed 4 in the header, title typed into its box.
    test::control<QSpinBox>(w, "UpDown3")->setValue(4);
    QTest::keyClicks(test::control<QLineEdit>(w, "Edit3"), "Typed");
    EXPECT_TRUE(w->isModified());

    auto expected = NewModule(
        ModuleDefaults { moduleFeaturesLevel(liveSettings()), liveSettings().ZelvikModuleHeader });
    expected->NoteTable = static_cast<uint8_t>(liveSettings().DefaultTable);
    expected->Title = "Typed";
    expected->Speed = 4;
    expected->Positions.Length = 1;
    TPattern& p = expected->ensurePattern(0);
    p.Lines[0].Channel[0] = { 36, 1, 0, 15 };
    p.Lines[1].Channel[0].Note = 38;
    p.Lines[2].Channel[0].Note = 48;
    p.Lines[3].Channel[0].Note = NoteRelease;
    EXPECT_EQ(*w->module().pattern(0), p);

    const QString path = f.path("typed.zk2");
    ASSERT_TRUE(f.form->SavePT3(w, path, true));
    LoadContext ctx;
    LoadResult r = LoadModuleFile(path.toStdString(), ctx);
    ASSERT_TRUE(r.ok()) << r.status().text();
    // The built module goes through the same file format.
    const QString builtPath = f.path("built.zk2");
    ASSERT_TRUE(SaveModuleFile(builtPath.toStdString(), *expected, nullptr, SaveFormat::Text).ok());
    LoadContext ctx2;
    LoadResult b = LoadModuleFile(builtPath.toStdString(), ctx2);
    ASSERT_TRUE(b.ok()) << b.status().text();
    const auto typed = songFrames(*r->module, 200);
    const auto built = songFrames(*b->module, 200);
    ASSERT_EQ(typed.size(), built.size());
    for (size_t i = 0; i < typed.size(); ++i) {
        ASSERT_EQ(typed[i].registers(), built[i].registers()) << "tick " << i;
        ASSERT_EQ(typed[i].EnvelopeShapeWritten, built[i].EnvelopeShapeWritten) << "tick " << i;
    }
}

TEST(PatternEditing, EntryByColumnAndTheSpecialKeys)
{
    EditFrame f;
    TMDIChild* w = f.w;
    TTracks* t = f.t;
    t->CursorColumn = 12; // sample: "G" is 16, "W" (32) is refused
    QTest::keyClick(t, Qt::Key_G);
    EXPECT_EQ(cellOf(w, 0).Sample, 16);
    QTest::keyClick(t, Qt::Key_W);
    EXPECT_EQ(cellOf(w, 0).Sample, 16);
    // Envelope column without Shift: Q is C of the next octave as an envelope period.
    t->CursorColumn = 0;
    QTest::keyClick(t, Qt::Key_Q);
    EXPECT_EQ(w->module().pattern(0)->Lines[0].Envelope, envelopeOfNote(w->module().NoteTable, 48, 1, 1));
    QTest::keyClick(t, Qt::Key_1); // not a note key: nothing
    EXPECT_EQ(w->module().pattern(0)->Lines[0].Envelope, envelopeOfNote(w->module().NoteTable, 48, 1, 1));
    QTest::keyClick(t, Qt::Key_1, Qt::ShiftModifier); // with Shift a digit
    EXPECT_EQ(w->module().pattern(0)->Lines[0].Envelope >> 12, 1);
    // Numpad 6 in a note column chooses the octave.
    t->CursorColumn = 8;
    QTest::keyClick(t, Qt::Key_6, Qt::KeypadModifier);
    EXPECT_EQ(test::control<QSpinBox>(w, "UpDown2")->value(), 6);
    // Ctrl+I inserts a whole line, Ctrl+Y deletes it again.
    QTest::keyClick(t, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(cellOf(w, 1).Sample, 16);
    QTest::keyClick(t, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(cellOf(w, 0).Sample, 16);
    // Caps Lock in channel A's column: solo A, then everything on again.
    QTest::keyClick(t, Qt::Key_CapsLock);
    EXPECT_TRUE(w->module().ChannelState[0].ToneToggle);
    EXPECT_FALSE(w->module().ChannelState[1].ToneToggle);
    EXPECT_FALSE(test::channelToggle(w, 2, 1)->isChecked());
    QTest::keyClick(t, Qt::Key_CapsLock);
    EXPECT_TRUE(w->module().ChannelState[1].ToneToggle);
    EXPECT_TRUE(test::channelToggle(w, 2, 1)->isChecked());
    // The ":" button cycles the standard ratios from 1:1.
    std::vector<std::pair<int, int>> ratios;
    for (int i = 0; i < 8; ++i) {
        test::control<QAbstractButton>(w, "SpeedButton17")->click();
        ratios.emplace_back(w->toneRatio(), w->envelopeRatio());
    }
    const std::vector<std::pair<int, int>> cycle { { 3, 4 }, { 1, 2 }, { 1, 4 }, { 3, 1 }, { 5, 2 }, { 2, 1 },
        { 3, 2 }, { 1, 1 } };
    EXPECT_EQ(ratios, cycle);
    EXPECT_TRUE(w->autoEnv());
}

TEST(PatternEditing, AHeldKeyEntersOnceAndNegativeStepsMoveUp)
{
    EditFrame f;
    TMDIChild* w = f.w;
    TTracks* t = f.t;
    test::control<QAbstractButton>(w, "SpeedButton22")->setChecked(true);
    test::control<QSpinBox>(w, "UpDown12")->setValue(-1);
    t->CursorColumn = 8;
    t->goToLine(3, false);
    QTest::keyPress(t, Qt::Key_Z);
    QTest::keyPress(t, Qt::Key_Z); // a repeat while held: nothing
    EXPECT_EQ(t->cursorLine(), 2);
    QTest::keyRelease(t, Qt::Key_Z);
    QTest::keyClick(t, Qt::Key_Z);
    EXPECT_EQ(t->cursorLine(), 1);
    QTest::keyClick(t, Qt::Key_X);
    QTest::keyClick(t, Qt::Key_X); // at line 0 the cursor stays
    EXPECT_EQ(t->cursorLine(), 0);
    EXPECT_EQ(cellOf(w, 3).Note, 36);
    EXPECT_EQ(cellOf(w, 2).Note, 36);
    EXPECT_EQ(cellOf(w, 0).Note, 38);
}

TEST(PatternEditing, UndoAndRedoRestoreCellsViewsAndHeaderFields)
{
    EditFrame f;
    TMDIChild* w = f.w;
    TTracks* t = f.t;
    QAction* undo = f.form->action("Undo");
    QAction* redo = f.form->action("Redo");
    f.form->updateActions();
    EXPECT_FALSE(undo->isEnabled());
    t->CursorColumn = 22;
    t->goToLine(5, false);
    QTest::keyClick(t, Qt::Key_C); // E-4 in channel B at line 5
    t->goToLine(20, false);
    t->CursorColumn = 0;
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
    undo->trigger();
    EXPECT_EQ(cellOf(w, 5, 1).Note, NoteEmpty);
    EXPECT_EQ(t->cursorLine(), 5); // the view of the moment of the change
    EXPECT_EQ(t->CursorColumn, 22);
    EXPECT_TRUE(redo->isEnabled());
    redo->trigger();
    EXPECT_EQ(cellOf(w, 5, 1).Note, 40);

    // Title: undo puts the old text back and the focus into the box.
    QTest::keyClicks(test::control<QLineEdit>(w, "Edit3"), "A");
    w->positionList()->setFocus();
    undo->trigger();
    EXPECT_EQ(test::control<QLineEdit>(w, "Edit3")->text(), "");
    EXPECT_EQ(w->module().Title, "");
    EXPECT_TRUE(test::control<QLineEdit>(w, "Edit3")->hasFocus());

    // Pattern length: undo and redo set the spin and the pattern.
    test::control<QSpinBox>(w, "UpDown5")->setValue(32);
    undo->trigger();
    EXPECT_EQ(w->module().pattern(0)->Length, 64);
    EXPECT_EQ(test::control<QSpinBox>(w, "UpDown5")->value(), 64);
    redo->trigger();
    EXPECT_EQ(test::control<QSpinBox>(w, "UpDown5")->value(), 32);

    // Speed.
    test::control<QSpinBox>(w, "UpDown3")->setValue(7);
    undo->trigger();
    EXPECT_EQ(w->module().Speed, 3);
    EXPECT_EQ(test::control<QSpinBox>(w, "UpDown3")->value(), 3);

    // A line insertion comes back whole.
    const TPattern before = *w->module().pattern(0);
    t->setFocus();
    t->goToLine(0, false);
    QTest::keyClick(t, Qt::Key_Insert);
    EXPECT_NE(*w->module().pattern(0), before);
    undo->trigger();
    EXPECT_EQ(*w->module().pattern(0), before);

    // Undoing everything leaves nothing to undo; Modified stays set.
    while (undo->isEnabled())
        undo->trigger();
    EXPECT_FALSE(w->canUndo());
    EXPECT_TRUE(w->isModified());
}

TEST(PatternEditing, TypingANewPositionIsUndoneToTheDots)
{
    EditFrame f;
    TMDIChild* w = f.w;
    ASSERT_EQ(w->module().Positions.Length, 1);
    w->positionList()->selectByUser(1);
    w->StringGrid1KeyPress(3);
    EXPECT_EQ(w->module().Positions.Length, 2);
    EXPECT_EQ(w->module().Positions.Pattern[1], 3);
    w->DoUndo(1, true);
    EXPECT_EQ(w->module().Positions.Length, 1);
    EXPECT_EQ(w->positionList()->cellText(1), "...");
    w->DoUndo(1, false);
    EXPECT_EQ(w->module().Positions.Length, 2);
}

TEST(PatternEditing, ADraggedBlockIsOneUndoStep)
{
    EditFrame f;
    TMDIChild* w = f.w;
    for (int p = 1; p < 5; ++p)
        w->ChangePositionValue(p, p);
    const TPositionList before = w->module().Positions;
    w->StringGrid1DragDrop(1, 2, 4, false, false); // move 1..2 after 4
    EXPECT_NE(w->module().Positions, before);
    const TPositionList moved = w->module().Positions;
    w->DoUndo(1, true);
    EXPECT_EQ(w->module().Positions, before);
    w->DoUndo(1, false);
    EXPECT_EQ(w->module().Positions, moved);
}

TEST(PatternEditing, KeysAreIgnoredWhileThisWindowPlaysItsSong)
{
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    EditFrame f;
    TMDIChild* w = f.w;
    f.form->PlayPatternFromLine();
    ASSERT_TRUE(f.form->isPlaying());
    EXPECT_FALSE(w->patternEditorMayEdit());
    f.form->StopPlayback();
    EXPECT_TRUE(w->patternEditorMayEdit());
}

} // namespace
} // namespace zk
