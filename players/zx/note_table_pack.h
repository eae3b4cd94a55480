// The note tables as the Z80 player unpacks them, in one place for the
// general player's built-in tables (generated at build time) and for the
// block the export writes into a song's player.
#pragma once

#include <cstdint>
#include <vector>

#include "core/note_tables.h"

namespace zk {

// Appends `table` packed: the first octave as words; one bit per later
// note, the top bit first, for period = (period an octave below + bit) / 2;
// then the count of notes that follow no such rule and, for each, its byte
// offset from the 85th note and its period. False when such a note lies
// too far below the 85th for a byte offset.
bool PackZxNoteTable(const NotePeriods& table, std::vector<uint8_t>& out);

} // namespace zk
