// What every command shares: one form of message, "--" ending the options,
// the notes of a damaged file kept short, and numbers out of range refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <unistd.h>

#include "formats/text_module.h"
#include "run_cli.h"
#include "tests/formats/stp_layout.h"

namespace fs = std::filesystem;
using namespace zk;

namespace {

using test::CliRun;
using test::slurp;
using test::spit;

class CommandLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = test::freshFolder("zk_cmdline");
        auto m = NewModule();
        m->ensureSample(1).Ticks[0].Amplitude = 15;
        auto& c = m->ensurePattern(0).Lines[0].Channel[0];
        c.Note = 30;
        c.Sample = 1;
        m->Positions.Length = 1;
        spit(dir / "song.zk2", TextModuleFileText(*m, nullptr, {}));
    }
    void TearDown() override { fs::remove_all(dir); }
    CliRun cli(const std::string& args) { return test::runCli(args, "cd " + dir.string() + " && "); }
    size_t files() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {})); }
    fs::path dir;
};

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

// Every failure of every command is one line that starts the same way and
// names the file it is about.
TEST_F(CommandLine, EveryMessageStartsWithTheProgramAndTheFile)
{
    spit(dir / "junk.pt3", "no module");
    fs::create_directory(dir / "folder.psg");
    struct Case {
        std::string args;
        std::string says; // what follows "zelvik-cli: "
    } cases[] = {
        { "info junk.pt3", "junk.pt3: " },
        { "regs absent.pt3", "absent.pt3: Cannot read file" },
        { "render absent.pt3 -o x.wav", "absent.pt3: Cannot read file" },
        { "convert junk.pt3 x.zk2", "junk.pt3: " },
        { "convert --out-dir d junk.pt3", "junk.pt3: " },
        { "export song.zk2 folder.psg", "folder.psg: Cannot write file \"folder.psg\": Is a directory" },
        { "export song.zk2 folder.psg --format sndh", "folder.psg: Cannot write file" },
        { "export song.zk2 folder.psg --format ay", "folder.psg: Cannot write file" },
        { "render song.zk2 -o song.zk2", "song.zk2: the output \"song.zk2\" is the input" },
        { "render song.zk2 -o x.wav --volume 99", "--volume takes a whole number" },
        { "frobnicate", "unknown command" },
    };
    for (const auto& c : cases) {
        const CliRun r = cli(c.args);
        EXPECT_NE(r.status, 0) << c.args;
        const auto lines = linesOf(r.out);
        ASSERT_FALSE(lines.empty()) << c.args;
        EXPECT_EQ(lines.front().rfind("zelvik-cli: " + c.says, 0), 0u) << c.args << "\n" << r.out;
    }
}

// A file whose name starts with '-' is named after "--", in every command.
TEST_F(CommandLine, DoubleDashEndsTheOptions)
{
    fs::copy_file(dir / "song.zk2", dir / "-song.zk2");
    struct Case {
        std::string args;
        std::string writes; // "" when the command writes nothing
    } cases[] = {
        { "info -- -song.zk2", "" },
        { "regs --ticks 2 -- -song.zk2", "" },
        { "convert -- -song.zk2 -out.pt3", "-out.pt3" },
        { "render --seconds 1 -o -x.wav -- -song.zk2", "-x.wav" },
        { "export -- -song.zk2 -dump.vgm", "-dump.vgm" },
        { "export --loops 2 -- -song.zk2 -dump.ym", "-dump.ym" },
        { "export -- -song.zk2 -player.ay", "-player.ay" },
        { "export --format sndh -- -song.zk2 -st.sndh", "-st.sndh" },
        // "--" as an option's value is that value.
        { "export song.zk2 tagged.vgm --comment --", "tagged.vgm" },
    };
    for (const auto& c : cases) {
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.status, 0) << c.args << "\n" << r.out;
        if (!c.writes.empty()) {
            EXPECT_TRUE(fs::is_regular_file(dir / c.writes)) << c.args;
        }
    }
    // Without "--" such a name is an unknown option, and the message says what to do.
    const CliRun r = cli("info -song.zk2");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("goes after --"), std::string::npos) << r.out;
}

// A damaged module may give dozens of notes: ten are shown and the rest counted.
TEST_F(CommandLine, ImportNotesBeyondTenAreCountedInOneLine)
{
    test::Stp f(6, 0, { { 0, 0 } }, 1);
    std::initializer_list<uint8_t> stream
        = { 0x61, 0x25, 0x62, 0x25, 0x63, 0x25, 0x64, 0x25, 0x65, 0x25, 0x66, 0x25, 0x67, 0x25, 0x68, 0x25,
              0x69, 0x25, 0x6A, 0x25, 0x6B, 0x25, 0x6C, 0x25, 0x6D, 0x25, 0x6E, 0x25, 0x6F, 0x25, 0x00 };
    f.stream(0, 0, stream);
    f.stream(0, 1, { 0x00 });
    f.stream(0, 2, { 0x00 });
    for (int s = 0; s < 15; ++s)
        f.sample(s, { 0xFF, 0 }); // no loop, length 0: one note each
    const auto& bytes = f.b.data();
    spit(dir / "damaged.stp", std::string(bytes.begin(), bytes.end()));

    // 18 notes: a line without an end, 15 samples of length 0, the last
    // sample cut short by the file's end, and the damaged-file warning.
    struct Case {
        std::string cmd, noteStart;
    } cases[] = {
        { "convert damaged.stp out.zk2", "zelvik-cli: damaged.stp: " },
        { "info damaged.stp", "Import note: " },
    };
    for (const auto& c : cases) {
        const CliRun r = cli(c.cmd);
        ASSERT_EQ(r.status, 0) << c.cmd << "\n" << r.out;
        std::vector<std::string> notes;
        for (const auto& l : linesOf(r.out))
            if (l.rfind(c.noteStart, 0) == 0)
                notes.push_back(l.substr(c.noteStart.size()));
        ASSERT_EQ(notes.size(), 11u) << c.cmd << "\n" << r.out;
        EXPECT_EQ(notes.back(), "8 more import notes not shown") << c.cmd;
    }
}

// Each number is checked against what it stands for, never wrapped.
TEST_F(CommandLine, NumbersOutOfRangeAreRefusedAndWriteNothing)
{
    struct Case {
        std::string args;
        std::string says;
    } cases[] = {
        { "export song.zk2 out.ay --address 70000", "--address takes an address from 0 to 65535" },
        { "export song.zk2 out.ay --address 0xFFFFF", "--address takes an address from 0 to 65535" },
        { "export song.zk2 out.tap --address 65536", "--address takes an address from 0 to 65535" },
        { "export song.zk2 out.scl --address 99999999999999999999", "--address takes an address" },
        { "export song.zk2 out.ay --address -1", "--address takes an address" },
        { "export song.zk2 out.psg --int-freq 2000001", "--int-freq takes a whole number" },
        { "export song.zk2 out.vgm --loops 1001", "--loops takes a whole number" },
        { "export song.zk2 out.sndh --clock 999999", "--clock takes a whole number" },
        { "render song.zk2 -o out.wav --seconds 1e9", "--seconds takes a number" },
        { "render song.zk2 -o out.wav --rate 9999999999999999999999", "--rate takes a whole number" },
        { "regs song.zk2 --ticks 100000001", "--ticks takes a whole number" },
        { "play song.zk2 --from 256", "--from takes a whole number" },
        { "play song.zk2 --buffers 11", "--buffers takes a whole number" },
        { "convert x.fxm y.pt3 --fxm-tempo 256", "--fxm-tempo takes a whole number" },
    };
    const size_t before = files();
    for (const auto& c : cases) {
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
    }
    EXPECT_EQ(files(), before);
    // The highest address is taken (and lowered so that the export fits).
    const CliRun top = cli("export song.zk2 out.ay --address 0xFFFF");
    EXPECT_EQ(top.status, 0) << top.out;
}

} // namespace
