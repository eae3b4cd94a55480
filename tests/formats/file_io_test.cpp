#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "formats/file_io.h"
#include "tests/formats/child_process.h"

using namespace zk;
namespace fs = std::filesystem;

namespace {

class FileIo : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A folder of its own for each test: a save cleans up after killed
        // writers once a run in each folder.
        dir_ = fs::temp_directory_path()
            / ("zk_file_io_" + std::to_string(::getpid()) + "_"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    size_t entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {})); }

    fs::path dir_;
};

} // namespace

TEST_F(FileIo, WritesReplacesAndReadsBack)
{
    const std::string p = path("song.zk2");
    const std::string bytes("binary\0\x95\r\n", 10);
    ASSERT_TRUE(WriteFileAtomically(p, bytes).ok());
    Result<std::string> r = ReadWholeFile(p);
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_EQ(*r, bytes);

    ::chmod(p.c_str(), 0640);
    ASSERT_TRUE(WriteFileAtomically(p, "short").ok());
    EXPECT_EQ(ReadWholeFile(p).value(), "short");
    struct stat st { };
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(entries(), 1u); // no temporary file left behind

    // A link is followed: the target is replaced, the link stays.
    fs::create_symlink(p, path("link.zk2"));
    ASSERT_TRUE(WriteFileAtomically(path("link.zk2"), "through the link").ok());
    EXPECT_TRUE(fs::is_symlink(path("link.zk2")));
    EXPECT_EQ(ReadWholeFile(p).value(), "through the link");
}

TEST_F(FileIo, ReportsTheSystemsReason)
{
    Result<std::string> r = ReadWholeFile(path("missing.zk2"));
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.message().find("missing.zk2"), std::string::npos) << r.message();
    EXPECT_NE(r.message().find("No such file or directory"), std::string::npos) << r.message();
    EXPECT_FALSE(ReadWholeFile(dir_.string()).ok());

    std::string e = WriteFileAtomically(path("no/such/folder/x.zk2"), "x").message();
    EXPECT_NE(e.find("No such file or directory"), std::string::npos) << e;

    const std::string big = path("big.zk2");
    ASSERT_TRUE(WriteFileAtomically(big, std::string(5000, 'b')).ok());
    EXPECT_EQ(ReadWholeFile(big, 5000).value().size(), 5000u);
    r = ReadWholeFile(big, 4999);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.message(), "Cannot read file \"" + big + "\": File too large"); // and no bytes
    EXPECT_FALSE(ReadWholeFile("/dev/zero", 1 << 20).ok()); // endless input ends at the limit

    // A read-only file stays as it is (the superuser may write anything).
    if (::geteuid() != 0) {
        ::chmod(big.c_str(), 0444);
        e = WriteFileAtomically(big, "new").message();
        EXPECT_NE(e.find("Permission denied"), std::string::npos) << e;
        EXPECT_EQ(ReadWholeFile(big).value().size(), 5000u);
    }
}

TEST_F(FileIo, FailedWriteKeepsTheOldFile)
{
    const std::string p = path("song.zk2");
    const std::string old(4000, 'o');
    ASSERT_TRUE(WriteFileAtomically(p, old).ok());

    // Replacing a directory fails at the rename, after the data was written.
    fs::create_directory(path("folder.zk2"));
    EXPECT_FALSE(WriteFileAtomically(path("folder.zk2"), "data").ok());
    EXPECT_TRUE(fs::is_directory(path("folder.zk2")));
    EXPECT_EQ(entries(), 2u);

    // A write that fails part-way (the file size limit, as a full disk would)
    // leaves the old contents and no temporary file. Limits are per process,
    // so the write runs in a child.
    ASSERT_TRUE(test::RunsInChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit { 1000, 1000 };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string e = WriteFileAtomically(p, std::string(100000, 'n')).message();
        ::_exit(e.find("File too large") != std::string::npos ? 0 : 1);
    }));
    EXPECT_EQ(ReadWholeFile(p).value(), old);
    EXPECT_EQ(entries(), 2u);
}

// ---- Links, names and files that are not regular --------------------------

TEST_F(FileIo, LinksAreFollowedForTheWriteAndKept)
{
    // Each link is made in the test folder; the write goes through it.
    struct Case {
        const char* name;
        std::string linkTo; // as stored in the link
        const char* written; // the file that must hold the data afterwards
    } cases[] = {
        { "dangling, relative", "new.zk2", "new.zk2" },
        { "dangling, absolute", path("abs.zk2"), "abs.zk2" },
        { "dangling, into a subfolder", "sub/deep.zk2", "sub/deep.zk2" },
        { "a chain of two", "hop.lnk", "end.zk2" },
    };
    fs::create_directory(path("sub"));
    fs::create_symlink("end.zk2", path("hop.lnk"));
    for (const auto& c : cases) {
        const std::string link = path("link.zk2");
        fs::remove(link);
        fs::create_symlink(c.linkTo, link);
        ASSERT_TRUE(WriteFileAtomically(link, c.name).ok()) << c.name;
        EXPECT_TRUE(fs::is_symlink(link)) << c.name;
        EXPECT_EQ(ReadWholeFile(path(c.written)).value(), c.name) << c.name;
        EXPECT_EQ(ReadWholeFile(link).value(), c.name) << c.name;
    }

    // A loop is refused and stays a loop; nothing is created.
    fs::create_symlink("loop2.zk2", path("loop1.zk2"));
    fs::create_symlink("loop1.zk2", path("loop2.zk2"));
    const size_t before = entries();
    std::string e = WriteFileAtomically(path("loop1.zk2"), "x").message();
    EXPECT_NE(e.find("loop1.zk2"), std::string::npos) << e;
    EXPECT_NE(e.find("Too many levels of symbolic links"), std::string::npos) << e;
    EXPECT_TRUE(fs::is_symlink(path("loop1.zk2")));
    EXPECT_EQ(entries(), before);
}

TEST_F(FileIo, LongNamesCanBeSaved)
{
    // The temporary name must fit the folder's name limit too.
    for (size_t length : { 248u, 249u, 252u, 255u }) {
        const std::string p = path(std::string(length - 4, 'n').append(".zk2").c_str());
        ASSERT_TRUE(WriteFileAtomically(p, "first").ok()) << length;
        ASSERT_TRUE(WriteFileAtomically(p, "second").ok()) << length;
        EXPECT_EQ(ReadWholeFile(p).value(), "second") << length;
        fs::remove(p);
        EXPECT_EQ(entries(), 0u) << length;
    }
}

TEST_F(FileIo, FilesThatAreNotRegularAreRefused)
{
    const std::string fifo = path("pipe.pt3");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(path("folder.pt3"));

    // Reading a pipe that no one writes must not block: run it in a child
    // that an alarm ends if it does.
    EXPECT_TRUE(test::RunsInChild([&] {
        ::alarm(60);
        Result<std::string> pipe = ReadWholeFile(fifo);
        Result<std::string> folder = ReadWholeFile(path("folder.pt3"));
        bool ok = pipe.message() == "Cannot read file \"" + fifo + "\": not a regular file (a named pipe)"
            && folder.message() == "Cannot read file \"" + path("folder.pt3") + "\": Is a directory";
        ::_exit(ok ? 0 : 1);
    }));

    // Writing replaces neither; a device is refused before a temporary
    // file is made beside it.
    for (const std::string& target : { fifo, path("folder.pt3"), std::string("/dev/null") }) {
        std::string e = WriteFileAtomically(target, "data").message();
        EXPECT_NE(e, "") << target;
        EXPECT_NE(e.find(target), std::string::npos) << e;
    }
    EXPECT_EQ(WriteFileAtomically(fifo, "x").message(),
        "Cannot write file \"" + fifo + "\": not a regular file (a named pipe)");
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_directory(path("folder.pt3")));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(entries(), 2u);
}

TEST_F(FileIo, SameFileSeesThroughLinksAndSpellings)
{
    ASSERT_TRUE(WriteFileAtomically(path("a.pt3"), "a").ok());
    ASSERT_TRUE(WriteFileAtomically(path("b.pt3"), "b").ok());
    fs::create_symlink("a.pt3", path("link.pt3"));
    fs::create_hard_link(path("a.pt3"), path("hard.pt3"));
    fs::create_directory(path("sub"));
    struct Case {
        std::string x, y;
        bool same;
    } cases[] = {
        { path("a.pt3"), path("a.pt3"), true },
        { path("a.pt3"), path("link.pt3"), true },
        { path("a.pt3"), path("hard.pt3"), true },
        { path("a.pt3"), path("sub/../a.pt3"), true },
        { path("a.pt3"), path("b.pt3"), false },
        { path("a.pt3"), path("missing.pt3"), false },
        { path("missing.pt3"), path("sub/../missing.pt3"), true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSameFile(c.x, c.y), c.same) << c.x << " / " << c.y;
}

TEST_F(FileIo, ReplacingAHardLinkedFileLeavesTheOtherNameAsItWas)
{
    // A save writes a new file: the other name keeps the old contents
    // (documented with WriteFileAtomically), and the owner stays.
    const std::string p = path("song.pt3");
    ASSERT_TRUE(WriteFileAtomically(p, "old").ok());
    fs::create_hard_link(p, path("other.pt3"));
    ASSERT_TRUE(WriteFileAtomically(p, "new").ok());
    EXPECT_EQ(ReadWholeFile(p).value(), "new");
    EXPECT_EQ(ReadWholeFile(path("other.pt3")).value(), "old");

    if (::geteuid() == 0) {
        // The superuser saving someone else's file gives it back to them.
        ASSERT_EQ(::chown(p.c_str(), 12345, 12346), 0);
        ASSERT_TRUE(WriteFileAtomically(p, "root's save").ok());
        struct stat st { };
        ASSERT_EQ(::stat(p.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 12345u);
        EXPECT_EQ(st.st_gid, 12346u);
    }
}

// ---- Faults at every step of a save ---------------------------------------

namespace {

// Which call fails, for the fake system calls below.
enum class Step { None, Create, Write, WriteNothing, ShortWrite, Fsync, Close, Rename, FolderSync };
Step gFail = Step::None;
size_t gFailAt = 0; // bytes written before the failing write
size_t gWritten = 0;
int gFsyncs = 0;
int gSignal = 0; // raised by the write at gFailAt instead of failing

int fakeMkstemp(char* pattern)
{
    if (gFail == Step::Create) {
        errno = ENOSPC;
        return -1;
    }
    return ::mkstemp(pattern);
}

ssize_t fakeWrite(int fd, const void* data, size_t size)
{
    if (gWritten >= gFailAt) {
        if (gSignal)
            ::raise(gSignal);
        switch (gFail) {
        case Step::Write:
            errno = ENOSPC;
            return -1;
        case Step::WriteNothing:
            return 0;
        case Step::ShortWrite: {
            ssize_t n = ::write(fd, data, size / 2);
            gWritten += static_cast<size_t>(n);
            gFail = Step::Write; // the next piece fails
            return n;
        }
        default:
            break;
        }
    }
    ssize_t n = ::write(fd, data, size);
    if (n > 0)
        gWritten += static_cast<size_t>(n);
    return n;
}

int fakeFsync(int fd)
{
    ++gFsyncs;
    // The first flush is the file's, the second its folder's.
    if ((gFail == Step::Fsync && gFsyncs == 1) || (gFail == Step::FolderSync && gFsyncs == 2)) {
        errno = EIO;
        return -1;
    }
    return ::fsync(fd);
}

int fakeClose(int fd)
{
    int r = ::close(fd);
    if (gFail == Step::Close) {
        errno = EDQUOT; // as a network or quota-checked file system reports late
        return -1;
    }
    return r;
}

int fakeRename(const char* from, const char* to)
{
    if (gFail == Step::Rename) {
        errno = EXDEV;
        return -1;
    }
    return ::rename(from, to);
}

class FaultyCalls {
public:
    FaultyCalls(Step step, size_t at = 0, int signal = 0)
    {
        gFail = step;
        gFailAt = at;
        gWritten = 0;
        gFsyncs = 0;
        gSignal = signal;
        old_ = SetFileIoCalls({ fakeMkstemp, fakeWrite, fakeFsync, fakeClose, fakeRename });
    }
    ~FaultyCalls() { SetFileIoCalls(old_); }

private:
    FileIoCalls old_;
};

std::string pattern(size_t size, char seed)
{
    std::string s(size, 0);
    for (size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>(seed + i * 7 + (i >> 12));
    return s;
}

} // namespace

TEST_F(FileIo, EveryFailingStepKeepsTheOldFileAndRemovesTheTemporary)
{
    // Saves are written in pieces of 1 MiB; the data spans four of them.
    const size_t MiB = size_t { 1 } << 20;
    const std::string old = pattern(100000, 'o');
    const std::string next = pattern(3 * MiB + 12345, 'n');
    struct Case {
        const char* name;
        Step step;
        size_t at;
        const char* reason;
    } cases[] = {
        { "create", Step::Create, 0, "No space left on device" },
        { "first write", Step::Write, 0, "No space left on device" },
        { "second piece", Step::Write, MiB, "No space left on device" },
        { "third piece", Step::Write, 2 * MiB, "No space left on device" },
        { "last piece", Step::Write, 3 * MiB, "No space left on device" },
        { "short write, then failure", Step::ShortWrite, MiB, "No space left on device" },
        { "write that writes nothing", Step::WriteNothing, 2 * MiB, "Input/output error" },
        { "flush", Step::Fsync, 0, "Input/output error" },
        { "close", Step::Close, 0, "Disk quota exceeded" },
        { "rename", Step::Rename, 0, "Invalid cross-device link" },
    };
    const std::string p = path("song.pt3");
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteFileAtomically(p, old).ok());
        std::string e;
        {
            FaultyCalls faulty(c.step, c.at);
            e = WriteFileAtomically(p, next).message();
        }
        EXPECT_EQ(e,
            "Cannot " + std::string(c.step == Step::Create ? "create a temporary file beside" : "write file")
                + " \"" + p + "\": " + c.reason)
            << c.name;
        EXPECT_TRUE(ReadWholeFile(p).value() == old) << c.name << ": the old file changed";
        EXPECT_EQ(entries(), 1u) << c.name << ": a temporary file remains";
    }

    // A failed flush of the folder comes after the rename: the new file is
    // in place, but the save is reported as not safely done.
    std::string e;
    {
        FaultyCalls faulty(Step::FolderSync);
        e = WriteFileAtomically(p, next).message();
    }
    EXPECT_EQ(e, "Cannot write file \"" + p + "\": Input/output error");
    EXPECT_TRUE(ReadWholeFile(p).value() == next);
    EXPECT_EQ(entries(), 1u);
}

TEST_F(FileIo, FilesThatBelongTogetherAreWrittenAllOrNone)
{
    const std::string a = path("pair-1.pt3"), b = path("pair-2.pt3");
    ASSERT_TRUE(WriteFileAtomically(a, "old a").ok());
    const std::string bigB = pattern(3 << 20, 'b');
    {
        // The second file's write fails after the first file is complete.
        FaultyCalls faulty(Step::Write, 5 + (1 << 20));
        EXPECT_FALSE(WriteFilesAtomically({ { a, "new a" }, { b, bigB } }).ok());
    }
    EXPECT_EQ(ReadWholeFile(a).value(), "old a");
    EXPECT_FALSE(fs::exists(b));
    EXPECT_EQ(entries(), 1u);

    ASSERT_TRUE(WriteFilesAtomically({ { a, "new a" }, { b, "new b" } }).ok());
    EXPECT_EQ(ReadWholeFile(a).value(), "new a");
    EXPECT_EQ(ReadWholeFile(b).value(), "new b");
    EXPECT_EQ(entries(), 2u);
}

TEST_F(FileIo, SignalDuringASaveRemovesTheTemporaryFile)
{
    const std::string p = path("song.wav");
    const std::string old = pattern(5000, 'o');
    // Every signal from outside whose default ends the program.
    for (int sig : { SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU, SIGVTALRM,
             SIGRTMIN + 3 }) {
        ASSERT_TRUE(WriteFileAtomically(p, old).ok());
        EXPECT_TRUE(test::EndsBySignal(sig, [&] {
            // The signal arrives while the second piece is written.
            FaultyCalls faulty(Step::None, 1 << 20, sig);
            (void)WriteFileAtomically(p, pattern(3 << 20, 'n'));
        }));
        EXPECT_EQ(ReadWholeFile(p).value(), old) << sig;
        EXPECT_EQ(entries(), 1u) << "signal " << sig << ": a temporary file remains";
    }
}

TEST_F(FileIo, TemporariesOfAKilledWriterGoAtTheNextWriteIntoTheFolder)
{
    // Files are made plainly here, not through the save path: this process
    // stands for a later run, whose first save into the folder cleans up.
    auto put = [&](const std::string& name, std::string_view text) {
        const int fd = ::open(path(name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0) << name;
        ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(fd);
    };
    const std::string p = path("song.wav");
    put("song.wav", "old");
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        AtomicFileWriter w;
        if (w.Open(p).ok() && w.Write(pattern(100000, 'n')).ok())
            ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    const std::string prefix = "song.wav.zk" + std::to_string(child) + ".";
    std::string left;
    for (const auto& e : fs::directory_iterator(dir_))
        if (e.path().filename().string().rfind(prefix, 0) == 0)
            left = e.path().filename().string();
    ASSERT_EQ(left.size(), prefix.size() + 6) << "the killed writer's temporary is there to clean up";

    // Files that only look like ours, or are ours but still in use, stay.
    const std::string dead = std::to_string(child);
    put("precious.txt", "user's");
    fs::create_symlink("precious.txt", path("link.zk" + dead + ".AbCdEf"));
    fs::create_directory(path("folder.zk" + dead + ".AbCdEf"));
    fs::create_hard_link(path("precious.txt"), path("twice.zk" + dead + ".AbCdEf"));
    const std::string kept[] = {
        "live.zk" + std::to_string(::getppid()) + ".AbCdEf", // its writer still runs
        "held.zk" + dead + ".AbCdEf", // locked by a writer elsewhere
        "short.zk" + dead + ".AbC", // not our pattern
        "nopid.zk.AbCdEf",
        "song.wav.zk" + dead + "x.AbCdEf",
    };
    for (const std::string& name : kept)
        put(name, "keep");
    const int held = ::open(path("held.zk" + dead + ".AbCdEf").c_str(), O_RDWR);
    ASSERT_GE(held, 0);
    struct flock lock { };
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &lock), 0);

    const size_t before = entries();
    ASSERT_TRUE(WriteFileAtomically(path("other.wav"), "next").ok());
    ::close(held);
    EXPECT_FALSE(fs::exists(path(left)));
    EXPECT_EQ(entries(), before) << "one temporary gone, one file added";
    EXPECT_EQ(ReadWholeFile(p).value(), "old");
    EXPECT_EQ(ReadWholeFile(path("precious.txt")).value(), "user's");
    EXPECT_TRUE(fs::is_symlink(path("link.zk" + dead + ".AbCdEf")));
    EXPECT_TRUE(fs::is_directory(path("folder.zk" + dead + ".AbCdEf")));
    EXPECT_TRUE(fs::exists(path("twice.zk" + dead + ".AbCdEf")));
    for (const std::string& name : kept)
        EXPECT_EQ(ReadWholeFile(path(name)).value(), "keep") << name;
}

TEST_F(FileIo, StreamedWritesKeepTheSameRules)
{
    // The writer of long renders: links followed and kept, pipes refused at
    // Open, a failing step leaves the old file and no temporary one.
    fs::create_symlink("streamed.wav", path("link.wav"));
    {
        AtomicFileWriter w;
        ASSERT_TRUE(w.Open(path("link.wav")).ok());
        ASSERT_TRUE(w.Write("RIFF").ok());
        ASSERT_TRUE(w.Commit().ok());
    }
    EXPECT_TRUE(fs::is_symlink(path("link.wav")));
    EXPECT_EQ(ReadWholeFile(path("streamed.wav")).value(), "RIFF");

    ASSERT_EQ(::mkfifo(path("pipe.wav").c_str(), 0600), 0);
    {
        AtomicFileWriter w;
        EXPECT_EQ(w.Open(path("pipe.wav")).message(),
            "Cannot write file \"" + path("pipe.wav") + "\": not a regular file (a named pipe)");
    }
    for (Step step : { Step::Write, Step::Fsync, Step::Rename }) {
        AtomicFileWriter w;
        FaultyCalls faulty(step);
        ASSERT_TRUE(w.Open(path("streamed.wav")).ok());
        std::string e = w.Write("new data").message();
        if (e.empty())
            e = w.Commit().message();
        EXPECT_NE(e, "") << static_cast<int>(step);
        EXPECT_EQ(ReadWholeFile(path("streamed.wav")).value(), "RIFF") << static_cast<int>(step);
        EXPECT_EQ(entries(), 3u) << static_cast<int>(step) << ": a temporary file remains";
    }
}
