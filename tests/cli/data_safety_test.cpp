// zelvik-cli never destroys what it reads or what it would replace: a
// refusal names the file and the reason, exits non-zero, writes nothing and
// removes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "formats/module_loader.h"
#include "formats/text_module.h"
#include "run_cli.h"
#include "tests/formats/sized_module.h"

namespace fs = std::filesystem;
using namespace zk;

namespace {

using test::CliRun;

using test::slurp;
using test::snapshot;

// Writes bytes, making the folders on the way.
void spit(const fs::path& p, const std::string& bytes)
{
    // A folder that already exists is no error here, so one call serves both files straight in the
    // test folder and files in new ones such as A/ or conv/.
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary);
    f << bytes;
}

// Returns the text of a one-position song whose single note plays sample 1, made first so the note
// has something to sound. Tests pass different notes, such as 30 and 31, to get inputs that differ
// in content.
std::string songText(int note)
{
    auto m = NewModule();
    m->ensureSample(1).Ticks[0].Amplitude = 15;
    auto& c = m->ensurePattern(0).Lines[0].Channel[0];
    c.Note = note;
    c.Sample = 1;
    m->Positions.Length = 1;
    return TextModuleFileText(*m, nullptr, {});
}

// Each test starts in an empty folder and has it removed afterwards. Tests can therefore count or
// compare everything snapshot() sees, folders included, and a stray output or temporary file shows
// up as a difference.
class CliSafety : public ::testing::Test {
protected:
    void SetUp() override { dir = test::freshFolder("zk_cli_safety"); }
    void TearDown() override { fs::remove_all(dir); }
    // Runs zelvik-cli in the test folder, so file names stay short.
    CliRun cli(const std::string& args, const std::string& before = "")
    {
        // The text in before is joined on as it is, after the cd and ahead of the program, so it
        // must bring its own ending: "timeout 120 " with a space to wrap the program, "ulimit -f
        // 1; " with a semicolon to limit the shell that starts it.
        return test::runCli(args, "cd " + dir.string() + " && " + before);
    }
    fs::path dir;
};

} // namespace

TEST_F(CliSafety, PairWhoseImageTheTrailerCannotDescribeIsNotWritten)
{
    // The first module's image is as large as PT3MaxImageSize, and a second module has to follow
    // it. The old out.pt3 is there to show that the refusal comes before the output is touched.
    auto full = test::moduleOfImageSize(PT3MaxImageSize);
    auto small = NewModule();
    small->Positions.Length = 1;
    spit(dir / "pair.zk2", TextModuleFileText(*full, small.get(), {}));
    spit(dir / "out.pt3", "keep me");
    CliRun r = cli("convert pair.zk2 out.pt3");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(PT3SizeLimitMessage), std::string::npos) << r.out;
    EXPECT_EQ(slurp(dir / "out.pt3"), "keep me");
    // Just pair.zk2 and out.pt3 may remain; a temporary file left behind would make three.
    EXPECT_EQ(snapshot(dir).size(), 2u);
}

TEST_F(CliSafety, BatchOutputsThatCollideAreRefusedBeforeAnyWrite)
{
    spit(dir / "A/song.stc", "an stc");
    spit(dir / "B/song.pt3", "a pt3");
    spit(dir / "B/song.pt2", "a pt2");
    spit(dir / "A/one.zk2", songText(30));
    spit(dir / "A/one-1.zk2", songText(31));
    struct Case {
        std::string args;
        std::string says;
    } cases[] = {
        { "convert --out-dir D A/song.stc B/song.pt3 B/song.pt2",
            "A/song.stc and B/song.pt3 would both be written to D/song.pt3" },
        // Converting into an input's folder would replace that input.
        { "convert --out-dir B B/song.pt2 B/song.pt3",
            "the output \"B/song.pt3\" is the input \"B/song.pt3\"" },
        { "convert --out-dir B A/song.stc B/song.pt3",
            "the output \"B/song.pt3\" is the input \"B/song.pt3\"" },
        { "convert --split --out-dir D A/one.zk2 A/one-1.zk2",
            "A/one.zk2 and A/one-1.zk2 would both be written" },
        { "convert --out-dir D --to zk2 A/one.zk2 A/one.zk2",
            "A/one.zk2 and A/one.zk2 would both be written" },
    };
    // One snapshot serves all the cases, because each must leave the folder as it found it. Even
    // creating D would count as a change.
    const auto before = snapshot(dir);
    for (const auto& c : cases) {
        CliRun r = cli(c.args);
        EXPECT_EQ(r.status, 1) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
        EXPECT_EQ(snapshot(dir), before) << c.args;
    }

    // Inputs whose outputs differ still convert.
    CliRun ok = cli("convert --out-dir D A/one.zk2 A/one-1.zk2");
    // Without --split the two names refused above go to D/one.pt3 and D/one-1.pt3, so it is the
    // planned outputs that decide, not how alike the inputs look.
    EXPECT_EQ(ok.status, 0) << ok.out;
    EXPECT_NE(ok.out.find("2 of 2 converted"), std::string::npos) << ok.out;
    EXPECT_TRUE(fs::exists(dir / "D/one.pt3") && fs::exists(dir / "D/one-1.pt3"));
}

TEST_F(CliSafety, OutputThatIsAnInputIsRefused)
{
    spit(dir / "song.zk2", songText(30));
    // A real conversion makes song.pt3, so that later commands have a readable module as input.
    // The links below point to it, which is why a failure here ends the test.
    ASSERT_EQ(cli("convert song.zk2 song.pt3").status, 0);
    fs::create_symlink("song.pt3", dir / "link.wav");
    fs::create_symlink("song.pt3", dir / "link.pt3");
    // A hard link has no target to follow, so comparing resolved paths would not reveal that
    // hard.zk2 and song.zk2 are one file; the files' identity has to be compared.
    fs::create_hard_link(dir / "song.zk2", dir / "hard.zk2");
    fs::create_directory(dir / "sub");
    // The command names copy.pt3, but --split writes copy-1.pt3. The clash appears only when the
    // derived names are checked, not the argument as typed.
    fs::create_symlink("song.pt3", dir / "copy-1.pt3");
    fs::create_directory(dir / "stems");
    fs::create_symlink("../song.pt3", dir / "stems/song-mix.wav"); // the last of the stems
    fs::create_directory(dir / "batch");
    // A link's target is relative to the link's own folder, hence the "../". In the batch case
    // both inputs lead to batch/song.pt3, which is also the second input through this link; the
    // expected message is the one about the input.
    fs::create_symlink("../song.pt3", dir / "batch/song.pt3");
    struct Case {
        std::string args;
        std::string out, in;
    } cases[] = {
        { "render song.pt3 -o song.pt3", "song.pt3", "song.pt3" },
        { "render song.pt3 -o ./sub/../song.pt3", "./sub/../song.pt3", "song.pt3" },
        { "render song.pt3 -o link.wav", "link.wav", "song.pt3" },
        { "convert song.pt3 link.pt3", "link.pt3", "song.pt3" },
        { "convert song.zk2 hard.zk2", "hard.zk2", "song.zk2" },
        { "convert --split song.pt3 copy.pt3", "copy-1.pt3", "song.pt3" },
        { "render song.pt3 --stems -o stems", "stems/song-mix.wav", "song.pt3" },
        { "convert --out-dir batch song.zk2 song.pt3", "batch/song.pt3", "song.pt3" },
    };
    const auto before = snapshot(dir);
    for (const auto& c : cases) {
        CliRun r = cli(c.args);
        EXPECT_EQ(r.status, 1) << c.args << "\n" << r.out;
        // Both names must be quoted as the command spelled or derived them: the output stays
        // "./sub/../song.pt3" and is not shortened to the path it resolves to.
        EXPECT_NE(r.out.find("the output \"" + c.out + "\" is the input \"" + c.in + "\""), std::string::npos)
            << c.args << "\n"
            << r.out;
        EXPECT_EQ(snapshot(dir), before) << c.args;
    }
}

TEST_F(CliSafety, InputsThatAreNotRegularFilesAreRefusedWithoutWaiting)
{
    ASSERT_EQ(::mkfifo((dir / "pipe.pt3").c_str(), 0600), 0);
    fs::create_directory(dir / "folder.pt3");
    struct Case {
        std::string args;
        std::string says;
    } cases[] = {
        { "info pipe.pt3", "pipe.pt3: Cannot read file \"pipe.pt3\": not a regular file (a named pipe)" },
        { "info folder.pt3", "folder.pt3: Cannot read file \"folder.pt3\": Is a directory" },
        { "convert pipe.pt3 out.zk2", "not a regular file (a named pipe)" },
        { "render folder.pt3 -o out.wav", "Is a directory" },
        { "regs pipe.pt3", "not a regular file (a named pipe)" },
    };
    for (const auto& c : cases) {
        // A reader that opened the pipe would wait for a writer for ever.
        CliRun r = cli(c.args, "timeout 120 ");
        // When its time runs out, timeout exits with 124, so asking for exactly 1 also tells a
        // refusal by the program from a run that hung on the pipe.
        EXPECT_EQ(r.status, 1) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
    }
    EXPECT_EQ(snapshot(dir).size(), 2u);
}

TEST_F(CliSafety, SavingThroughALinkWritesItsTargetAndKeepsTheLink)
{
    spit(dir / "song.zk2", songText(30));
    // A symbolic link may be made before its target exists. Here the folder saved is added next
    // but song.pt3 is not, so the conversion has to create the file at the far end of the link.
    fs::create_symlink("saved/song.pt3", dir / "dangling.pt3");
    fs::create_directory(dir / "saved");
    fs::create_symlink("loop-b.pt3", dir / "loop-a.pt3");
    fs::create_symlink("loop-a.pt3", dir / "loop-b.pt3");

    CliRun r = cli("convert song.zk2 dangling.pt3");
    EXPECT_EQ(r.status, 0) << r.out;
    // Renaming a finished file over the link's own name would turn dangling.pt3 into a regular
    // file, which this check would catch.
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.pt3"));
    EXPECT_TRUE(fs::is_regular_file(dir / "saved/song.pt3"));

    CliRun loop = cli("convert song.zk2 loop-a.pt3");
    EXPECT_EQ(loop.status, 1) << loop.out;
    EXPECT_NE(loop.out.find("Cannot write file \"loop-a.pt3\": Too many levels of symbolic links"),
        std::string::npos)
        << loop.out;
    EXPECT_TRUE(fs::is_symlink(dir / "loop-a.pt3"));
}

TEST_F(CliSafety, SplitPairWritesBothFilesOrNeither)
{
    auto a = NewModule();
    a->Positions.Length = 1;
    auto b = NewModule();
    b->Positions.Length = 1;
    b->Title = "second";
    spit(dir / "pair.zk2", TextModuleFileText(*a, b.get(), {}));
    fs::create_directory(dir / "out-2.pt3"); // the second file cannot be written
    CliRun r = cli("convert --split pair.zk2 out.pt3");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("out-2.pt3"), std::string::npos) << r.out;
    // Nothing blocks the first file of the pair, so its absence shows that it was held back or
    // removed when the second could not be written.
    EXPECT_FALSE(fs::exists(dir / "out-1.pt3"));
    EXPECT_EQ(snapshot(dir).size(), 2u);

    // With the folder gone the same command succeeds, which shows that it was the only obstacle.
    fs::remove(dir / "out-2.pt3");
    ASSERT_EQ(cli("convert --split pair.zk2 out.pt3").status, 0);
    EXPECT_TRUE(fs::exists(dir / "out-1.pt3") && fs::exists(dir / "out-2.pt3"));
}

TEST_F(CliSafety, OutOfMemoryIsReportedAndKeepsTheOldFile)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#endif
    // A text module of 63 MiB (within the reader's limit) cannot be read into
    // 60 MB of address space. The file is sparse, so it costs no disk.
    {
        // The inner block closes the empty file before resize_file extends it.
        std::ofstream f(dir / "huge.zk2", std::ios::binary);
    }
    // 63 << 20 is 66,060,288 bytes, while ulimit -v 60000 counts KiB and allows 61,440,000, so the
    // whole text cannot fit in memory even before the program's own needs.
    fs::resize_file(dir / "huge.zk2", 63u << 20);
    spit(dir / "out.pt3", "keep me");
    for (const std::string cmd : { "convert huge.zk2 out.pt3", "info huge.zk2" }) {
        CliRun r = cli(cmd, "ulimit -v 60000; ");
        EXPECT_EQ(r.status, 1) << cmd << "\n" << r.out;
        EXPECT_NE(r.out.find(": out of memory"), std::string::npos) << cmd << "\n" << r.out;
        EXPECT_EQ(r.out.find("bad_alloc"), std::string::npos) << cmd << "\n" << r.out;
    }
    EXPECT_EQ(slurp(dir / "out.pt3"), "keep me");
    EXPECT_EQ(snapshot(dir).size(), 2u);
}

// The stems of a render are planned and checked before the first is
// rendered, and replace their old files only once all are complete.
TEST_F(CliSafety, StemsAreWrittenAllOrNone)
{
    spit(dir / "song.zk2", songText(30));
    for (const char* name : { "A", "B", "mix" })
        spit(dir / "out" / ("song-" + std::string(name) + ".wav"), std::string("old ") + name);
    struct Case {
        std::string setUp, says;
    } cases[] = {
        { "mkdir out/song-C.wav", "Cannot write file \"out/song-C.wav\": Is a directory" },
        { "mkfifo out/song-C.wav",
            "Cannot write file \"out/song-C.wav\": not a regular file (a named pipe)" },
        { "ln -s song-A.wav out/song-C.wav",
            "the outputs \"out/song-A.wav\" and \"out/song-C.wav\" are one file" },
    };
    for (const auto& c : cases) {
        // The setup has to succeed: with nothing in the way at song-C.wav the render would go
        // through and replace the old stems.
        ASSERT_EQ(std::system(("cd " + dir.string() + " && " + c.setUp).c_str()), 0) << c.setUp;
        // Taken after the setup, because each case puts a different kind of entry at song-C.wav.
        const auto before = snapshot(dir);
        const CliRun r = cli("render song.zk2 --stems -o out", "timeout 120 ");
        EXPECT_EQ(r.status, 1) << c.setUp << "\n" << r.out;
        EXPECT_NE(r.out.find("zelvik-cli: out/song-C.wav: " + c.says), std::string::npos) << c.setUp << "\n"
                                                                                          << r.out;
        EXPECT_EQ(snapshot(dir), before) << c.setUp;
        // Frees the name for the next case. For the symbolic link this removes the link itself and
        // leaves song-A.wav in place.
        fs::remove(dir / "out/song-C.wav");
    }
    const CliRun ok = cli("render song.zk2 --stems -o out");
    ASSERT_EQ(ok.status, 0) << ok.out;
    // The old stems begin with "old ", so "RIFF" in the first four bytes proves that A, B and mix
    // were replaced and C was created.
    for (const char* name : { "A", "B", "C", "mix" })
        EXPECT_EQ(slurp(dir / "out" / ("song-" + std::string(name) + ".wav")).substr(0, 4), "RIFF") << name;
}

// Two files of one command that are one file once links are followed: the
// later would replace the earlier, so neither is written.
TEST_F(CliSafety, TwoOutputsThatAreOneFileAreRefused)
{
    auto a = NewModule();
    a->Positions.Length = 1;
    auto b = CloneModule(*a);
    b->Title = "second";
    spit(dir / "pair.zk2", TextModuleFileText(*a, b.get(), {}));
    spit(dir / "one.zk2", songText(30));
    spit(dir / "two.zk2", songText(40));
    spit(dir / "out-1.pt3", "old");
    fs::create_symlink("out-1.pt3", dir / "out-2.pt3");
    spit(dir / "p.psg", "old");
    fs::create_symlink("p.psg", dir / "p-2.psg");
    fs::create_directory(dir / "conv");
    spit(dir / "conv/one.pt3", "old");
    fs::create_symlink("one.pt3", dir / "conv/two.pt3");
    struct Case {
        std::string args, first, second;
    } cases[] = {
        { "convert --split pair.zk2 out.pt3", "out-1.pt3", "out-2.pt3" },
        { "export pair.zk2 p.psg", "p.psg", "p-2.psg" },
        { "convert --out-dir conv one.zk2 two.zk2", "conv/one.pt3", "conv/two.pt3" },
    };
    const auto before = snapshot(dir);
    for (const auto& c : cases) {
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.status, 1) << c.args << "\n" << r.out;
        // The message is filed under the later output, then names both in the order they would be
        // written.
        EXPECT_NE(r.out.find("zelvik-cli: " + c.second + ": the outputs \"" + c.first + "\" and \"" + c.second
                      + "\" are one file"),
            std::string::npos)
            << c.args << "\n"
            << r.out;
        EXPECT_EQ(snapshot(dir), before) << c.args;
    }
}

// A file size limit fails the write with its reason in every command,
// instead of ending the program with a temporary file left behind.
TEST_F(CliSafety, FileSizeLimitFailsTheWriteInEveryCommand)
{
    spit(dir / "song.zk2", songText(30));
    const std::string cases[] = {
        "export song.zk2 old.vgm",
        "export song.zk2 old.ym",
        "export song.zk2 old.ay",
        "convert song.zk2 old.zk2",
        "render song.zk2 -o old.wav",
    };
    for (const auto& args : cases) {
        // Takes everything from "old." to the end, giving "old.wav" for the render case. This
        // works because the output name comes last in each command.
        const std::string old = args.substr(args.find("old."));
        spit(dir / old, "keep me");
        const auto before = snapshot(dir);
        const CliRun r = cli(args, "ulimit -f 1; "); // 512 bytes
        EXPECT_EQ(r.status, 1) << args << "\n" << r.out;
        // Passing the limit raises SIGXFSZ, which by default kills the process. The "File too
        // large" text can appear only if the program outlives that signal and sees the write fail.
        EXPECT_NE(r.out.find("zelvik-cli: " + old + ": Cannot write file \"" + old + "\": File too large"),
            std::string::npos)
            << args << "\n"
            << r.out;
        EXPECT_EQ(snapshot(dir), before) << args;
    }
}
