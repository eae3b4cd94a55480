// End-to-end checks of zelvik-cli: the binary is run as a user would.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/module.h"
#include "core/song_time.h"
#include "formats/text_module.h"
#include "run_cli.h"

namespace fs = std::filesystem;
using namespace zk;

namespace {

using test::CliRun;

// Exit status and printed text come back together in one CliRun; the tests look for error messages
// in the same `out` as normal results.
CliRun cli(const std::string& args)
{
    return test::runCli(args);
}

using test::slurp;
using test::spit;

// One 64-line pattern at speed 3 (192 ticks): a note with an envelope shape
// on line 0, a release on line 8.
std::unique_ptr<TModule> smallSong()
{
    auto m = NewModule();
    m->Title = "Small";
    m->Author = "Tests";
    auto& s = m->ensureSample(1);
    // Two sample ticks looping from 0: the amplitudes alternate 15, 12, and only the first tick of
    // each pair has the envelope on.
    s.Length = 2;
    s.Loop = 0;
    s.Ticks[0].Amplitude = 15;
    s.Ticks[0].ToneOn = true;
    s.Ticks[0].EnvelopeOn = true;
    s.Ticks[1].Amplitude = 12;
    s.Ticks[1].ToneOn = true;
    // Length and speed are left at the defaults of a new module; the 192 ticks expected below are
    // 64 lines times 3 ticks, so changing either default breaks those tests.
    auto& p = m->ensurePattern(0);
    auto& c = p.Lines[0].Channel[0];
    c.Note = 36;
    c.Sample = 1;
    c.EnvelopeType = 10;
    p.Lines[0].Envelope = 0x123;
    p.Lines[8].Channel[0].Note = NoteRelease;
    m->Positions.Length = 1;
    m->Positions.Pattern[0] = 0;
    return m;
}

// Every test gets a fresh folder with the small song saved as text, so files written by one test
// cannot satisfy the checks of another.
class Cli : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = test::freshFolder("zk_cli");
        song = dir / "song.zk2";
        spit(song, TextModuleFileText(*smallSong(), nullptr, {}));
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir, song;
};

} // namespace

TEST_F(Cli, InfoShowsHeaderAndLength)
{
    CliRun r = cli("info " + song.string());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Title: Small"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Author: Tests"), std::string::npos);
    EXPECT_NE(r.out.find("Positions: 1 (loop 0)"), std::string::npos);
    EXPECT_NE(r.out.find("Speed: 3 / 244"), std::string::npos);
    // 192 ticks at about 48.828 ticks a second last 3.93 s, so 0:04 also shows that the seconds
    // are not simply cut off.
    EXPECT_NE(r.out.find("Length: 192 ticks (0:04)"), std::string::npos);
}

TEST_F(Cli, RegsPrintsOneLinePerTickWithShapeOnlyWhenWritten)
{
    CliRun r = cli("regs " + song.string());
    ASSERT_EQ(r.status, 0) << r.out;
    std::istringstream lines(r.out);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        int tick, chip;
        f >> tick >> chip;
        std::vector<std::string> regs;
        // The registers are read as text because they are two-digit hexadecimal, such as "0A".
        for (std::string v; f >> v;)
            regs.push_back(v);
        // Must stop the test on a short line, since registers up to index 13 are read below.
        ASSERT_EQ(regs.size(), 14u) << line;
        EXPECT_EQ(tick, count);
        EXPECT_EQ(chip, 1);
        EXPECT_EQ(regs[13], count == 0 ? "0A" : "FF") << line;
        if (count == 0) {
            // The envelope period 0x123 is split into its low byte, 23, and its high byte, 01.
            EXPECT_EQ(regs[11], "23");
            EXPECT_EQ(regs[12], "01");
            EXPECT_EQ(regs[8], "1F"); // volume 15, amplitude 15, envelope bit
        }
        ++count;
    }
    EXPECT_EQ(count, 192);
}

TEST_F(Cli, RenderWritesWavOfTheSongLength)
{
    fs::path wav = dir / "out.wav";
    CliRun r = cli("render " + song.string() + " -o " + wav.string()
        + " --bits 8 --channels 1 --rate 22050 --mode performance");
    ASSERT_EQ(r.status, 0) << r.out;
    std::string w = slurp(wav);
    ASSERT_GT(w.size(), 44u);
    EXPECT_EQ(w.substr(0, 4), "RIFF");
    EXPECT_EQ(w.substr(8, 8), "WAVEfmt ");
    // WAV fields are little-endian; the casts keep bytes from 0x80 up from turning negative where
    // char is signed.
    auto u16 = [&](size_t o) { return static_cast<uint8_t>(w[o]) | static_cast<uint8_t>(w[o + 1]) << 8; };
    auto u32 = [&](size_t o) { return static_cast<uint32_t>(u16(o) | u16(o + 2) << 16); };
    EXPECT_EQ(u16(22), 1); // channels
    EXPECT_EQ(u32(24), 22050u); // rate
    EXPECT_EQ(u16(34), 8); // bits
    // Rounding happens for each tick, not once for the song: 192 * 452 = 86784 frames, while the
    // unrounded rate would give about 86704. With 8-bit mono a frame is one byte, so this is the
    // data size too.
    uint32_t samplesPerTick = 452; // round(22050 / 48.828)
    EXPECT_EQ(u32(40), 192 * samplesPerTick);
    EXPECT_EQ(w.size(), 44 + u32(40));
}

TEST_F(Cli, ConvertRoundTripsThroughPt3)
{
    fs::path pt3 = dir / "song.pt3", back = dir / "back.zk2";
    ASSERT_EQ(cli("convert " + song.string() + " " + pt3.string()).status, 0);
    ASSERT_EQ(cli("convert " + pt3.string() + " " + back.string()).status, 0);
    // Compares the register output, not the files, so the round trip may change the text as long
    // as every tick plays the same.
    EXPECT_EQ(cli("regs " + song.string()).out, cli("regs " + back.string()).out);
}

TEST_F(Cli, BadInputNamesTheFileAndWritesNothing)
{
    fs::path junk = dir / "junk.zk2", out = dir / "out.pt3";
    spit(junk, "this is no module\r\n");
    // An existing target must survive a failed conversion, so the output may not be opened for
    // writing before the input has loaded.
    spit(out, "keep me");
    for (const std::string cmd : { "info", "regs" }) {
        CliRun r = cli(cmd + " " + junk.string());
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.out.find(junk.string() + ": Module not found"), std::string::npos) << r.out;
    }
    CliRun c = cli("convert " + junk.string() + " " + out.string());
    EXPECT_NE(c.status, 0);
    EXPECT_EQ(slurp(out), "keep me");
    CliRun w = cli("render " + junk.string() + " -o " + (dir / "x.wav").string());
    EXPECT_NE(w.status, 0);
    EXPECT_FALSE(fs::exists(dir / "x.wav"));
    CliRun missing = cli("info " + (dir / "absent.pt3").string());
    EXPECT_NE(missing.status, 0);
    EXPECT_NE(missing.out.find("absent.pt3"), std::string::npos);
}

TEST_F(Cli, TextModuleErrorsCarryTheLine)
{
    std::string text = TextModuleFileText(*smallSong(), nullptr, {});
    size_t at = text.find("Speed=");
    // Needed before the replace, which throws when given npos.
    ASSERT_NE(at, std::string::npos);
    // Puts an x in front of the number, so "Speed=3" becomes "Speed=x3" and no line moves.
    text.replace(at, 6, "Speed=x");
    fs::path bad = dir / "bad.zk2";
    spit(bad, text);
    CliRun r = cli("info " + bad.string());
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("(line: "), std::string::npos) << r.out;
}

// No fixture: the module files named here are never created, so status 2 shows that the arguments
// are refused before any input is read.
TEST(CliOptions, RangesAndHelp)
{
    struct Case {
        std::string args;
        int status;
        std::string says;
    };
    const Case cases[] = {
        { "render x.zk2 -o y.wav --volume 65", 2, "--volume takes a whole number from 0 to 64" },
        { "render x.zk2 -o y.wav --filter 100", 2, "power of two" },
        { "render x.zk2 -o y.wav --alloc xyz", 2, "--alloc takes mono" },
        { "convert a.stc b.txt", 2, ".zk2 or .pt3" },
        { "convert x.fxm y.pt3 --fxm-noise-mask 2", 2, "one of 0, 1, 3, 7, 15, 31" },
        { "frobnicate", 2, "unknown command" },
        { "render --help", 0, "--seconds" },
        { "info --help", 0, "usage: zelvik-cli info" },
        { "regs --help", 0, "FF" },
        { "convert --help", 0, "--split" },
    };
    for (const auto& c : cases) {
        CliRun r = cli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
    }
}
