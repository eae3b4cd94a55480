// The five note tables that turn a note (0..95, "C-1".."B-8") into a chip
// tone period, and the reverse lookup from an envelope period to a note.
// The periods are chip tone periods (the chip divides its clock by 16 times
// the period); they never depend on the chip clock setting.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zk {

constexpr int NoteTableCount = 5;
// Tables 0..3 are the ones a PT3 file can name; table 4 is the natural scale.
constexpr int NaturalNoteTable = 4;

using NotePeriods = std::array<uint16_t, 96>;
extern const std::array<NotePeriods, NoteTableCount> NoteTables;

// The table a table number selects: 0..3 as given, every other value table 4.
const NotePeriods& noteTable(int table);

// Tone period of `note` in `table` (selection as noteTable). The note is
// clamped to 0..95, so a bad note never reads outside the table.
uint16_t NotePeriod(int table, int note);

// The first note n (0 upwards) whose period / 16, rounded to nearest with
// ties to even, equals `envelopePeriod`; 0 when no note matches.
int NoteFromEnvelopePeriod(int table, int envelopePeriod);

// Envelope period that plays note `note` in `table`: period / 16 rounded to
// nearest, ties to even (the inverse of NoteFromEnvelopePeriod).
int EnvelopePeriodFromNote(int table, int note);

// Display name of a note: "C-1".."B-8" for 0..95, "R--" for the release
// (254), "---" for the empty note (255) and any other value.
std::string NoteName(int note);

} // namespace zk
