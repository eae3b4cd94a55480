// Pro Tracker 1 import: a module built from the layout, ornaments taking the
// length and loop of their companion sample, and a hostile layout.
#include <gtest/gtest.h>

#include <string>

#include "formats/importers.h"
#include "tests/formats/image_builder.h"
#include "tests/formats/import_checks.h"
#include "tests/formats/pt1_layout.h"

namespace zk::test {
namespace {

// Starts the module with FeaturesLevel 2 and ZelvikTrackerII on, so that a test can tell settings
// the importer leaves alone from settings it writes.
std::unique_ptr<TModule> importPt1(const ModuleImage& image, LoadContext& ctx)
{
    return importWith(ImportPT1, image, ctx, { 2, true });
}

TEST(Pt1Import, ModuleFromLayoutComesOverFieldByField)
{
    // Speed 5, loop to position 1, positions 0 and 1, and room for two patterns in the table.
    Pt1 f(5, 1, { 0, 1 }, 2);
    // A: sample 1, ornament 2, volume 5, speed 6, skip 1, note 36; envelope 2
    //    with period 0x1234, release; envelope off without a note.
    f.stream(0, 0, { 0x60, 0x72, 0xA6, 0x97, 0xB2, 0x24, 0x83, 0x34, 0x12, 0x80, 0x81, 0x90, 0xFF });
    // B: sample 3, ornament 3, note 95; volume byte 0xA1; 0xA2 and note 0.
    f.stream(0, 1, { 0x62, 0x73, 0x5F, 0xA1, 0x90, 0xA2, 0x00, 0x90, 0x90, 0x90 });
    // In channel A 0xFF ends the pattern, but here it is a skip: 0xFF - 0xB1 = 78. One line
    // therefore lasts longer than the six lines that A gives.
    f.stream(0, 2, { 0xFF, 0x90 }); // a skip of 78 lines
    f.stream(1, 0, { 0xB2, 0x90, 0xFF });
    f.stream(1, 1, { 0xB2, 0x90 });
    f.stream(1, 2, { 0xB2, 0x74, 0x30 }); // ornament 4 with no sample ever set on C
    // Length 3 and loop 1, then three bytes a tick. File sample 0 becomes sample 1, since a cell
    // uses 0 for no sample.
    f.sample(0, { 3, 1, 0x1C, 0x3F, 0x23, 0x05, 0xC0, 0x10, 0x00, 0x00, 0x00 });
    f.sample(2, { 5, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 });
    // The companion sample has 3 ticks, so the fourth value, 99, must not be read as a step.
    f.ornament(2, { 0, 5, 0xFB, 99 });
    f.ornament(3, { 1, 2, 3, 4, 5, 6 });
    f.ornament(4, { 7 });
    // Ornament 4 has one byte of its own but is read for 32 steps, so the bytes after it must
    // exist.
    f.b.fill(40, 1);

    LoadContext ctx;
    auto m = importPt1(f.b.image(), ctx);
    EXPECT_TRUE(ctx.report.empty()) << ctx.report.lines().front();
    EXPECT_EQ(m->Title, "PT1 SONG");
    EXPECT_EQ(m->NoteTable, 1);
    EXPECT_EQ(m->Speed, 5);
    EXPECT_EQ(m->FeaturesLevel, 2); // left as it was
    EXPECT_TRUE(m->ZelvikTrackerII);
    ASSERT_EQ(m->Positions.Length, 2);
    EXPECT_EQ(m->Positions.Loop, 1);
    EXPECT_EQ(m->Positions.Pattern[1], 1);

    const TSample* s = m->sample(1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Length, 3);
    EXPECT_EQ(s->Loop, 1);
    EXPECT_EQ(s->Ticks[0], kLayoutTick);
    // The last two bytes of 0x05 0xC0 0x10 hold the sign and the size 0x10, giving -16.
    const TSampleTick t1 { .ToneOffset = -16, .Amplitude = 5, .EnvelopeOn = true };
    EXPECT_EQ(s->Ticks[1], t1);
    EXPECT_EQ(m->sample(2), nullptr); // never played
    ASSERT_NE(m->sample(3), nullptr);
    EXPECT_EQ(m->sample(3)->Length, 5);

    // Each ornament runs with its companion sample's length and loop.
    const TOrnament* o2 = m->ornament(2);
    ASSERT_NE(o2, nullptr);
    EXPECT_EQ(o2->Length, 3);
    EXPECT_EQ(o2->Loop, 1);
    EXPECT_EQ(o2->Steps[1], 5);
    EXPECT_EQ(o2->Steps[2], -5);
    ASSERT_NE(m->ornament(3), nullptr);
    EXPECT_EQ(m->ornament(3)->Length, 5);
    EXPECT_EQ(m->ornament(3)->Loop, 2);
    // Sample 3 has 5 ticks, so the ornament stops at its fifth value and the 6 after it is left
    // out.
    EXPECT_EQ(m->ornament(3)->Steps[4], 5);
    ASSERT_NE(m->ornament(4), nullptr);
    EXPECT_EQ(m->ornament(4)->Length, 32);
    EXPECT_EQ(m->ornament(4)->Loop, 0);

    const TPattern* p = m->pattern(0);
    ASSERT_NE(p, nullptr);
    // A has three lines, each followed by one skipped line: 3 * 2 = 6.
    EXPECT_EQ(p->Length, 6);
    const auto& L = p->Lines;
    EXPECT_EQ(L[0].Channel[0], (TChannelCell { 36, 1, 2, 5, 15, 11, 0, 6 }));
    EXPECT_EQ(L[1].Channel[0], TChannelCell {});
    EXPECT_EQ(L[2].Channel[0], (TChannelCell { NoteRelease, 0, 2, 0, 2, 0, 0, 0 }));
    EXPECT_EQ(L[2].Envelope, 0x1234);
    EXPECT_EQ(L[4].Channel[0], (TChannelCell { NoteEmpty, 0, 2, 0, 15, 0, 0, 0 }));
    EXPECT_EQ(L[0].Channel[1], (TChannelCell { 95, 3, 3, 0, 15, 0, 0, 0 }));
    // The volume is the byte's low digit less one: 0xA6 gives 5 and 0xA2 gives 1. 0xA1 would give
    // 0, which in a cell means no volume is set, so it is raised to 1.
    EXPECT_EQ(L[1].Channel[1].Volume, 1);
    EXPECT_EQ(L[2].Channel[1], (TChannelCell { 0, 0, 0, 1, 0, 0, 0, 0 }));
    EXPECT_EQ(L[3].Channel[1], TChannelCell {});
    ASSERT_NE(m->pattern(1), nullptr);
    EXPECT_EQ(m->pattern(1)->Length, 2);
    expectModuleInRange(*m);
}

TEST(Pt1Import, LongSampleKeepsItsFirst64TicksAndItsOrnamentFollows)
{
    Pt1 f(3, 0, { 0 }, 1);
    f.stream(0, 0, { 0x60, 0x71, 0x10, 0xFF });
    f.stream(0, 1, { 0x90 });
    f.stream(0, 2, { 0x90 });
    f.sample(0, { 100, 70 });
    // The header promises 100 ticks of 3 bytes, so 300 bytes are laid down and the cut comes from
    // the 64-tick limit, not from the end of the data.
    f.b.fill(300, 0x0F);
    f.ornament(1, {});
    f.b.fill(100, 2);
    LoadContext ctx;
    auto m = importPt1(f.b.image(), ctx);
    ASSERT_NE(m->sample(1), nullptr);
    EXPECT_EQ(m->sample(1)->Length, 64);
    // Loop 70 falls outside the 64 ticks kept and moves to the last one.
    EXPECT_EQ(m->sample(1)->Loop, 63);
    EXPECT_EQ(m->sample(1)->Ticks[63].Amplitude, 15);
    ASSERT_NE(m->ornament(1), nullptr);
    // The companion's length is taken after the cut, so the ornament gets 64 steps rather than
    // 100.
    EXPECT_EQ(m->ornament(1)->Length, 64);
    EXPECT_EQ(m->ornament(1)->Loop, 63);
    ASSERT_GE(ctx.report.lines().size(), 1u);
    EXPECT_EQ(ctx.report.lines()[0], "sample 1 cut from 100 to 64 ticks");
}

TEST(Pt1Import, WildPointersAndALineThatNeverEndsLoadInRange)
{
    // Speed 0, a loop to position 9 of three, and pattern 200 where the table holds one. The test
    // asks only that the loaded module is in range, not for particular values.
    Pt1 f(0, 9, { 0, 200, 0 }, 1);
    // The first word of the table is channel A's pointer in pattern 0; it now points far past the
    // image.
    f.b.patch16(f.table, 0xFFFF);
    f.stream(0, 1, { 0xB1 });
    f.b.fill(200, 0x60); // a line that never ends
    f.stream(0, 2, { 0xB1, 0x90 });
    LoadContext ctx;
    auto m = importPt1(f.b.image(), ctx);
    expectModuleInRange(*m);
}

} // namespace
} // namespace zk::test
