// Main window: playback commands, the playing windows and their controls.
#include <QAction>

#include "app/main_window.h"
#include "app/playback_link.h"
#include "editor/child_window.h"
#include "editor/position_list.h"
#include "editor/tracks_view.h"

namespace zk {

bool TMainForm::isPlaying() const
{
    return playback_ && playback_->playing();
}

bool TMainForm::isPlayingSongOrPattern() const
{
    return isPlaying() && playback_->mode() != PlaybackLink::Mode::Line;
}

bool TMainForm::isPlayingSong(TMDIChild* w) const
{
    if (!isPlaying() || playback_->mode() != PlaybackLink::Mode::Song)
        return false;
    return w == nullptr || playing_[0] == w || playing_[1] == w;
}

void TMainForm::RestartPlayingPos(TMDIChild*, int) { }

void TMainForm::StopAndRestart() { }

void TMainForm::PlayFromStart() { }

void TMainForm::PlayFromPosition() { }

void TMainForm::PlayPattern() { }

void TMainForm::PlayPatternFromLine() { }

void TMainForm::StopPlayback() { }

void TMainForm::DisableControls()
{
    playing_ = { activeChild(), nullptr };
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
    TMDIChild* p = first->TSPartner;
    if (p && p != first && p->Module && p->Module->Positions.Length > 0) {
        playing_[1] = p;
        p->disableForPlay(true);
    }
    first->setTSButtonEnabled(false);
}

void TMainForm::RestoreControls(bool centreCursor)
{
    for (TMDIChild* w : playing_)
        if (w)
            w->restoreAfterPlay(centreCursor);
    playing_ = { nullptr, nullptr };
    updateActions();
}

void TMainForm::umredrawtracks(uint32_t chip1, uint32_t chip2)
{
    if (!isPlaying())
        return;
    const uint32_t packed[2] = { chip1, chip2 };
    for (int i = 0; i < 2; ++i) {
        TMDIChild* w = playing_[i];
        if (!w)
            continue;
        const int position = static_cast<int>(packed[i] & 511u);
        const int pattern = static_cast<int>((packed[i] >> 9) & 255u);
        const int line = static_cast<int>(packed[i] >> 17) - 1;
        w->RedrawPlWindow(position, pattern, std::max(line, 0));
    }
}

void TMainForm::umplayingoff()
{
    RestoreControls();
}

void TMainForm::umfinalizewo()
{
    RestoreControls();
}

} // namespace zk
