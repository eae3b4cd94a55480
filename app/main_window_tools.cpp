// Main window: the module tools' commands and their enabling, the position
// list's context menu, and the tracks manager and global transposition
// windows.
#include <QAction>
#include <QApplication>
#include <QCursor>

#include "app/main_window.h"
#include "app/playback_link.h"
#include "dialogs/global_transposition.h"
#include "dialogs/tracks_manager.h"
#include "editor/child_window.h"
#include "editor/pattern_commands.h"
#include "editor/position_list.h"
#include "editor/position_menu.h"
#include "editor/tracks_view.h"

namespace zk {

// Connects the module tools' actions to the code that does the work, and decides when they are
// enabled. createToolCommands also makes the two tool windows and the position menu, so it has to
// run before attachPositionMenu's handler or updateToolActions uses that menu. The commands look
// up the active window when triggered, not when connected. notePrepared records the window last
// readied for play, and preparedNoteTable hands its note table to the transposition commands and
// tool windows.
void TMainForm::createToolCommands()
{
    auto onChild = [this](const char* name, auto work) {
        // The lambda keeps its own copy of work, because onChild and its arguments are gone by the
        // time the action fires. With no active window the command does nothing.
        connect(action(name), &QAction::triggered, this, [this, work] {
            if (TMDIChild* c = activeChild(); c)
                work(*c);
        });
    };
    onChild("Merge1", [](TMDIChild& c) { PatternCommands::Paste(c, true); });
    const std::pair<const char*, int> transpositions[] = { { "TransposeUp1", 1 }, { "TransposeDown1", -1 },
        { "TransposeUp12", 12 }, { "TransposeDown12", -12 } };
    for (auto [name, semitones] : transpositions) {
        // A structured binding cannot be captured by a lambda before C++20, so the value goes into
        // a plain int first.
        const int s = semitones;
        onChild(name, [this, s](TMDIChild& c) { PatternCommands::Transpose(c, s, preparedNoteTable()); });
    }
    onChild("ExpandTwice1", [](TMDIChild& c) { PatternCommands::Expand(c); });
    onChild("Compresspattern1", [](TMDIChild& c) { PatternCommands::Compress(c); });
    onChild("InsertPosition", [](TMDIChild& c) { PositionCommands::Insert(c); });
    onChild("DeletePosition", [](TMDIChild& c) { PositionCommands::Delete(c); });
    onChild("RenumberPatterns", [](TMDIChild& c) { PositionCommands::Renumber(c); });
    onChild("AutoNumeratePatterns", [](TMDIChild& c) { PositionCommands::Fill(c); });

    // Passed as functions rather than values, so the tools can ask for the window and note table
    // of the moment.
    auto active = [this] { return activeChild(); };
    auto lookup = [this] { return preparedNoteTable(); };
    trMng_ = new TTrMng(this, active, lookup);
    glbTrans_ = new TGlbTrans(this, active, lookup);
    auto toggle = [this](const char* name, QWidget* tool) {
        connect(action(name), &QAction::triggered, this, [tool] {
            if (tool->isVisible()) {
                tool->hide();
            } else {
                tool->show();
                tool->raise();
            }
        });
    };
    toggle("Tracksmanager1", trMng_);
    toggle("Globaltransposition1", glbTrans_);

    positionMenu_ = new TPositionMenu(this, active);
    for (const char* n :
        { "SetLoopPos", "InsertPosition", "DeletePosition", "RenumberPatterns", "AutoNumeratePatterns" })
        positionMenu_->addAction(action(n));
}

void TMainForm::attachPositionMenu(TMDIChild* c)
{
    TPositionGrid* grid = c->positionList();
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this, [this, grid] {
        grid->setFocus(Qt::MouseFocusReason); // the commands act on the list
        // Inserting and deleting are enabled only while the list has the focus, so the refresh
        // belongs after setFocus and before the menu appears.
        updateActions();
        positionMenu_->popup(QCursor::pos());
    });
}

void TMainForm::updateToolActions(TMDIChild* c, QWidget* f)
{
    // With no window or no focused widget both tests are false, which also keeps the later uses of
    // c behind list from touching a null pointer.
    const bool tracks = c && f && f == static_cast<QWidget*>(c->tracks());
    const bool list = c && f && f == static_cast<QWidget*>(c->positionList());
    // Edit dispatch: the pattern editor takes cut, copy and paste as well as text boxes do.
    if (tracks)
        for (const char* n : { "EditCut1", "EditCopy1", "EditPaste1" })
            action(n)->setEnabled(true);
    for (const char* n : { "TransposeUp1", "TransposeDown1", "TransposeUp12", "TransposeDown12" })
        action(n)->setEnabled(tracks);
    // The selection has to start on a filled position: with a length of 4, selLeft 3 passes and 4
    // does not. Only song play blocks these two; pattern and line play do not.
    const bool positions
        = list && c->positionList()->selLeft() < c->module().Positions.Length && !isPlayingSong(nullptr);
    action("InsertPosition")->setEnabled(positions);
    action("DeletePosition")->setEnabled(positions);
    // Renumbering is stricter than inserting: any play blocks it, a line audition included.
    const bool playing = isPlaying();
    action("RenumberPatterns")->setEnabled(!playing);
    action("AutoNumeratePatterns")->setEnabled(!playing);
    for (const char* n :
        { "Merge1", "Tracksmanager1", "Globaltransposition1", "ExpandTwice1", "Compresspattern1" })
        action(n)->setEnabled(true);
    positionMenu_->setColorsEnabled(c && c->positionList()->selRight() < c->module().Positions.Length);
}

bool TMainForm::patternDispatch(int which)
{
    TMDIChild* c = activeChild();
    // False means the focus is outside the pattern editor and nothing was done, so the caller can
    // send the command elsewhere.
    if (!c || QApplication::focusWidget() != static_cast<QWidget*>(c->tracks()))
        return false;
    if (which == 0)
        PatternCommands::Cut(*c);
    else if (which == 1)
        PatternCommands::Copy(*c);
    else
        PatternCommands::Paste(*c, false);
    return true;
}

void TMainForm::notePrepared(TMDIChild* c)
{
    lastPrepared_ = c;
}

int TMainForm::preparedNoteTable() const
{
    // The result is -1 until a window has been prepared.
    return lastPrepared_ ? lastPrepared_->module().NoteTable : -1;
}

void TMainForm::whilePaused(const std::function<void()>& change)
{
    // Without a playback link there is nothing to pause, so the change runs directly.
    if (playback_)
        playback_->whilePaused(change);
    else
        change();
}

void TMainForm::setToolsPattern(int pattern)
{
    // Both tool windows are null until createToolCommands has run.
    if (trMng_)
        trMng_->takePattern(pattern);
    if (glbTrans_)
        glbTrans_->takePattern(pattern);
}

} // namespace zk
