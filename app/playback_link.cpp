// Editor windows as playback sees them, and the engine's notices.
#include "app/playback_link.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaObject>

#include "app/main_window.h"
#include "editor/child_window.h"
#include "editor/tracks_view.h"

namespace zk {

// Holds only two raw pointers and keeps no copies, so each call reads the editor window as it is
// at that moment. The views belong to views_, and forget() has to drop one before its window is
// destroyed.
class PlaybackLink::WindowView final : public PlaybackWindow {
public:
    WindowView(PlaybackLink* link, TMDIChild* w)
        : link_(link)
        , w_(w)
    {
    }
    TModule& Module() override { return *w_->editor().playerModule(); }
    int PositionNumber() const override { return w_->positionNumber(); }
    int PatternNumber() const override { return w_->patternNumber(); }
    int CentreLine() const override { return w_->tracks()->CentreLine; }
    int CursorLine() const override { return std::max(0, w_->tracks()->cursorLine()); }
    PlaybackWindow* TSPartner() override
    {
        // A window that names itself as partner counts as having none. The partner's view is made
        // on demand through the link.
        TMDIChild* p = w_->partner();
        return p && p != w_ ? &link_->windowOf(p) : nullptr;
    }
    TMDIChild* child() const { return w_; }

private:
    PlaybackLink* link_;
    TMDIChild* w_;
};

PlaybackLink::PlaybackLink(TMainForm* form, AYEmulator& emulator)
    : form_(form)
{
    // Playback is handed references to player_ and wave_, which are declared before playback_ and
    // so outlive it. The listener is set last, when everything its notices reach exists.
    playback_ = std::make_unique<Playback>(player_, emulator, wave_, *this);
    playback_->SetTap(&tap_);
    wave_.SetListener(this);
}

PlaybackLink::~PlaybackLink()
{
    wave_.StopPlaying();
    wave_.SetListener(nullptr);
}

PlaybackWindow& PlaybackLink::windowOf(TMDIChild* w)
{
    // operator[] adds an empty entry for a new window, which is filled at once. The view lives on
    // the heap, so its address stays the same while the map grows, and childOf() can rely on that
    // identity.
    auto& v = views_[w];
    if (!v)
        v = std::make_unique<WindowView>(this, w);
    return *v;
}

TMDIChild* PlaybackLink::childOf(PlaybackWindow* p) const
{
    for (const auto& [child, view] : views_)
        if (view.get() == p)
            return child;
    return nullptr;
}

void PlaybackLink::forget(TMDIChild* w)
{
    // Destroys the view, so a pointer got earlier from windowOf() must not be used afterwards.
    views_.erase(w);
}

void PlaybackLink::setAuditionNote(int channel, int note)
{
    if (channel < 0 || channel > 2 || note < 0 || note >= NoteCount)
        return;
    // While sound plays, only a line audition may have its note changed; with no sound the mode
    // doesn't matter.
    if (wave_.IsPlaying() && playback_->Mode() != PlayMode::Line)
        return;
    // The player belongs to the playback thread while sound plays.
    whilePaused(
        [&] { player_.state(1).Channels[static_cast<size_t>(channel)].Note = static_cast<uint8_t>(note); });
}

void PlaybackLink::DisableControls(bool fromEditor)
{
    TMDIChild* first = childOf(playback_->PlayingWindow(1));
    if (!first)
        return;
    // A start from the editor only switches off that window's editor controls; the form's own
    // controls and the second window are left alone.
    if (fromEditor) {
        first->disableEditorSwitches();
        form_->setPlayingWindows(first, nullptr);
        return;
    }
    form_->setPlayingWindows(first, nullptr);
    form_->DisableControls();
    form_->CheckSecondWindow();
}

void PlaybackLink::RestoreControls()
{
    form_->RestoreControls(playback_->Mode() != PlayMode::Line);
}

PlaybackWindow* PlaybackLink::ActivateNextWindow(PlaybackWindow* current)
{
    const auto list = form_->mdiArea()->subWindowList(QMdiArea::CreationOrder);
    if (list.isEmpty())
        return nullptr;
    TMDIChild* cur = childOf(current);
    // Stays -1 when the current window is not in the list, so the next index is 0, the first
    // window. With three windows, index 2 wraps to (2 + 1) % 3 = 0.
    int at = -1;
    for (int i = 0; i < list.size(); ++i)
        if (list[i]->widget() == cur)
            at = i;
    QMdiSubWindow* next = list[(at + 1) % list.size()];
    auto* child = qobject_cast<TMDIChild*>(next->widget());
    if (!child)
        return nullptr;
    form_->mdiArea()->setActiveSubWindow(next);
    return &windowOf(child);
}

void PlaybackLink::umredrawtracks(uint32_t chip1, uint32_t chip2)
{
    // Only the latest position matters: one queued redraw at a time.
    lastChip1_.store(chip1);
    lastChip2_.store(chip2);
    if (redrawQueued_.exchange(true))
        return;
    QMetaObject::invokeMethod(
        form_,
        [this] {
            // Cleared before the positions are read: a notice arriving from here on queues another
            // redraw. Cleared after the reads, a position stored in between could go undrawn.
            redrawQueued_.store(false);
            form_->umredrawtracks(lastChip1_.load(), lastChip2_.load());
        },
        Qt::QueuedConnection);
}

void PlaybackLink::umplayingoff()
{
    QMetaObject::invokeMethod(
        form_, [this] { form_->umplayingoff(); }, Qt::QueuedConnection);
}

void PlaybackLink::umfinalizewo()
{
    QMetaObject::invokeMethod(
        form_, [this] { form_->umfinalizewo(); }, Qt::QueuedConnection);
}

} // namespace zk
