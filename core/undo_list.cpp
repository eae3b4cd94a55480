/*
 * Keeps the history in one vector, with position_ as the border between entries to undo (below it)
 * and to redo (from it on). Adding cuts the redo part, appends an entry and fills in the view
 * fields its kind needs; stepping only moves the border and hands out the entry for the caller to
 * replay. The returned pointers point into the vector, so they must not be kept across a later add
 * or clear.
 */
#include "core/undo_list.h"

namespace zk {

bool isPatternCopyKind(UndoKind k)
{
    const int n = static_cast<int>(k);
    // The range 34..40 runs from InsertLine to ExpandCompress, so it depends on the enum's
    // numbering.
    return k == UndoKind::LoadPattern || k == UndoKind::PastePattern || (n >= 34 && n <= 40);
}

bool isCellKind(UndoKind k)
{
    const int n = static_cast<int>(k);
    return n >= 7 && n <= 16;
}

UndoList::UndoList()
{
    entries_.reserve(64);
}

TUndoEntry* UndoList::add(UndoKind kind, int oldValue, int newValue, const UndoContext& view)
{
    // Tested before the resize, so a locked call leaves the redo entries alone.
    if (Locked)
        return nullptr;
    // With five entries and two undone, position_ is 3: indices 3 and 4 go and the new entry
    // becomes index 3.
    entries_.resize(position_); // the redo entries and what they own go
    TUndoEntry& e = entries_.emplace_back();
    position_ = entries_.size();
    justAdded_ = true;
    e.Kind = kind;
    e.Before.Value = oldValue;
    e.After.Value = newValue;
    const int n = static_cast<int>(kind);
    auto patternView = [&] {
        e.Number = view.pattern;
        e.CursorColumn = view.cursorColumn;
        e.Before.CursorRow = view.cursorRow;
        e.Before.CentreLine = view.centreLine;
        e.Position = view.position;
    };
    // Must come before the pattern copy test, which also accepts these two kinds and would take
    // the number and rows from the current view.
    if (kind == UndoKind::Transposition || kind == UndoKind::TracksManager) {
        // The pattern concerned is the one given, shown from its line 0.
        e.Number = oldValue;
        e.CursorColumn = 0;
        e.Before.CentreLine = e.After.CentreLine = 0;
        e.Before.CursorRow = e.After.CursorRow = view.centreRow;
        e.Position = view.position;
    } else if (isCellKind(kind) || kind == UndoKind::PatternLength || isPatternCopyKind(kind)) {
        patternView();
    } else if (kind == UndoKind::PositionValue) {
        e.Before.PositionsLength = view.positionsLength;
    } else if (kind == UndoKind::SampleLength || kind == UndoKind::SampleLoop) {
        e.Number = view.sample;
    } else if (n >= 21 && n <= 23) {
        e.Number = view.ornament;
    } else if (kind == UndoKind::LoadSample || kind == UndoKind::SampleTick) {
        e.Before.SampleFirstRow = view.sampleView.SampleFirstRow;
        e.Before.SampleCaretRow = view.sampleView.SampleCaretRow;
        e.Before.SampleCaretColumn = view.sampleView.SampleCaretColumn;
        e.Number = view.sample;
        if (kind == UndoKind::SampleTick)
            e.Line = newValue; // the tick; the caller stores its copy
    } else if (kind == UndoKind::LoadOrnament || kind == UndoKind::GeneratedOrnament) {
        e.Before.OrnamentCaret = view.ornamentView.OrnamentCaret;
        e.Before.OrnamentScroll = view.ornamentView.OrnamentScroll;
        e.Number = view.ornament;
    }
    return &e;
}

TUndoEntry* UndoList::stepBack()
{
    justAdded_ = false;
    if (position_ == 0)
        return nullptr;
    // Moves first and then reads, while stepForward reads first and then moves, so a redo after an
    // undo returns the same entry.
    --position_;
    return &entries_[position_];
}

TUndoEntry* UndoList::stepForward()
{
    justAdded_ = false;
    if (position_ >= entries_.size())
        return nullptr;
    return &entries_[position_++];
}

void UndoList::clear()
{
    entries_.clear();
    entries_.shrink_to_fit();
    entries_.reserve(64);
    position_ = 0;
    justAdded_ = false;
}

} // namespace zk
