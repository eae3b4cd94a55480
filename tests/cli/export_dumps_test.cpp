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

class ExportDumps : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = test::freshFolder("zk_dumps");
        first->Title = "Dump test";
        first->Author = "Tests";
        second->Title = "Partner";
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
}

// PSG and YM6 hold one chip: a pair goes to OUT and OUT-2, each the frames
// of its chip as the engine plays the pair; both files or neither.
TEST_F(ExportDumps, PairInPsgOrYmIsTwoFilesOneChipEach)
{
    const auto frames = engineFrames(true, 1);
    struct Case {
        const char* out;
        const char* second;
        test::ReadDump (*read)(const std::string&);
    } cases[] = {
        { "p.ym", "p-2.ym", test::readYm6 },
        { "p.psg", "p-2.psg", test::readPsg },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        const test::CliRun r
            = test::runCli("export " + (dir / "pair.zk2").string() + " " + (dir / c.out).string());
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out.find("left out"), std::string::npos) << r.out;
        const test::ReadDump one = c.read(slurp(dir / c.out)), two = c.read(slurp(dir / c.second));
        ASSERT_EQ(one.error, "");
        ASSERT_EQ(two.error, "");
        expectSameTicks(one.chip1, frames[0]);
        expectSameTicks(two.chip1, frames[1]);
    }
    EXPECT_EQ(test::readYm6(slurp(dir / "p-2.ym")).title, second->Title);

    // The second file cannot be written: neither is, and the old first stays.
    spit(dir / "q.ym", "keep me");
    fs::create_directory(dir / "q-2.ym");
    const test::CliRun r
        = test::runCli("export " + (dir / "pair.zk2").string() + " " + (dir / "q.ym").string());
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("q-2.ym: Cannot write file"), std::string::npos) << r.out;
    EXPECT_EQ(slurp(dir / "q.ym"), "keep me");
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

// One pattern of 256 lines played `positions` times at `speed`: a song of
// positions * 256 * speed ticks from a file of a few hundred bytes.
std::string longSong(int positions, int speed)
{
    auto m = NewModule();
    m->Speed = static_cast<uint8_t>(speed);
    m->ensureSample(1).Ticks[0].Amplitude = 15;
    auto& p = m->ensurePattern(0);
    p.Length = MaxPatternLength;
    p.Lines[0].Channel[0].Note = 30;
    p.Lines[0].Channel[0].Sample = 1;
    m->Positions.Length = positions;
    m->Positions.Loop = 0;
    return TextModuleFileText(*m, nullptr, {});
}

// What a field cannot hold is refused before anything is written, with the
// limit named; what fits is written with its exact totals.
TEST_F(ExportDumps, LengthsAFormatCannotCountAreRefusedBeforeWriting)
{
    spit(dir / "day.zk2", longSong(256, 73)); // 4,784,128 ticks: 27.2 hours at 48.828 Hz
    spit(dir / "short.zk2", longSong(50, 7)); // 89,600 ticks: 3,951,360,000 samples at 1 Hz
    spit(dir / "old.vgm", "keep me");
    spit(dir / "old.psg", "keep me");
    struct Case {
        std::string args, says;
    } cases[] = {
        { "day.zk2 old.vgm", "old.vgm: a VGM file counts at most 4294967295 samples (32 bits" },
        // One pass fits 32 bits; two do not.
        { "short.zk2 old.vgm --int-freq 1000 --loops 2",
            "old.vgm: a VGM file counts at most 4294967295 samples" },
        { "short.zk2 old.psg --int-freq 300000", "old.psg: a PSG file holds a tick rate of at most 255 Hz" },
    };
    for (const auto& c : cases) {
        const test::CliRun r = test::runCli("export " + c.args, "cd " + dir.string() + " && ");
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find("zelvik-cli: " + c.says), std::string::npos) << c.args << "\n" << r.out;
        EXPECT_EQ(slurp(dir / "old.vgm"), "keep me") << c.args;
        EXPECT_EQ(slurp(dir / "old.psg"), "keep me") << c.args;
    }
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".vgm."), std::string::npos) << e.path();

    const test::CliRun r
        = test::runCli("export short.zk2 old.vgm --int-freq 1000", "cd " + dir.string() + " && ");
    ASSERT_EQ(r.status, 0) << r.out;
    const test::ReadDump d = test::readVgm(slurp(dir / "old.vgm"));
    ASSERT_EQ(d.error, "");
    EXPECT_EQ(d.chip1.size(), 89600u);
    EXPECT_EQ(d.totalSamples, 89600ull * 44100);
    EXPECT_EQ(d.loopFrame, 0);
    EXPECT_EQ(d.loopSamples, 89600ull * 44100);
}

// A dump of 20 million ticks (a YM6 file of 333 MB) is written as it is
// played: its memory is that of a short one.
TEST_F(ExportDumps, MemoryStaysFlatOverATwentyMillionTickExport)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' own memory hides the dump's";
#endif
    spit(dir / "long.zk2", longSong(160, 255)); // 10,444,800 ticks a pass
    const std::string out = (dir / "long.ym").string();
    // Against a short export: a spawned child's peak starts from ours.
    spit(dir / "short.zk2", longSong(1, 3));
    const long shortRun = test::peakKiB({ "export", (dir / "short.zk2").string(), out });
    const long peak = test::peakKiB({ "export", (dir / "long.zk2").string(), out, "--loops", "2" });
    ASSERT_GT(shortRun, 0);
    ASSERT_GT(peak, 0);
    const uint64_t ticks = 2ull * 160 * 256 * 255;
    std::string header(16, '\0');
    std::ifstream(out, std::ios::binary).read(header.data(), 16);
    EXPECT_EQ(test::Bytes(header).be(12, 4), ticks); // the frame count
    EXPECT_GT(fs::file_size(out), ticks * 16);
    EXPECT_LT(peak - shortRun, 32 * 1024)
        << peak << " KiB for " << ticks << " ticks, " << shortRun << " for 768";
    fs::remove(out);
}

} // namespace
