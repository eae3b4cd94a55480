// The main window's side of playback: which windows play, in which mode,
// and the bridge to the audio engine.
#pragma once

#include <cstdint>

namespace zk {

class TMainForm;

class PlaybackLink {
public:
    enum class Mode { Song, Pattern, Line };
    explicit PlaybackLink(TMainForm* form)
        : form_(form)
    {
    }
    bool playing() const { return playing_; }
    Mode mode() const { return mode_; }

private:
    friend class TMainForm;
    TMainForm* form_;
    bool playing_ = false;
    Mode mode_ = Mode::Song;
};

} // namespace zk
