// SQ-Tracker import: a module written with absolute addresses goes through
// the address fix-up and the importer; positions, replays, commands,
// samples and ornaments are checked field by field.
#include <gtest/gtest.h>

#include "formats/importers.h"
#include "tests/formats/image_builder.h"
#include "tests/formats/import_checks.h"
#include "tests/formats/sqt_layout.h"

namespace zk::test {
namespace {

std::unique_ptr<TModule> importSqt(const ImageBuilder& b, LoadContext& ctx)
{
    ModuleImage img = b.image();
    EXPECT_TRUE(FixupSQTrackerAddresses(img));
    return importWith(ImportSQT, img, ctx);
}

TEST(SqtImport, AbsoluteAddressesAreFixedAndTheModuleComesOver)
{
    Sqt f;
    // Positions (channels C, B, A): the last two differ only in A's transposition.
    f.point(8);
    f.b.bytes({ 0x81, 0x00, 0x02, 0x00, 0x82, 0x10, 5 });
    f.b.patch16(10, f.address(f.b.size()));
    f.b.bytes({ 0x81, 0x00, 0x02, 0x00, 0x82, 0x90, 5 });
    f.b.bytes({ 0x81, 0x00, 0x02, 0x00, 0x82, 0x10, 5 });
    f.b.u8(0);
    // Channel pattern 1: note 12 with sample 1, then a replaying repeat of 2.
    f.point(Sqt::patterns + 2);
    f.b.bytes({ 4, 0x0C, 0x82, 0xB2 });
    // Channel pattern 2: note 24 with ornament 3 and speed 6; release;
    // attenuation 3; an empty line.
    f.point(Sqt::patterns + 4);
    f.b.bytes({ 4, 0x18, 0xC0, 0x35, 0x06, 0x6F, 0x61, 0x03, 0xA0 });
    f.point(Sqt::samples + 2);
    f.b.bytes({ 32, 0, 0x3F, 0xF1, 0x23 });
    f.b.fill(93);
    f.point(Sqt::ornaments + 6);
    f.b.bytes({ 2, 1, 0, 12, 7 });
    f.b.fill(29);

    LoadContext ctx;
    auto m = importSqt(f.b, ctx);
    expectModuleInRange(*m);
    EXPECT_EQ(m->Speed, 5);
    ASSERT_EQ(m->Positions.Length, 3);
    EXPECT_EQ(m->Positions.Pattern[0], 0);
    EXPECT_EQ(m->Positions.Pattern[1], 1);
    EXPECT_EQ(m->Positions.Pattern[2], 0);
    EXPECT_EQ(m->Positions.Loop, 1);

    const TPattern& p = *m->pattern(0);
    EXPECT_EQ(p.Length, 4);
    EXPECT_EQ(p.Lines[0].Channel[2], cell(14, 1, 0, 15));
    for (int line = 1; line <= 3; ++line)
        EXPECT_EQ(p.Lines[static_cast<size_t>(line)].Channel[2], cell(14)) << line;
    // A has effects on: the speed command counts; B's is ignored.
    EXPECT_EQ(p.Lines[0].Channel[0], cell(27, 0, 1, 15, 15, 11, 0, 6));
    EXPECT_EQ(p.Lines[0].Channel[1], cell(26, 0, 1, 15, 15));
    EXPECT_EQ(p.Lines[1].Channel[0].Note, NoteRelease);
    EXPECT_EQ(p.Lines[2].Channel[0].Volume, 12);
    EXPECT_EQ(p.Lines[2].Channel[1].Volume, 0);
    EXPECT_EQ(p.Lines[3].Channel[0], cell(NoteEmpty));
    EXPECT_EQ(m->pattern(1)->Lines[0].Channel[0].Note, 25);

    const TSample& s = *m->sample(1);
    EXPECT_EQ(s.Length, 33);
    EXPECT_EQ(s.Loop, 32);
    const TSampleTick t0 {
        .ToneOffset = 0x123, .Amplitude = 15, .ExtraOffset = 7, .ToneOn = true, .NoiseOn = true
    };
    EXPECT_EQ(s.Ticks[0], t0);
    EXPECT_TRUE(s.Ticks[1].EnvelopeOn);
    EXPECT_EQ(s.Ticks[32], TSampleTick {});

    const TOrnament& o = *m->ornament(1);
    EXPECT_EQ(o.Length, 33);
    EXPECT_EQ(o.Loop, 32);
    EXPECT_EQ(o.Steps[1], 12);
    EXPECT_EQ(o.Steps[32], 7);
}

TEST(SqtImport, SpeedGoesToTheFirstFreeChannelOfLineZero)
{
    Sqt f;
    f.point(8);
    f.b.patch16(10, f.address(f.b.size()));
    f.b.bytes({ 0x01, 0x00, 0x01, 0x00, 0x82, 0x00, 9 });
    f.b.u8(0);
    f.point(Sqt::patterns + 2);
    f.b.bytes({ 2, 0x6F, 0x6F });
    f.point(Sqt::patterns + 4);
    f.b.bytes({ 2, 0x76, 0x05, 0x6F }); // release and a glissando: command 2 in A
    LoadContext ctx;
    auto m = importSqt(f.b, ctx);
    const auto& line = m->pattern(0)->Lines[0];
    EXPECT_EQ(line.Channel[0].Command, CmdToneSlideUp);
    EXPECT_EQ(line.Channel[1].Command, CmdSetSpeed);
    EXPECT_EQ(line.Channel[1].Parameter, 9);
}

} // namespace
} // namespace zk::test
