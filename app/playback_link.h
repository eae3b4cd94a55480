// The main window's side of playback: adapts editor windows to what the
// playback control reads, answers its host questions, and carries the audio
// engine's notices (sent on its own threads) to the window thread.
#pragma once

#include <atomic>
#include <map>
#include <memory>

#include "core/player.h"
#include "sound/audio_engine.h"
#include "sound/playback.h"

namespace zk {

class TMainForm;
class TMDIChild;

class PlaybackLink final : public PlaybackHost, public AudioListener {
public:
    PlaybackLink(TMainForm* form, AYEmulator& emulator);
    ~PlaybackLink() override;

    Playback& control() { return *playback_; }
    // The picture of the sound the playback thread hands over.
    SoundTap& tap() { return tap_; }
    AudioEngine& wave() { return wave_; }
    bool playing() { return wave_.IsPlaying(); }
    PlayMode mode() const { return playback_->Mode(); }

    // The playback view of an editor window (created on first use).
    PlaybackWindow& windowOf(TMDIChild* w);
    // The editor window behind a playback view, or null.
    TMDIChild* childOf(PlaybackWindow* p) const;
    // The window is going away: forget its view.
    void forget(TMDIChild* w);
    void setWindowCount(int n) { windowCount_.store(n); }
    // The editor window playing on chip 1 or 2, or null.
    TMDIChild* playingChild(int chip) const { return childOf(playback_->PlayingWindow(chip)); }
    // The note a line audition's channel slides from (no effect during song or pattern play).
    void setAuditionNote(int channel, int note);
    void setEnterHeld(bool held) { enterHeld_.store(held); }
    // Runs `change` with the playback thread held off the modules (nothing
    // to hold when no sound plays or it is paused already).
    template <class F> void whilePaused(F change)
    {
        const bool hold = wave_.IsPlaying() && !wave_.Paused();
        if (hold)
            wave_.Pause();
        change();
        if (hold)
            wave_.Resume();
    }

    // PlaybackHost.
    int EditorWindowCount() const override { return windowCount_.load(); }
    bool EnterKeyHeld() const override { return enterHeld_.load(); }
    void DisableControls(bool fromEditor) override;
    void RestoreControls() override;
    PlaybackWindow* ActivateNextWindow(PlaybackWindow* current) override;

    // AudioListener: forwarded to the window thread.
    void umredrawtracks(uint32_t chip1, uint32_t chip2) override;
    void umplayingoff() override;
    void umfinalizewo() override;

private:
    class WindowView;
    TMainForm* form_;
    PlayerEngine player_;
    AudioEngine wave_;
    SoundTap tap_;
    std::unique_ptr<Playback> playback_;
    std::map<TMDIChild*, std::unique_ptr<WindowView>> views_;
    std::atomic<int> windowCount_ { 0 };
    std::atomic<bool> enterHeld_ { false };
    std::atomic<bool> redrawQueued_ { false };
    std::atomic<uint32_t> lastChip1_ { 0 }, lastChip2_ { 0 };
};

} // namespace zk
