// The assembled 68000 player of the SNDH export (players/st/sndh_player.s).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zk {

// The player image: branches to init, exit and play at 0, 4 and 8, "SNDH",
// "HDNS", the code, its tables and variables, and as its last word the chip
// clock of the module in units of 100 Hz (big-endian). The module follows.
std::span<const uint8_t> SndhPlayerImage();

// Where the image keeps what it writes and the clock word.
struct SndhPlayerLayout {
    size_t varsBegin; // the player writes only [varsBegin, varsEnd) of itself
    size_t varsEnd;
    size_t clockOffset; // the big-endian clock word, the image's last two bytes
};
extern const SndhPlayerLayout SndhPlayerImageLayout;

} // namespace zk
