// Flash Tracker import: the address fix-up on files saved at several load
// addresses, a module built from the layout, the unrolled repeats of samples
// and ornaments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/player.h"
#include "formats/importers.h"
#include "tests/formats/fls_layout.h"
#include "tests/formats/image_builder.h"
#include "tests/formats/import_checks.h"

namespace zk::test {
namespace {

// Laid out as the tracker saves: header, pattern table, ornament pointers,
// sample records, position list, channel streams, ornament and sample data.
// Pattern 1: A sample 1, ornament 2, skip 1 (0xA2), note 36; envelope 10 with
// period 0x30 and release; ornament 0; B sample 3 and note 95, then lines
// without note; C envelope off by ornament 0x70, note 0.
// Sample 1 has repeat 5/0, sample 3 no repeat; ornament 2 follows sample 1.
Fls buildModule(bool twoPatterns = true)
{
    Fls f;
    f.tables(twoPatterns ? 2 : 1);
    if (twoPatterns)
        f.b.bytes({ 7, 1, 2, 1, 90, 0 });
    else
        f.b.bytes({ 7, 1, 0 });
    size_t a = f.b.size();
    f.b.bytes({ 0x60, 0x72, 0xA2, 0x24, 0x8A, 0x30, 0x80, 0x70, 0x81, 0xFF });
    size_t bch = f.b.size();
    f.b.bytes({ 0x62, 0x5F, 0x81, 0x81, 0x81, 0x81, 0x81 });
    size_t c = f.b.size();
    f.b.bytes({ 0xF0, 0x70, 0x00 }); // skip 0x4F covers the pattern
    f.pointer(6, a);
    f.pointer(8, bch);
    f.pointer(10, c);
    if (twoPatterns) {
        size_t a2 = f.b.size();
        f.b.bytes({ 0x81, 0xFF });
        f.pointer(12, a2);
        f.pointer(14, a2 + 1);
        f.pointer(16, a2 + 1);
    }
    // Ornament n has values 3n, 3n+1, ...; ornament 15 comes last so that the
    // first sample's ticks follow it.
    for (int n = 1; n <= 15; ++n) {
        f.pointer(f.ornamentTable + 2 * static_cast<size_t>(n - 1), f.b.size());
        for (int i = 0; i < 32; ++i)
            f.b.u8(static_cast<uint8_t>(n * 3 + i));
    }
    for (int n = 1; n <= 16; ++n) {
        size_t rec = f.sampleTable + 4 * static_cast<size_t>(n - 1);
        f.pointer(rec + 2, f.b.size());
        for (int i = 0; i < 32; ++i) // volume i % 16, tone +i, noise off
            f.b.bytes({ static_cast<uint8_t>(i & 15), 0xA0, static_cast<uint8_t>(i) });
    }
    f.b.patch8(f.sampleTable, 5); // sample 1: repeat 5, length 0
    f.b.patch8(f.sampleTable + 1, 0);
    return f;
}

std::unique_ptr<TModule> importFls(ModuleImage image, LoadContext& ctx, bool& fixed)
{
    auto m = NewModule({ 2, true });
    fixed = FixupFlashTrackerAddresses(image);
    if (fixed) {
        std::unique_ptr<TModule> second;
        EXPECT_TRUE(ImportFLS(image, *m, second, ctx).ok());
    }
    return m;
}

ModuleImage imageOf(const std::vector<uint8_t>& bytes)
{
    ModuleImage image;
    image.load(bytes.data(), bytes.size());
    return image;
}

TEST(FlsImport, FixupFindsAnyLoadAddress)
{
    for (bool twoPatterns : { true, false })
        for (uint16_t address : { 0, 1, 0x5D3B, 0x8000, 0xC000 }) {
            SCOPED_TRACE(testing::Message() << address << (twoPatterns ? "" : ", one pattern"));
            Fls f = buildModule(twoPatterns);
            ModuleImage image = imageOf(f.saved(address));
            ASSERT_TRUE(FixupFlashTrackerAddresses(image));
            ModuleImage want = f.b.image();
            for (size_t at : f.pointers)
                EXPECT_EQ(image.u16(static_cast<uint16_t>(at)), want.u16(static_cast<uint16_t>(at))) << at;
        }
}

TEST(FlsImport, FixupRejectsWhatMatchesNoAddress)
{
    Fls f = buildModule();
    std::vector<uint8_t> broken = f.saved(0x6000);
    broken[f.sampleTable + 64 + 5] = 1; // the byte before channel A's stream
    ModuleImage image = imageOf(broken);
    EXPECT_FALSE(FixupFlashTrackerAddresses(image));
    for (auto& hostile : hostileImages())
        FixupFlashTrackerAddresses(hostile); // must end, whatever it decides
}

TEST(FlsImport, ModuleFromLayoutComesOverFieldByField)
{
    Fls f = buildModule();
    LoadContext ctx;
    bool fixed = false;
    auto m = importFls(imageOf(f.saved(0x7000)), ctx, fixed);
    ASSERT_TRUE(fixed);
    ASSERT_EQ(ctx.report.lines().size(), 1u);
    EXPECT_EQ(ctx.report.lines()[0], "positions naming patterns above 84 left out");
    EXPECT_EQ(m->Title, "");
    EXPECT_EQ(m->NoteTable, 1);
    EXPECT_EQ(m->Speed, 7);
    EXPECT_EQ(m->FeaturesLevel, 2);
    ASSERT_EQ(m->Positions.Length, 3);
    EXPECT_EQ(m->Positions.Loop, 0);
    EXPECT_EQ(m->Positions.Pattern[0], 1);
    EXPECT_EQ(m->Positions.Pattern[1], 2);
    EXPECT_EQ(m->Positions.Pattern[2], 1);
    EXPECT_EQ(m->pattern(0), nullptr);

    const TPattern* p = m->pattern(1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Length, 6);
    const auto& L = p->Lines;
    EXPECT_EQ(L[0].Channel[0], (TChannelCell { 36, 1, 2, 0, 15, 0, 0, 0 }));
    EXPECT_EQ(L[1].Channel[0], TChannelCell {});
    EXPECT_EQ(L[2].Channel[0], (TChannelCell { NoteRelease, 0, 0, 0, 10, 0, 0, 0 }));
    EXPECT_EQ(L[2].Envelope, 0x30);
    EXPECT_EQ(L[4].Channel[0], (TChannelCell { NoteEmpty, 0, 0, 0, 15, 0, 0, 0 }));
    EXPECT_EQ(L[0].Channel[1], (TChannelCell { 95, 3, 0, 0, 0, 0, 0, 0 }));
    EXPECT_EQ(L[0].Channel[2], (TChannelCell { 0, 0, 0, 0, 15, 0, 0, 0 }));
    ASSERT_NE(m->pattern(2), nullptr);
    EXPECT_EQ(m->pattern(2)->Length, 1);

    // Repeat 5, length 0: loop 4 and length 4, the loop becomes 3; unrolled
    // to 33 ticks with tick 32 a copy of tick 3.
    const TSample* s1 = m->sample(1);
    ASSERT_NE(s1, nullptr);
    EXPECT_EQ(s1->Length, 33);
    EXPECT_EQ(s1->Loop, 32);
    const TSampleTick t3 { .ToneOffset = 3, .Amplitude = 3, .EnvelopeOn = true, .ToneOn = true };
    EXPECT_EQ(s1->Ticks[3], t3);
    EXPECT_EQ(s1->Ticks[32], t3);
    const TSample* s3 = m->sample(3);
    ASSERT_NE(s3, nullptr);
    EXPECT_EQ(s3->Length, 33); // no repeat: falls silent on tick 32
    EXPECT_EQ(s3->Loop, 32);
    EXPECT_EQ(s3->Ticks[31].Amplitude, 15);
    EXPECT_EQ(s3->Ticks[32], TSampleTick {});
    EXPECT_EQ(m->sample(2), nullptr);

    const TOrnament* o = m->ornament(2);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->Length, 33);
    EXPECT_EQ(o->Loop, 32);
    EXPECT_EQ(o->Steps[0], 6);
    EXPECT_EQ(o->Steps[32], 9);
    expectModuleInRange(*m);
}

TEST(FlsImport, RepeatsUnrollAsTheSampleRecordsSay)
{
    struct Case {
        uint8_t repeat, repeatLength;
        int length, loop, tick32; // tick32: source tick of tick 32, -1 = none
    };
    const Case cases[] = {
        { 1, 32, 32, 0, -1 }, // the whole sample repeats: nothing appended
        { 9, 24, 32, 8, -1 }, // repeat up to the last tick
        { 9, 4, 12 + 32 - 8, 32, 8 }, { 40, 200, 32, 31, -1 }, // out of range values are held to 32 steps
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.repeat) << "/" << int(c.repeatLength));
        Fls f = buildModule();
        f.b.patch8(f.sampleTable, c.repeat);
        f.b.patch8(f.sampleTable + 1, c.repeatLength);
        LoadContext ctx;
        bool fixed = false;
        auto m = importFls(imageOf(f.saved(0x4000)), ctx, fixed);
        ASSERT_TRUE(fixed);
        const TSample* s = m->sample(1);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->Length, c.length);
        EXPECT_EQ(s->Loop, c.loop);
        EXPECT_EQ(m->ornament(2)->Length, c.length);
        EXPECT_EQ(m->ornament(2)->Loop, c.loop);
        if (c.tick32 >= 0) {
            EXPECT_EQ(s->Ticks[32].ToneOffset, c.tick32);
        }
    }
}

TEST(FlsImport, RepeatedSamplePlaysItsStepsThenLoopsOnItsRepeat)
{
    Fls f = buildModule();
    f.b.patch8(f.sampleTable, 9); // repeat ticks 8..11
    f.b.patch8(f.sampleTable + 1, 4);
    f.b.patch8(f.sampleTable + 64, 60); // speed: the first note lasts 120 ticks
    LoadContext ctx;
    bool fixed = false;
    auto m = importFls(imageOf(f.saved(0x9000)), ctx, fixed);
    ASSERT_TRUE(fixed);
    NormaliseModule(*m);
    PlayerEngine p;
    startSong(p, *m);
    for (int k = 0; k < 48; ++k) {
        p.StepModule();
        int tick = k < 32 ? k : 8 + (k - 32) % 4;
        EXPECT_EQ(p.frame(1).AmplitudeA, tick & 15) << "tick " << k;
    }
}

} // namespace
} // namespace zk::test
