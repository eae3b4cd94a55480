// Prints the note and volume tables of the player engine as 68000 assembly
// data, so the ST player plays from the very tables the tracker uses.
#include <cstdio>

#include "core/note_tables.h"
#include "core/player.h"

int main()
{
    std::printf("| Generated from the tracker's tables at build time.\n        .even\nnote_tables:\n");
    for (const zk::NotePeriods& table : zk::NoteTables) {
        for (size_t i = 0; i < table.size(); i += 12) {
            std::printf("        .dc.w   ");
            for (size_t j = i; j < i + 12; ++j)
                std::printf("%u%s", table[j], j + 1 < i + 12 ? "," : "\n");
        }
    }
    std::printf("volume_table:\n");
    for (const auto& row : zk::VolumeTable) {
        std::printf("        .dc.b   ");
        for (size_t a = 0; a < row.size(); ++a)
            std::printf("%u%s", row[a], a + 1 < row.size() ? "," : "\n");
    }
    return 0;
}
