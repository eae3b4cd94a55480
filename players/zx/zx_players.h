// The two Z80 player images built from pt3player.asm, in the layout the ZX
// export reads: L and V (little-endian words), L bytes of code assembled for
// address 0, then the three relocation tables (words holding addresses, low
// bytes, high bytes), each closed by 0xFFFF.
#pragma once

#include <cstdint>
#include <span>

namespace zk {

// The one-chip player, or the Turbo Sound player for a pair of modules.
std::span<const uint8_t> ZxPlayerImage(bool twoChips);

} // namespace zk
