// Global Tracker import: a module built from the layout, one-line skips, the
// envelope kept across ornaments in version 16 files, and a hostile layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/player.h"
#include "formats/importers.h"
#include "tests/formats/gtr_layout.h"
#include "tests/formats/image_builder.h"
#include "tests/formats/import_checks.h"

namespace zk::test {
namespace {

// Builds Global Tracker images in memory and checks what the importer makes of them, with most
// weight on how version 16 differs from the others in its treatment of envelopes and releases. The
// tests fill a Gtr with streams, samples and ornaments, and importGtr turns its image into a
// module, expecting success even for the hostile layout. One test goes on to play the module,
// since the fate of an envelope has to show in the chip registers as well as in the cells.
std::unique_ptr<TModule> importGtr(const ModuleImage& image, LoadContext& ctx)
{
    return importWith(ImportGTR, image, ctx, { 2, true });
}

TEST(GtrImport, ModuleFromLayoutComesOverFieldByField)
{
    Gtr f(4, 0, 1, { 1, 0 });
    // A: sample 1, ornament 2, volume 12, a one-line skip, note 36; envelope 3
    //    with period 0x20, ornament 3, note 37; release; a line without note;
    //    an ignored byte, envelope 9 with period 0x40, note 39.
    f.stream(1, 0,
        { 0x60, 0x72, 0xEC, 0x81, 0x24, 0xC3, 0x20, 0x73, 0x25, 0xE0, 0xD0, 0xF5, 0xC0, 0x40, 0x27, 0xFF });
    f.stream(1, 1, { 0xE1, 0x30, 0xD0, 0xBF, 0xD0 });
    f.stream(1, 2, { 0xBF, 0xCF, 0x10, 0x00 });
    f.stream(0, 0, { 0x00, 0xFF });
    f.stream(0, 1, { 0xD0 });
    f.stream(0, 2, { 0xD0 });
    f.sample(1, { 4, 8, 0x0C, 0x1F, 0x23, 0x01, 0x05, 0xE0, 0xFE, 0xFF });
    f.ornament(2, { 1, 3, 0, 12, 0xF4 });
    f.ornament(3, { 0, 1, 7 });

    LoadContext ctx;
    auto m = importGtr(f.b.image(), ctx);
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty report.
    EXPECT_TRUE(ctx.report.empty()) << ctx.report.lines().front();
    EXPECT_EQ(m->Title, "GTR SONG");
    EXPECT_EQ(m->NoteTable, 1);
    EXPECT_EQ(m->Speed, 4);
    ASSERT_EQ(m->Positions.Length, 2);
    EXPECT_EQ(m->Positions.Loop, 1);
    EXPECT_EQ(m->Positions.Pattern[0], 1);
    EXPECT_EQ(m->Positions.Pattern[1], 0);

    const TPattern* p = m->pattern(1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Length, 6);
    const auto& L = p->Lines;
    EXPECT_EQ(L[0].Channel[0], (TChannelCell { 36, 1, 2, 12, 15, 0, 0, 0 }));
    EXPECT_EQ(L[1].Channel[0], TChannelCell {});
    EXPECT_EQ(
        L[2].Channel[0], (TChannelCell { 37, 0, 3, 0, 15, 0, 0, 0 })); // ornament switches the envelope off
    EXPECT_EQ(L[2].Envelope, 0x20);
    EXPECT_EQ(L[3].Channel[0].Note, NoteRelease);
    EXPECT_EQ(L[4].Channel[0], TChannelCell {});
    // 0xC0 carries envelope type 0, which in a cell means none, so it becomes 9, a shape that
    // sounds the same on the chip. Ornament 3 is stated again beside it.
    EXPECT_EQ(L[5].Channel[0], (TChannelCell { 39, 0, 3, 0, 9, 0, 0, 0 }));
    EXPECT_EQ(L[5].Envelope, 0x40);
    EXPECT_EQ(L[0].Channel[1], (TChannelCell { 48, 0, 0, 1, 0, 0, 0, 0 }));
    // Type 15 from byte 0xCF is written as 7, an equal shape, since 15 in a cell switches the
    // envelope off.
    EXPECT_EQ(L[0].Channel[2], (TChannelCell { 0, 0, 0, 0, 7, 0, 0, 0 }));
    EXPECT_EQ(L[0].Envelope, 0x10);
    ASSERT_NE(m->pattern(0), nullptr);
    EXPECT_EQ(m->pattern(0)->Length, 1);

    const TSample* s = m->sample(1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Length, 2); // lengths count bytes, four per tick
    EXPECT_EQ(s->Loop, 1);
    const TSampleTick t0 {
        .ToneOffset = 0x123, .Amplitude = 12, .ExtraOffset = -1, .ToneOn = true, .NoiseOn = true
    };
    EXPECT_EQ(s->Ticks[0], t0);
    // In the flag byte 0xE0, bit 0x80 lets the envelope through while 0x40 and 0x20 switch tone
    // and noise off; the offset 0xFFFE is -2.
    const TSampleTick t1 { .ToneOffset = -2, .Amplitude = 5, .EnvelopeOn = true };
    EXPECT_EQ(s->Ticks[1], t1);
    ASSERT_NE(m->ornament(2), nullptr);
    EXPECT_EQ(m->ornament(2)->Length, 3);
    EXPECT_EQ(m->ornament(2)->Loop, 1);
    EXPECT_EQ(m->ornament(2)->Steps[2], -12);
    ASSERT_NE(m->ornament(3), nullptr);
    EXPECT_EQ(m->ornament(3)->Steps[0], 7);
    expectModuleInRange(*m);
}

TEST(GtrImport, Version16KeepsTheEnvelopeAcrossOrnamentsAndReadsOnAfterRelease)
{
    struct Case {
        uint8_t version;
        int lines;
        uint8_t envelopeAfterOrnament;
        uint8_t secondNote;
    };
    for (const Case& c : { Case { 16, 2, 3, 37 }, Case { 15, 3, 15, NoteRelease } }) {
        SCOPED_TRACE(int(c.version));
        Gtr f(3, c.version, 0, { 0 });
        f.stream(0, 0, { 0xC3, 0x20, 0x72, 0x24, 0x73, 0xE0, 0x25, 0xFF });
        f.stream(0, 1, { 0xBF, 0xD0 });
        f.stream(0, 2, { 0xBF, 0xD0 });
        LoadContext ctx;
        auto m = importGtr(f.b.image(), ctx);
        const TPattern* p = m->pattern(0);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Length, c.lines);
        EXPECT_EQ(p->Lines[0].Channel[0].EnvelopeType, c.envelopeAfterOrnament);
        EXPECT_EQ(p->Lines[1].Channel[0].EnvelopeType, c.envelopeAfterOrnament);
        EXPECT_EQ(p->Lines[1].Channel[0].Ornament, 3);
        EXPECT_EQ(p->Lines[1].Channel[0].Note, c.secondNote);
    }
}

TEST(GtrImport, Version16EnvelopeSoundsOnAfterAnOrnamentChange)
{
    for (uint8_t version : { 16, 15 }) {
        SCOPED_TRACE(int(version));
        Gtr f(2, version, 0, { 0 });
        f.stream(0, 0, { 0x60, 0xC3, 0x20, 0x72, 0x24, 0x73, 0x25, 0xFF });
        f.stream(0, 1, { 0xBF, 0xD0 });
        f.stream(0, 2, { 0xBF, 0xD0 });
        f.sample(1, { 0, 4, 0x0F, 0x80, 0x00, 0x00 }); // one looped tick, envelope allowed
        LoadContext ctx;
        auto m = importGtr(f.b.image(), ctx);
        NormaliseModule(*m);
        PlayerEngine p;
        startSong(p, *m);
        std::vector<uint8_t> amplitude;
        for (int i = 0; i < 4; ++i) {
            p.StepModule();
            amplitude.push_back(p.frame(1).AmplitudeA);
        }
        bool kept = version == 16;
        EXPECT_EQ((amplitude[0] & 0x10) != 0, kept); // ornament 2 after the envelope
        EXPECT_EQ((amplitude[2] & 0x10) != 0, kept); // ornament 3 on the next line
        if (kept) {
            EXPECT_EQ(p.frame(1).EnvelopePeriod, 0x20);
        } // not restarted at period 0
    }
}

TEST(GtrImport, EndlessReleasesAndAWildSamplePointerLoadInRange)
{
    // Speed 0, loop 40 with only three positions, and pattern 42, though just 32 patterns fit
    // between the table at 101 and the position list at 293.
    Gtr f(0, 16, 40, { 0, 0, 42 });
    f.stream(0, 0, { 0x80 });
    // Must follow the stream call directly, so that the reader runs on from 0x80 into these bytes.
    f.b.fill(200, 0xE0); // releases that never end the line in version 16
    // Sends the stream pointer of pattern 0, channel B, to the end of the 16-bit range, far past
    // the image.
    f.b.patch16(101 + 2, 0xFFFE);
    // Loop 255 with length 0.
    f.sample(1, { 0xFF, 0 });
    LoadContext ctx;
    auto m = importGtr(f.b.image(), ctx);
    expectModuleInRange(*m);
}

} // namespace
} // namespace zk::test
