/*
 * Packs 96 note periods by predicting each from the one an octave below and listing the misses;
 * out keeps what was appended even when the result is false.
 */
#include "players/zx/note_table_pack.h"

#include <array>

namespace zk {

namespace {
void put16(std::vector<uint8_t>& out, unsigned v)
{
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8 & 0xFF));
}
} // namespace

bool PackZxNoteTable(const NotePeriods& t, std::vector<uint8_t>& out)
{
    std::array<uint16_t, 96> made {};
    for (size_t i = 0; i < 12; ++i) {
        made[i] = t[i];
        put16(out, t[i]);
    }
    std::vector<size_t> odd;
    uint8_t bits = 0;
    for (size_t i = 12; i < 96; ++i) {
        const unsigned below = made[i - 12];
        const unsigned want = t[i];
        // From 101 below, bit 0 gives 50 and bit 1 gives 51; an even value gives the same either
        // way.
        const unsigned bit = want == below / 2 ? 0 : want == (below + 1) / 2 ? 1 : 0;
        if (want != (below + bit) / 2)
            odd.push_back(i);
        // The next octave builds on the prediction, even where t[i] differs.
        made[i] = static_cast<uint16_t>((below + bit) / 2);
        bits = static_cast<uint8_t>(bits << 1 | bit);
        if ((i - 12) % 8 == 7) {
            out.push_back(bits);
            bits = 0;
        }
    }
    out.push_back(static_cast<uint8_t>(bits << 4)); // the last four notes
    out.push_back(static_cast<uint8_t>(odd.size()));
    for (size_t i : odd) {
        // Note 20 gives -128, the lowest that fits; note 95 gives 22.
        const int offset = (static_cast<int>(i) - 84) * 2;
        if (offset < -128)
            return false;
        out.push_back(static_cast<uint8_t>(offset));
        put16(out, t[i]);
    }
    return true;
}

} // namespace zk
