// Editor window: the header's operations (pattern, length, speed, highlight,
// note table), the channel toggles and the auto-step/auto-envelope switches.
#include "editor/child_window.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "core/note_tables.h"
#include "core/song_time.h"
#include "editor/editor_globals.h"
#include "editor/speed_spin.h"
#include "editor/tracks_view.h"

namespace zk {

void TMDIChild::ToggleAutoStep()
{
    SpeedButton22->toggle();
}

void TMDIChild::ToggleAutoEnv()
{
    SpeedButton15->toggle();
}

void TMDIChild::ToggleStdAutoEnv()
{
    SpeedButton15->setChecked(true);
    RatioPreset = RatioPreset == 7 ? 0 : RatioPreset + 1;
    ToneRatio = StandardRatios[RatioPreset].tone;
    EnvelopeRatio = StandardRatios[RatioPreset].envelope;
    SpeedButton16->setText(QString::number(ToneRatio));
    SpeedButton18->setText(QString::number(EnvelopeRatio));
}

void TMDIChild::showChannelToggles()
{
    for (int c = 0; c < 3; ++c) {
        const TChannelState& s = Module->ChannelState[static_cast<size_t>(c)];
        const bool on[3] = { s.ToneToggle, s.NoiseToggle, s.EnvelopeToggle };
        for (int k = 0; k < 3; ++k) {
            const QSignalBlocker b(ToggleButtons[c][k]);
            ToggleButtons[c][k]->setChecked(on[k]);
        }
    }
    tracks_->update();
}

void TMDIChild::channelButtonClicked(int c)
{
    if (!Module)
        return;
    TChannelState& s = Module->ChannelState[c];
    const bool allOn = s.ToneToggle && s.NoiseToggle && s.EnvelopeToggle;
    s.ToneToggle = s.NoiseToggle = s.EnvelopeToggle = !allOn;
    for (int k = 0; k < 3; ++k) {
        const QSignalBlocker b(ToggleButtons[c][k]);
        ToggleButtons[c][k]->setChecked(!allOn);
    }
    tracks_->update(); // a muted channel's column is drawn faded
    if (host_)
        host_->StopAndRestart();
}

void TMDIChild::toggleClicked(int c, int which, bool on)
{
    if (!Module)
        return;
    TChannelState& s = Module->ChannelState[c];
    (which == 0 ? s.ToneToggle : which == 1 ? s.NoiseToggle : s.EnvelopeToggle) = on;
    tracks_->update();
    if (host_)
        host_->StopAndRestart();
}

QString TMDIChild::GetSpeedBPMString(int s) const
{
    const int bpm = TempoBpm(s, editorGlobals().interruptFreq);
    const QString a = QString::number(s), b = QString::number(bpm);
    return a + (a.size() + b.size() <= 4 ? " / " : "/") + b;
}

void TMDIChild::UpdateSpeedBPM()
{
    UpDown3->refreshText();
}

void TMDIChild::SetInitDelay(int speed)
{
    UpDown3->refreshText();
    if (!Module || speed == Module->Speed)
        return;
    edit_.SetSpeed(speed);
    CalculatePos0();
    if (host_ && host_->isPlayingSong(this))
        host_->RestartPlayingPos(this, PositionNumber);
}

void TMDIChild::SetToolsPattern()
{
    if (host_)
        host_->setToolsPattern(PatternNumber);
}

void TMDIChild::ChangeHLStep(int step)
{
    if (step == 0)
        step = 256;
    if (step != tracks_->HighlightStep) {
        tracks_->HighlightStep = step;
        tracks_->update();
    }
}

void TMDIChild::CalcHLStep()
{
    const TPattern* p = Module ? Module->pattern(PatternNumber) : nullptr;
    const int n = p ? p->Length : DefaultPatternLength;
    const int step = n % 5 == 0 ? 5 : n % 3 == 0 ? 3 : 4;
    if (step != tracks_->HighlightStep) {
        setProperty("settingHL", true);
        UpDown15->setValue(step);
        setProperty("settingHL", false);
        ChangeHLStep(step);
    }
}

void TMDIChild::ResetChanAlloc()
{
    tracks_->collapseSelection();
    tracks_->update();
    // The channel columns stand above the display columns that show them.
    auto* l = qobject_cast<QHBoxLayout*>(ChannelsBox->layout());
    while (l->count())
        delete l->takeAt(0);
    for (int d = 0; d < 3; ++d) {
        const int c = editorGlobals().ChanAlloc[static_cast<size_t>(d)];
        auto* col = new QVBoxLayout;
        col->setSpacing(1);
        col->addWidget(ChanButtons[c]);
        auto* tne = new QHBoxLayout;
        tne->setSpacing(0);
        for (int k = 0; k < 3; ++k) {
            ToggleButtons[c][k]->setFixedWidth(std::max(16, ChanButtons[c]->minimumWidth() / 3));
            tne->addWidget(ToggleButtons[c][k]);
        }
        col->addLayout(tne);
        l->addLayout(col);
    }
}

void TMDIChild::ChangeNoteTable(int b)
{
    if (!Module || b == Module->NoteTable)
        return;
    edit_.SetNoteTable(b); // envelope periods follow the table
    tracks_->update();
    SetToolsPattern();
}

void TMDIChild::applyPatternToView(int n)
{
    PatternNumber = n;
    tracks_->ShownPattern = Module ? Module->pattern(n) : nullptr;
    const int length = tracks_->patternLength();
    {
        const QSignalBlocker b(UpDown5);
        UpDown5->setValue(length);
    }
    if (AutoHL->isChecked())
        CalcHLStep();
    // The view goes to line 0; the cursor keeps its screen row where that row shows a line.
    tracks_->CentreLine = 0;
    const int C = tracks_->CentreRow;
    tracks_->CursorRow
        = std::clamp(tracks_->CursorRow, C, std::min(tracks_->VisibleLines - 1, C + length - 1));
    tracks_->collapseSelection();
    tracks_->update();
}

void TMDIChild::ChangePattern(int n)
{
    if (n < 0 || n > MaxPattern)
        return;
    {
        const QSignalBlocker b(UpDown1);
        UpDown1->setValue(n);
    }
    applyPatternToView(n);
    if (isActiveWindow())
        SetToolsPattern();
    ShowStat();
}

void TMDIChild::ValidatePattern2(int n)
{
    if (!Module || n < TestPattern || n > MaxPattern)
        return;
    Module->ensurePattern(n);
    if (n == PatternNumber)
        tracks_->ShownPattern = Module->pattern(n);
}

void TMDIChild::ChangePatternLength(int length)
{
    if (!Module)
        return;
    ValidatePattern2(PatternNumber);
    if (!edit_.SetPatternLength(PatternNumber, length))
        return;
    TUndoEntry* e = edit_.undo.justAdded();
    CheckTracksAfterSizeChanged(length);
    if (e && e->Kind == UndoKind::PatternLength) {
        e->After.CentreLine = tracks_->CentreLine;
        e->After.CursorRow = tracks_->CursorRow;
    }
}

void TMDIChild::CheckTracksAfterSizeChanged(int length)
{
    if (AutoHL->isChecked())
        CalcHLStep();
    if (!undoLocked()) {
        TTracks* t = tracks_;
        t->CentreLine = std::min(t->CentreLine, length - 1);
        const int lastRow = length - 1 - t->CentreLine + t->CentreRow;
        if (t->CursorRow > lastRow)
            t->CursorRow = lastRow;
        t->collapseSelection();
        t->update();
    }
    CalcTotLen();
    CalculatePos0();
}

} // namespace zk
