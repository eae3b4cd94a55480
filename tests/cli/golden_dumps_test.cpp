// Golden register dumps: what `zelvik-cli regs` prints for the demo song and
// for a Turbo Sound pair, played twice through, compared with the files kept
// in tests/golden/. A golden holds the first ticks in full and then one hash
// per block of ticks, so a difference names the tick (or the block) where
// the sound changed. scripts/update_goldens.sh writes them anew (it sets
// ZK_UPDATE_GOLDENS); look at `git diff tests/golden` before committing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "run_cli.h"

namespace zk::test {
namespace {

constexpr long BlockTicks = 256; // ticks per hash; the first block is kept in full

// 64-bit FNV-1a: small, stable across machines and easy to redo elsewhere.
uint64_t fnv1a(const std::string& s)
{
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// The golden text of a dump: a heading, the lines of the first block as
// printed, then per later block its first and last tick and the hash of its
// lines (each with its newline).
std::string goldenText(const std::string& source, const std::string& dump)
{
    std::istringstream in(dump);
    std::string line;
    std::vector<std::pair<long, std::string>> ticks; // tick, its lines
    while (std::getline(in, line)) {
        const long tick = std::strtol(line.c_str(), nullptr, 10);
        if (ticks.empty() || ticks.back().first != tick)
            ticks.emplace_back(tick, std::string());
        ticks.back().second += line + "\n";
    }
    std::ostringstream out;
    out << "# zelvik-cli regs --loops 2 " << source << ": " << ticks.size() << " ticks\n";
    out << "# ticks 0-" << BlockTicks - 1 << " in full, then per " << BlockTicks
        << " ticks the first and last tick and the FNV-1a hash of their lines\n";
    for (size_t b = 0; b < ticks.size(); b += BlockTicks) {
        const size_t end = std::min(ticks.size(), b + BlockTicks);
        std::string block;
        for (size_t t = b; t < end; ++t)
            block += ticks[t].second;
        if (b == 0) {
            out << block;
            continue;
        }
        char hash[17];
        std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(block)));
        out << ticks[b].first << "-" << ticks[end - 1].first << " " << hash << "\n";
    }
    return out.str();
}

// The first line where `got` and `want` differ, both sides shown.
std::string firstDifference(const std::string& got, const std::string& want)
{
    std::istringstream g(got), w(want);
    std::string gl, wl;
    for (int n = 1;; ++n) {
        const bool gm = static_cast<bool>(std::getline(g, gl));
        const bool wm = static_cast<bool>(std::getline(w, wl));
        if (!gm && !wm)
            return "none";
        if (!gm || !wm || gl != wl)
            return "line " + std::to_string(n) + ":\n  got:    " + (gm ? gl : "(end)")
                + "\n  golden: " + (wm ? wl : "(end)");
    }
}

struct Golden {
    const char* source; // relative to the source folder
    const char* golden; // in tests/golden
};

void PrintTo(const Golden& g, std::ostream* os)
{
    *os << g.golden;
}

class GoldenDumps : public ::testing::TestWithParam<Golden> { };

TEST_P(GoldenDumps, RegistersMatchTheKeptDump)
{
    const Golden& g = GetParam();
    const std::filesystem::path root = ZK_SOURCE_DIR;
    const std::filesystem::path golden = root / "tests/golden" / g.golden;
    CliRun r = runCli("regs --loops 2 " + (root / g.source).string());
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string got = goldenText(g.source, r.out);
    if (std::getenv("ZK_UPDATE_GOLDENS")) {
        spit(golden, got);
        std::printf("wrote %s\n", golden.string().c_str());
        return;
    }
    const std::string want = slurp(golden);
    ASSERT_FALSE(want.empty()) << "no golden " << golden << " (scripts/update_goldens.sh writes it)";
    EXPECT_TRUE(got == want) << g.golden << " differs at " << firstDifference(got, want);
}

INSTANTIATE_TEST_SUITE_P(Songs, GoldenDumps,
    ::testing::Values(
        Golden { "resources/demo.zk2", "demo.regs" }, Golden { "tests/golden/pair.zk2", "pair.regs" }),
    [](const ::testing::TestParamInfo<Golden>& info) { return info.index == 0 ? "Demo" : "TurboSoundPair"; });

// The comparison itself: a changed register in a full tick, or in a hashed
// block, is told apart from an unchanged dump, at the place it happens.
TEST(GoldenDumps, ChangeIsFoundWhereItHappens)
{
    std::string dump;
    for (int t = 0; t < 600; ++t)
        dump += std::to_string(t) + " 1 00 01 02 03 04 05 06 07 08 09 0A 0B 0C FF\n";
    const std::string want = goldenText("x", dump);
    EXPECT_EQ(firstDifference(goldenText("x", dump), want), "none");
    std::string early = dump, late = dump;
    early.replace(early.find("\n10 1 00") + 6, 2, "7F"); // tick 10, R0
    late.replace(late.find("\n300 1 00") + 7, 2, "7F"); // tick 300, R0
    EXPECT_NE(firstDifference(goldenText("x", early), want).find("10 1 7F"), std::string::npos);
    EXPECT_NE(firstDifference(goldenText("x", late), want).find("256-511"), std::string::npos);
    EXPECT_EQ(goldenText("x", late).substr(0, 2000), want.substr(0, 2000)) << "the full part is the same";
}

} // namespace
} // namespace zk::test
