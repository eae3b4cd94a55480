// zelvik-cli export to PSG, YM6 and VGM: each dump reads back into exactly
// the frames the engine plays, with the loop frame, and is written
// atomically.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/song_time.h"
#include "formats/dump_readers.h"
#include "formats/text_module.h"
#include "run_cli.h"
#include "sound/playback_test_support.h"
#include "sound/tick_driver.h"

namespace fs = std::filesystem;
using namespace zk;

namespace {

using test::slurp;
using test::spit;

// Each test gets its own folder with one song saved twice, alone and as the first of a pair.
// engineFrames plays the same modules directly, which gives the frames that the dumps are compared
// with.
class ExportDumps : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path()
            / ("zk_dumps_" + std::to_string(::getpid()) + "_"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        first->Title = "Dump test";
        first->Author = "Tests";
        spit(dir / "single.zk2", TextModuleFileText(*first, nullptr, {}));
        spit(dir / "pair.zk2", TextModuleFileText(*first, second.get(), {}));
    }
    void TearDown() override { fs::remove_all(dir); }

    // The frames the engine plays: chip 1 and, for a pair, chip 2.
    std::array<std::vector<RegisterFrame>, 2> engineFrames(bool pair, int passes)
    {
        // Playing copies keeps the fixture's modules unchanged between calls. The copies are
        // declared before the song because its driver keeps plain pointers to them.
        auto a = CloneModule(*first), b = CloneModule(*second);
        OfflineSong song(*a, pair ? b.get() : nullptr, passes);
        std::array<std::vector<RegisterFrame>, 2> frames;
        // The driver overwrites its frames on every tick, so each one is copied out. A finished
        // chip of a pair goes on adding silent frames until the other ends, so both lists come out
        // equally long.
        while (song.Driver().NextTick())
            for (int chip = 1; chip <= song.Driver().Chips(); ++chip)
                frames[static_cast<size_t>(chip - 1)].push_back(song.Driver().Frame(chip));
        return frames;
    }

    // Both modules are built with the fixture object, so SetUp can already write them to files.
    std::unique_ptr<TModule> first = test::makeSong(); // loops to position 1
    std::unique_ptr<TModule> second = test::makePartner();
    fs::path dir;
};

// Registers R0..R12 and the shape writes; R13 counts only where a tick
// writes it (the chip keeps the last shape written).
void expectSameTicks(const std::vector<RegisterFrame>& got, const std::vector<RegisterFrame>& expected)
{
    // Guards the indexing below. A failed ASSERT leaves only this helper, and the calling test
    // goes on with its next check.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t t = 0; t < got.size(); ++t) {
        auto a = got[t].registers(), b = expected[t].registers();
        // The flags are compared before R13 is cleared, so a shape write that is missing or added
        // still fails.
        ASSERT_EQ(got[t].EnvelopeShapeWritten, expected[t].EnvelopeShapeWritten) << "tick " << t;
        if (!expected[t].EnvelopeShapeWritten)
            a[13] = b[13] = 0;
        ASSERT_EQ(a, b) << "tick " << t;
    }
}

TEST_F(ExportDumps, EachDumpReadsBackIntoTheEnginesFrames)
{
    const int loop = TicksBeforePosition(*first, first->Positions.Loop).ticks;
    // A loop at tick 0 could not be told from a reader that merely leaves the field at zero.
    ASSERT_GT(loop, 0);
    // passes must match the --loops option, since the expected frames are played that many times.
    // dump.bin has an extension that names no format, so --format has to choose it.
    struct Case {
        const char* out;
        const char* options;
        test::ReadDump (*read)(const std::string&);
        bool pair; // the file holds both chips
        int passes;
        bool hasLoop;
    } cases[] = {
        { "a.psg", "", test::readPsg, false, 1, false },
        { "a.ym", "--clock 1773400", test::readYm6, false, 1, true },
        { "a.vgm", "", test::readVgm, false, 1, true },
        { "twice.ym", "--loops 2", test::readYm6, false, 2, true },
        { "dump.bin", "--format vgm --chip ay", test::readVgm, false, 1, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        const fs::path out = dir / c.out;
        const test::CliRun r
            = test::runCli("export " + (dir / "single.zk2").string() + " " + out.string() + " " + c.options);
        ASSERT_EQ(r.status, 0) << r.out;
        const test::ReadDump d = c.read(slurp(out));
        ASSERT_EQ(d.error, "");
        const auto frames = engineFrames(false, c.passes);
        // Keeps the comparison from passing on two empty lists.
        ASSERT_GT(frames[0].size(), 100u);
        expectSameTicks(d.chip1, frames[0]);
        if (c.hasLoop) {
            // For twice.ym this is still the loop position within the first pass, although the
            // file holds two.
            EXPECT_EQ(d.loopFrame, loop);
        }
    }
    const test::ReadDump ym = test::readYm6(slurp(dir / "a.ym"));
    EXPECT_EQ(ym.title, "Dump test");
    EXPECT_EQ(ym.author, "Tests");
    EXPECT_EQ(ym.clock, 1773400u);
    // YM6 stores the frame rate in whole hertz, so about 48.828 ticks a second become 49.
    EXPECT_EQ(ym.rateHz, 49u);
    const test::ReadDump vgm = test::readVgm(slurp(dir / "a.vgm"));
    EXPECT_EQ(vgm.clock, 1750000u);
    // The chip type follows the options: 0x10 without --chip here, 0x00 for dump.bin, which was
    // exported with --chip ay.
    EXPECT_EQ(vgm.chipType, 0x10);
    EXPECT_EQ(vgm.title, "Dump test");
    EXPECT_EQ(test::readVgm(slurp(dir / "dump.bin")).chipType, 0x00);
}

// A pair in VGM: both chips, the shorter one silent after its end exactly
// as the engine plays it; the songs end apart, so the file does not loop.
TEST_F(ExportDumps, PairInVgmHoldsBothChips)
{
    const fs::path out = dir / "pair.vgm";
    const test::CliRun r = test::runCli("export " + (dir / "pair.zk2").string() + " " + out.string());
    ASSERT_EQ(r.status, 0) << r.out;
    const test::ReadDump d = test::readVgm(slurp(out));
    ASSERT_EQ(d.error, "");
    EXPECT_TRUE(d.dual);
    const auto frames = engineFrames(true, 1);
    expectSameTicks(d.chip1, frames[0]);
    expectSameTicks(d.chip2, frames[1]);
    EXPECT_EQ(d.loopFrame, -1);

    // The one-chip formats take the first module and say so.
    const test::CliRun ym
        = test::runCli("export " + (dir / "pair.zk2").string() + " " + (dir / "p.ym").string());
    ASSERT_EQ(ym.status, 0) << ym.out;
    EXPECT_NE(ym.out.find("second module of the pair is left out"), std::string::npos) << ym.out;
    // The expected frames are played without the second module, so the dump must also stop where
    // the first song ends and not run on to the end of the pair.
    expectSameTicks(test::readYm6(slurp(dir / "p.ym")).chip1, engineFrames(false, 1)[0]);
}

TEST_F(ExportDumps, FailureKeepsTheOldFile)
{
    const fs::path kept = dir / "kept.vgm";
    spit(kept, "keep me");
    fs::create_directories(dir / "folder.psg");
    test::CliRun r
        = test::runCli("export " + (dir / "single.zk2").string() + " " + kept.string() + " --loops 0");
    // Status 2 marks a refused option, while the folder in the place of the output below is a
    // failure to write and gives 1.
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_EQ(slurp(kept), "keep me");
    r = test::runCli("export " + (dir / "single.zk2").string() + " " + (dir / "folder.psg").string());
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(fs::is_directory(dir / "folder.psg"));
    r = test::runCli("export " + (dir / "single.zk2").string() + " " + kept.string() + " --bogus");
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("--bogus"), std::string::npos) << r.out;
    EXPECT_EQ(slurp(kept), "keep me");
    // Looks for leftovers named after the output with something added, such as kept.vgm.tmp. The
    // file kept.vgm itself does not match, as no dot follows its extension.
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".vgm."), std::string::npos) << e.path();
}

} // namespace
