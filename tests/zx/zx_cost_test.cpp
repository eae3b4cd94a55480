// What the export says its player costs: `zelvik-cli export --cost` against
// the rig playing the same file, the meter in steps against the meter at
// once, and the line's form.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "core/song_time.h"
#include "formats/module_loader.h"
#include "formats/zx_cost.h"
#include "tests/cli/run_cli.h"
#include "tests/zx/zx_modules.h"
#include "tests/zx_rig/z80_rig.h"

namespace fs = std::filesystem;

namespace zk::test {
namespace {

// The figures are long so that they compare directly with what number() reads from the printed
// text. at holds the row each chip plays in the dearest frame, and at[1] keeps its default when
// there is one module.
struct Measured {
    long code = 0, vars = 0, median = 0, worst = 0;
    PositionAndLine at[2];
};

// What the rig measures on the file: the exported player at the address
// the export takes, one play call per frame for the longer module's pass.
Measured rigMeasure(const std::string& path, uint32_t entered, bool noLoop)
{
    LoadContext ctx;
    LoadResult r = LoadModuleFile(path, ctx);
    EXPECT_TRUE(r.ok());
    const TModule* m2 = r->second.get();
    const auto i1 = CompileForZx(*r->module);
    const auto i2 = m2 ? CompileForZx(*m2) : std::vector<uint8_t> {};
    const ZxPlayer p = ZxPlayerForSong(i1, i2);
    const uint32_t total = ZxTotalSize(ZxExportType::Ay, p.codeLength, p.varsLength,
        static_cast<uint32_t>(i1.size()), static_cast<uint32_t>(i2.size()));
    Z80Rig rig(p, ClampZxAddress(entered, total), i1, i2, noLoop);
    EXPECT_GE(rig.init(), 0);
    std::vector<long> t;
    // The longer song sets the frame count for a pair, so the shorter one runs past its own end
    // while timing goes on.
    PlayerFrames(rig, m2 ? 2 : 1, std::max(SongLength(*r->module), m2 ? SongLength(*m2) : 0), &t);
    EXPECT_EQ(rig.strayWrites(), 0);
    Measured m;
    m.code = p.codeLength;
    m.vars = p.varsLength;
    // This must come before the sort below, because the offset from the start of t is the frame
    // number that LineAtTick needs. max_element returns the first of equal maxima, so a tie is
    // reported at its earliest frame.
    const auto worst = std::max_element(t.begin(), t.end());
    m.worst = *worst;
    m.at[0] = LineAtTick(*r->module, static_cast<int>(worst - t.begin()));
    if (m2)
        m.at[1] = LineAtTick(*m2, static_cast<int>(worst - t.begin()));
    std::sort(t.begin(), t.end());
    // The lower of the two middle values is taken for an even count, with no averaging: 10, 20,
    // 30, 40 gives index 1, so 20 and not 25.
    m.median = t[(t.size() - 1) / 2];
    return m;
}

long number(const std::string& digits)
{
    // The thousands commas go before the conversion, since std::stol stops at the first character
    // that is not a digit: "1,612" would read as 1.
    std::string s = digits;
    s.erase(std::remove(s.begin(), s.end(), ','), s.end());
    return std::stol(s);
}

TEST(ZxCost, CommandLineShowsWhatTheRigMeasures)
{
    // The process number in the name keeps test processes running at the same time out of each
    // other's files.
    const fs::path dir = fs::temp_directory_path() / ("zk_zx_cost_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    ZxModuleRecipe a, b;
    a.seed = 1000;
    a.patterns = 4;
    b.seed = 1001;
    b.featuresLevel = 2;
    // Its own pattern and line counts let the second module stand at another row than the first in
    // the same frame, so a mix-up of chips can show.
    b.patterns = 3;
    b.lines = 40;
    auto m1 = MakeZxTestModule(a);
    auto m2 = MakeZxTestModule(b);
    const std::string one = (dir / "one.zk2").string(), pair = (dir / "pair.zk2").string();
    ASSERT_TRUE(SaveModuleFile(one, *m1, nullptr, SaveFormat::Text).ok());
    ASSERT_TRUE(SaveModuleFile(pair, *m1, m2.get(), SaveFormat::Text).ok());
    struct Case {
        std::string file, options;
        uint32_t address;
        bool noLoop;
        int chips;
    } cases[] = {
        { one, "--cost", 0xC000, false, 1 },
        { one, "--format tap --cost --address 0x8123 --no-loop", 0x8123, true, 1 },
        { pair, "--cost", 0xC000, false, 2 },
        { pair, "--cost --no-loop", 0xC000, true, 2 },
    };
    // regex_match needs the whole line to fit, so an extra message in the output fails the test as
    // surely as a malformed figure. Groups 1 to 4 are the costs, 5 and 6 the row.
    const std::regex line("player: ([0-9,]+) bytes code, ([0-9,]+) bytes variables; T-states per frame: "
                          "median ([0-9,]+), worst ([0-9,]+) \\(position ([0-9]+), line ([0-9]+)\\)");
    for (const Case& c : cases) {
        const CliRun run = runCli("export '" + c.file + "' " + c.options);
        ASSERT_EQ(run.status, 0) << c.options << run.out;
        const Measured rig = rigMeasure(c.file, c.address, c.noLoop);
        std::istringstream lines(run.out);
        int chip = 0;
        for (std::string text; std::getline(lines, text); ++chip) {
            std::smatch g;
            ASSERT_TRUE(std::regex_match(text, g, line)) << text;
            // This stops the loop before chip could index past the two entries of rig.at.
            ASSERT_LT(chip, c.chips) << run.out;
            // One player serves both chips, so these four figures repeat on each line of a pair;
            // the row alone depends on the chip.
            EXPECT_EQ(number(g[1]), rig.code) << c.options;
            EXPECT_EQ(number(g[2]), rig.vars) << c.options;
            EXPECT_EQ(number(g[3]), rig.median) << c.options;
            EXPECT_EQ(number(g[4]), rig.worst) << c.options;
            EXPECT_EQ(number(g[5]), rig.at[chip].position) << c.options << " chip " << chip;
            EXPECT_EQ(number(g[6]), rig.at[chip].line) << c.options << " chip " << chip;
        }
        // chip now counts the lines read, which catches a line that was not printed.
        EXPECT_EQ(chip, c.chips) << run.out;
    }
    // Nothing is written with --cost, even when an output is named.
    const fs::path out = dir / "not.ay";
    EXPECT_EQ(runCli("export '" + one + "' '" + out.string() + "' --cost").status, 0);
    EXPECT_FALSE(fs::exists(out));
    fs::remove_all(dir);
}

TEST(ZxCost, MeasuredInStepsAsAtOnce)
{
    ZxModuleRecipe recipe;
    recipe.seed = 1010;
    auto m = MakeZxTestModule(recipe);
    ZxExportJob job;
    job.type = ZxExportType::Tap;
    job.address = 0x9000;
    job.module1 = CompileForZx(*m);
    const ZxPlayer player = ZxPlayerForSong(job.module1, job.module2);
    // The job holds a pointer, so player has to outlive the job and the measuring done with it.
    job.player = &player;
    const Result<ZxPlayerCost> whole = MeasureZxPlayerCost(job, *m, nullptr);
    ASSERT_TRUE(whole.ok()) << whole.status().message();
    ZxCostMeter meter(job, ZxCostFrames(*m, nullptr));
    int steps = 0;
    while (!meter.advance(37))
        ++steps;
    // The call that finishes is not counted. Without this check a meter that did the whole work in
    // one call would pass too.
    EXPECT_GT(steps, 5);
    ASSERT_TRUE(meter.status().ok());
    EXPECT_EQ(static_cast<int>(meter.frameTStates().size()), SongLength(*m));
    EXPECT_EQ(ZxCostLine(meter.result(*m, nullptr)), ZxCostLine(*whole));
    EXPECT_EQ(whole->frames, SongLength(*m));
    EXPECT_EQ(meter.frameTStates()[static_cast<size_t>(whole->worstFrame)], whole->worst);
}

TEST(ZxCost, LineForm)
{
    // The values cover no separator (580), one (1,612) and, further down, two (1,234,567).
    ZxPlayerCost c;
    c.codeBytes = 1612;
    c.varsBytes = 580;
    c.median = 2840;
    c.worst = 4910;
    c.worstAt[0] = { 7, 12 };
    c.worstAt[1] = { 3, 0 };
    c.chips = 2;
    EXPECT_EQ(ZxCostLine(c),
        "player: 1,612 bytes code, 580 bytes variables; T-states per frame: median 2,840, "
        "worst 4,910 (position 7, line 12)");
    // The second argument picks the entry of worstAt; left out, the line shows entry 0.
    EXPECT_NE(ZxCostLine(c, 1).find("(position 3, line 0)"), std::string::npos);
    c.worst = 1234567;
    EXPECT_NE(ZxCostLine(c).find("worst 1,234,567 ("), std::string::npos);
}

} // namespace
} // namespace zk::test
