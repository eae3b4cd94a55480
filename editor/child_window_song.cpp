// Editor window: position list operations and the time display.
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>
#include <vector>

#include "core/song_time.h"
#include "editor/child_window.h"
#include "editor/editor_globals.h"
#include "editor/position_list.h"
#include "editor/position_menu.h"
#include "editor/tracks_view.h"

namespace zk {

// ---- Position list ----------------------------------------------------------

void TMDIChild::SelectPosition(int p)
{
    // The index just past the last position also gets here, and it takes the else branch.
    if (p < module().Positions.Length) {
        PositionNumber = p;
        // PositionNumber has to be set first, because CalculatePos0 counts the ticks before that
        // position.
        CalculatePos0();
        if (host_ && host_->isPlayingSong(this))
            host_->RestartPlayingPos(this, p);
        else
            ChangePattern(module().Positions.Pattern[p]);
    } else {
        // Past the song: the current time is the total time (kept in the cache so
        // that a tick-rate change rewrites it alike).
        PosTicks = TotalTicks;
        // ReCalcTimes and SinchronizeModules add PosTicks and LineTicks, so a leftover line offset
        // would push the time beyond the song's end.
        LineTicks = 0;
        currentTime_->setText(QString::fromStdString(FormatTime(TotalTicks, liveSettings().Interrupt_Freq)));
        currentTick_->setText("(" + QString::number(TotalTicks));
        SinchronizeModules();
    }
    TypedPosition = 0;
    grid_->viewport()->update();
}

void TMDIChild::SelectPosition2(int p)
{
    // Selecting the cell that is already selected does nothing, so a pattern number being typed
    // there survives.
    if (module().Positions.Length == 0 || p == grid_->selLeft())
        return;
    grid_->SelectPosition2(p);
    TypedPosition = 0;
    PositionNumber = p;
    CalculatePos0();
}

void TMDIChild::ChangePositionValueNoUndo(int p, int v)
{
    // p may equal Length, the cell just after the last position: with 3 positions, 3 passes and 4
    // is refused.
    if (p < 0 || p >= MaxPositions || p > module().Positions.Length)
        return;
    // The earlier lock state is put back rather than cleared, so a caller that had already locked
    // undo keeps its lock.
    const bool locked = undoLocked();
    setUndoLocked(true);
    edit_.SetPositionValue(p, v);
    setUndoLocked(locked);
    showPositionValue(p, v);
}

void TMDIChild::startWithOnePosition()
{
    edit_.StartWithOnePosition();
    showPositionValue(0, 0);
}

void TMDIChild::ChangePositionValue(int p, int v)
{
    if (p < 0 || p >= MaxPositions || p > module().Positions.Length)
        return;
    edit_.SetPositionValue(p, v);
    showPositionValue(p, v);
}

void TMDIChild::showPositionValue(int p, int v)
{
    ValidatePattern2(v); // the view shows a pattern just created
    PositionNumber = p;
    // The view follows the edit: select the cell, then show its pattern, then recount the time.
    if (grid_->selLeft() != p)
        SelectPosition2(p);
    // A spin box signals only a real change of value, so PatternNumber is compared with v
    // afterwards and the pattern is switched here if it still differs.
    patternSpin_->setValue(v);
    if (PatternNumber != v)
        ChangePattern(v);
    // Needed even when the selection stayed put, because SelectPosition2 and its recount were
    // skipped then.
    CalculatePos0();
    grid_->viewport()->update();
}

void TMDIChild::SetLoopPos(int p)
{
    TypedPosition = 0; // from the keys or the menu, it ends a typed pattern number
    if (p < 0 || p >= module().Positions.Length)
        return;
    // Choosing the present loop position again makes no edit, but the cell is still selected
    // below.
    if (p != module().Positions.Loop)
        edit_.SetLoopPosition(p);
    if (grid_->selLeft() != p)
        SelectPosition2(p);
    grid_->viewport()->update();
}

void TMDIChild::StringGrid1KeyPress(int digit)
{
    const int p = grid_->selLeft();
    // While this song plays, or outside the editable cells, the digit is dropped together with any
    // number begun before it.
    if ((host_ && host_->isPlayingSong(this)) || p > module().Positions.Length || p >= MaxPositions) {
        TypedPosition = 0;
        return;
    }
    // Digits build a decimal number and each one is written at once: 1 then 2 stores pattern 1,
    // then pattern 12.
    TypedPosition = TypedPosition * 10 + digit;
    // A number that grows past MaxPattern starts again from the newest digit, so one keystroke is
    // enough to begin a new number.
    if (TypedPosition > MaxPattern)
        TypedPosition = digit;
    const int typed = TypedPosition;
    ChangePositionValue(p, typed);
    TypedPosition = typed; // selecting the cell does not end the typed number
}

void TMDIChild::positionCommand(bool insert)
{
    if (insert)
        PositionCommands::Insert(*this);
    else
        PositionCommands::Delete(*this);
}

void TMDIChild::StringGrid1DragDrop(int S, int R, int T, bool ctrl, bool shift)
{
    if (ctrl && shift)
        return;
    const PositionRange r = edit_.DragPositions(S, R, T,
        shift      ? PositionDrag::Duplicate
            : ctrl ? PositionDrag::Copy
                   : PositionDrag::Move);
    // A negative first means there is no resulting block to show, so the view and the selection
    // stay as they are.
    if (r.first < 0)
        return;
    // The view as after writing the block's last position.
    showPositionValue(r.last, module().Positions.Pattern[static_cast<size_t>(r.last)]);
    if (shift)
        CheckTracksAfterSizeChanged(tracks()->patternLength());
    // This has to follow showPositionValue, which may move the selection to the single cell
    // r.last; here the whole block is selected.
    grid_->setSelection(r.first, r.last);
    LastPositionSelection() = { r.first, 0, r.last, 0 };
    // A drag can change the order or the number of positions, so the cached total is counted
    // again.
    CalcTotLen();
    grid_->viewport()->update();
}

// ---- Time display -----------------------------------------------------------

void TMDIChild::CalcTotLen()
{
    // TotalTicks is a cache: the display methods format it without counting the song again, so
    // edits that change the length need this call.
    TotalTicks = SongLength(module());
    ShowAllTots();
}

void TMDIChild::ShowAllTots()
{
    totalTime_->setText(QString::fromStdString(FormatTime(TotalTicks, liveSettings().Interrupt_Freq)));
    // The closing bracket belongs to the opening one in currentTick_: at tick 96 of 768 the labels
    // hold "(96" and "768)".
    totalTicks_->setText(QString::number(TotalTicks) + ")");
}

void TMDIChild::CalculatePos0()
{
    // The speed reached at the start of the position is kept as well, because CalculatePos needs
    // it to time the lines inside.
    const TicksAndSpeed t = TicksBeforePosition(module(), PositionNumber);
    PosTicks = t.ticks;
    PosSpeed = t.speed;
    LineTicks = 0;
    currentTime_->setText(QString::fromStdString(FormatTime(PosTicks, liveSettings().Interrupt_Freq)));
    currentTick_->setText("(" + QString::number(PosTicks));
    SinchronizeModules();
}

void TMDIChild::CalculatePos(int line)
{
    // A line has a song time only while the shown pattern is the one at PositionNumber; otherwise
    // the last time stays on display.
    if (PositionNumber >= module().Positions.Length
        || module().Positions.Pattern[static_cast<size_t>(PositionNumber)] != PatternNumber)
        return;
    LineTicks = TicksInPosition(module(), PositionNumber, PosSpeed, std::max(0, line)).ticks;
    const int now = PosTicks + LineTicks;
    currentTime_->setText(QString::fromStdString(FormatTime(now, liveSettings().Interrupt_Freq)));
    currentTick_->setText("(" + QString::number(now));
    SinchronizeModules();
}

void TMDIChild::ShowStat()
{
    if (module().Positions.Length == 0 || grid_->selLeft() >= module().Positions.Length
        || module().Positions.Pattern[static_cast<size_t>(grid_->selLeft())] != PatternNumber)
        return;
    CalculatePos(tracks_->cursorLine());
}

void TMDIChild::ReCalcTimes()
{
    // Tick counts do not depend on the interrupt frequency, so the cached ones are formatted anew
    // and the tick labels are left alone.
    const int f = liveSettings().Interrupt_Freq;
    totalTime_->setText(QString::fromStdString(FormatTime(TotalTicks, f)));
    currentTime_->setText(QString::fromStdString(FormatTime(PosTicks + LineTicks, f)));
}

void TMDIChild::GoToTime(int ticks)
{
    const PositionAndLine pl = PositionAtTicks(module(), ticks);
    // A negative position means no place was found for that time, and the view does not move.
    if (pl.position < 0)
        return;
    RedrawPlWindow(pl.position, module().Positions.Pattern[static_cast<size_t>(pl.position)], pl.line);
}

void TMDIChild::SinchronizeModules()
{
    if (Synchronizing || (host_ && host_->isPlayingSongOrPattern()))
        return;
    if (TSPartner && TSPartner != this) {
        // The flag stops the partner from answering: its GoToTime ends in CalculatePos, which
        // calls this method there and would send the time back without end.
        TSPartner->Synchronizing = true;
        TSPartner->GoToTime(PosTicks + LineTicks);
        TSPartner->Synchronizing = false;
    }
}

void TMDIChild::RedrawPlWindow(int position, int pattern, int line)
{
    if (position < MaxPositions && position < module().Positions.Length && grid_->selLeft() != position) {
        // SelectPosition2 shows the start of the position, so synchronizing is held off until the
        // line is known. The old value is restored because GoToTime may run with the flag already
        // set.
        const bool sync = Synchronizing;
        Synchronizing = true;
        SelectPosition2(position);
        Synchronizing = sync;
    }
    if (PatternNumber == pattern && tracks_->CentreLine == line)
        return;
    if (pattern < 0 || pattern > MaxPattern)
        return;
    {
        // Blocked signals keep the spin box from reporting this as a change made by the user; the
        // pattern is switched by hand below.
        const QSignalBlocker b(patternSpin_);
        patternSpin_->setValue(pattern);
    }
    PatternNumber = pattern;
    tracks_->ShownPattern = module().pattern(pattern);
    {
        const QSignalBlocker b(lengthSpin_);
        lengthSpin_->setValue(tracks_->patternLength());
    }
    if (autoHighlight_->isChecked())
        CalcHLStep(); // the highlight follows each played pattern's length
    // A line outside the pattern goes to the nearest end: with 64 lines, 70 becomes 63 and -1
    // becomes 0.
    tracks_->CentreLine = std::clamp(line, 0, tracks_->patternLength() - 1);
    // The cursor goes to the centre row, so it stands on the line just centred.
    tracks_->CursorRow = tracks_->CentreRow;
    tracks_->collapseSelection();
    const bool sync = Synchronizing;
    Synchronizing = true;
    CalculatePos(line);
    Synchronizing = sync;
    tracks_->update();
}

} // namespace zk
