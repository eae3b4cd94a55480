// zelvik-cli export to SNDH: the format chosen by extension or --format, the
// options reaching the tags and the clock word, and refusals that leave an
// existing file as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "run_cli.h"

namespace fs = std::filesystem;

namespace {

using zk::test::slurp;

// Each test exports demo.zk2 from the build folder with the real tool, then checks the bytes
// written. GoogleTest makes a new object per test, so every test starts with a new folder.
class ExportSndh : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs running at the same time out of each other's folder.
        dir = fs::temp_directory_path() / ("zk_sndh_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    zk::test::CliRun run(const std::string& args)
    {
        return zk::test::runCli("export " + std::string(ZK_BINARY_DIR) + "/demo.zk2 " + args);
    }

    fs::path dir;
};

TEST_F(ExportSndh, WritesTheHeaderTagsAndPlayer)
{
    const fs::path out = dir / "demo.sndh";
    auto r = run(out.string() + " --year 1987 --int-freq 50000 --clock 2000000");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string f = slurp(out);
    ASSERT_GT(f.size(), 200u);
    // The explicit length is needed because the second byte is zero: a plain literal would end
    // there.
    EXPECT_EQ(f.substr(0, 2), std::string("\x60\x00", 2));
    EXPECT_EQ(f.substr(12, 4), "SNDH");
    // The lengths count the closing zero (4 + 22 + 1 = 27 for CONV), so a longer value such as
    // YEAR19870 would not match. An --int-freq of 50000 is 50 Hz, hence TC50.
    for (const std::string& tag : { std::string("CONVZelvik Tracker II v2.0\0", 27),
             std::string("YEAR1987\0", 9), std::string("TC50\0", 5) })
        EXPECT_NE(f.find(tag), std::string::npos) << tag;
    EXPECT_LT(f.find("CONV"), f.find("YEAR"));
    EXPECT_LT(f.find("YEAR"), f.find("TC50"));
    EXPECT_LT(f.find("TC50"), f.find("TIME"));
    // The tags start at 16, after the SNDH mark at 12. A missing HDNS fails too, since npos - 16
    // is odd.
    EXPECT_EQ((f.find("HDNS") - 16) % 2, 0u);
    // The clock word (20000 = 0x4E20) sits right before the module.
    const size_t module = f.find("Zelvik Tracker II 1.0 module: ");
    ASSERT_NE(module, std::string::npos);
    EXPECT_EQ(f.substr(module - 2, 2), "\x4E\x20");
}

TEST_F(ExportSndh, FormatByOptionOrSndExtension)
{
    EXPECT_EQ(run((dir / "a.snd").string()).status, 0);
    auto r = run((dir / "a.bin").string() + " --format sndh");
    EXPECT_EQ(r.status, 0) << r.out;
    // Equal bytes show that neither the file name nor the way the format was chosen gets into the
    // output.
    EXPECT_EQ(slurp(dir / "a.bin"), slurp(dir / "a.snd"));
    // Without --clock the module's ChipFreq (1750000 Hz: 17500 = 0x445C) is the clock.
    const std::string f = slurp(dir / "a.snd");
    const size_t module = f.find("Zelvik Tracker II 1.0 module: ");
    ASSERT_NE(module, std::string::npos);
    EXPECT_EQ(f.substr(module - 2, 2), "\x44\x5C");
}

TEST_F(ExportSndh, RefusalsKeepAnExistingFile)
{
    const fs::path out = dir / "keep.sndh";
    {
        // The temporary stream closes at the end of this statement, so "old" is on disk before the
        // tool runs.
        std::ofstream(out, std::ios::binary) << "old";
    }
    struct Case {
        const char* options;
        const char* message;
    };
    for (const Case& c : { Case { " --int-freq 300000", "Interrupt_Freq" },
             Case { " --year 12345678901234567890123456789012345678901234567890123456789012345",
                 "64 characters" },
             Case { " --clock 5", "--clock" } }) {
        auto r = run(out.string() + c.options);
        EXPECT_NE(r.status, 0) << c.options;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        // The file is not written again between cases, so each refusal must leave it whole for the
        // next.
        EXPECT_EQ(slurp(out), "old");
    }
}

} // namespace
