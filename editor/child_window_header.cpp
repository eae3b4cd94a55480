// Editor window: the header's operations (pattern, length, speed, highlight,
// note table), the channel toggles and the auto-step/auto-envelope switches.
#include "editor/child_window.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "core/note_tables.h"
#include "core/song_time.h"
#include "editor/cp1252.h"
#include "editor/editor_globals.h"
#include "editor/speed_spin.h"
#include "editor/tracks_view.h"

namespace zk {

// Flipping the button is enough: its toggled handler, connected in buildStepEnvBox, copies the new
// state into AutoStep.
void TMDIChild::ToggleAutoStep()
{
    autoStepButton_->toggle();
}

void TMDIChild::ToggleAutoEnv()
{
    autoEnvButton_->toggle();
}

// The preset index runs from 0 to 7 and wraps. A click on a single ratio button leaves it at -1,
// so the next call here gives 0 and starts the standard combinations from the first.
void TMDIChild::ToggleStdAutoEnv()
{
    autoEnvButton_->setChecked(true);
    RatioPreset = RatioPreset == 7 ? 0 : RatioPreset + 1;
    ToneRatio = StandardRatios[RatioPreset].tone;
    EnvelopeRatio = StandardRatios[RatioPreset].envelope;
    toneRatioButton_->setText(QString::number(ToneRatio));
    envelopeRatioButton_->setText(QString::number(EnvelopeRatio));
}

void TMDIChild::showChannelToggles()
{
    for (int c = 0; c < 3; ++c) {
        const TChannelState& s = module().ChannelState[static_cast<size_t>(c)];
        const bool on[3] = { s.ToneToggle, s.NoiseToggle, s.EnvelopeToggle };
        for (int k = 0; k < 3; ++k) {
            // Without the blocker, toggled would run toggleClicked, which writes the flags back
            // and restarts playback.
            const QSignalBlocker b(toggleButtons_[c][k]);
            toggleButtons_[c][k]->setChecked(on[k]);
        }
    }
    tracks_->update();
}

void TMDIChild::channelButtonClicked(int c)
{
    ChannelToggles on = edit_.channelToggles();
    auto& channel = on[static_cast<size_t>(c)];
    // A mixed channel is first switched fully on: with tone and noise on and envelope off, allOn
    // is false and all three become true; the next click turns all three off.
    const bool allOn = channel[0] && channel[1] && channel[2];
    channel = { !allOn, !allOn, !allOn };
    edit_.SetChannelToggles(on);
    for (int k = 0; k < 3; ++k) {
        const QSignalBlocker b(toggleButtons_[c][k]);
        toggleButtons_[c][k]->setChecked(!allOn);
    }
    tracks_->update(); // a muted channel's column is drawn faded
    if (host_)
        host_->StopAndRestart();
}

// Reads the whole set, changes one flag and stores the set again, so the other eight flags keep
// their values.
void TMDIChild::toggleClicked(int c, int which, bool on)
{
    ChannelToggles toggles = edit_.channelToggles();
    toggles[static_cast<size_t>(c)][static_cast<size_t>(which)] = on;
    edit_.SetChannelToggles(toggles);
    tracks_->update();
    if (host_)
        host_->StopAndRestart();
}

QString TMDIChild::GetSpeedBPMString(int s) const
{
    const int bpm = TempoBpm(s, liveSettings().Interrupt_Freq);
    const QString a = QString::number(s), b = QString::number(bpm);
    // Spaces surround the slash only while both numbers have four digits or fewer together: 6 and
    // 125 give "6 / 125", 10 and 125 give "10/125".
    return a + (a.size() + b.size() <= 4 ? " / " : "/") + b;
}

void TMDIChild::UpdateSpeedBPM()
{
    speedSpin_->refreshText();
}

void TMDIChild::SetInitDelay(int speed)
{
    speedSpin_->refreshText();
    // The text above is refreshed even for an unchanged speed; the edit, the time calculation and
    // the playback restart are skipped.
    if (speed == module().Speed)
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
    // Zero is stored as 256, the top of the highlight box's range.
    if (step == 0)
        step = 256;
    if (step != tracks_->HighlightStep) {
        tracks_->HighlightStep = step;
        tracks_->update();
    }
}

void TMDIChild::CalcHLStep()
{
    const TPattern* p = module().pattern(PatternNumber);
    const int n = p ? p->Length : DefaultPatternLength;
    // Five is tried before three, and four is the fallback: 60 lines give 5, 48 give 3 and 64 give
    // 4. A pattern that does not exist counts with the default length.
    const int step = n % 5 == 0 ? 5 : n % 3 == 0 ? 3 : 4;
    if (step != tracks_->HighlightStep) {
        // The property tells the valueChanged handler that this value is not the user's; without
        // it the handler would switch automatic highlighting off.
        setProperty("settingHL", true);
        highlightSpin_->setValue(step);
        setProperty("settingHL", false);
        // Needed when the box already shows this step, because setValue then emits nothing and the
        // view would keep its old step.
        ChangeHLStep(step);
    }
}

void TMDIChild::ResetChanAlloc()
{
    tracks_->collapseSelection();
    tracks_->update();
    // The channel columns stand above the display columns that show them.
    auto* l = qobject_cast<QHBoxLayout*>(channelsBox_->layout());
    // Deleting a column's layout leaves its buttons alive, since channelsBox_ owns them; they go
    // into new columns below.
    while (l->count())
        delete l->takeAt(0);
    for (int d = 0; d < 3; ++d) {
        // d is the place on screen and c the module's channel: an allocation of 1, 0, 2 puts the
        // buttons of channel B first.
        const int c = editorGlobals().ChanAlloc[static_cast<size_t>(d)];
        auto* col = new QVBoxLayout;
        col->setSpacing(1);
        col->addWidget(channelButtons_[c]);
        auto* tne = new QHBoxLayout;
        tne->setSpacing(0);
        for (int k = 0; k < 3; ++k) {
            // Three toggles share the width of the channel button: 49 / 3 gives 16, which is also
            // the lower limit.
            toggleButtons_[c][k]->setFixedWidth(std::max(16, channelButtons_[c]->minimumWidth() / 3));
            tne->addWidget(toggleButtons_[c][k]);
        }
        col->addLayout(tne);
        l->addLayout(col);
    }
}

void TMDIChild::ChangeNoteTable(int b)
{
    if (b == module().NoteTable)
        return;
    edit_.SetNoteTable(b); // envelope periods follow the table
    tracks_->update();
    SetToolsPattern();
}

void TMDIChild::applyPatternToView(int n)
{
    PatternNumber = n;
    tracks_->ShownPattern = module().pattern(n);
    const int length = tracks_->patternLength();
    {
        // An unblocked box would call ChangePatternLength and so edit a pattern that is only being
        // shown.
        const QSignalBlocker b(lengthSpin_);
        lengthSpin_->setValue(length);
    }
    if (autoHighlight_->isChecked())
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
        // PatternNumber still holds the old number here, so an unblocked box would pass its
        // handler's check and call ChangePattern a second time.
        const QSignalBlocker b(patternSpin_);
        patternSpin_->setValue(n);
    }
    applyPatternToView(n);
    if (isActiveWindow())
        SetToolsPattern();
    ShowStat();
}

void TMDIChild::ValidatePattern2(int n)
{
    if (n < TestPattern || n > MaxPattern)
        return;
    edit_.EnsurePattern(n);
    // The view holds a pointer to the pattern, so it is read again once EnsurePattern has run.
    if (n == PatternNumber)
        tracks_->ShownPattern = module().pattern(n);
}

void TMDIChild::ChangePatternLength(int length)
{
    ValidatePattern2(PatternNumber);
    if (!edit_.SetPatternLength(PatternNumber, length))
        return;
    // The entry is picked up before the view is adjusted and completed after it, so that its After
    // state holds the cursor and centre line as clamped to the new length.
    TUndoEntry* e = edit_.undo.justAdded();
    CheckTracksAfterSizeChanged(length);
    if (e && e->Kind == UndoKind::PatternLength) {
        e->After.CentreLine = tracks_->CentreLine;
        e->After.CursorRow = tracks_->CursorRow;
    }
}

void TMDIChild::CheckTracksAfterSizeChanged(int length)
{
    if (autoHighlight_->isChecked())
        CalcHLStep();
    // With undo locked the view keeps its centre line and cursor; the highlight step and the times
    // are still updated.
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

// Puts the module's value for this kind of edit into its control and returns that control, or null
// for a kind without one. Signals of the boxes are blocked so that showing a value records no new
// edit.
QWidget* TMDIChild::showHeaderField(UndoKind kind)
{
    const TModule& m = module();
    switch (kind) {
    case UndoKind::Speed: {
        const QSignalBlocker b(speedSpin_);
        speedSpin_->setValue(m.Speed);
        speedSpin_->refreshText();
        return speedSpin_;
    }
    case UndoKind::NoteTable: {
        const QSignalBlocker b(tableSpin_);
        tableSpin_->setValue(m.NoteTable);
        tracks_->update();
        return tableSpin_;
    }
    case UndoKind::FeaturesLevel: {
        // Only levels 0 to 2 have a button; for another level the result is null.
        QAbstractButton* b = featuresGroup_->button(m.FeaturesLevel);
        if (b)
            b->setChecked(true);
        return b;
    }
    case UndoKind::SaveHeader: {
        QAbstractButton* b = saveHeaderGroup_->button(m.ZelvikTrackerII ? 0 : 1);
        b->setChecked(true);
        return b;
    }
    case UndoKind::Title:
    case UndoKind::Author: {
        const bool title = kind == UndoKind::Title;
        QLineEdit* box = title ? titleEdit_ : authorEdit_;
        const QSignalBlocker b(box);
        box->setText(fromCp1252(title ? m.Title : m.Author));
        return box;
    }
    default:
        return nullptr;
    }
}

void TMDIChild::showPatternLength(int length)
{
    const QSignalBlocker b(lengthSpin_);
    lengthSpin_->setValue(length);
}

// Asks one checkbox only, so both switches must be enabled and disabled together.
bool TMDIChild::editorSwitchesEnabled() const
{
    return lastNoteParams_->isEnabled();
}

void TMDIChild::showEditorSwitches()
{
    const QSignalBlocker b1(lastNoteParams_), b2(betweenPatterns_);
    lastNoteParams_->setChecked(liveSettings().DupNoteParams);
    betweenPatterns_->setChecked(liveSettings().MoveBetweenPatterns);
}

int TMDIChild::octave() const
{
    return octaveSpin_->value();
}

// The spin box limits the value to 1 to 8, so 9 ends as 8.
void TMDIChild::setOctave(int octave)
{
    octaveSpin_->setValue(octave);
}

// Can be zero or negative, as the box runs from -256 to 256.
int TMDIChild::editStep() const
{
    return stepSpin_->value();
}

} // namespace zk
