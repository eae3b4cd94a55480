// Every file zelvik-cli writes against every hostile output: each writer of
// every command, with its last file (the one written last) made a link to
// an input, a link to a folder, a dangling link, a named pipe, a folder, in
// a folder that may not be written, on a full disk or hit by a signal while
// it is written. The command refuses or fails with the file and the reason,
// and the input and every old output stay byte for byte, with no temporary
// file left. The commands run in a child process of the test, so that the
// save path's system calls can fail on purpose there.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli/commands.h"
#include "formats/file_io.h"
#include "formats/text_module.h"
#include "run_cli.h"

namespace fs = std::filesystem;
using namespace zk;

namespace {

using test::slurp;
using test::snapshot;
using test::spit;

enum class Hostile {
    LinkToInput,
    LinkToFolder,
    DanglingLink,
    Pipe,
    Folder,
    ReadOnlyFolder,
    FullDisk,
    Signal
};

struct HostileCase {
    Hostile what;
    const char* name;
    const char* says; // the reason in the message
};

const HostileCase kHostile[] = {
    { Hostile::LinkToInput, "link to an input", "is the input" },
    { Hostile::LinkToFolder, "link to a folder", "Is a directory" },
    { Hostile::DanglingLink, "dangling link", "No such file or directory" },
    { Hostile::Pipe, "named pipe", "not a regular file (a named pipe)" },
    { Hostile::Folder, "folder", "Is a directory" },
    { Hostile::ReadOnlyFolder, "read-only folder", "Permission denied" },
    { Hostile::FullDisk, "full disk", "No space left on device" },
    { Hostile::Signal, "signal", "" },
};

struct Writer {
    std::string args; // run in the test folder
    std::string input; // the input the last output may be linked to
    std::vector<std::string> outputs; // in the order written; the last is the one attacked
    // Each output on its own (a batch, one file at a time): a failure while
    // writing a later one leaves the earlier ones done.
    bool oneAtATime = false;
};

const std::vector<Writer>& writers()
{
    static const std::vector<Writer> all = {
        { "render song.zk2 -o out.wav", "song.zk2", { "out.wav" } },
        { "render song.zk2 --stems -o stems", "song.zk2",
            { "stems/song-A.wav", "stems/song-B.wav", "stems/song-C.wav", "stems/song-mix.wav" } },
        { "convert song.zk2 out.pt3", "song.zk2", { "out.pt3" } },
        { "convert --split pair.zk2 out.pt3", "pair.zk2", { "out-1.pt3", "out-2.pt3" } },
        { "convert --out-dir conv --jobs 1 song.zk2 other.zk2", "other.zk2",
            { "conv/song.pt3", "conv/other.pt3" }, true },
        { "render --out-dir rend --jobs 1 --seconds 1 song.zk2 other.zk2", "other.zk2",
            { "rend/song.wav", "rend/other.wav" }, true },
        { "export --out-dir dump --format vgm --jobs 1 song.zk2 other.zk2", "other.zk2",
            { "dump/song.vgm", "dump/other.vgm" }, true },
        { "export song.zk2 out.$c", "song.zk2", { "out.$c" } },
        { "export song.zk2 out.$m", "song.zk2", { "out.$m" } },
        { "export song.zk2 out.ay", "song.zk2", { "out.ay" } },
        { "export song.zk2 out.scl", "song.zk2", { "out.scl" } },
        { "export song.zk2 out.tap", "song.zk2", { "out.tap" } },
        { "export song.zk2 out.sndh", "song.zk2", { "out.sndh" } },
        { "export song.zk2 out.psg", "song.zk2", { "out.psg" } },
        { "export song.zk2 out.ym", "song.zk2", { "out.ym" } },
        { "export song.zk2 out.vgm", "song.zk2", { "out.vgm" } },
        { "export pair.zk2 p.psg", "pair.zk2", { "p.psg", "p-2.psg" } },
        { "export pair.zk2 p.ym", "pair.zk2", { "p.ym", "p-2.ym" } },
        { "export pair.zk2 p.vgm", "pair.zk2", { "p.vgm" } },
    };
    return all;
}

// The fault the child's save path meets when it writes the attacked file.
Hostile gFault = Hostile::LinkToInput;
std::string gAttacked; // its file name; its temporary file is that name and a suffix

bool writesAttacked(int fd)
{
    std::array<char, PATH_MAX> target {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), target.data(), target.size() - 1);
    if (n <= 0)
        return false;
    const std::string name = fs::path(std::string(target.data(), static_cast<size_t>(n))).filename().string();
    return name.rfind(gAttacked + ".", 0) == 0;
}

ssize_t faultyWrite(int fd, const void* data, size_t size)
{
    if (writesAttacked(fd)) {
        if (gFault == Hostile::Signal) {
            ::raise(SIGTERM); // in the writing thread, so the write goes no further
        } else {
            errno = ENOSPC;
            return -1;
        }
    }
    return ::write(fd, data, size);
}

struct ChildRun {
    int status = -1; // exit status, -1 when killed
    int signal = 0; // the signal that killed it
    std::string out; // what it printed
};

// Runs `args` in `dir` as zelvik-cli would, in a child process.
ChildRun runChild(const fs::path& dir, const std::string& args, Hostile fault, const std::string& attacked)
{
    const fs::path log = dir.string() + ".out";
    std::cout.flush();
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::close(fd);
        if (::chdir(dir.c_str()) != 0)
            ::_exit(99);
        ::alarm(60); // a command that waits for ever fails instead
        // Root writes anywhere: the folder is read-only for an ordinary user.
        if (fault == Hostile::ReadOnlyFolder && ::geteuid() == 0 && ::setuid(65534) != 0)
            ::_exit(98);
        if (fault == Hostile::FullDisk || fault == Hostile::Signal) {
            gFault = fault;
            gAttacked = attacked;
            FileIoCalls calls = SystemFileIoCalls();
            calls.write = faultyWrite;
            SetFileIoCalls(calls);
        }
        std::vector<std::string> words { "zelvik-cli" };
        std::istringstream in(args);
        for (std::string w; in >> w;)
            words.push_back(w);
        std::vector<char*> argv;
        for (auto& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        const int status = cli::RunCommandLine(static_cast<int>(words.size()), argv.data());
        std::fflush(nullptr);
        ::_exit(status);
    }
    ChildRun r;
    int st = 0;
    if (pid > 0 && ::waitpid(pid, &st, 0) == pid) {
        if (WIFEXITED(st))
            r.status = WEXITSTATUS(st);
        else if (WIFSIGNALED(st))
            r.signal = WTERMSIG(st);
    }
    r.out = slurp(log);
    fs::remove(log);
    return r;
}

std::string songText(bool pair, int note)
{
    auto m = NewModule();
    m->Title = "Hostile";
    m->ensureSample(1).Ticks[0].Amplitude = 15;
    auto& c = m->ensurePattern(0).Lines[0].Channel[0];
    c.Note = note;
    c.Sample = 1;
    m->Positions.Length = 1;
    auto b = CloneModule(*m);
    b->ensurePattern(0).Lines[0].Channel[1].Note = note + 5;
    return TextModuleFileText(*m, pair ? b.get() : nullptr, {});
}

class HostileOutputs : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("zk_hostile_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        fs::permissions(root, fs::perms::all); // the child may run as another user
    }
    void TearDown() override
    {
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.is_directory() && !e.is_symlink())
                fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(root);
    }
    // A fresh folder with the inputs and an old file in every output's place.
    fs::path prepare(const std::string& name, const Writer& w)
    {
        const fs::path dir = root / name;
        fs::create_directories(dir / "elsewhere");
        spit(dir / "song.zk2", songText(false, 30));
        spit(dir / "other.zk2", songText(false, 40));
        spit(dir / "pair.zk2", songText(true, 35));
        for (const auto& out : w.outputs) {
            fs::create_directories((dir / out).parent_path());
            spit(dir / out, "old " + out);
        }
        for (const auto& e : fs::recursive_directory_iterator(dir))
            fs::permissions(e.path(), e.is_directory() ? fs::perms::all : fs::perms(0644));
        fs::permissions(dir, fs::perms::all);
        return dir;
    }
    fs::path root;
};

// Makes the attacked output hostile.
void attack(const fs::path& dir, const Writer& w, Hostile what)
{
    const fs::path victim = dir / w.outputs.back();
    const fs::path up = fs::relative(dir, victim.parent_path());
    switch (what) {
    case Hostile::LinkToInput:
        fs::remove(victim);
        fs::create_symlink(up / w.input, victim);
        break;
    case Hostile::LinkToFolder:
        fs::remove(victim);
        fs::create_symlink(up / "elsewhere", victim);
        break;
    case Hostile::DanglingLink:
        fs::remove(victim);
        fs::create_symlink(up / "missing" / "gone", victim);
        break;
    case Hostile::Pipe:
        fs::remove(victim);
        ASSERT_EQ(::mkfifo(victim.c_str(), 0644), 0);
        break;
    case Hostile::Folder:
        fs::remove(victim);
        fs::create_directory(victim);
        break;
    case Hostile::ReadOnlyFolder:
        fs::permissions(victim.parent_path(), fs::perms(0555));
        break;
    case Hostile::FullDisk:
    case Hostile::Signal:
        break;
    }
}

TEST_F(HostileOutputs, EveryWriterKeepsTheInputAndEveryOldOutput)
{
    int n = 0;
    for (const Writer& w : writers())
        for (const HostileCase& h : kHostile) {
            const std::string label = w.args + " / " + h.name;
            SCOPED_TRACE(label);
            const fs::path dir = prepare("case" + std::to_string(n++), w);
            attack(dir, w, h.what);
            auto before = snapshot(dir);
            const std::string attacked = fs::path(w.outputs.back()).filename().string();
            const ChildRun r = runChild(dir, w.args, h.what, attacked);
            fs::permissions(dir / fs::path(w.outputs.back()).parent_path(), fs::perms::all);

            if (h.what == Hostile::Signal) {
                EXPECT_EQ(r.signal, SIGTERM) << "exit " << r.status << "\n" << r.out;
            } else {
                EXPECT_NE(r.status, 0) << r.out;
                EXPECT_EQ(r.signal, 0) << r.out;
                EXPECT_NE(r.out.find(h.says), std::string::npos) << r.out;
                // The message starts with the file it is about: the attacked
                // one, or for a folder that may not be written the first
                // file the command would make in it.
                if (h.what != Hostile::ReadOnlyFolder)
                    EXPECT_NE(r.out.find("zelvik-cli: " + w.outputs.back() + ": "), std::string::npos)
                        << r.out;
                else
                    EXPECT_EQ(r.out.rfind("zelvik-cli: ", 0), 0u) << r.out;
            }
            auto after = snapshot(dir);
            if (w.oneAtATime && (h.what == Hostile::FullDisk || h.what == Hostile::Signal)) {
                // The earlier inputs were converted before the last failed.
                for (size_t i = 0; i + 1 < w.outputs.size(); ++i) {
                    EXPECT_NE(after[w.outputs[i]], before[w.outputs[i]]) << w.outputs[i];
                    before.erase(w.outputs[i]);
                    after.erase(w.outputs[i]);
                }
            }
            EXPECT_EQ(after, before);
        }
}

// The same writers, unhindered, write every one of their files.
TEST_F(HostileOutputs, EveryWriterWritesAllItsFilesWhenNothingStandsInTheWay)
{
    int n = 0;
    for (const Writer& w : writers()) {
        SCOPED_TRACE(w.args);
        const fs::path dir = prepare("plain" + std::to_string(n++), w);
        const ChildRun r = runChild(dir, w.args, Hostile::LinkToInput, "");
        EXPECT_EQ(r.status, 0) << r.out;
        for (const auto& out : w.outputs)
            EXPECT_NE(slurp(dir / out), "old " + out) << out;
        EXPECT_EQ(
            snapshot(dir).size(), 3 + 1 + w.outputs.size() + (w.outputs[0].find('/') != std::string::npos))
            << "a file too many";
    }
}

} // namespace
