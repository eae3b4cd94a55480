// The streaming atomic writer: pieces and a patched header become the file
// only at Commit; a failure at any point (a folder, a full disk, giving up)
// leaves the old file and no temporary one.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "formats/file_io.h"
#include "tests/formats/child_process.h"

using namespace zk;
namespace fs = std::filesystem;

namespace {

// Gives each test an empty folder named after the process id, so test processes running side by
// side do not share one. SetUp clears it first, because a crashed run may have left a folder with
// the same id.
class AtomicWriter : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("zk_atomic_writer_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const char* name) const { return (dir_ / name).string(); }
    std::vector<std::string> names() const
    {
        std::vector<std::string> v;
        for (const auto& e : fs::directory_iterator(dir_))
            v.push_back(e.path().filename().string());
        // Directory order is unspecified, so the names are sorted to be comparable with a fixed
        // list.
        std::sort(v.begin(), v.end());
        return v;
    }

    fs::path dir_;
};

TEST_F(AtomicWriter, PiecesAndAPatchedHeaderAppearOnlyAtCommit)
{
    const std::string p = path("out.wav");
    ASSERT_TRUE(WriteFileAtomically(p, "old").ok());
    ::chmod(p.c_str(), 0640);
    AtomicFileWriter w;
    ASSERT_TRUE(w.Open(p).ok());
    ASSERT_TRUE(w.Write("xxxx").ok());
    ASSERT_TRUE(w.Write("body").ok());
    EXPECT_EQ(w.Size(), 8u);
    EXPECT_EQ(ReadWholeFile(p).value(), "old"); // not yet
    // Overwrites the 4 placeholder bytes in place: xxxxbody becomes HEADbody, still 8 bytes.
    ASSERT_TRUE(w.WriteAt(0, "HEAD").ok());
    ASSERT_TRUE(w.Commit().ok());
    EXPECT_EQ(ReadWholeFile(p).value(), "HEADbody");
    struct stat st { };
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u); // the replaced file's permissions
    EXPECT_EQ(names(), std::vector<std::string> { "out.wav" });
}

TEST_F(AtomicWriter, GivingUpKeepsTheOldFile)
{
    const std::string p = path("out.wav");
    ASSERT_TRUE(WriteFileAtomically(p, "old").ok());
    {
        // The inner scope destroys the writer before the checks, since its destructor has to
        // remove the temporary file.
        AtomicFileWriter w;
        ASSERT_TRUE(w.Open(p).ok());
        ASSERT_TRUE(w.Write("half a render").ok());
    } // destroyed uncommitted
    EXPECT_EQ(ReadWholeFile(p).value(), "old");
    EXPECT_EQ(names(), std::vector<std::string> { "out.wav" });
}

TEST_F(AtomicWriter, RefusesAFolderAndAMissingFolderAtOpen)
{
    fs::create_directories(dir_ / "folder.wav");
    AtomicFileWriter a;
    EXPECT_EQ(a.Open(path("folder.wav")).message(),
        "Cannot write file \"" + path("folder.wav") + "\": Is a directory");
    AtomicFileWriter b;
    const std::string missing = path("absent/x.wav");
    EXPECT_NE(b.Open(missing).message().find("No such file or directory"), std::string::npos);
    EXPECT_FALSE(b.Write("x").ok()); // never opened
    EXPECT_EQ(names(), std::vector<std::string> { "folder.wav" });
}

// A full disk, as a file size limit: the system's reason, the old file
// kept, no temporary file left.
TEST_F(AtomicWriter, FullDiskGivesTheReasonAndLeavesNothing)
{
    const std::string p = path("out.wav");
    ASSERT_TRUE(WriteFileAtomically(p, "old").ok());
    ASSERT_TRUE(test::RunsInChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit { 1000, 1000 };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        AtomicFileWriter w;
        if (!w.Open(p).ok())
            ::_exit(2);
        std::string e;
        for (int i = 0; i < 100 && e.empty(); ++i)
            e = w.Write(std::string(100, 'n')).message();
        ::_exit(e == "Cannot write file \"" + p + "\": File too large" && !w.Commit().ok() ? 0 : 1);
    }));
    EXPECT_EQ(ReadWholeFile(p).value(), "old");
    EXPECT_EQ(names(), std::vector<std::string> { "out.wav" });
}

// Room reserved for more than is written: the file holds exactly what was
// written, keeps no reserved blocks past its end, and write-back started
// between the pieces changes nothing.
TEST_F(AtomicWriter, AReservationLargerThanTheFileIsTrimmedAtCommit)
{
    const std::string p = path("out.wav");
    const std::string piece(300000, 'r');
    AtomicFileWriter w;
    ASSERT_TRUE(w.Open(p).ok());
    ASSERT_TRUE(w.Write("HEAD").ok());
    w.Reserve(size_t { 64 } << 20);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(w.Write(piece).ok());
        w.StartWriteback();
    }
    w.Reserve(1000); // less than written: nothing to do
    ASSERT_TRUE(w.WriteAt(0, "head").ok());
    EXPECT_EQ(w.Size(), 4 + 3 * piece.size());
    ASSERT_TRUE(w.Commit().ok());
    EXPECT_TRUE(ReadWholeFile(p).value() == "head" + piece + piece + piece);
    struct stat st { };
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_LT(static_cast<uint64_t>(st.st_blocks) * 512, uint64_t { 4 } << 20);
    EXPECT_EQ(names(), std::vector<std::string> { "out.wav" });
}

// Room asked for past a file size limit: the reservation stops at the
// limit instead of the system ending the program, and a file below the
// limit is written as usual.
TEST_F(AtomicWriter, AReservationStopsAtTheFileSizeLimit)
{
    const std::string p = path("out.wav");
    ASSERT_TRUE(test::RunsInChild([&] {
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit { 100000, 100000 };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        AtomicFileWriter w;
        if (!w.Open(p).ok())
            ::_exit(2);
        w.Reserve(uint64_t { 1 } << 30);
        const bool ok = w.Write(std::string(5000, 'w')).ok() && w.Commit().ok();
        ::_exit(ok ? 0 : 1);
    }));
    EXPECT_EQ(ReadWholeFile(p).value(), std::string(5000, 'w'));
    EXPECT_EQ(names(), std::vector<std::string> { "out.wav" });
}

// What the reservation call can answer; a failure is no failure of the file.
int gFallocateError = 0;
int refusingFallocate(int fd, int, off_t, off_t length)
{
    if (gFallocateError == ENOSPC) [[maybe_unused]]
        const int cut = ::ftruncate(fd, length / 2); // a part reserved before the room ran out
    errno = gFallocateError;
    return -1;
}

TEST_F(AtomicWriter, AReservationTheFileSystemRefusesLeavesTheFileAsWritten)
{
    const std::string p = path("out.wav");
    FileIoCalls faulty = SystemFileIoCalls();
    faulty.fallocate = refusingFallocate;
    const FileIoCalls old = SetFileIoCalls(faulty);
    for (int error : { EOPNOTSUPP, ENOSPC, EFBIG }) {
        gFallocateError = error;
        AtomicFileWriter w;
        ASSERT_TRUE(w.Open(p).ok());
        ASSERT_TRUE(w.Write("head").ok());
        w.Reserve(1 << 20);
        ASSERT_TRUE(w.Write("body").ok());
        ASSERT_TRUE(w.Commit().ok()) << error;
        EXPECT_EQ(ReadWholeFile(p).value(), "headbody") << error;
    }
    SetFileIoCalls(old);
    EXPECT_EQ(names(), std::vector<std::string> { "out.wav" });
}

} // namespace

// Writers on several threads, more than any fixed list would hold (a batch
// renders the stems of several files at once): a signal that ends the
// program removes every temporary, and each file committed before it is
// whole and has the usual permissions.
TEST_F(AtomicWriter, ASignalRemovesTheTemporariesOfManyWritersOnManyThreads)
{
    ASSERT_TRUE(test::EndsBySignal(SIGINT, [&] {
        ::umask(022);
        constexpr int kThreads = 4, kOpen = 40;
        std::atomic<int> opened { 0 };
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                std::vector<std::unique_ptr<AtomicFileWriter>> open;
                for (int i = 0; i < kOpen; ++i) {
                    open.push_back(std::make_unique<AtomicFileWriter>());
                    const std::string name
                        = path(("open" + std::to_string(t) + "-" + std::to_string(i)).c_str());
                    if (!open.back()->Open(name).ok() || !open.back()->Write("part").ok())
                        ::_exit(4);
                }
                // Opened while the other threads open theirs.
                for (int i = 0; i < 3; ++i) {
                    AtomicFileWriter done;
                    const std::string name
                        = path(("done" + std::to_string(t) + "-" + std::to_string(i)).c_str());
                    if (!done.Open(name).ok() || !done.Write(std::string(1000, 'd')).ok()
                        || !done.Commit().ok())
                        ::_exit(3);
                }
                if (++opened == kThreads)
                    ::kill(::getpid(), SIGINT);
                for (;;)
                    ::pause();
            });
        for (auto& t : threads)
            t.join();
    }));
    const std::vector<std::string> left = names();
    ASSERT_EQ(left.size(), 12u) << "temporaries are left: " << left.size() - 12;
    for (const std::string& name : left) {
        EXPECT_EQ(name.rfind("done", 0), 0u) << name;
        EXPECT_EQ(fs::file_size(dir_ / name), 1000u) << name;
        EXPECT_EQ(fs::status(dir_ / name).permissions(), fs::perms(0644)) << name;
    }
}

namespace {
int renamesSeen = 0;
// The first rename of the set ends the program from outside, as a kill
// would; the signal reaches another thread while the rest of the set waits.
int renameThenSignal(const char* from, const char* to)
{
    const int r = ::rename(from, to);
    if (++renamesSeen == 1) {
        ::kill(::getpid(), SIGTERM);
        ::usleep(200 * 1000); // time for a handler that does not wait to end it mid-set
    }
    return r;
}
} // namespace

// Files that belong together, committed while a signal ends the program on
// another thread: all of them are new, none is half put in place.
TEST_F(AtomicWriter, ASetCommittedWhenASignalComesIsAllInPlace)
{
    for (const char* n : { "a.wav", "b.wav", "c.wav" })
        ASSERT_TRUE(WriteFileAtomically(path(n), "old").ok());
    ASSERT_TRUE(test::EndsBySignal(SIGTERM, [&] {
        std::thread writer([&] {
            std::vector<std::unique_ptr<AtomicFileWriter>> set;
            std::vector<AtomicFileWriter*> all;
            for (const char* n : { "a.wav", "b.wav", "c.wav" }) {
                set.push_back(std::make_unique<AtomicFileWriter>());
                if (!set.back()->Open(path(n)).ok() || !set.back()->Write("new").ok())
                    ::_exit(4);
                all.push_back(set.back().get());
            }
            FileIoCalls calls = SystemFileIoCalls();
            calls.rename = renameThenSignal;
            SetFileIoCalls(calls);
            (void)AtomicFileWriter::CommitAll(all);
            for (;;)
                ::pause();
        });
        writer.join();
    }));
    EXPECT_EQ(names(), (std::vector<std::string> { "a.wav", "b.wav", "c.wav" }));
    for (const char* n : { "a.wav", "b.wav", "c.wav" })
        EXPECT_EQ(ReadWholeFile(path(n)).value(), "new") << n;
}
