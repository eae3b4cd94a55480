// Prints the tracker's note tables packed for the Z80 player as assembly
// data (nt0..nt4), so the general player plays from the very tables the
// tracker uses.
#include <cstdio>
#include <vector>

#include "players/zx/note_table_pack.h"

int main()
{
    std::printf("; Generated from the tracker's note tables at build time.\n");
    for (size_t n = 0; n < zk::NoteTables.size(); ++n) {
        std::vector<uint8_t> b;
        if (!zk::PackZxNoteTable(zk::NoteTables[n], b)) {
            std::fprintf(stderr, "note table %zu cannot be packed for the Z80 player\n", n);
            return 1;
        }
        std::printf("nt%zu:\n        dw ", n);
        for (size_t i = 0; i < 12; ++i)
            std::printf("%u%s", b[2 * i] | b[2 * i + 1] << 8, i < 11 ? ", " : "\n");
        std::printf("        db ");
        for (size_t i = 24; i < 35; ++i)
            std::printf("0%02Xh%s", b[i], i < 34 ? ", " : "\n");
        std::printf("        db %u\n", b[35]);
        for (size_t i = 36; i + 2 < b.size(); i += 3)
            std::printf(
                "        db %d\n        dw %u\n", static_cast<int8_t>(b[i]), b[i + 1] | b[i + 2] << 8);
    }
    return 0;
}
