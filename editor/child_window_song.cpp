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
    if (!Module)
        return;
    if (p < Module->Positions.Length) {
        PositionNumber = p;
        CalculatePos0();
        if (host_ && host_->isPlayingSong(this))
            host_->RestartPlayingPos(this, p);
        else
            ChangePattern(Module->Positions.Pattern[p]);
    } else {
        // Past the song: the current time is the total time (kept in the cache so
        // that a tick-rate change rewrites it alike).
        PosTicks = TotalTicks;
        LineTicks = 0;
        currentTime_->setText(QString::fromStdString(FormatTime(TotalTicks, editorGlobals().interruptFreq)));
        currentTick_->setText("(" + QString::number(TotalTicks));
        SinchronizeModules();
    }
    TypedPosition = 0;
    grid_->viewport()->update();
}

void TMDIChild::SelectPosition2(int p)
{
    if (!Module || Module->Positions.Length == 0 || p == grid_->selLeft())
        return;
    grid_->SelectPosition2(p);
    TypedPosition = 0;
    PositionNumber = p;
    CalculatePos0();
}

void TMDIChild::ChangePositionValueNoUndo(int p, int v)
{
    if (!Module || p < 0 || p >= MaxPositions || p > Module->Positions.Length)
        return;
    const bool locked = undoLocked();
    setUndoLocked(true);
    edit_.SetPositionValue(p, v);
    setUndoLocked(locked);
    showPositionValue(p, v);
}

void TMDIChild::ChangePositionValue(int p, int v)
{
    if (!Module || p < 0 || p >= MaxPositions || p > Module->Positions.Length)
        return;
    edit_.SetPositionValue(p, v);
    showPositionValue(p, v);
}

void TMDIChild::showPositionValue(int p, int v)
{
    ValidatePattern2(v); // the view shows a pattern just created
    PositionNumber = p;
    if (grid_->selLeft() != p)
        SelectPosition2(p);
    patternSpin_->setValue(v);
    if (PatternNumber != v)
        ChangePattern(v);
    CalculatePos0();
    grid_->viewport()->update();
}

void TMDIChild::SetLoopPos(int p)
{
    TypedPosition = 0; // from the keys or the menu, it ends a typed pattern number
    if (!Module || p < 0 || p >= Module->Positions.Length)
        return;
    if (p != Module->Positions.Loop)
        edit_.SetLoopPosition(p);
    if (grid_->selLeft() != p)
        SelectPosition2(p);
    grid_->viewport()->update();
}

void TMDIChild::StringGrid1KeyPress(int digit)
{
    if (!Module)
        return;
    const int p = grid_->selLeft();
    if ((host_ && host_->isPlayingSong(this)) || p > Module->Positions.Length || p >= MaxPositions) {
        TypedPosition = 0;
        return;
    }
    TypedPosition = TypedPosition * 10 + digit;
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
    if (!Module || T == S || T <= 0 || (ctrl && shift) || (T > S && T <= R))
        return;
    TPositionList& pl = Module->Positions;
    const int L = pl.Length;
    const int k = R - S + 1;
    if (S < 0 || R >= L || k <= 0)
        return;
    std::vector<int> pats(pl.Pattern.begin() + S, pl.Pattern.begin() + R + 1);
    std::vector<int> cols(pl.Color.begin() + S, pl.Color.begin() + R + 1);
    auto put = [&](int at, int j) {
        ChangePositionValueNoUndo(at, pats[static_cast<size_t>(j)]);
        pl.Color[static_cast<size_t>(at)] = cols[static_cast<size_t>(j)];
    };
    int newL = 0, newR = 0;
    // One undo step takes the whole drag back: the list as it was.
    auto record = [&] {
        const bool locked = undoLocked();
        edit_.RecordPositionList(UndoKind::InsertPosition, S);
        setUndoLocked(true); // the positions written below are part of this step
        return locked;
    };
    bool wasLocked = false;
    if (!ctrl && !shift) {
        wasLocked = record();
        if (T > R) {
            const int end = T < L ? T : L - 1;
            for (int q = R + 1; q <= end; ++q) {
                ChangePositionValueNoUndo(q - k, pl.Pattern[static_cast<size_t>(q)]);
                pl.Color[static_cast<size_t>(q - k)] = pl.Color[static_cast<size_t>(q)];
            }
            for (int j = 0; j < k; ++j)
                put(end - k + 1 + j, j);
            newL = end - k + 1;
            newR = end;
        } else { // T < S
            for (int q = S - 1; q >= T; --q) {
                ChangePositionValueNoUndo(q + k, pl.Pattern[static_cast<size_t>(q)]);
                pl.Color[static_cast<size_t>(q + k)] = pl.Color[static_cast<size_t>(q)];
            }
            for (int j = 0; j < k; ++j)
                put(T + j, j);
            newL = T;
            newR = T + k - 1;
        }
    } else {
        // Copy or duplicate: the block goes after T (T > R), to the end (T >= L) or before T.
        const int at = T > R ? (T < L ? T + 1 : L) : T;
        if (L + k > MaxPositions)
            return; // the list would overflow: refused
        int M = 0;
        if (shift) {
            for (int v : pl.Pattern)
                M = std::max(M, v);
            if (M + k > MaxPattern)
                return; // not enough free pattern numbers: refused
        }
        // Duplicates copy their patterns first, each copy its own step; the
        // drag's step then takes the list back.
        if (shift) {
            for (int j = 0; j < k; ++j) {
                const int source = pats[static_cast<size_t>(j)], dst = M + 1 + j;
                const TPattern* src = Module->pattern(source);
                Module->ensurePattern(dst).Length = src ? src->Length : DefaultPatternLength;
                // The tracks manager's copies, channel by channel with envelope and
                // noise: each one an undo step of its own.
                for (int ch = 0; ch < 3; ++ch)
                    edit_.TracksOp(source, { 0, ch }, TrackOp::Copy, dst, { 0, ch }, MaxPatternLength, true,
                        true, nullptr);
                pats[static_cast<size_t>(j)] = dst;
            }
        }
        wasLocked = record();
        // The list grows by k first (pattern 0) so that the shifted tail has room.
        for (int j = 0; j < k; ++j) {
            pl.Pattern[static_cast<size_t>(L + j)] = 0;
            pl.Color[static_cast<size_t>(L + j)] = 0;
        }
        pl.Length = L + k;
        for (int q = L - 1; q >= at; --q) {
            ChangePositionValueNoUndo(q + k, pl.Pattern[static_cast<size_t>(q)]);
            pl.Color[static_cast<size_t>(q + k)] = pl.Color[static_cast<size_t>(q)];
        }
        for (int j = 0; j < k; ++j)
            put(at + j, j);
        newL = at;
        newR = at + k - 1;
        if (shift)
            CheckTracksAfterSizeChanged(tracks()->patternLength());
    }
    setUndoLocked(wasLocked);
    grid_->setSelection(newL, newR);
    LastPositionSelection() = { newL, 0, newR, 0 };
    CalcTotLen();
    grid_->viewport()->update();
}

// ---- Time display -----------------------------------------------------------

void TMDIChild::CalcTotLen()
{
    if (!Module)
        return;
    TotalTicks = SongLength(*Module);
    ShowAllTots();
}

void TMDIChild::ShowAllTots()
{
    totalTime_->setText(QString::fromStdString(FormatTime(TotalTicks, editorGlobals().interruptFreq)));
    totalTicks_->setText(QString::number(TotalTicks) + ")");
}

void TMDIChild::CalculatePos0()
{
    if (!Module)
        return;
    const TicksAndSpeed t = TicksBeforePosition(*Module, PositionNumber);
    PosTicks = t.ticks;
    PosSpeed = t.speed;
    LineTicks = 0;
    currentTime_->setText(QString::fromStdString(FormatTime(PosTicks, editorGlobals().interruptFreq)));
    currentTick_->setText("(" + QString::number(PosTicks));
    SinchronizeModules();
}

void TMDIChild::CalculatePos(int line)
{
    if (!Module || PositionNumber >= Module->Positions.Length
        || Module->Positions.Pattern[static_cast<size_t>(PositionNumber)] != PatternNumber)
        return;
    LineTicks = TicksInPosition(*Module, PositionNumber, PosSpeed, std::max(0, line)).ticks;
    const int now = PosTicks + LineTicks;
    currentTime_->setText(QString::fromStdString(FormatTime(now, editorGlobals().interruptFreq)));
    currentTick_->setText("(" + QString::number(now));
    SinchronizeModules();
}

void TMDIChild::ShowStat()
{
    if (!Module || Module->Positions.Length == 0 || grid_->selLeft() >= Module->Positions.Length
        || Module->Positions.Pattern[static_cast<size_t>(grid_->selLeft())] != PatternNumber)
        return;
    CalculatePos(tracks_->cursorLine());
}

void TMDIChild::ReCalcTimes()
{
    const int f = editorGlobals().interruptFreq;
    totalTime_->setText(QString::fromStdString(FormatTime(TotalTicks, f)));
    currentTime_->setText(QString::fromStdString(FormatTime(PosTicks + LineTicks, f)));
}

void TMDIChild::GoToTime(int ticks)
{
    if (!Module)
        return;
    const PositionAndLine pl = PositionAtTicks(*Module, ticks);
    if (pl.position < 0)
        return;
    RedrawPlWindow(pl.position, Module->Positions.Pattern[static_cast<size_t>(pl.position)], pl.line);
}

void TMDIChild::SinchronizeModules()
{
    if (Synchronizing || (host_ && host_->isPlayingSongOrPattern()))
        return;
    if (TSPartner && TSPartner != this) {
        TSPartner->Synchronizing = true;
        TSPartner->GoToTime(PosTicks + LineTicks);
        TSPartner->Synchronizing = false;
    }
}

void TMDIChild::RedrawPlWindow(int position, int pattern, int line)
{
    if (!Module)
        return;
    if (position < MaxPositions && position < Module->Positions.Length && grid_->selLeft() != position) {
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
        const QSignalBlocker b(patternSpin_);
        patternSpin_->setValue(pattern);
    }
    PatternNumber = pattern;
    tracks_->ShownPattern = Module->pattern(pattern);
    {
        const QSignalBlocker b(lengthSpin_);
        lengthSpin_->setValue(tracks_->patternLength());
    }
    if (autoHighlight_->isChecked())
        CalcHLStep(); // the highlight follows each played pattern's length
    tracks_->CentreLine = std::clamp(line, 0, tracks_->patternLength() - 1);
    tracks_->CursorRow = tracks_->CentreRow;
    tracks_->collapseSelection();
    const bool sync = Synchronizing;
    Synchronizing = true;
    CalculatePos(line);
    Synchronizing = sync;
    tracks_->update();
}

} // namespace zk
