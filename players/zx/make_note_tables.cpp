// Prints the tracker's note tables packed for the Z80 player as assembly
// data (nt0..nt4), so the general player plays from the very tables the
// tracker uses; the bytes are PackZxNoteTable's, which alone knows their
// layout.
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
        std::printf("nt%zu:", n);
        for (size_t i = 0; i < b.size(); ++i)
            std::printf("%s0%02Xh", i % 16 == 0 ? "\n        db " : ", ", b[i]);
        std::printf("\n");
    }
    return 0;
}
