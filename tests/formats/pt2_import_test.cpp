// Pro Tracker 2 import: a module built from the layout, compared field by
// field, the edge cases of lengths and skips, and a hostile layout.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "formats/importers.h"
#include "tests/formats/image_builder.h"
#include "tests/formats/import_checks.h"
#include "tests/formats/pt2_layout.h"

namespace zk::test {
namespace {

// Runs ImportPT2 through importWith without choosing start settings. Messages about adjusted data
// gather in the caller's ctx, which a test reads after the call.
std::unique_ptr<TModule> importPt2(const ModuleImage& image, LoadContext& ctx)
{
    return importWith(ImportPT2, image, ctx);
}

TEST(Pt2Import, ModuleFromLayoutComesOverFieldByField)
{
    Pt2 f(4, 1, { 0, 1, 0 }, "SONG TITLE");
    // Length 2 and loop 1, then two ticks of three bytes. In the second, 0x52 splits into
    // amplitude 5 and the offset's high digit 2, and 0x10 is the low byte, which gives the size
    // 0x210.
    f.sample(1, { 2, 1, 0xFC, 0xC1, 0x23, 0x03, 0x52, 0x10 });
    f.ornament(2, { 3, 1, 0, 12, 0xF4 });
    f.patternTable(2);
    // A: sample, ornament, volume, slide down 5, noise 5, skip 1, note 36;
    //    envelope 3 with period 0x1234, portamento 3, release; a line without note.
    f.stream(0, 0,
        { 0xE1, 0x62, 0x1F, 0x0E, 0xFB, 0x01, 0x05, 0x21, 0x80 + 36, 0x73, 0x34, 0x12, 0x0D, 0x03, 0x00, 0x00,
            0xE0, 0x70, 0x00 });
    // B: slide off, envelope off, sample 2, note 1; speed 6; then empty lines.
    f.stream(0, 1, { 0x0C, 0x7F, 0xE2, 0x81, 0x0F, 0x06, 0x70, 0x70, 0x70, 0x70, 0x70 });
    // C: one note and a skip that covers the pattern.
    f.stream(0, 2, { 0x5F, 0xDF });
    f.stream(1, 0, { 0x80, 0x00 });
    f.stream(1, 1, { 0x70 });
    f.stream(1, 2, { 0x70 });
    // Sample 2 is added after the streams that play it; the streams refer to it by number, so its
    // place in the image does not matter.
    f.sample(2, { 1, 0, 0x01, 0xF0, 0x00 });

    LoadContext ctx;
    auto m = importPt2(f.b.image(), ctx);
    EXPECT_TRUE(ctx.report.empty()) << ctx.report.lines().front();
    EXPECT_EQ(m->Title, "SONG TITLE");
    EXPECT_EQ(m->Author, "");
    EXPECT_EQ(m->NoteTable, 1);
    EXPECT_EQ(m->Speed, 4);
    // These two come from detection, which is on here; with it off, the values the module started
    // with stay, as DetectionSettingsOffKeepLevelAndHeader checks.
    EXPECT_EQ(m->FeaturesLevel, 0);
    EXPECT_FALSE(m->ZelvikTrackerII);
    ASSERT_EQ(m->Positions.Length, 3);
    EXPECT_EQ(m->Positions.Loop, 1);
    EXPECT_EQ(m->Positions.Pattern[0], 0);
    EXPECT_EQ(m->Positions.Pattern[1], 1);
    EXPECT_EQ(m->Positions.Pattern[2], 0);

    const TSample* s = m->sample(1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Length, 2);
    EXPECT_EQ(s->Loop, 1);
    EXPECT_EQ(s->Ticks[0], kLayoutTick);
    const TSampleTick t1 { .ToneOffset = -0x210, .Amplitude = 5, .EnvelopeOn = true };
    EXPECT_EQ(s->Ticks[1], t1);
    ASSERT_NE(m->sample(2), nullptr);
    EXPECT_EQ(m->sample(3), nullptr);

    const TOrnament* o = m->ornament(2);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->Length, 3);
    EXPECT_EQ(o->Loop, 1);
    EXPECT_EQ(o->Steps[1], 12);
    // The stored 0xF4 is a signed byte: 0xF4 - 0x100 = -12.
    EXPECT_EQ(o->Steps[2], -12);
    EXPECT_EQ(m->ornament(1), nullptr);

    const TPattern* p = m->pattern(0);
    ASSERT_NE(p, nullptr);
    // A's skip of 1 stays on, so its three lines take 3 * 2 = 6. B spells out six lines, and C's
    // skip of 0x5F - 0x20 = 63 outlasts them.
    EXPECT_EQ(p->Length, 6);
    const auto& L = p->Lines;
    // The slide byte 0xFB is -5. A cell keeps the direction in the command, here 2 for down, and
    // the size 5 as its parameter, with a delay of 1.
    EXPECT_EQ(L[0].Channel[0], cell(36, 1, 2, 15, 15, 2, 1, 5));
    EXPECT_EQ(L[0].Noise, 5);
    EXPECT_EQ(L[5].Noise, 5); // the noise holds until changed
    EXPECT_EQ(L[1].Channel[0], TChannelCell {});
    // The envelope change on this line brings the running ornament 2 with it, although the stream
    // does not name it again.
    EXPECT_EQ(L[2].Channel[0], cell(NoteRelease, 0, 2, 0, 3, 3, 1, 3));
    EXPECT_EQ(L[2].Envelope, 0x1234);
    EXPECT_EQ(L[4].Channel[0], TChannelCell {});
    // Slide off has to be written as a command too: a slide with delay 0 and step 0, since an
    // empty command would not show a change.
    EXPECT_EQ(L[0].Channel[1], cell(1, 2, 0, 0, 15, 1, 0, 0));
    EXPECT_EQ(L[1].Channel[1], cell(NoteEmpty, 0, 0, 0, 0, 11, 0, 6));
    EXPECT_EQ(L[0].Channel[2], cell(95));
    ASSERT_NE(m->pattern(1), nullptr);
    EXPECT_EQ(m->pattern(1)->Length, 1);
    EXPECT_EQ(m->pattern(1)->Lines[0].Channel[0].Note, 0);
    EXPECT_EQ(m->pattern(2), nullptr);
    expectModuleInRange(*m);
}

TEST(Pt2Import, TitleIsTextOnly)
{
    // The first item spells out the pair type and the others take it from there. "CUT\0HERE" needs
    // its length of 8, because a string built from the bare literal would stop at the zero byte
    // and the case would test nothing.
    for (auto [raw, want] : { std::pair<std::string, std::string> { "LINE\nBREAK", "LINE BREAK" },
             { std::string("CUT\0HERE", 8), "CUT" }, { "   ", "" } }) {
        Pt2 f(3, 0, {}, raw);
        LoadContext ctx;
        EXPECT_EQ(importPt2(f.b.image(), ctx)->Title, want);
    }
}

TEST(Pt2Import, DetectionSettingsOffKeepLevelAndHeader)
{
    Pt2 f(3, 0, {});
    LoadContext ctx;
    ctx.options.detectFeaturesLevel = false;
    ctx.options.detectModuleHeader = false;
    // Starts from values that differ from the 0 and false that detection gives for this format, so
    // an importer that ignored the options would be caught. importPt2 takes no start settings,
    // hence the direct call.
    auto m = NewModule({ 2, true });
    std::unique_ptr<TModule> second;
    ASSERT_TRUE(ImportPT2(f.b.image(), *m, second, ctx).ok());
    EXPECT_EQ(m->FeaturesLevel, 2);
    EXPECT_TRUE(m->ZelvikTrackerII);
    EXPECT_EQ(m->Positions.Length, 0);
}

TEST(Pt2Import, SkipHoldsForEveryFollowingLine)
{
    Pt2 f(3, 0, { 0 });
    f.patternTable(1);
    f.stream(0, 0, { 0x21, 0x80, 0x81, 0x82, 0x00 });
    f.stream(0, 1, { 0x5F, 0x70 });
    f.stream(0, 2, { 0x5F, 0x70 });
    LoadContext ctx;
    auto m = importPt2(f.b.image(), ctx);
    const TPattern* p = m->pattern(0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Length, 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(p->Lines[static_cast<size_t>(i)].Channel[0].Note, i % 2 ? NoteEmpty : i / 2)
            << "line " << i;
}

TEST(Pt2Import, LengthsAndPositionsOutOfRangeAreFittedAndReported)
{
    // One odd length or loop: `build` adds it to a bare module, `check` reads the fitted result,
    // and `report` is the exact first message.
    struct Case {
        const char* name;
        std::function<void(Pt2&)> build;
        std::function<void(const TModule&)> check;
        const char* report;
    };
    const Case cases[] = {
        { "sample length 0 gives 64 ticks",
            [](Pt2& f) {
                // Loop 5 fits within the 64 ticks that a length of 0 stands for, so it stays as
                // stored.
                f.sample(1, { 0, 5 });
            },
            [](const TModule& m) {
                EXPECT_EQ(m.sample(1)->Length, 64);
                EXPECT_EQ(m.sample(1)->Loop, 5);
            },
            "sample 1 has length 0; read as 64 ticks" },
        { "sample above 64 ticks is cut",
            [](Pt2& f) {
                // The loop is fitted to the length after the cut: 80 becomes 63.
                f.sample(3, { 100, 80 });
            },
            [](const TModule& m) {
                EXPECT_EQ(m.sample(3)->Length, 64);
                EXPECT_EQ(m.sample(3)->Loop, 63);
            },
            "sample 3 cut from 100 to 64 ticks" },
        { "ornament loop equal to its length",
            [](Pt2& f) {
                // Steps count from 0, so a length of 3 allows loops 0 to 2 and a loop of 3 is one
                // too many.
                f.ornament(4, { 3, 3, 1, 2, 3 });
            },
            [](const TModule& m) {
                EXPECT_EQ(m.ornament(4)->Length, 3);
                EXPECT_EQ(m.ornament(4)->Loop, 2);
            },
            "ornament 4 loop out of range; set to its last step" },
        { "ornament length 0 holds 255 steps",
            [](Pt2& f) {
                // A length byte of 0 counts as 256 steps here, one more than an ornament can hold,
                // which is why the message speaks of a cut.
                f.ornament(1, { 0, 0 });
            },
            [](const TModule& m) { EXPECT_EQ(m.ornament(1)->Length, 255); },
            "ornament 1 cut from 256 to 255 steps" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The position list is empty, so samples and ornaments must load even when no pattern
        // plays them.
        Pt2 f(3, 0, {});
        c.build(f);
        LoadContext ctx;
        auto m = importPt2(f.b.image(), ctx);
        c.check(*m);
        ASSERT_FALSE(ctx.report.empty());
        EXPECT_EQ(ctx.report.lines()[0], c.report);
    }
}

TEST(Pt2Import, PositionsAbovePattern84AreLeftOutAndTheLoopFollows)
{
    Pt2 f(3, 2, { 0, 90, 1, 0 });
    // The table reaches pattern 90 and the loop below gives it proper streams, so it is left out
    // for its number and not for lack of data.
    f.patternTable(91);
    for (int p : { 0, 1, 90 })
        for (int ch = 0; ch < 3; ++ch)
            f.stream(p, ch, { 0x80, 0x00 });
    LoadContext ctx;
    auto m = importPt2(f.b.image(), ctx);
    // The list 0, 90, 1, 0 becomes 0, 1, 0. The loop pointed at the entry for pattern 1, and must
    // still do so after the entry before it has gone.
    ASSERT_EQ(m->Positions.Length, 3);
    EXPECT_EQ(m->Positions.Pattern[1], 1);
    EXPECT_EQ(m->Positions.Loop, 1); // source position 2 is now position 1
    EXPECT_FALSE(ctx.report.empty());
    expectModuleInRange(*m);
}

TEST(Pt2Import, WildPointersAndStreamsThatNeverEndLoadInRange)
{
    // Pointers past the end, a channel that never ends its line, a pattern
    // that never ends.
    Pt2 f(0, 200, { 0, 0, 1 });
    f.sample(1, { 0, 0 });
    f.patternTable(2);
    // Two bytes into the table is channel B's pointer in pattern 0; 0xFFF0 lies far past the
    // image.
    f.b.patch16(f.table + 2, 0xFFF0);
    f.stream(0, 0, { 0x21 });
    f.b.fill(300, 0x10);
    f.stream(1, 0, { 0x70 });
    LoadContext ctx;
    auto m = importPt2(f.b.image(), ctx);
    // What such data should sound like is not defined, so only the ranges of the loaded module are
    // checked.
    expectModuleInRange(*m);
}

} // namespace
} // namespace zk::test
