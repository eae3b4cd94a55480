// Batches: render, export and convert with --out-dir over a folder that mixes
// good modules of several formats with damaged files, folders, links and a
// name collision; the same bytes whatever the number of jobs; Ctrl+C in the
// middle; and the scale-out recipe with GNU parallel.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <set>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>

#include "core/module.h"
#include "formats/module_loader.h"
#include "formats/text_module.h"
#include "run_cli.h"
#include "tests/formats/pt2_layout.h"
#include "tests/formats/stc_layout.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace zk;

namespace {

using test::CliRun;
using test::slurp;
using test::spit;

// One pattern of `lines` lines at speed 3 with a note on channel A.
std::unique_ptr<TModule> song(const std::string& title, int note, int lines = 64)
{
    auto m = NewModule();
    m->Title = title;
    m->Author = "Batch";
    auto& s = m->ensureSample(1);
    s.Ticks[0].Amplitude = 15;
    s.Ticks[0].ToneOn = true;
    auto& p = m->ensurePattern(0);
    p.Length = lines;
    p.Lines[0].Channel[0].Note = note;
    p.Lines[0].Channel[0].Sample = 1;
    m->Positions.Length = 1;
    return m;
}

std::string pt3Bytes(const TModule& m)
{
    const auto bytes = BuildModuleFile(m, nullptr, SaveFormat::PT3);
    return std::string(bytes->begin(), bytes->end());
}

std::string stcBytes()
{
    using Bytes = std::vector<uint8_t>;
    test::StcFile f;
    f.positions = { { 1, 0 }, { 1, 12 } };
    f.patterns[1]
        = { Bytes { 0xA1, 0x60, 0x72, 0x10, 0x5F, 0x80, 0xFF }, Bytes { 0xA1, 0x81 }, Bytes { 0xA1, 0x81 } };
    f.samples = { { 0, 1, 32 }, { 1, 0, 0, 9 } };
    std::vector<uint8_t> bytes;
    f.build(&bytes);
    return std::string(bytes.begin(), bytes.end());
}

std::string pt2Bytes()
{
    test::Pt2 f(4, 0, { 0 }, "PT2 SONG");
    f.sample(1, { 2, 1, 0xFC, 0xC1, 0x23, 0x03, 0x52, 0x10 });
    f.patternTable(1);
    f.stream(0, 0, { 0xE1, 0x80 + 36, 0x00 });
    f.stream(0, 1, { 0x70 });
    f.stream(0, 2, { 0x70 });
    return std::string(f.b.data().begin(), f.b.data().end());
}

// Every file below `dir`, relative, with its bytes.
std::map<std::string, std::string> contents(const fs::path& dir)
{
    std::map<std::string, std::string> files;
    if (fs::exists(dir))
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.is_regular_file())
                files[fs::relative(e.path(), dir).string()] = slurp(e.path());
    return files;
}

// The lines of the output, in order.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> all;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        all.push_back(line);
    return all;
}

bool says(const CliRun& r, const std::string& text)
{
    return r.out.find(text) != std::string::npos;
}

class Batch : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = test::freshFolder("zk_batch");
        fs::create_directories(dir / "in/more");
    }
    void TearDown() override { fs::remove_all(dir); }
    CliRun cli(const std::string& args) { return test::runCli(args, "cd " + dir.string() + " && "); }

    // The archive: good modules of three formats, a pair, a copy under
    // another name and a link to one; a truncated module, a file that is no
    // music, a folder, a dangling link; and two modules whose outputs would
    // collide, kept apart from the others.
    void makeArchive()
    {
        spit(dir / "in/one.zk2", TextModuleFileText(*song("One", 36), nullptr, {}));
        spit(dir / "in/two.pt3", pt3Bytes(*song("Two \xE9\x01", 40, 32)));
        spit(dir / "in/copy.pt3", slurp(dir / "in/two.pt3"));
        spit(dir / "in/three.stc", stcBytes());
        spit(dir / "in/four.pt2", pt2Bytes());
        spit(dir / "in/pair.zk2", TextModuleFileText(*song("Left", 36), song("Right", 43).get(), {}));
        fs::create_symlink("one.zk2", dir / "in/link.zk2");
        const std::string pt3 = slurp(dir / "in/two.pt3");
        spit(dir / "in/cut.pt3", pt3.substr(0, 12));
        spit(dir / "in/notes.txt", "not a module\n");
        fs::create_directory(dir / "in/folder.pt3");
        fs::create_symlink("nowhere.pt3", dir / "in/gone.pt3");
        spit(dir / "in/same.zk2", TextModuleFileText(*song("Same", 48), nullptr, {}));
        spit(dir / "in/more/same.pt3", pt3Bytes(*song("Same too", 50)));
    }
    const std::vector<std::string> good { "one", "two", "copy", "three", "four", "pair", "link" };
    const std::vector<std::string> bad { "in/cut.pt3", "in/notes.txt", "in/folder.pt3", "in/gone.pt3" };
    const std::string inputs
        = "in/one.zk2 in/two.pt3 in/copy.pt3 in/three.stc in/four.pt2 in/pair.zk2 in/link.zk2 "
          "in/cut.pt3 in/notes.txt in/folder.pt3 in/gone.pt3";
    const std::string collision = " in/same.zk2 in/more/same.pt3";
    fs::path dir;
};

} // namespace

TEST_F(Batch, MixedArchiveGivesTheGoodOutputsAndNamesEveryFailure)
{
    makeArchive();
    struct Case {
        std::string command; // before --out-dir
        std::string extension;
        std::string verb;
        bool stems = false;
        bool named = false; // the file holds its own name
        bool pairInTwo = false; // a pair's second chip goes to NAME-2
    } cases[] = {
        { "render --seconds 0.5", ".wav", "rendered" },
        { "render --seconds 0.25 --format flac", ".flac", "rendered" },
        { "render --seconds 0.25 --stems", ".wav", "rendered", true },
        { "convert --to zk2", ".zk2", "converted" },
        { "export --format vgm", ".vgm", "exported" },
        { "export --format psg", ".psg", "exported", false, false, true },
        { "export --format ym", ".ym", "exported", false, false, true },
        { "export --format tap --address 0x8000", ".tap", "exported", false, true },
        { "export --format hobeta", ".$c", "exported", false, true },
        { "export --format hobeta-module", ".$m", "exported", false, true },
        { "export --format ay", ".ay", "exported" },
        { "export --format scl", ".scl", "exported", false, true },
        { "export --format sndh", ".sndh", "exported" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        fs::remove_all(dir / "out");
        const auto before = contents(dir / "in");
        // Two outputs that would be one stop the batch before any work.
        const CliRun refused = cli(c.command + " --out-dir out --jobs 4 " + inputs + collision);
        EXPECT_EQ(refused.status, 1) << refused.out;
        EXPECT_TRUE(
            says(refused, "zelvik-cli: in/same.zk2 and in/more/same.pt3 would both be written to out/same"))
            << refused.out;
        EXPECT_FALSE(fs::exists(dir / "out"));

        const CliRun r = cli(c.command + " --out-dir out --jobs 4 " + inputs);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_TRUE(says(r, "7 of 11 " + c.verb + "; 4 failed:")) << r.out;
        // Each bad file has its line with the reason, and the summary names it.
        for (const std::string& f : bad) {
            EXPECT_TRUE(says(r, "zelvik-cli: " + f + ": ")) << f << "\n" << r.out;
            EXPECT_TRUE(says(r, "\n  " + f + "\n")) << f << "\n" << r.out;
        }
        EXPECT_TRUE(says(r, "in/folder.pt3: Cannot read file \"in/folder.pt3\": Is a directory")) << r.out;
        EXPECT_TRUE(says(r, "in/gone.pt3: Cannot read file \"in/gone.pt3\": No such file")) << r.out;
        // The good ones, and nothing else: no half-written file, no temporary.
        std::set<std::string> expected;
        for (const std::string& g : good)
            if (!c.stems) {
                expected.insert(g + c.extension);
                if (c.pairInTwo && g == "pair")
                    expected.insert("pair-2" + c.extension);
            } else
                for (const char* stem : g == "pair"
                        ? std::vector<const char*> { "1A", "1B", "1C", "2A", "2B", "2C", "mix" }
                        : std::vector<const char*> { "A", "B", "C", "mix" })
                    expected.insert(g + "-" + stem + c.extension);
        std::set<std::string> written;
        for (const auto& [name, bytes] : contents(dir / "out")) {
            written.insert(name);
            EXPECT_GT(bytes.size(), 16u) << name;
        }
        EXPECT_EQ(written, expected) << r.out;
        EXPECT_EQ(contents(dir / "in"), before);
        // A copy gives the same bytes as its original.
        if (!c.stems && !c.named) {
            EXPECT_TRUE(
                slurp(dir / "out" / ("copy" + c.extension)) == slurp(dir / "out" / ("two" + c.extension)));
        }
    }
}

TEST_F(Batch, FourJobsWriteAndPrintWhatOneJobDoes)
{
    makeArchive();
    for (const std::string command : { "render --seconds 1", "render --seconds 0.5 --stems --format flac",
             "render --seconds 0.5 --format ogg", "export --format vgm", "export --format tap", "convert" }) {
        SCOPED_TRACE(command);
        fs::remove_all(dir / "out");
        const CliRun four = cli(command + " --out-dir out --jobs 4 " + inputs);
        const auto byFour = contents(dir / "out");
        fs::remove_all(dir / "out");
        const CliRun one = cli(command + " --out-dir out --jobs 1 " + inputs);
        EXPECT_EQ(four.status, one.status);
        EXPECT_EQ(lines(four.out), lines(one.out));
        EXPECT_FALSE(byFour.empty());
        EXPECT_TRUE(byFour == contents(dir / "out")) << "the files differ";
    }
}

TEST_F(Batch, ExitStatusSaysWhetherAnyFailedOrTheCommandWasWrong)
{
    makeArchive();
    struct Case {
        std::string args;
        int status;
        std::string says;
    } cases[] = {
        { "render --seconds 0.1 --out-dir out in/one.zk2 in/two.pt3", 0, "2 of 2 rendered\n" },
        { "export --format psg --out-dir out in/one.zk2 in/cut.pt3", 1,
            "1 of 2 exported; 1 failed:\n  in/cut.pt3\n" },
        { "render --out-dir out --jobs 0 in/one.zk2", 2, "--jobs takes a whole number from 1 to 1024" },
        { "render --out-dir out -o x.wav in/one.zk2", 2, "not both" },
        { "render --out-dir out --format wma in/one.zk2", 2, "wma" },
        { "export --out-dir out in/one.zk2", 2, "give --format NAME with --out-dir" },
        { "export --out-dir out --format tap --address 70000 in/one.zk2", 2, "--address takes" },
        { "convert --out-dir out", 2, "no files given" },
        { "render --out-dir", 2, "--out-dir needs a value" },
        // The first failure stops the batch: nothing after it is started.
        { "convert --fail-fast --jobs 1 --out-dir out in/cut.pt3 in/one.zk2 in/two.pt3", 1,
            "stopped at the first failure (--fail-fast): 2 not tried" },
    };
    for (const Case& c : cases) {
        fs::remove_all(dir / "out");
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        EXPECT_TRUE(says(r, c.says)) << c.args << "\n" << r.out;
        if (c.status == 2) {
            EXPECT_FALSE(fs::exists(dir / "out")) << c.args;
        }
    }
    EXPECT_TRUE(
        cli("render --help").out.find("exit status: 0 every FILE done, 1 some failed, 2 a usage error")
        != std::string::npos);
}

// A batch holds what its jobs work on, not what its files were: 24 times
// the files take no more memory (each module it kept would add some 80 KiB).
TEST_F(Batch, MemoryStaysWithThePoolWhateverTheFiles)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' own memory hides the batch's";
#endif
    const std::string module = slurp(fs::path(ZK_SOURCE_DIR) / "resources/demo.zk2");
    std::vector<std::string> args { "render", "--jobs", "2", "--seconds", "2", "--out-dir",
        (dir / "out").string() };
    std::vector<std::string> few = args, many = args;
    for (int i = 0; i < 96; ++i) {
        const fs::path file = dir / ("in/song" + std::to_string(i) + ".zk2");
        spit(file, module);
        (i < 4 ? few : many).push_back(file.string());
        if (i < 4)
            many.push_back(file.string());
    }
    const long fewKiB = test::peakKiB(few);
    fs::remove_all(dir / "out");
    const long manyKiB = test::peakKiB(many);
    ASSERT_GT(fewKiB, 0);
    ASSERT_GT(manyKiB, 0);
    EXPECT_LT(manyKiB, fewKiB + 4096) << "4 files: " << fewKiB << " KiB, 96 files: " << manyKiB << " KiB";
}

// Ctrl+C while four renders write at once: the files already finished are
// complete, and no temporary is left of those being written.
TEST_F(Batch, InterruptLeavesFinishedFilesCompleteAndNoTemporary)
{
    // Long enough that the first files finish while the next are written.
    std::vector<std::string> args { std::string(ZK_BINARY_DIR) + "/zelvik-cli", "render", "--seconds", "3000",
        "--rate", "8000", "--bits", "8", "--channels", "1", "--jobs", "4", "--out-dir",
        (dir / "out").string() };
    spit(dir / "in/a.zk2", TextModuleFileText(*song("A", 36), nullptr, {}));
    for (int i = 0; i < 12; ++i) {
        const fs::path file = dir / ("in/song" + std::to_string(i) + ".zk2");
        fs::copy_file(dir / "in/a.zk2", file);
        args.push_back(file.string());
    }
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    // Wait until a file is finished and others are being written.
    auto count = [&](bool temporaries) {
        size_t n = 0;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir / "out", ec))
            n += (e.path().filename().string().find(".zk") != std::string::npos) == temporaries;
        return n;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while ((count(false) == 0 || count(true) == 0) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GT(count(true), 0u) << "no render in progress to interrupt";
    ::kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;

    EXPECT_EQ(count(true), 0u) << "a temporary file is left";
    ASSERT_GT(count(false), 0u);
    // Each WAV that is there is whole: its header counts every byte.
    for (const auto& e : fs::directory_iterator(dir / "out")) {
        const std::string bytes = slurp(e.path());
        ASSERT_GE(bytes.size(), 44u);
        const uint32_t riff = static_cast<uint8_t>(bytes[4]) | static_cast<uint8_t>(bytes[5]) << 8
            | static_cast<uint8_t>(bytes[6]) << 16
            | static_cast<uint32_t>(static_cast<uint8_t>(bytes[7])) << 24;
        EXPECT_EQ(riff + 8u, bytes.size()) << e.path();
    }
}

// The README's recipe for several machines, with two "hosts" that are this
// one: one file per job, each job its own process, the results gathered
// into a tree that mirrors the archive's.
TEST_F(Batch, ParallelOverHostsGathersEveryResult)
{
    if (std::system("command -v parallel >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "GNU parallel is not installed";
    makeArchive();
    const auto before = contents(dir / "in");
    // "find in" also lists the folders: each is a job that fails.
    const std::string recipe = "find in | parallel --will-cite --sshlogin 2/:,2/: --joblog jobs.log"
                               " --transferfile {} --return out/{//}/{/.}.flac --cleanup "
        + std::string(ZK_BINARY_DIR)
        + "/zelvik-cli render --jobs 1 --seconds 0.2 --format flac --out-dir out/{//} {}"
          " >/dev/null 2>&1; awk -F'\\t' 'NR > 1 && $7 != 0 { print $9 }' jobs.log";
    const CliRun r = test::runCommand("cd " + dir.string() + " && " + recipe);
    // The failed jobs' command lines, by the file each ends with.
    std::set<std::string> failed;
    for (const std::string& line : lines(r.out))
        failed.insert(line.substr(line.rfind(' ') + 1));
    std::set<std::string> expectedFailures(bad.begin(), bad.end());
    expectedFailures.insert({ "in", "in/more" });
    EXPECT_EQ(failed, expectedFailures) << r.out;
    std::set<std::string> written;
    for (const auto& [name, bytes] : contents(dir / "out"))
        written.insert(name);
    std::set<std::string> expected { "in/same.flac", "in/more/same.flac" };
    for (const std::string& g : good)
        expected.insert("in/" + g + ".flac");
    EXPECT_EQ(written, expected) << r.out;
    EXPECT_EQ(contents(dir / "in"), before);
}
