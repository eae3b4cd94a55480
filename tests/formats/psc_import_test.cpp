// Pro Sound Creator import: a module built from the layout, compared field
// by field, with shared stream triples, the climbing noise, the channel-B
// envelope and volume slides.
#include <gtest/gtest.h>

#include "formats/importers.h"
#include "tests/formats/image_builder.h"
#include "tests/formats/import_checks.h"
#include "tests/formats/psc_layout.h"

namespace zk::test {
namespace {

std::unique_ptr<TModule> importPsc(const ImageBuilder& b, LoadContext& ctx)
{
    return importWith(ImportPSC, b.image(), ctx);
}

TEST(PscImport, ModuleFromLayoutComesOverFieldByField)
{
    Psc f(5, "TITLE", "AUTHOR");
    const uint16_t a0 = f.stream({ 0x81, 0xA2, 0x60, 0x24, 0xC0, 0x6E, 0x05, 0x70, 0x7F, 0xC0, 0xC1 });
    const uint16_t bb = f.stream({ 0x82, 0x7A, 0x0E, 0x34, 0x12, 0x7B, 0x01, 0x57, 0x30, 0xC3 });
    const uint16_t cc = f.stream({ 0xC3 });
    const uint16_t a1 = f.stream({ 0x00, 0xC3 });
    f.sample(1, { 0x10, 0x00, 0x02, 0x0C, 0x72, 0, 0xFF, 0xFF, 0x00, 0x08, 0xC9, 0 });
    f.sample(2, { 0, 0, 0, 0x0F, 0x18, 0 });
    f.ornament(2, { 0x60, 3, 0xC0, 4 });
    // The same triple twice, then another; the loop names record 1.
    f.positions({ { 4, a0, bb, cc }, { 4, a0, bb, cc }, { 4, a1, bb, cc } }, 1);

    LoadContext ctx;
    auto m = importPsc(f.b, ctx);
    expectModuleInRange(*m);
    EXPECT_EQ(m->Title, "TITLE");
    EXPECT_EQ(m->Author, "AUTHOR");
    EXPECT_EQ(m->Speed, 5);
    ASSERT_EQ(m->Positions.Length, 3);
    EXPECT_EQ(m->Positions.Pattern[0], 0);
    EXPECT_EQ(m->Positions.Pattern[1], 0);
    EXPECT_EQ(m->Positions.Pattern[2], 1);
    EXPECT_EQ(m->Positions.Loop, 1);

    const TPattern& p = *m->pattern(0);
    EXPECT_EQ(p.Length, 4);
    EXPECT_EQ(p.Lines[0].Channel[0], cell(36, 1, 1, 9, 15));
    EXPECT_EQ(p.Lines[0].Channel[1], cell(48, 2, 0, 15, 14));
    EXPECT_EQ(p.Lines[0].Envelope, 0x1234);
    EXPECT_EQ(p.Lines[1].Channel[0], cell(NoteEmpty, 0, 0, 0, 0, 11, 0, 5));
    // Slide down one step a tick at speed 5.
    EXPECT_EQ(p.Lines[2].Channel[0].Volume, 4);
    EXPECT_EQ(p.Lines[3].Channel[0].Volume, 0);
    // The noisy sample's note resets the noise; it then climbs by the step.
    for (int line = 0; line < 4; ++line)
        EXPECT_EQ(p.Lines[static_cast<size_t>(line)].Noise, line + 1) << line;
    // The next pattern writes the channel's volume again on its first note.
    EXPECT_EQ(m->pattern(1)->Lines[0].Channel[0], cell(0, 0, 0, 9));

    const TSample& s = *m->sample(1);
    ASSERT_EQ(s.Length, 3);
    EXPECT_EQ(s.Loop, 2);
    const TSampleTick t0 { .ToneOffset = 16,
        .ToneAccumulate = true,
        .Amplitude = 12,
        .AmplitudeSlide = true,
        .AmplitudeSlideUp = true,
        .ExtraAccumulate = true,
        .ExtraOffset = 2,
        .ToneOn = true,
        .NoiseOn = true };
    EXPECT_EQ(s.Ticks[0], t0);
    const TSampleTick t1 {
        .ToneOffset = -1, .ToneAccumulate = true, .Amplitude = 8, .EnvelopeOn = true, .ExtraAccumulate = true
    };
    EXPECT_EQ(s.Ticks[1], t1);
    EXPECT_EQ(s.Ticks[2], TSampleTick {});
    EXPECT_EQ(m->sample(2)->Length, 1);

    // End type 10 holds the last value.
    const TOrnament& o = *m->ornament(1);
    ASSERT_EQ(o.Length, 2);
    EXPECT_EQ(o.Steps[0], 3);
    EXPECT_EQ(o.Steps[1], 7);
    EXPECT_EQ(o.Loop, 1);
}

// Envelope mode set in one pattern is still on in the next, so that
// pattern's volume byte switches the envelope off.
TEST(PscImport, EnvelopeModeCarriesIntoTheNextPattern)
{
    ImageBuilder b;
    b.at(140);
    auto here = [&] { return static_cast<uint16_t>(b.size()); };
    uint16_t a0 = here();
    b.bytes({ 0x57, 0x30, 0xC0 });
    uint16_t a1 = here();
    b.bytes({ 0x5A, 0x30, 0xC0 });
    uint16_t quiet = here();
    b.u8(0xC0);
    const uint16_t L = here();
    b.patch16(71, L);
    b.u8(0);
    for (uint16_t a : { a0, a1 })
        b.u8(1).u16(a).u16(quiet).u16(quiet).u8(0);
    b.u8(255).u16(static_cast<uint16_t>(L + 1));

    LoadContext ctx;
    auto m = importPsc(b, ctx);
    expectModuleInRange(*m);
    ASSERT_EQ(m->Positions.Length, 2);
    EXPECT_EQ(m->pattern(0)->Lines[0].Channel[0], cell(48, 0, 0, 15));
    EXPECT_EQ(m->pattern(1)->Lines[0].Channel[0], cell(48, 0, 0, 3, 15));
}

// 0x57 sets volume 15 only when the last written volume is not 15: after a
// slide up to 15 the current volume (3) stays and the next note writes it.
TEST(PscImport, EnvelopeModeAfterASlideToFifteenKeepsTheCurrentVolume)
{
    ImageBuilder b;
    b.at(73).u8(12).at(140);
    auto here = [&] { return static_cast<uint16_t>(b.size()); };
    uint16_t a = here();
    b.bytes({ 0x5A, 0x70, 0x01, 0x30, 0xC0, 0x57, 0x30, 0xC0 });
    uint16_t quiet = here();
    b.bytes({ 0xC1 });
    const uint16_t L = here();
    b.patch16(71, L);
    b.u8(0).u8(2).u16(a).u16(quiet).u16(quiet).u8(0);
    b.u8(255).u16(static_cast<uint16_t>(L + 1));

    LoadContext ctx;
    auto m = importPsc(b, ctx);
    expectModuleInRange(*m);
    const TPattern& p = *m->pattern(0);
    EXPECT_EQ(p.Lines[0].Channel[0], cell(48, 0, 0, 3));
    EXPECT_EQ(p.Lines[1].Channel[0], cell(48, 0, 0, 3));
}

} // namespace
} // namespace zk::test
