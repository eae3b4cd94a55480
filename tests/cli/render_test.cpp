// zelvik-cli render end to end: the streamed file holds exactly what an
// in-memory render of the same song gives, memory stays flat however long
// the render, failures leave no partial file, and stems add up to the mix.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "formats/text_module.h"
#include "run_cli.h"
#include "sound/playback_test_support.h"
#include "sound/tick_driver.h"

// Checks what the tool writes against a render made inside the test process. inMemory sets up the
// emulator and song driver with the tool's settings and returns raw sample bytes; wavData checks
// and strips the header of the tool's file, so the two can be compared byte for byte. The fixture
// keeps both modules in memory and writes them out as a single and a pair file. Other tests
// measure peak memory, force failures through file size limits and unusable paths, and add the
// stems up against the mix.
extern char** environ;

namespace fs = std::filesystem;
using namespace zk;

namespace {

using test::slurp;
using test::spit;

// The options go to the tool and the remaining fields to inMemory, so both have to describe the
// same render; settings missing from the options stand for the tool's defaults.
struct Mode {
    const char* name;
    const char* options; // given to render
    OptimizationMode optimization;
    int filter; // 0 = off
    int rate, bits, channels;
    bool pair;
    int loops;
    double seconds; // < 0: by loops
};

// The same song rendered in memory through the same driver and settings.
std::string inMemory(const Mode& m, TModule& first, TModule* second)
{
    AYEmulator e;
    e.Config().InitEmulator(m.rate, m.channels, m.bits);
    e.Config().SetChipType(2);
    e.Config().SetChipFreq(1750000);
    e.Config().SetIntFreq(48828);
    e.Config().SetOptimization(m.optimization);
    e.Config().SetFilter(m.filter != 0, m.filter != 0 ? m.filter : 64);
    e.Config().SetChannelAllocation(1);
    e.Config().RebuildLevelTables(56);
    // The sample pacing follows the rate from the next reset.
    e.ResetChip(0);
    e.ResetChip(1);
    e.ClearFilter();
    // With a duration the tick count ends the render, so the loop count is set too high for the
    // song to stop first.
    OfflineSong song(first, second, m.seconds >= 0 ? 1000000 : m.loops);
    int ticks = INT_MAX;
    // The interrupt rate is in thousandths of a hertz: 9.5 s times 48.828 Hz is 463.9, rounded to
    // 464 ticks. By loops the count stays at INT_MAX, and the 0 from the source ends the render.
    if (m.seconds >= 0)
        ticks = static_cast<int>(std::llround(m.seconds * 48828 / 1000.0));
    FrameSource source = [&](std::array<RegisterFrame, 2>& frames) {
        if (!song.Driver().NextTick())
            return 0;
        // The driver numbers chips from 1, the frame array from 0.
        for (int chip = 1; chip <= song.Driver().Chips(); ++chip)
            frames[static_cast<size_t>(chip - 1)] = song.Driver().Frame(chip);
        return song.Driver().Chips();
    };
    const std::vector<uint8_t> pcm = renderTicks(e, source, ticks);
    return std::string(pcm.begin(), pcm.end());
}

// Little-endian, built from the highest byte down: 44 AC 00 00 gives 0xAC44, which is 44100. The
// cast to uint8_t keeps bytes above 7F from sign-extending over the others.
uint32_t u32(const std::string& w, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<uint8_t>(w[at + static_cast<size_t>(i)]);
    return v;
}

// The sample bytes of a WAV file the tool wrote (a 44-byte header).
std::string wavData(const std::string& w)
{
    if (w.size() < 44 || w.compare(0, 4, "RIFF") != 0 || w.compare(36, 4, "data") != 0)
        return "not a WAV file";
    const uint32_t size = u32(w, 40);
    // RIFF chunks are padded to an even length, and the pad byte counts in the RIFF size but not
    // in the data size: 101 sample bytes give a RIFF size of 138 and a file of 146 bytes.
    EXPECT_EQ(u32(w, 4), 36 + size + (size & 1));
    EXPECT_EQ(w.size(), 44 + size + (size & 1));
    return w.substr(44, size);
}

class Render : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = test::freshFolder("zk_render");
        single = dir / "single.zk2";
        pair = dir / "pair.zk2";
        spit(single, TextModuleFileText(*first, nullptr, {}));
        spit(pair, TextModuleFileText(*first, second.get(), {}));
    }
    void TearDown() override
    {
        // An immutable folder cannot be deleted, so the lock comes off first; a test that stopped
        // early may have left it on.
        unlock();
        fs::remove_all(dir);
    }
    void unlock()
    {
        // Does nothing without a locked folder, so the test and TearDown can both call it. The
        // chattr result is ignored because the flag may not have been set.
        if (fs::exists(dir / "locked")) {
            if (::geteuid() == 0) [[maybe_unused]]
                const int unlocked
                    = std::system(("chattr -i " + (dir / "locked").string() + " 2>/dev/null").c_str());
            fs::permissions(dir / "locked", fs::perms::owner_all);
        }
    }
    // Files in the test folder apart from the modules.
    std::vector<std::string> leftovers()
    {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.path() != single && e.path() != pair)
                names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::unique_ptr<TModule> first = test::makeSong();
    std::unique_ptr<TModule> second = test::makePartner();
    fs::path dir, single, pair;
};

TEST_F(Render, StreamedFileEqualsInMemoryRenderInEveryMode)
{
    const Mode modes[] = {
        { "fir64", "", OptimizationMode::ForQuality, 64, 44100, 16, 2, false, 1, -1 },
        { "fir512", "--filter 512", OptimizationMode::ForQuality, 512, 44100, 16, 2, false, 1, -1 },
        { "nofilter", "--filter off", OptimizationMode::ForQuality, 0, 44100, 16, 2, false, 1, -1 },
        { "performance", "--mode performance", OptimizationMode::ForPerformance, 64, 44100, 16, 2, false, 1,
            -1 },
        { "mono8", "--bits 8 --channels 1 --rate 22050", OptimizationMode::ForQuality, 64, 22050, 8, 1, false,
            1, -1 },
        { "odd", "--bits 8 --channels 1 --rate 8000 --mode performance --seconds 1.01",
            OptimizationMode::ForPerformance, 64, 8000, 8, 1, false, 1, 1.01 },
        { "pair", "", OptimizationMode::ForQuality, 64, 44100, 16, 2, true, 1, -1 },
        { "pairloops", "--loops 2 --mode performance", OptimizationMode::ForPerformance, 64, 44100, 16, 2,
            true, 2, -1 },
        { "seconds", "--seconds 9.5 --filter off", OptimizationMode::ForQuality, 0, 44100, 16, 2, false, 1,
            9.5 },
    };
    for (const Mode& m : modes) {
        const fs::path out = dir / (std::string(m.name) + ".wav");
        const test::CliRun r = test::runCli(
            "render " + (m.pair ? pair : single).string() + " -o " + out.string() + " " + m.options);
        ASSERT_EQ(r.status, 0) << m.name << "\n" << r.out;
        // Each mode plays its own clones, so nothing a render changes in a module can carry over
        // to the next mode.
        auto a = CloneModule(*first), b = CloneModule(*second);
        const std::string expected = inMemory(m, *a, m.pair ? b.get() : nullptr);
        ASSERT_GT(expected.size(), 1000u) << m.name;
        const std::string got = wavData(slurp(out));
        EXPECT_EQ(got.size(), expected.size()) << m.name;
        // Finds where the two part ways, for the message; if one is a prefix of the other, this
        // ends at the shorter length.
        size_t differ = 0;
        while (differ < std::min(got.size(), expected.size()) && got[differ] == expected[differ])
            ++differ;
        EXPECT_TRUE(got == expected) << m.name << ": first difference at byte " << differ;
    }
}

// Ten minutes of sound (about 100 MB of samples) need no more memory than
// ten seconds: the samples go to the file a buffer at a time.
TEST_F(Render, MemoryStaysFlatOverALongRender)
{
    const std::string out = (dir / "long.wav").string();
    const long shortRun
        = test::peakKiB({ "render", single.string(), "-o", out, "--seconds", "10", "--mode", "performance" });
    const long longRun = test::peakKiB(
        { "render", single.string(), "-o", out, "--seconds", "600", "--mode", "performance" });
    ASSERT_GT(shortRun, 0);
    ASSERT_GT(longRun, 0);
    // 600 s of 16-bit stereo at 44100 Hz are 105,840,000 bytes, so this confirms that the long run
    // wrote its full length.
    EXPECT_GT(fs::file_size(out), 100'000'000u);
    EXPECT_LT(longRun - shortRun, 24 * 1024) << shortRun << " KiB for 10 s, " << longRun << " KiB for 600 s";
}

TEST_F(Render, FailuresLeaveNoPartialFileAndKeepTheOldOne)
{
    const fs::path kept = dir / "kept.wav";
    spit(kept, "keep me");
    fs::create_directories(dir / "folder.wav");

    // Beyond what a WAV file holds: refused before any work.
    test::CliRun r = test::runCli("render " + single.string() + " -o " + kept.string() + " --seconds 30000");
    // 30000 s at 176,400 bytes a second are about 5.3 GB, past what the 32-bit size fields can
    // express. Status 2 marks a refused request; the failures met while writing, further down,
    // give 1.
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("4 GiB"), std::string::npos) << r.out;
    EXPECT_EQ(slurp(kept), "keep me");

    r = test::runCli("render " + single.string() + " -o " + (dir / "folder.wav").string());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Is a directory"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::is_directory(dir / "folder.wav"));

    r = test::runCli("render " + single.string() + " -o " + (dir / "absent" / "x.wav").string());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("No such file or directory"), std::string::npos) << r.out;

    // A folder no file may be made in: without write permission, or, for
    // root who may write anyway, immutable where the file system allows it.
    fs::create_directories(dir / "locked");
    bool locked = false;
    if (::geteuid() != 0) {
        // Reading stays allowed so that is_empty can list the folder afterwards.
        fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
        locked = true;
    } else {
        locked = std::system(("chattr +i " + (dir / "locked").string() + " 2>/dev/null").c_str()) == 0;
    }
    if (locked) {
        r = test::runCli("render " + single.string() + " -o " + (dir / "locked" / "x.wav").string());
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.out.find("Permission denied") != std::string::npos
            || r.out.find("Operation not permitted") != std::string::npos)
            << r.out;
        EXPECT_TRUE(fs::is_empty(dir / "locked"));
    }
    unlock();
    // A temporary is named after the output with a dot and more behind it, so kept.wav and
    // folder.wav themselves do not match.
    for (const auto& name : leftovers())
        EXPECT_EQ(name.find(".wav."), std::string::npos) << "a temporary file was left: " << name;
}

// A disk that fills up, as a file size limit (ulimit counts 512-byte blocks).
TEST_F(Render, FullDiskGivesTheReasonAndKeepsTheOldFile)
{
    const fs::path kept = dir / "kept.wav";
    spit(kept, "keep me");
    // 1000 blocks are 512,000 bytes, under 3 s of the 60 s asked for, so the limit is hit in the
    // middle of writing.
    const test::CliRun r = test::runCli(
        "render " + single.string() + " -o " + kept.string() + " --seconds 60", "ulimit -f 1000;");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("Cannot write file \"" + kept.string() + "\": File too large"), std::string::npos)
        << r.out;
    EXPECT_EQ(slurp(kept), "keep me");
    for (const auto& name : leftovers())
        EXPECT_EQ(name, "kept.wav");
}

// The index counts 16-bit samples, not bytes or frames. The low byte comes first: FF 7F gives
// 32767 and 00 80 gives -32768.
int16_t sampleAt(const std::string& data, size_t i)
{
    return static_cast<int16_t>(
        static_cast<uint8_t>(data[2 * i]) | static_cast<uint8_t>(data[2 * i + 1]) << 8);
}

TEST_F(Render, StemsOfAPairAddUpToTheMix)
{
    const fs::path out = dir / "stems";
    const test::CliRun r = test::runCli("render " + pair.string() + " --stems -o " + out.string());
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string mix = wavData(slurp(out / "pair-mix.wav"));
    ASSERT_GT(mix.size(), 100000u);
    // Held as int because six 16-bit stems can add up to more than 16 bits hold.
    std::vector<int> sum(mix.size() / 2, 0);
    for (const char* name : { "1A", "1B", "1C", "2A", "2B", "2C" }) {
        const std::string stem = wavData(slurp(out / ("pair-" + std::string(name) + ".wav")));
        ASSERT_EQ(stem.size(), mix.size()) << name;
        for (size_t i = 0; i < sum.size(); ++i)
            sum[i] += sampleAt(stem, i);
    }
    int worst = 0;
    for (size_t i = 0; i < sum.size(); ++i) {
        const int m = sampleAt(mix, i);
        if (m < 32767 && m > -32768) // the mix may clip where the stems do not
            worst = std::max(worst, std::abs(sum[i] - m));
    }
    // Stems and mix are reduced to whole steps separately, so a small difference may remain: a sum
    // of 1005 against a mix of 1000 passes, 1008 does not.
    EXPECT_LE(worst, 7);
    // The mix is the plain render.
    ASSERT_EQ(test::runCli("render " + pair.string() + " -o " + (dir / "plain.wav").string()).status, 0);
    EXPECT_TRUE(wavData(slurp(dir / "plain.wav")) == mix);
}

TEST_F(Render, StemsIntoAFolderThatCannotBeMade)
{
    // A regular file where a parent folder is needed fails for root as well, so no locking is
    // needed here.
    spit(dir / "file", "x");
    const test::CliRun r
        = test::runCli("render " + single.string() + " --stems -o " + (dir / "file" / "sub").string());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Cannot create folder \"" + (dir / "file" / "sub").string() + "\": Not a directory"),
        std::string::npos)
        << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
}

// A render of stems that fails takes away the folders it made for them, and
// only those.
TEST_F(Render, FailedStemsLeaveNoFolderTheyMade)
{
    fs::create_directories(dir / "kept");
    // Two levels are missing, so the tool has to create both new and stems, and checking that new
    // is gone covers what was inside it. The limit of 40 blocks is 20,480 bytes, about a tenth of
    // a second of 16-bit stereo at 44100 Hz.
    const fs::path out = dir / "kept" / "new" / "stems";
    const test::CliRun r
        = test::runCli("render " + single.string() + " --stems -o " + out.string(), "ulimit -f 40;");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("File too large"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir / "kept" / "new"));
    EXPECT_TRUE(fs::is_directory(dir / "kept"));
}

} // namespace
