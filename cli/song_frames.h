// Song play without sound: steps the player for one or two modules (a Turbo
// Sound pair on chips 1 and 2) from the song start, one frame per tick per
// chip, and tells when every chip has finished its pass or its loops.
#pragma once

#include <array>

#include "core/module.h"
#include "core/player.h"

namespace zk::cli {

class SongFrames {
public:
    // `second` may be null. `loops`: passes through the song; a chip whose
    // song wraps for the loops-th time finishes (plays silence).
    SongFrames(TModule& first, TModule* second, int loops);

    int chips() const { return chips_; }
    // Computes the next tick of every chip; false when all have finished.
    bool step();
    const RegisterFrame& frame(int chip) const { return frames_[static_cast<size_t>(chip - 1)]; }
    const ChipPlayerState& state(int chip) const { return player_.state(chip); }

private:
    PlayerEngine player_;
    std::array<TModule*, 2> modules_ {};
    std::array<RegisterFrame, 2> frames_ {};
    std::array<int, 2> wraps_ {};
    std::array<bool, 2> finished_ {};
    int chips_ = 1;
    int loops_ = 1;
};

} // namespace zk::cli
