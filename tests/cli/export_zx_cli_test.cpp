// zelvik-cli export to the ZX Spectrum containers: the format from the
// extension or --format, the load address and its clamping, play once, a
// Turbo Sound pair with the two-chip player, and refusals that write nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "formats/module_loader.h"
#include "formats/pt3_writer.h"
#include "formats/zx_export.h"
#include "run_cli.h"
#include "tests/formats/sized_module.h"

namespace fs = std::filesystem;

namespace zk {
namespace {

using zk::test::slurp;

// Runs the command-line program on the demo song and checks what lands on disk and what is
// printed. Each test gets a folder named after the process id, made before it and removed after
// it, while the demo is read from the build folder. Expected sizes and addresses are worked out
// here from the same compiler and player tables, so they follow the demo when it changes.
class ExportZxCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("zk_export_zx_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        demo_ = std::string(ZK_BINARY_DIR) + "/demo.zk2";
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::vector<uint8_t> demoImage()
    {
        // EXPECT is used because ASSERT cannot return from a function that has a value. The &&
        // skips the compile when loading failed, so the failure is recorded and an empty image
        // comes back.
        LoadContext ctx;
        LoadResult r = LoadModuleFile(demo_, ctx);
        std::vector<uint8_t> image;
        EXPECT_TRUE(r.ok() && CompilePT3Module(image, *r->module));
        return image;
    }

    fs::path dir_;
    std::string demo_;
};

TEST_F(ExportZxCli, FormatFromTheExtensionOrTheOption)
{
    // The first byte tells the containers apart: Hobeta opens with the file name, hence 's' of
    // "song", AY and SCL with their signatures, TAP with the low byte of its first block's length.
    struct Case {
        const char* name;
        const char* option;
        char first;
    } cases[] = {
        { "song.$c", "", 's' },
        { "song.$m", "", 's' },
        { "song.ay", "", 'Z' },
        { "song.scl", "", 'S' },
        { "song.tap", "", 19 },
        { "song.bin", "--format tap", 19 },
        { "song.bin", "--format ay", 'Z' },
    };
    for (const Case& c : cases) {
        const fs::path out = dir_ / c.name;
        // "song.bin" comes up twice, so a file left by the earlier case must not pass for this
        // one's output.
        fs::remove(out);
        // The single quotes keep a shell from expanding $c and $m in the names.
        const auto r = test::runCli("export " + demo_ + " '" + out.string() + "' " + c.option);
        EXPECT_EQ(r.status, 0) << c.name << r.out;
        const std::string bytes = slurp(out);
        ASSERT_FALSE(bytes.empty()) << c.name;
        EXPECT_EQ(bytes[0], c.first) << c.name;
    }
}

TEST_F(ExportZxCli, AddressIsTakenAndClampedAndPlayOnceIsSet)
{
    const fs::path out = dir_ / "a.$c";
    auto r = test::runCli("export " + demo_ + " '" + out.string() + "' --address 0x8000 --no-loop");
    ASSERT_EQ(r.status, 0) << r.out;
    std::string b = slurp(out);
    // A Hobeta header is 17 bytes with the start address low byte first at 9 and 10. The casts
    // matter where char is signed: 0x80 would otherwise turn negative and spoil the sum.
    EXPECT_EQ(static_cast<uint8_t>(b[9]) | static_cast<uint8_t>(b[10]) << 8, 0x8000);
    EXPECT_EQ(b[17 + ZxSetupOffset] & 1, 1);
    EXPECT_NE(r.out.find("INIT 8000, PLAY 8005, MUTE 8008"), std::string::npos) << r.out;

    r = test::runCli("export " + demo_ + " '" + out.string() + "' --address 65535");
    ASSERT_EQ(r.status, 0) << r.out;
    b = slurp(out);
    const std::vector<uint8_t> demo = demoImage();
    const ZxPlayer p = ZxPlayerForSong(demo);
    // Code, variables and module must end at 65536 at the latest, so the highest usable start is
    // 65536 minus their sum. A total of 10,000 bytes would give 55,536.
    const uint32_t expected = 65536 - (p.codeLength + p.varsLength + static_cast<uint32_t>(demo.size()));
    EXPECT_EQ(static_cast<uint32_t>(static_cast<uint8_t>(b[9]) | static_cast<uint8_t>(b[10]) << 8), expected);
    EXPECT_EQ(b[17 + ZxSetupOffset], 0);

    r = test::runCli("export " + demo_ + " '" + out.string() + "' --address lots");
    EXPECT_NE(r.status, 0);
}

TEST_F(ExportZxCli, TurboSoundPairUsesTheTwoChipPlayer)
{
    LoadContext ctx;
    LoadResult demo = LoadModuleFile(demo_, ctx);
    ASSERT_TRUE(demo.ok());
    const fs::path pair = dir_ / "pair.zk2";
    // The demo serves as both chips' module, which makes the expected data exactly twice one
    // image.
    ASSERT_TRUE(SaveModuleFile(pair.string(), *demo->module, demo->module.get(), SaveFormat::Text).ok());
    const fs::path out = dir_ / "pair.scl";
    const auto r = test::runCli("export '" + pair.string() + "' '" + out.string() + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string b = slurp(out);
    EXPECT_EQ(b.substr(9, 8), "tsplayer");
    // SCL has an 8-byte signature and a count, then 14-byte entries from offset 9. The second
    // entry starts at 23 and keeps its length 11 bytes in, at 34 and 35; it covers both modules.
    EXPECT_EQ(static_cast<uint8_t>(b[34]) | static_cast<uint8_t>(b[35]) << 8, 2 * demoImage().size());
    EXPECT_NE(r.out.find("two-chip"), std::string::npos);
}

TEST_F(ExportZxCli, UnwritablePathKeepsNothingAndSaysWhy)
{
    const fs::path out = dir_ / "missing" / "x.tap";
    const auto r = test::runCli("export " + demo_ + " '" + out.string() + "'");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("x.tap"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(out));
    const auto help = test::runCli("export --help");
    EXPECT_NE(help.out.find("hobeta-module"), std::string::npos);
    EXPECT_NE(help.out.find("--no-loop"), std::string::npos);
}

// A module that compiles but leaves no room for the player below 65536:
// refused with the sizes before a file is made, and by --cost alike.
TEST_F(ExportZxCli, ModuleThePlayerDoesNotFitWithIsRefusedWithTheSizes)
{
    // 65,280 bytes leave only 256 below 65,536, too few for the player.
    auto big = test::moduleOfImageSize(65280);
    const fs::path in = dir_ / "big.zk2";
    ASSERT_TRUE(SaveModuleFile(in.string(), *big, nullptr, SaveFormat::Text).ok());
    std::vector<uint8_t> image;
    ASSERT_TRUE(CompilePT3Module(image, *big));
    const ZxPlayer p = ZxPlayerForSong(image);
    const std::string sizes = "Cannot export: Size of module with player exceeds 65536 RAM size.\nPlayer "
        + GroupedDigits(p.codeLength) + " bytes code, " + GroupedDigits(p.varsLength)
        + " bytes variables; module 65,280 bytes: " + GroupedDigits(p.codeLength + p.varsLength + 65280)
        + " bytes, 65,536 from 0000 to FFFF.\n";
    for (const char* name : { "big.tap", "big.ay", "big.$c" }) {
        const fs::path out = dir_ / name;
        const auto r = test::runCli("export '" + in.string() + "' '" + out.string() + "'");
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_EQ(r.out, "zelvik-cli: " + out.string() + ": " + sizes) << name;
        EXPECT_FALSE(fs::exists(out)) << name;
    }
    const auto cost = test::runCli("export '" + in.string() + "' --cost");
    EXPECT_EQ(cost.status, 1);
    // With --cost there is no output path, so the message names the input instead.
    EXPECT_EQ(cost.out, "zelvik-cli: " + in.string() + ": " + sizes);
    // Without the player it still goes.
    EXPECT_EQ(test::runCli("export '" + in.string() + "' '" + (dir_ / "big.$m").string() + "'").status, 0);
    EXPECT_NE(test::runCli("export '" + in.string() + "' --format hobeta-module --cost").status, 0);
}

} // namespace
} // namespace zk
