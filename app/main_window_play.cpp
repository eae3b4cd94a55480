// Main window: playback commands, the playing windows and their controls.
#include <QAction>
#include <QMessageBox>
#include <QStatusBar>

#include "app/main_window.h"
#include "app/playback_link.h"
#include "app/settings_table.h"
#include "core/instrument_edit.h"
#include "core/player.h"
#include "editor/child_window.h"
#include "editor/position_list.h"
#include "editor/tracks_view.h"

namespace zk {

// Turns the playback commands into calls on the player's control object and keeps the editor
// windows in step with it. A start command such as PlayFromStart takes the active window, records
// it with notePrepared and runs through runPlayCommand, which handles sound device errors and
// refreshes the actions. The pair playing_ names the windows being played: DisableControls and
// CheckSecondWindow lock them, umredrawtracks moves their display, and RestoreControls unlocks and
// forgets them. The first window must therefore be set before the locking calls, or they lock
// nothing.
const char* const NoPositionsText
    = "Nothing to play: the position list is empty. Type a pattern number into its first cell.";

bool TMainForm::isPlaying() const
{
    // The link can be null, so a true result here is also what lets callers use playback_ without
    // a check of their own.
    return playback_ && playback_->playing();
}

bool TMainForm::isPlayingSongOrPattern() const
{
    // A line audition counts as playing for isPlaying, but not here.
    return isPlaying() && playback_->mode() != PlayMode::Line;
}

bool TMainForm::isPlayingSong(TMDIChild* w) const
{
    if (!isPlaying() || playback_->mode() != PlayMode::Song)
        return false;
    // A null window asks whether a song is playing at all; otherwise w has to be one of the two
    // playing windows.
    return w == nullptr || playing_[0] == w || playing_[1] == w;
}

// Replaces the pair only: no window is locked or released here.
void TMainForm::setPlayingWindows(TMDIChild* first, TMDIChild* second)
{
    playing_ = { first, second };
}

// Runs a play command; a sound device error is shown and the controls come
// back. When the device or the audio format changed since sound last
// started, the settings that worked then are put back.
template <class F> void TMainForm::runPlayCommand(F command)
{
    try {
        command();
        // The settings are remembered only after the command has returned with sound running, so a
        // failed start cannot replace the last set that worked.
        if (isPlaying())
            workingAudio_ = currentSettings();
    } catch (const EMultiMediaError& e) {
        // Done before the message box, whose event loop would otherwise run while the playing
        // windows are still locked.
        RestoreControls();
        QMessageBox::warning(this, "Zelvik Tracker II", QString::fromLocal8Bit(e.what()));
        // There is nothing to go back to until one start has succeeded. If the audio settings
        // still equal the working ones, they are not what changed, and applying them again would
        // gain nothing.
        if (workingAudio_ && !sameAudio(*workingAudio_, currentSettings())) {
            // Starting from the current settings and copying only the AudioFormat keys keeps every
            // other change the user has made since.
            Settings s = currentSettings();
            for (const SettingKey& k : settingKeys())
                if (k.flags & SettingKey::AudioFormat)
                    k.take(*workingAudio_, s);
            applySettings(s, ApplyMode::Dialog);
        }
    }
    updateActions();
}

bool TMainForm::sameAudio(const Settings& a, const Settings& b)
{
    // Only keys flagged AudioFormat are compared, so settings that differ elsewhere still count as
    // the same audio.
    for (const SettingKey& k : settingKeys())
        if ((k.flags & SettingKey::AudioFormat) && !k.same(a, b))
            return false;
    return true;
}

QString emptySampleText(int sample)
{
    return QString("Sample %1 is empty, so its notes are silent: shape it on the Samples tab (Ctrl+1).")
        .arg(sample);
}

void TMainForm::hintEmptySample(TMDIChild* w, int line)
{
    // A pattern line, or a test line (-1 the first, -2 the second).
    const TModule& m = w->module();
    const TPattern* p = m.pattern(line >= 0 ? w->patternNumber() : TestPattern);
    const int at = line >= 0 ? line : -1 - line;
    if (!p || at >= p->Length)
        return;
    for (int ch = 0; ch < 3; ++ch) {
        if (p->Lines[static_cast<size_t>(at)].Channel[static_cast<size_t>(ch)].Note >= NoteCount)
            continue; // no note: nothing new sounds
        const int n = sampleOfNote(*p, at, ch);
        if (sampleIsSilent(m.sample(n))) {
            statusBar()->showMessage(emptySampleText(n));
            // The status bar shows one message at a time, so the first silent sample found ends
            // the search.
            return;
        }
    }
}

// Reports the empty list itself, so a caller only has to return on false.
bool TMainForm::hasPositions(TMDIChild* c)
{
    if (c->module().Positions.Length > 0)
        return true;
    statusBar()->showMessage(NoPositionsText);
    return false;
}

void TMainForm::PlayFromStart()
{
    TMDIChild* c = activeChild();
    if (!c || !hasPositions(c))
        return;
    notePrepared(c);
    runPlayCommand([&] { playback_->control().PlayFromStart(playback_->windowOf(c)); });
}

void TMainForm::PlayFromPosition()
{
    TMDIChild* c = activeChild();
    if (!c || !hasPositions(c))
        return;
    notePrepared(c);
    runPlayCommand([&] { playback_->control().PlayFromPos(playback_->windowOf(c)); });
}

// Playing a pattern does not go through the position list, so hasPositions is not asked and an
// empty list is no obstacle.
void TMainForm::PlayPattern()
{
    TMDIChild* c = activeChild();
    if (!c)
        return;
    notePrepared(c);
    c->ValidatePattern2(c->patternNumber());
    runPlayCommand([&] { playback_->control().PlayPatternFromStart(playback_->windowOf(c)); });
}

void TMainForm::PlayPatternFromLine()
{
    TMDIChild* c = activeChild();
    if (!c)
        return;
    notePrepared(c);
    c->ValidatePattern2(c->patternNumber());
    runPlayCommand([&] { playback_->control().PlayPattern(playback_->windowOf(c)); });
}

void TMainForm::StopPlayback()
{
    if (!playback_)
        return;
    // The playing windows give the keyboard back as their controls return.
    playback_->control().Stop();
    updateActions();
}

void TMainForm::RestartPlayingLine(TMDIChild* w, int line)
{
    if (!playback_ || !w)
        return;
    notePrepared(w);
    runPlayCommand([&] { playback_->control().RestartPlayingLine(playback_->windowOf(w), line); });
    // Device errors are caught inside runPlayCommand, so this line is reached after a failed start
    // as well.
    hintEmptySample(w, line);
}

void TMainForm::RestartPlayingPatternLine(TMDIChild* w)
{
    if (!playback_ || !w)
        return;
    notePrepared(w);
    runPlayCommand([&] { playback_->control().RestartPlayingPatternLine(playback_->windowOf(w), true); });
}

// Stops pattern or line play that has w as its first window; a song plays on.
void TMainForm::stopEditorPlay(TMDIChild* w)
{
    if (!isPlaying() || playback_->mode() == PlayMode::Song)
        return;
    if (playback_->playingChild(1) == w) {
        playback_->control().Stop();
        updateActions();
    }
}

// Narrower than stopEditorPlay: pattern play goes on too, and only a line audition of w ends.
void TMainForm::stopLineAudition(TMDIChild* w)
{
    if (isPlaying() && playback_->mode() == PlayMode::Line && playback_->playingChild(1) == w) {
        playback_->control().Stop();
        updateActions();
    }
}

void TMainForm::pauseLineAudition(TMDIChild* w)
{
    // Paused, not stopped: the sound ends at once and the next test note
    // starts without reopening the device.
    if (isPlaying() && playback_->mode() == PlayMode::Line && playback_->playingChild(1) == w)
        playback_->wave().Pause();
}

void TMainForm::setTestNote(int note)
{
    // The channel is worked out from the allocation setting on each call, so a changed setting
    // counts from the next test note.
    if (playback_)
        playback_->setAuditionNote(TestChannelOfAllocation(settings.StdChannelsAllocation), note);
}

void TMainForm::showHelp(const QString& text)
{
    statusBar()->showMessage(text);
}

bool TMainForm::playsSongOrPatternOf(const TMDIChild* w) const
{
    if (!isPlayingSongOrPattern())
        return false;
    // Asks the playback link for its windows rather than reading playing_, and unlike
    // isPlayingSong accepts pattern play.
    return playback_->playingChild(1) == w || playback_->playingChild(2) == w;
}

void TMainForm::setEnterHeld(bool held)
{
    if (playback_)
        playback_->setEnterHeld(held);
}

void TMainForm::setAuditionNote(int channel, int note)
{
    if (playback_)
        playback_->setAuditionNote(channel, note);
}

void TMainForm::runCommand(const char* name)
{
    // Refreshed first because the enabled state may date from before the last edit or focus
    // change, and a disabled action is not triggered.
    updateActions();
    if (QAction* a = action(name); a && a->isEnabled())
        a->trigger();
}

void TMainForm::undoStateChanged(TMDIChild* w)
{
    // The actions reflect the active window, so a change in another one needs no refresh.
    if (w == activeChild())
        updateActions();
}

void TMainForm::RestartPlayingPos(TMDIChild* w, int position)
{
    if (playback_ && w)
        playback_->control().RestartPlayingPos(playback_->windowOf(w), position);
}

void TMainForm::StopAndRestart()
{
    if (playback_)
        playback_->control().StopAndRestart();
}

void TMainForm::DisableControls()
{
    emit playingChanged(true);
    // The flag tells the window whether it is the second of the pair: false here, true in
    // CheckSecondWindow.
    if (playing_[0])
        playing_[0]->disableForPlay(false);
    action("RenumberPatterns")->setEnabled(false);
    action("AutoNumeratePatterns")->setEnabled(false);
}

void TMainForm::CheckSecondWindow()
{
    TMDIChild* first = playing_[0];
    if (!first)
        return;
    TMDIChild* p = first->partner();
    // A window that is its own partner would be locked twice, and a partner without positions has
    // nothing to play; both leave playing_[1] as it was.
    if (p && p != first && p->module().Positions.Length > 0) {
        playing_[1] = p;
        p->disableForPlay(true);
    }
    first->setTSButtonEnabled(false);
}

void TMainForm::RestoreControls(bool centreCursor)
{
    emit playingChanged(false);
    // The windows are released before the pair is cleared, since playing_ is the only record here
    // of which ones were locked.
    for (TMDIChild* w : playing_)
        if (w)
            w->restoreAfterPlay(centreCursor);
    playing_ = { nullptr, nullptr };
    updateActions();
}

void TMainForm::umredrawtracks(uint32_t chip1, uint32_t chip2)
{
    // A redraw request that arrives when the sound is no longer running is dropped, so it cannot
    // move the display.
    if (!isPlaying() || !playback_->wave().Playing())
        return;
    const uint32_t packed[2] = { chip1, chip2 };
    for (int i = 0; i < 2; ++i) {
        TMDIChild* w = playing_[static_cast<size_t>(i)];
        if (!w)
            continue;
        // Bits 0..8 position (256 and above: unchanged), 9..16 pattern, 17..25 the line plus 1.
        const int position = static_cast<int>(packed[i] & 511u);
        const int pattern = static_cast<int>((packed[i] >> 9) & 255u);
        const int line = static_cast<int>((packed[i] >> 17) & 511u) - 1;
        w->RedrawPlWindow(position, pattern, std::max(line, 0));
    }
}

void TMainForm::umplayingoff()
{
    RestoreControls();
}

void TMainForm::umfinalizewo()
{
    if (!playback_)
        return;
    // Run as a play command so that a device error at this stage is shown and the controls come
    // back.
    runPlayCommand([&] { playback_->control().OnFinalize(); });
}

} // namespace zk
