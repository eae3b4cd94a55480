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

// Compiles a small two-pattern module to PT3 bytes, so the whole file is known to match what the
// writer produces. The patterns differ by one semitone, and both are in the position list.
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

// Looks for a report line equal to the whole note; a line that merely contains its words does not
// count.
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
    } fixtures[] = { { "cut.pt3", pt3Fixture() }, { "cut.psm", test::examplePsm().b.data() },
        { "cut.ftc", test::exampleFtc().b.data() } };
    for (const Fixture& f : fixtures) {
        {
            // The uncut file is loaded first: if it gave the note too, finding the note after a
            // cut would prove nothing.
            LoadContext ctx;
            const LoadResult whole = LoadModuleBytes(f.bytes, f.name, ctx);
            ASSERT_TRUE(whole.ok()) << f.name << ": " << whole.message();
            EXPECT_FALSE(saysCutShort(ctx)) << f.name << " whole";
        }
        // A refused cut skips the checks in the loop, so this count keeps a fixture from passing
        // with none of them made.
        int loaded = 0;
        for (int percent : { 30, 50, 75, 95 }) {
            // Multiplying before dividing keeps the percentage in whole numbers: 95 % of 1000
            // bytes is 950.
            const size_t size = f.bytes.size() * static_cast<size_t>(percent) / 100;
            ASSERT_GT(size, 16u) << f.name;
            const std::vector<uint8_t> cut(f.bytes.begin(), f.bytes.begin() + static_cast<ptrdiff_t>(size));
            // Each cut gets its own context, so a note found in it comes from this load and not
            // from an earlier one.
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

// The load is expected to succeed, as reads past the 25 bytes give zeros. What tells the user is
// the note and the garbage flag, so both are checked.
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
    // One position and ten notes add no sign of their own, which leaves the speed as the single
    // sign.
    g.positions = 1;
    g.notes = 10;
    g.speed = 40; // slower than any tune
    EXPECT_EQ(garbageVerdict(g), "");
    // Nothing else changes between the two calls, so the verdict turns on this flag. The text then
    // names both signs, the speed first, joined by a semicolon.
    g.cutShort = true;
    EXPECT_EQ(garbageVerdict(g), "the song starts slower than any tune would; the file ends before its data");
}

} // namespace
} // namespace zk
