// Sound Tracker Pro import: a module built from the layout with transposed
// positions and glissandos, sample loops, titles, and a hostile layout.
#include <gtest/gtest.h>

#include <string>

#include "core/player.h"
#include "formats/importers.h"
#include "tests/formats/image_builder.h"
#include "tests/formats/import_checks.h"
#include "tests/formats/stp_layout.h"

namespace zk::test {
namespace {

std::unique_ptr<TModule> importStp(const ModuleImage& image, LoadContext& ctx)
{
    return importWith(ImportSTP, image, ctx, { 2, true });
}

TEST(StpImport, ModuleFromLayoutComesOverFieldByField)
{
    Stp f(6, 1, { { 0, 0 }, { 0, 12 }, { 0, 0 } }, 1);
    // A: sample 1, ornament 2, volume 13, skip 1, note 36; a glissando of 5
    //    and note 37; note 38 slides on; a glissando of -5 and note 39;
    //    envelope off ends the slide on a line without note; note 40; release.
    f.stream(0, 0,
        { 0x61, 0x72, 0xF3, 0x81, 0x25, 0xF0, 0x05, 0x26, 0x27, 0xF0, 0xFB, 0x28, 0xC0, 0xE0, 0x29, 0xD0,
            0x00 });
    // B: envelope 7 with period 0x10 and release; volume 1; a long skip.
    f.stream(0, 1, { 0xCF, 0x10, 0xD5, 0xFF, 0xE0, 0xBF, 0xE0 });
    f.stream(0, 2, { 0xBF, 0xC3, 0x20, 0x01 });
    f.sample(0, { 0xFF, 2, 0x0C, 0x3F, 0x23, 0x01, 0x95, 0x0A, 0xFE, 0xFF });
    f.ornament(2, { 1, 3, 0, 12, 0xF4 });

    LoadContext ctx;
    auto m = importStp(f.b.image(), ctx);
    EXPECT_TRUE(ctx.report.empty()) << ctx.report.lines().front();
    EXPECT_EQ(m->Title, "STP SONG");
    EXPECT_EQ(m->NoteTable, 1);
    EXPECT_EQ(m->Speed, 6);
    EXPECT_EQ(m->FeaturesLevel, 2);
    ASSERT_EQ(m->Positions.Length, 3);
    EXPECT_EQ(m->Positions.Loop, 1);
    EXPECT_EQ(m->Positions.Pattern[0], 0);
    EXPECT_EQ(m->Positions.Pattern[1], 1); // same pattern, other transposition
    EXPECT_EQ(m->Positions.Pattern[2], 0);
    EXPECT_EQ(m->pattern(2), nullptr);

    const TPattern* p = m->pattern(0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Length, 14);
    const auto& L = p->Lines;
    EXPECT_EQ(L[0].Channel[0], (TChannelCell { 36, 1, 2, 13, 15, 0, 0, 0 }));
    EXPECT_EQ(L[2].Channel[0], (TChannelCell { 37, 0, 0, 0, 0, 1, 1, 5 }));
    EXPECT_EQ(L[4].Channel[0], (TChannelCell { 38, 0, 0, 0, 0, 1, 1, 5 }));
    EXPECT_EQ(L[6].Channel[0], (TChannelCell { 39, 0, 0, 0, 0, 2, 1, 5 }));
    EXPECT_EQ(L[8].Channel[0], (TChannelCell { NoteEmpty, 0, 0, 0, 15, 1, 0, 0 }));
    EXPECT_EQ(L[10].Channel[0], (TChannelCell { 40, 0, 0, 0, 0, 0, 0, 0 }));
    EXPECT_EQ(L[12].Channel[0].Note, NoteRelease);
    EXPECT_EQ(L[0].Channel[1], (TChannelCell { NoteRelease, 0, 0, 0, 7, 0, 0, 0 }));
    EXPECT_EQ(L[0].Envelope, 0x20); // channel C's envelope period was read last
    EXPECT_EQ(L[1].Channel[1].Volume, 1);
    EXPECT_EQ(L[0].Channel[2], (TChannelCell { 0, 0, 0, 0, 3, 0, 0, 0 }));
    const TPattern* p1 = m->pattern(1);
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(p1->Lines[0].Channel[0].Note, 48);
    EXPECT_EQ(p1->Lines[0].Channel[2].Note, 12);

    const TSample* s = m->sample(1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Length, 3); // no loop: a silent tick is added
    EXPECT_EQ(s->Loop, 2);
    EXPECT_EQ(s->Ticks[0], kLayoutTick);
    const TSampleTick t1 { .ToneOffset = -2, .Amplitude = 5 };
    EXPECT_EQ(s->Ticks[1], t1);
    EXPECT_EQ(s->Ticks[2], TSampleTick {});
    const TOrnament* o = m->ornament(2);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->Length, 3);
    EXPECT_EQ(o->Loop, 1);
    EXPECT_EQ(o->Steps[2], -12);
    expectModuleInRange(*m);
}

TEST(StpImport, TitleOnlyBehindTheIdentifier)
{
    Stp with(3, 0, {}, 0);
    Stp without(3, 0, {}, 0, "SOMETHING ELSE ALTOGETHER...");
    LoadContext ctx;
    EXPECT_EQ(importStp(with.b.image(), ctx)->Title, "STP SONG");
    EXPECT_EQ(importStp(without.b.image(), ctx)->Title, "");
}

TEST(StpImport, SampleLoopsAndLengths)
{
    struct Case {
        uint8_t loopByte, length;
        int wantLength, wantLoop;
        bool reported;
    };
    const Case cases[] = {
        { 255, 10, 11, 10, false }, // no loop: falls silent on an added tick
        { 3, 10, 10, 3, false },
        { 128, 64, 64, 63, true }, // no room for the silent tick: one tick less
        { 10, 80, 64, 10, true },
        { 20, 20, 20, 19, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.loopByte) << "/" << int(c.length));
        Stp f(3, 0, { { 0, 0 } }, 1);
        f.stream(0, 0, { 0x61, 0x01, 0x00 });
        f.stream(0, 1, { 0xE0 });
        f.stream(0, 2, { 0xE0 });
        f.sample(0, { c.loopByte, c.length });
        f.b.fill(4 * 80, 0x0F);
        LoadContext ctx;
        auto m = importStp(f.b.image(), ctx);
        ASSERT_NE(m->sample(1), nullptr);
        EXPECT_EQ(m->sample(1)->Length, c.wantLength);
        EXPECT_EQ(m->sample(1)->Loop, c.wantLoop);
        EXPECT_EQ(
            m->sample(1)->Ticks[static_cast<size_t>(c.wantLength - 1)].Amplitude, c.loopByte >= 128 ? 0 : 15);
        EXPECT_EQ(!ctx.report.empty(), c.reported);
    }
}

TEST(StpImport, MoreThan85PatternsLeaveTheirPositionsOut)
{
    Stp f(3, 0, {}, 1);
    // 90 transpositions of one pattern, then the first pair again.
    ImageBuilder& b = f.b;
    size_t list = b.size();
    b.patch16(1, static_cast<uint16_t>(list));
    b.u8(91).u8(88);
    for (int t = 0; t < 90; ++t)
        b.u8(0).u8(static_cast<uint8_t>(t));
    b.u8(0).u8(0);
    f.stream(0, 0, { 0x01, 0x00 });
    f.stream(0, 1, { 0xE0 });
    f.stream(0, 2, { 0xE0 });
    LoadContext ctx;
    auto m = importStp(b.image(), ctx);
    EXPECT_EQ(m->Positions.Length, 86);
    EXPECT_EQ(m->Positions.Pattern[85], 0);
    EXPECT_EQ(m->Positions.Loop, 85); // the loop position was left out: the next one
    EXPECT_NE(m->pattern(84), nullptr);
    EXPECT_EQ(m->pattern(84)->Lines[0].Channel[0].Note, 84);
    EXPECT_FALSE(ctx.report.empty());
    expectModuleInRange(*m);
}

// Channel A's tone periods and amplitudes of the first `ticks` ticks.
std::vector<std::pair<uint16_t, uint8_t>> playChannelA(TModule& m, int ticks)
{
    NormaliseModule(m);
    PlayerEngine p;
    startSong(p, m);
    std::vector<std::pair<uint16_t, uint8_t>> out;
    for (int i = 0; i < ticks; ++i) {
        p.StepModule();
        out.emplace_back(p.frame(1).ToneA, p.frame(1).AmplitudeA);
    }
    return out;
}

TEST(StpImport, GlissandoSlidesEveryNoteUntilSwitchedOffAndUnloopedSamplesFallSilent)
{
    Stp f(4, 0, { { 0, 0 } }, 1);
    // Glissando and note 36; note 38 slides on; envelope off stops it; note 40.
    f.stream(0, 0, { 0x61, 0xF0, 0x05, 0x25, 0x27, 0xC0, 0xE0, 0x29, 0x62, 0x29, 0x00 });
    f.stream(0, 1, { 0xBF, 0xE0 });
    f.stream(0, 2, { 0xBF, 0xE0 });
    f.sample(0, { 0, 1, 0x0F, 0x00, 0x00, 0x00 }); // one looped tick, full volume
    f.sample(1, { 0xFF, 2, 0x0F, 0x00, 0x00, 0x00, 0x0F, 0x00, 0x00, 0x00 }); // no loop
    LoadContext ctx;
    auto m = importStp(f.b.image(), ctx);
    auto a = playChannelA(*m, 20);
    auto moves = [&](int line) {
        return a[static_cast<size_t>(4 * line + 1)].first != a[static_cast<size_t>(4 * line + 3)].first;
    };
    EXPECT_TRUE(moves(0));
    EXPECT_TRUE(moves(1));
    EXPECT_FALSE(moves(3));
    EXPECT_EQ(a[12].second, 15); // line 3: note 40 with the looped sample
    // Line 4: the unlooped sample plays its two ticks, then falls silent.
    EXPECT_EQ(a[16].second, 15);
    EXPECT_EQ(a[17].second, 15);
    EXPECT_EQ(a[18].second, 0);
    EXPECT_EQ(a[19].second, 0);
}

TEST(StpImport, WildPointersAndALineThatNeverEndsLoadInRange)
{
    Stp f(0, 9, { { 0, 0 }, { 40, 0 }, { 0, 0 } }, 1);
    f.b.patch16(f.table, 0xFFFF);
    f.stream(0, 1, { 0x80 });
    f.b.fill(200, 0x61);
    f.sample(0, { 0x00, 0xFF });
    LoadContext ctx;
    auto m = importStp(f.b.image(), ctx);
    expectModuleInRange(*m);
}

} // namespace
} // namespace zk::test
