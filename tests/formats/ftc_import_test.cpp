// Fast Tracker import: a module built from the layout, compared field by
// field, transposed copies of a pattern and skips.
#include <gtest/gtest.h>

#include "formats/importers.h"
#include "tests/formats/ftc_layout.h"
#include "tests/formats/image_builder.h"
#include "tests/formats/import_checks.h"

namespace zk::test {
namespace {

// Builds Fast Tracker images in memory, imports them and compares the module with values worked
// out from the bytes. Each test lays out an Ftc, adds streams and other data to it and passes it
// to importFtc, where importWith also checks that the read succeeds and gives no second module.
// The LoadContext belongs to the test, so its report can be checked after the import.
std::unique_ptr<TModule> importFtc(const Ftc& f, LoadContext& ctx)
{
    return importWith(ImportFTC, f.b.image(), ctx);
}

TEST(FtcImport, ModuleFromLayoutComesOverFieldByField)
{
    Ftc f = exampleFtc();
    LoadContext ctx;
    auto m = importFtc(f, ctx);
    expectModuleInRange(*m);
    EXPECT_TRUE(ctx.report.empty());

    EXPECT_EQ(m->Title, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
    EXPECT_EQ(m->Author, "AUTHOR");
    EXPECT_EQ(m->Speed, 5);
    ASSERT_EQ(m->Positions.Length, 3);
    EXPECT_EQ(m->Positions.Loop, 1);
    EXPECT_EQ(m->Positions.Pattern[0], 0);
    // Position 1 names file pattern 0 with transposition 12, which makes a pattern of its own;
    // position 2 has transposition 0 again and shares pattern 0.
    EXPECT_EQ(m->Positions.Pattern[1], 1);
    EXPECT_EQ(m->Positions.Pattern[2], 0);

    const TPattern& p = *m->pattern(0);
    EXPECT_EQ(p.Length, 10);
    EXPECT_EQ(p.Lines[0].Channel[0], cell(36, 1, 1, 12, 15, 3, 1, 5));
    EXPECT_EQ(p.Lines[0].Channel[1], cell(NoteEmpty, 0, 0, 0, 0, 11, 0, 4));
    EXPECT_EQ(p.Lines[0].Channel[2], cell(NoteEmpty, 0, 0, 1));
    EXPECT_EQ(p.Lines[0].Noise, 7);
    for (int line = 1; line <= 6; ++line)
        EXPECT_EQ(p.Lines[static_cast<size_t>(line)].Channel[0], cell(NoteEmpty)) << line;
    EXPECT_EQ(p.Lines[7].Channel[0], cell(90));
    // Envelope 3 brings ornament 1 into the cell again, though the stream names none on this line.
    EXPECT_EQ(p.Lines[8].Channel[0], cell(NoteRelease, 0, 1, 0, 3));
    EXPECT_EQ(p.Lines[8].Envelope, 0x1234);
    EXPECT_EQ(p.Lines[9].Channel[0], cell(NoteEmpty, 0, 0, 0, 0, 2, 1, 2));

    // The transposed copy: an octave higher, and held to 95 at the top.
    const TPattern& q = *m->pattern(1);
    EXPECT_EQ(q.Lines[0].Channel[0].Note, 48);
    EXPECT_EQ(q.Lines[7].Channel[0].Note, 95);

    const TSample& s = *m->sample(1);
    ASSERT_EQ(s.Length, 2);
    EXPECT_EQ(s.Loop, 1);
    const TSampleTick t0 { .ToneOffset = -1,
        .ToneAccumulate = true,
        .Amplitude = 10,
        .AmplitudeSlide = true,
        .AmplitudeSlideUp = true,
        .EnvelopeOn = true,
        .ExtraAccumulate = true,
        .ExtraOffset = 3,
        .ToneOn = true,
        .NoiseOn = true };
    EXPECT_EQ(s.Ticks[0], t0);
    // Here noise is off and the extra offset comes from the last byte, 4, with its sign turned.
    const TSampleTick t1 { .ToneOffset = 5,
        .Amplitude = 5,
        .AmplitudeSlide = true,
        .EnvelopeOn = true,
        .ExtraAccumulate = true,
        .ExtraOffset = -4 };
    EXPECT_EQ(s.Ticks[1], t1);

    const TOrnament& o = *m->ornament(1);
    const int values[] = { 12, 7, -12, 7, -12 };
    // The file has 3 steps looping at 1; the loop body 7, -12 is written out once more and the
    // loop moved to 3, which plays the same sequence.
    ASSERT_EQ(o.Length, 5);
    EXPECT_EQ(o.Loop, 3);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(o.Steps[static_cast<size_t>(i)], values[i]);
}

TEST(FtcImport, EmptyLineBytesSkipForOneLineOnly)
{
    Ftc f("", 3, 0, { { 0, 0 } });
    // 0x40 leaves no empty line, 0x45 five; a note after a skip reads the next line.
    f.stream(0, 0, { 0x40, 0x60, 0x45, 0x61, 0x62, 0xFF });
    f.stream(0, 1, { 0x5F });
    f.stream(0, 2, { 0x5F });
    LoadContext ctx;
    auto m = importFtc(f, ctx);
    const TPattern& p = *m->pattern(0);
    EXPECT_EQ(p.Length, 10);
    EXPECT_EQ(p.Lines[1].Channel[0].Note, 0);
    for (int line = 2; line <= 7; ++line)
        EXPECT_EQ(p.Lines[static_cast<size_t>(line)].Channel[0].Note, NoteEmpty) << line;
    EXPECT_EQ(p.Lines[8].Channel[0].Note, 1);
    EXPECT_EQ(p.Lines[9].Channel[0].Note, 2);
}

TEST(FtcImport, LongSampleIsCutAndReported)
{
    Ftc f("", 3, 0, { { 0, 0 } });
    f.stream(0, 0, { 0x00, 0x60, 0xFF });
    f.stream(0, 1, { 0x5F });
    f.stream(0, 2, { 0x5F });
    f.sample(0, { 0, 70, 80 });
    // 81 ticks of 5 bytes, which must be appended right behind the sample's header. Loop 70 lies
    // past the cut at 64 ticks and is held to the last one, 63.
    f.b.fill(5 * 81, 0x0F);
    LoadContext ctx;
    auto m = importFtc(f, ctx);
    EXPECT_EQ(m->sample(1)->Length, 64);
    EXPECT_EQ(m->sample(1)->Loop, 63);
    EXPECT_FALSE(ctx.report.empty());
}

} // namespace
} // namespace zk::test
