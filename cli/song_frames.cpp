/*
 * Drives one PlayerEngine for one or two modules, selecting a chip's module before each step of
 * it. The constructor sets speed and position on the chips first and resets them afterwards, chip
 * 1 last. From then on step() advances the unfinished chips and keeps their frames for the caller.
 */
#include "cli/song_frames.h"

namespace zk::cli {

SongFrames::SongFrames(TModule& first, TModule* second, int loops)
    : loops_(loops < 1 ? 1 : loops)
{
    modules_[0] = &first;
    modules_[1] = second && second->Positions.Length > 0 ? second : nullptr;
    chips_ = modules_[1] ? 2 : 1;
    for (int chip = 1; chip <= chips_; ++chip) {
        TModule* m = modules_[static_cast<size_t>(chip - 1)];
        player_.SelectPlayer(m, chip);
        player_.SetDelay(m->Speed);
        player_.SetCurrentPosition(0);
    }
    for (int chip = chips_; chip >= 1; --chip) {
        player_.SelectPlayer(modules_[static_cast<size_t>(chip - 1)], chip);
        player_.ResetPlayer(true);
    }
}

bool SongFrames::step()
{
    bool any = false;
    for (int chip = 1; chip <= chips_; ++chip) {
        size_t i = static_cast<size_t>(chip - 1);
        RegisterFrame& f = frames_[i];
        if (!finished_[i]) {
            player_.SelectPlayer(modules_[i], chip);
            // Only a looped step raises the wrap count: with loops_ 2 the first wrap still takes
            // its frame, the second finishes the chip.
            if (player_.StepModule() == StepSongLooped && ++wraps_[i] >= loops_)
                finished_[i] = true;
            else
                f = player_.frame(chip);
        }
        // A finished chip keeps its last frame, muted and without an envelope restart.
        if (finished_[i]) {
            f.AmplitudeA = f.AmplitudeB = f.AmplitudeC = 0;
            f.EnvelopeShapeWritten = false;
        } else {
            any = true;
        }
    }
    return any;
}

} // namespace zk::cli
