// Pro Sound Maker import: a module built from the layout, with downward note
// intervals, the note-driven envelope, samples split by loudness and
// unrolled loop repeats.
#include <gtest/gtest.h>

#include "core/note_tables.h"
#include "formats/importers.h"
#include "tests/formats/image_builder.h"
#include "tests/formats/import_checks.h"
#include "tests/formats/psm_layout.h"

namespace zk::test {
namespace {

// The bytes come from examplePsm, so a change to its streams or tables has to be matched by the
// values expected here.
TEST(PsmImport, ModuleFromLayoutComesOverFieldByField)
{
    Psm f = examplePsm();

    auto m = NewModule();
    std::unique_ptr<TModule> second;
    LoadContext ctx;
    ASSERT_TRUE(ImportPSM(f.b.image(), *m, second, ctx).ok());
    expectModuleInRange(*m);
    EXPECT_EQ(m->Title, "A TITLE");
    EXPECT_EQ(m->Author, "");
    EXPECT_EQ(m->Speed, 5);
    ASSERT_EQ(m->Positions.Length, 3);
    EXPECT_EQ(m->Positions.Pattern[1], 1);
    EXPECT_EQ(m->Positions.Pattern[2], 0);
    EXPECT_EQ(m->Positions.Loop, 1);

    const TPattern& p = *m->pattern(0);
    EXPECT_EQ(p.Length, 2);
    // Each 0x0C goes 12 down from the channel's previous note: 50 - 12 = 38, then 38 - 12 = 26.
    // The sample is named on the first note only.
    EXPECT_EQ(p.Lines[0].Channel[2], cell(38, 1));
    EXPECT_EQ(p.Lines[1].Channel[2], cell(26));
    // The stream asks for volume 10 here and 15 on the next line, yet both cells hold 15: the
    // loudness has moved into the samples, so one file sample becomes samples 2 and 3. Command 11
    // carries the pattern's speed; pattern 0 needs it although the module starts at 5, because it
    // plays again after pattern 1 has set 7.
    EXPECT_EQ(p.Lines[0].Channel[0], cell(50, 2, 0, 15, 8, 11, 0, 5));
    EXPECT_EQ(p.Lines[1].Channel[0], cell(50, 3, 0, 15, 8));
    // The envelope period is looked up from the cell's own note, 50, in note table 1.
    EXPECT_EQ(p.Lines[0].Envelope, NotePeriod(1, 50));
    EXPECT_EQ(m->pattern(1)->Lines[0].Channel[0], cell(NoteEmpty, 0, 1, 0, 15, 11, 0, 7));
    EXPECT_EQ(m->pattern(1)->Lines[0].Channel[2].Note, NoteRelease);

    // File sample 0 without a loop: an empty tick is its loop.
    const TSample& s1 = *m->sample(1);
    ASSERT_EQ(s1.Length, 3);
    EXPECT_EQ(s1.Loop, 2);
    const TSampleTick t0 { .ToneOffset = 5,
        .ToneAccumulate = true,
        .Amplitude = 12,
        .ExtraOffset = 3,
        .ToneOn = true,
        .NoiseOn = true };
    EXPECT_EQ(s1.Ticks[0], t0);
    // The stored bytes 0x07 0xFF must come out as -1, which shows that the offset's sign is kept.
    const TSampleTick t1 { .ToneOffset = -1, .ToneAccumulate = true, .Amplitude = 8 };
    EXPECT_EQ(s1.Ticks[1], t1);

    // File sample 1 at loudness 10 and 15: two samples. The loop section
    // is repeated twice a step lower, then loops sliding down.
    const TSample& s2 = *m->sample(2);
    const TSample& s3 = *m->sample(3);
    ASSERT_EQ(s2.Length, 4);
    EXPECT_EQ(s2.Loop, 3);
    // The first pass and its two repeats give 13, 12 and 11; tick 3 starts from 11 again and is
    // the whole loop, so its slide has to carry the fall on.
    const int quiet[] = { 13, 12, 11, 11 };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s2.Ticks[static_cast<size_t>(i)].Amplitude, quiet[i]) << i;
        EXPECT_FALSE(s2.Ticks[static_cast<size_t>(i)].EnvelopeOn) << i;
        EXPECT_EQ(s3.Ticks[static_cast<size_t>(i)].Amplitude, 15) << i;
        EXPECT_TRUE(s3.Ticks[static_cast<size_t>(i)].EnvelopeOn) << i;
    }
    EXPECT_TRUE(s2.Ticks[3].AmplitudeSlide);
    EXPECT_FALSE(s2.Ticks[3].AmplitudeSlideUp);

    const TOrnament& o = *m->ornament(1);
    ASSERT_EQ(o.Length, 3);
    // The file's two steps are followed by a zero step that loops on itself, so the ornament ends
    // on the plain note.
    EXPECT_EQ(o.Loop, 2);
    EXPECT_EQ(o.Steps[0], 3);
    EXPECT_EQ(o.Steps[1], 5);
    EXPECT_EQ(o.Steps[2], 0);
}

TEST(PsmImport, LongTextSplitsIntoTitleAndAuthor)
{
    ImageBuilder b;
    // There is no "psm1" mark here, so the text counts from offset 8 itself. The letters and
    // digits before the gap are 26 + 6 = 32 characters, all of them title; the two spaces are
    // dropped from the author.
    b.at(8).text("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345  WHO");
    b.patch16(0, static_cast<uint16_t>(b.size()));
    // The list ends at its first byte, which must load as a module with no positions.
    b.u8(255).u8(255);
    auto m = NewModule();
    std::unique_ptr<TModule> second;
    LoadContext ctx;
    ASSERT_TRUE(ImportPSM(b.image(), *m, second, ctx).ok());
    EXPECT_EQ(m->Title, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
    EXPECT_EQ(m->Author, "WHO");
    EXPECT_EQ(m->Positions.Length, 0);
}

} // namespace
} // namespace zk::test
