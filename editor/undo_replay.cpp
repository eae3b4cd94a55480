/*
 * Steps through the undo list, has the editing layer replay each entry, then puts the window back
 * where that edit belongs. DoUndo drives the loop and passes each entry to restoreView, which
 * chooses by the entry's kind between the pattern, sample and ornament restorers, the position
 * list and the header fields. The module must be replayed before the view is touched, because the
 * view code reads pattern lengths and positions from it. Recorded pattern, sample and ornament
 * numbers are clamped before use.
 */
#include "editor/undo_replay.h"

#include <QSpinBox>

#include <algorithm>

#include "core/module_edit.h"
#include "editor/child_window.h"
#include "editor/ornament_editor.h"
#include "editor/ornaments_page.h"
#include "editor/position_list.h"
#include "editor/sample_editor.h"
#include "editor/samples_page.h"
#include "editor/tracks_view.h"

namespace zk {

namespace {

// These values are compared with shownPage() and passed to showPage(), so they must match the
// window's page numbers.
enum Tab { PatternsTab = 0, SamplesTab = 1, OrnamentsTab = 2, OptionsTab = 3 };

} // namespace

UndoReplay::UndoReplay(TMDIChild* window, ModuleEditor& edit)
    : window_(window)
    , edit_(edit)
{
}

void UndoReplay::DoUndo(int steps, bool undo)
{
    for (int i = 0; i < steps; ++i) {
        // A null entry ends the run early, so steps may exceed what is left: with 3 entries to
        // undo and steps 10, three are replayed.
        TUndoEntry* e = undo ? edit_.undo.stepBack() : edit_.undo.stepForward();
        if (!e)
            break;
        edit_.replay(*e, undo);
        // The view is restored with recording off: the controls' handlers see
        // values the module already holds.
        const bool was = edit_.undo.Locked;
        edit_.undo.Locked = true;
        restoreView(*e, replayState(*e, undo));
        // Put back rather than cleared, so a caller that had already locked the list still finds
        // it locked.
        edit_.undo.Locked = was;
    }
    window_->undoStateChanged();
}

void UndoReplay::restorePatternView(const TUndoEntry& e, const TUndoState& s)
{
    TMDIChild* w = window_;
    TTracks* t = w->tracks();
    if (e.Position >= 0)
        w->SelectPosition2(e.Position);
    w->ChangePattern(std::clamp(e.Number, 0, MaxPattern));
    if (e.Kind == UndoKind::PatternLength)
        w->CheckTracksAfterSizeChanged(t->patternLength());
    // Read after the pattern switch, since the limits below belong to the pattern now shown.
    const int n = t->patternLength();
    t->CentreLine = std::clamp(s.CentreLine, 0, n - 1);
    // The cursor row shows a line of the pattern.
    t->CursorRow = std::clamp(s.CursorRow, std::max(0, t->CentreRow - t->CentreLine),
        std::min(t->VisibleLines - 1, n - 1 - t->CentreLine + t->CentreRow));
    t->CursorColumn = std::clamp(e.CursorColumn, 0, 48);
    // A column inside the range may still not be one the cursor can stand on; it then goes to the
    // first.
    if (!TTracks::isCursorColumn(t->CursorColumn))
        t->CursorColumn = 0;
    t->collapseSelection();
    if (!t->hasFocus()) {
        w->showPatternsTab();
        w->focusTracks();
    }
    t->NoteCaret = TTracks::isNoteColumn(t->CursorColumn);
    t->update();
    w->ShowStat();
}

void UndoReplay::restoreSampleView(const TUndoEntry& e, const TUndoState& s)
{
    SamplesPage* page = window_->samplesPage();
    page->ChangeSample(std::clamp(e.Number, 1, MaxSample), false);
    TSamples* list = page->list();
    QWidget* focus = list;
    // Length and loop entries focus their box and do not set the list's rows or caret.
    if (e.Kind == UndoKind::SampleLength)
        focus = page->UpDown7;
    else if (e.Kind == UndoKind::SampleLoop)
        focus = page->UpDown8;
    else
        list->setView(s.SampleFirstRow, s.SampleCaretRow, s.SampleCaretColumn);
    list->update();
    // Asked before showPage changes the answer. The focus call is left out only when the list was
    // already on show and focused.
    const bool shown = window_->shownPage() == SamplesTab;
    window_->showPage(SamplesTab);
    if (!(shown && focus == list && list->hasFocus()))
        focus->setFocus(Qt::OtherFocusReason);
}

void UndoReplay::restoreOrnamentView(const TUndoEntry& e, const TUndoState& s)
{
    OrnamentsPage* page = window_->ornamentsPage();
    page->ChangeOrnament(std::clamp(e.Number, 1, MaxOrnament), false);
    TOrnaments* grid = page->grid();
    QWidget* focus = grid;
    // An OrnamentStep entry puts the caret on the line it changed; the other grid entries take the
    // caret from the state.
    if (e.Kind == UndoKind::OrnamentLength)
        focus = page->UpDown11;
    else if (e.Kind == UndoKind::OrnamentLoop)
        focus = page->UpDown10;
    else if (e.Kind == UndoKind::OrnamentStep)
        grid->setView(e.Line, s.OrnamentScroll);
    else
        grid->setView(s.OrnamentCaret, s.OrnamentScroll);
    grid->update();
    const bool shown = window_->shownPage() == OrnamentsTab;
    window_->showPage(OrnamentsTab);
    if (!(shown && focus == grid && grid->hasFocus()))
        focus->setFocus(Qt::OtherFocusReason);
}

void UndoReplay::focusHeaderControl(int tab, QWidget* control)
{
    // The exception is for the Patterns tab only: while its tracks hold the focus, undoing a title
    // or speed change does not pull the user out of them. A null or disabled control has its tab
    // shown but gets no focus.
    const bool shown = window_->shownPage() == tab;
    if (shown && tab == PatternsTab && window_->tracks()->hasFocus() && window_->tracks()->isEnabled())
        return;
    window_->showPage(tab);
    if (control && control->isEnabled())
        control->setFocus(Qt::OtherFocusReason);
}

void UndoReplay::restoreView(const TUndoEntry& e, const TUndoState& s)
{
    TMDIChild* w = window_;
    const TModule& m = w->module();
    switch (e.Kind) {
    case UndoKind::Note:
    case UndoKind::Envelope:
    case UndoKind::Noise:
    case UndoKind::Sample:
    case UndoKind::EnvelopeType:
    case UndoKind::Ornament:
    case UndoKind::Volume:
    case UndoKind::Command:
    case UndoKind::Delay:
    case UndoKind::Parameter:
        // Takes Before in both directions, so a redo also returns to the lines shown before the
        // edit.
        restorePatternView(e, e.Before);
        break;
    case UndoKind::LoadPattern:
    case UndoKind::PastePattern:
    case UndoKind::InsertLine:
    case UndoKind::DeleteLine:
    case UndoKind::ClearLine:
    case UndoKind::ClearBlock:
    case UndoKind::Transposition:
    case UndoKind::TracksManager:
    case UndoKind::ExpandCompress:
    case UndoKind::PatternLength:
        restorePatternView(e, s);
        w->CalcTotLen();
        break;
    case UndoKind::Speed: {
        QWidget* box = w->showHeaderField(e.Kind);
        w->CalcTotLen();
        w->CalculatePos0();
        focusHeaderControl(PatternsTab, box);
        break;
    }
    case UndoKind::InsertPosition:
    case UndoKind::DeletePosition:
        // Renumbering swaps patterns too: the view must not keep the one it had.
        w->tracks()->ShownPattern = m.pattern(w->patternNumber());
        w->tracks()->update();
        w->CalcTotLen();
        w->endTypedPosition();
        w->SelectPosition2(e.Position);
        // The recorded position may no longer exist after the replay: with Length 5, Position 5
        // names no entry and the pattern is not changed.
        if (e.Position >= 0 && e.Position < m.Positions.Length)
            w->ChangePattern(m.Positions.Pattern[static_cast<size_t>(e.Position)]);
        w->positionList()->viewport()->update();
        w->positionList()->setFocus();
        break;
    case UndoKind::LoopPosition:
        w->positionList()->viewport()->update();
        w->positionList()->setFocus();
        // Value is used here as a position number, from the state chosen for the direction of the
        // replay.
        if (s.Value >= 0 && s.Value < m.Positions.Length)
            w->ChangePattern(m.Positions.Pattern[static_cast<size_t>(s.Value)]);
        break;
    case UndoKind::PositionValue:
        w->endTypedPosition();
        if (e.Position >= 0 && e.Position < m.Positions.Length) {
            w->SelectPosition2(e.Position);
            w->ChangePattern(m.Positions.Pattern[static_cast<size_t>(e.Position)]);
        }
        w->CalcTotLen();
        w->CalculatePos0();
        w->positionList()->viewport()->update();
        w->positionList()->setFocus();
        break;
    case UndoKind::NoteTable:
    case UndoKind::FeaturesLevel:
    case UndoKind::SaveHeader:
        // Without a control for the field, the current tab stays.
        if (QWidget* control = w->showHeaderField(e.Kind))
            focusHeaderControl(OptionsTab, control);
        break;
    case UndoKind::Author:
    case UndoKind::Title:
        focusHeaderControl(PatternsTab, w->showHeaderField(e.Kind));
        break;
    case UndoKind::LoadSample:
    case UndoKind::CopySample:
    case UndoKind::SampleLength:
    case UndoKind::SampleLoop:
    case UndoKind::SampleTick:
        restoreSampleView(e, s);
        break;
    case UndoKind::LoadOrnament:
    case UndoKind::GeneratedOrnament:
    case UndoKind::CopyOrnament:
    case UndoKind::OrnamentLength:
    case UndoKind::OrnamentLoop:
    case UndoKind::OrnamentStep:
        restoreOrnamentView(e, s);
        break;
    }
}

} // namespace zk
