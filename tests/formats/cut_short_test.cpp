// Files cut short: a binary reader that runs past the end of the file's
// bytes gets zeros, and the load says so in its notes and counts it among
// the signs of a damaged file, instead of loading silently.
#include <gtest/gtest.h>

#include "formats/load_context.h"
#include "formats/module_loader.h"
#include "formats/pt3_writer.h"
#include "tests/formats/ftc_layout.h"
#include "tests/formats/psm_layout.h"

namespace zk {
namespace {

std::vector<uint8_t> pt3Fixture()
{
    auto m = NewModule();
    m->Title = "Whole";
    m->Positions.Length = 2;
    m->Positions.Pattern[1] = 1;
    for (int n : { 0, 1 }) {
        TPattern& p = m->ensurePattern(n);
        p.Length = 32;
        for (int l = 0; l < 32; l += 2)
            p.Lines[static_cast<size_t>(l)].Channel[static_cast<size_t>(l / 2 % 3)]
                = { .Note = static_cast<uint8_t>(30 + l + n),
                      .Sample = static_cast<uint8_t>(1 + l % 2),
                      .Volume = 15 };
    }
    for (int s : { 1, 2 }) {
        TSample& sample = m->ensureSample(s);
        sample.Length = 8;
        for (int t = 0; t < 8; ++t)
            sample.Ticks[static_cast<size_t>(t)]
                = { .Amplitude = static_cast<uint8_t>(15 - t), .ToneOn = true };
    }
    std::vector<uint8_t> out;
    EXPECT_TRUE(CompilePT3Module(out, *m));
    return out;
}

std::vector<uint8_t> psmFixture()
{
    test::Psm f("  A TITLE ", { 0, 0, 1, 0, 0, 0, 255, 1 }, 2);
    f.speed(0, 5);
    f.speed(1, 7);
    f.stream(0, 0, { 0x62, 0x9A, 0xA1, 0x00, 0x9F, 0x00 });
    f.stream(0, 1, { 0x90, 0x90 });
    f.stream(0, 2, { 0x61, 0x0C, 0x0C, 0xFF });
    f.stream(1, 0, { 0x71, 0x90 });
    f.stream(1, 1, { 0x90 });
    f.stream(1, 2, { 0x60, 0xFF });
    f.sampleTable();
    f.sample(0, { 0x01, 0x00, 0x0C, 0x18, 0x05, 0x98, 0x07, 0xFF });
    f.sample(1, { 0x60, 0x40, 0x02, 0x00, 0x00 });
    f.ornamentTable();
    f.ornament(1, { 0x01, 0x00, 3, 5 });
    return f.b.data();
}

std::vector<uint8_t> ftcFixture()
{
    test::Ftc f("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345  AUTHOR", 5, 1, { { 0, 0 }, { 0, 12 }, { 0, 0 } });
    f.stream(0, 0,
        { 0x01, 0x2C, 0xCE, 0xEF, 0x07, 0xEE, 0x05, 0x60 + 36, 0x45, 0x60 + 90, 0x33, 0x34, 0x12, 0x30, 0xED,
            0xFE, 0xFF, 0x40, 0xFF });
    f.stream(0, 1, { 0xF3, 0x04, 0x5F });
    f.stream(0, 2, { 0x20, 0x5F });
    f.sample(1, { 0, 1, 1, 0x83, 0xFF, 0x8F, 0x6A, 0x00, 0x40, 0x05, 0x40, 0xF5, 0x04 });
    f.ornament(2, { 0, 1, 2, 0x00, 12, 0x00, 7, 0x00, 0xF4 });
    return f.b.data();
}

bool saysCutShort(const LoadContext& ctx)
{
    const auto& lines = ctx.report.lines();
    return std::find(lines.begin(), lines.end(), CutShortNote) != lines.end();
}

TEST(CutShort, ModulesCutAtSeveralLengthsSaySo)
{
    struct Fixture {
        const char* name;
        std::vector<uint8_t> bytes;
    } fixtures[] = { { "cut.pt3", pt3Fixture() }, { "cut.psm", psmFixture() }, { "cut.ftc", ftcFixture() } };
    for (const Fixture& f : fixtures) {
        {
            LoadContext ctx;
            const LoadResult whole = LoadModuleBytes(f.bytes, f.name, ctx);
            ASSERT_TRUE(whole.ok()) << f.name << ": " << whole.message();
            EXPECT_FALSE(saysCutShort(ctx)) << f.name << " whole";
        }
        int loaded = 0;
        for (int percent : { 30, 50, 75, 95 }) {
            const size_t size = f.bytes.size() * static_cast<size_t>(percent) / 100;
            ASSERT_GT(size, 16u) << f.name;
            const std::vector<uint8_t> cut(f.bytes.begin(), f.bytes.begin() + static_cast<ptrdiff_t>(size));
            LoadContext ctx;
            const LoadResult r = LoadModuleBytes(cut, f.name, ctx);
            if (!r.ok())
                continue; // refused outright: not silent either
            ++loaded;
            EXPECT_TRUE(saysCutShort(ctx))
                << f.name << " cut to " << percent << " % (" << size << " of " << f.bytes.size() << " bytes)";
            EXPECT_TRUE(r->cutShort) << f.name << " " << percent;
        }
        EXPECT_GT(loaded, 0) << f.name << ": every cut was refused, none shows the note";
    }
}

TEST(CutShort, ATextFileUnderABinaryNameIsNoSilentModule)
{
    const std::string text = "Hello, this is 25 bytes.\n";
    ASSERT_EQ(text.size(), 25u);
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    LoadContext ctx;
    const LoadResult r = LoadModuleBytes(bytes, "notes.pt3", ctx);
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_TRUE(saysCutShort(ctx));
    EXPECT_TRUE(r->looksLikeGarbage);
}

TEST(CutShort, ACutShortSignCountsTowardsADamagedFile)
{
    // One sign alone is not enough; with a second one the file is flagged.
    GarbageSigns g;
    g.positions = 1;
    g.notes = 10;
    g.speed = 40; // slower than any tune
    EXPECT_EQ(garbageVerdict(g), "");
    g.cutShort = true;
    EXPECT_EQ(garbageVerdict(g), "the song starts slower than any tune would; the file ends before its data");
}

} // namespace
} // namespace zk
