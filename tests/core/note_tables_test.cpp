#include <gtest/gtest.h>

#include "core/note_tables.h"

using namespace zk;

TEST(NoteTables, ReferenceValuesAndTableSelection)
{
    EXPECT_EQ(NotePeriod(0, 0), 3106);
    EXPECT_EQ(NotePeriod(0, 95), 12);
    EXPECT_EQ(NotePeriod(2, 36), 418);
    // Table 1 does not halve exactly per octave at two places.
    EXPECT_EQ(NotePeriod(1, 23), 1021);
    EXPECT_EQ(NotePeriod(1, 35), 504);
    EXPECT_EQ(NotePeriod(4, 0), 2880);
    EXPECT_EQ(NotePeriod(4, 95), 12);
    for (int table : { 4, 5, 255, -1 })
        for (int note : { 0, 47, 95 })
            EXPECT_EQ(NotePeriod(table, note), NoteTables[4][note]) << table << " " << note;
    // Table 3 is table 0 one semitone up.
    for (int n = 0; n < 95; ++n)
        EXPECT_EQ(NoteTables[3][n + 1], NoteTables[0][n]) << n;
    // Periods fall strictly with the note in every table except where the
    // natural scale rounds two neighbours alike (A-8 and A#-8 are both 14).
    for (int t = 0; t < NoteTableCount; ++t)
        for (int n = 1; n < 96; ++n)
            EXPECT_LE(NoteTables[t][n], NoteTables[t][n - 1]) << t << " " << n;
    // Bad notes never read outside the table.
    EXPECT_EQ(NotePeriod(0, -5), 3106);
    EXPECT_EQ(NotePeriod(0, 254), 12);
}

TEST(NoteTables, NoteFromEnvelopePeriod)
{
    struct Case {
        int table, envelope, note;
    } cases[] = {
        { 0, 194, 0 }, // 3106 / 16 = 194.125
        { 0, 97, 12 }, // 1553 / 16 = 97.06
        { 0, 48, 24 }, // 776 / 16 = 48.5: ties to even
        { 0, 49, 0 }, // ...so no note gives 49
        { 0, 38, 28 }, // 616 / 16 = 38.5
        { 0, 1, 85 }, // 24 / 16 = 1.5 gives 2, so 23 / 16 is first
        { 0, 5000, 0 }, // no note matches
        { 4, 180, 0 }, // 2880 / 16
        { 7, 180, 0 }, // any table above 3 is table 4
    };
    for (const Case& c : cases)
        EXPECT_EQ(NoteFromEnvelopePeriod(c.table, c.envelope), c.note) << c.table << " " << c.envelope;
    EXPECT_EQ(EnvelopePeriodFromNote(0, 24), 48);
    EXPECT_EQ(EnvelopePeriodFromNote(0, 12), 97);
}

TEST(NoteTables, NoteNames)
{
    EXPECT_EQ(NoteName(0), "C-1");
    EXPECT_EQ(NoteName(13), "C#2");
    EXPECT_EQ(NoteName(46), "A#4");
    EXPECT_EQ(NoteName(95), "B-8");
    EXPECT_EQ(NoteName(254), "R--");
    EXPECT_EQ(NoteName(255), "---");
    EXPECT_EQ(NoteName(96), "---");
}
