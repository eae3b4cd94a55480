#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "formats/file_io.h"

using namespace zk;
namespace fs = std::filesystem;

namespace {

class FileIo : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("zk_file_io_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const char* name) const { return (dir_ / name).string(); }
    size_t entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {})); }

    fs::path dir_;
};

} // namespace

TEST_F(FileIo, WritesReplacesAndReadsBack)
{
    const std::string p = path("song.zk2");
    const std::string bytes("binary\0\x95\r\n", 10);
    ASSERT_EQ(WriteFileAtomically(p, bytes), "");
    FileReadResult r = ReadWholeFile(p);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.bytes, bytes);

    ::chmod(p.c_str(), 0640);
    ASSERT_EQ(WriteFileAtomically(p, "short"), "");
    EXPECT_EQ(ReadWholeFile(p).bytes, "short");
    struct stat st { };
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(entries(), 1u); // no temporary file left behind

    // A link is followed: the target is replaced, the link stays.
    fs::create_symlink(p, path("link.zk2"));
    ASSERT_EQ(WriteFileAtomically(path("link.zk2"), "through the link"), "");
    EXPECT_TRUE(fs::is_symlink(path("link.zk2")));
    EXPECT_EQ(ReadWholeFile(p).bytes, "through the link");
}

TEST_F(FileIo, ReportsTheSystemsReason)
{
    FileReadResult r = ReadWholeFile(path("missing.zk2"));
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.error.find("missing.zk2"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("No such file or directory"), std::string::npos) << r.error;
    EXPECT_FALSE(ReadWholeFile(dir_.string()).ok());

    std::string e = WriteFileAtomically(path("no/such/folder/x.zk2"), "x");
    EXPECT_NE(e.find("No such file or directory"), std::string::npos) << e;

    const std::string big = path("big.zk2");
    ASSERT_EQ(WriteFileAtomically(big, std::string(5000, 'b')), "");
    EXPECT_EQ(ReadWholeFile(big, 5000).bytes.size(), 5000u);
    r = ReadWholeFile(big, 4999);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.bytes.empty());
    EXPECT_FALSE(ReadWholeFile("/dev/zero", 1 << 20).ok()); // endless input ends at the limit

    // A read-only file stays as it is (the superuser may write anything).
    if (::geteuid() != 0) {
        ::chmod(big.c_str(), 0444);
        e = WriteFileAtomically(big, "new");
        EXPECT_NE(e.find("Permission denied"), std::string::npos) << e;
        EXPECT_EQ(ReadWholeFile(big).bytes.size(), 5000u);
    }
}

TEST_F(FileIo, FailedWriteKeepsTheOldFile)
{
    const std::string p = path("song.zk2");
    const std::string old(4000, 'o');
    ASSERT_EQ(WriteFileAtomically(p, old), "");

    // Replacing a directory fails at the rename, after the data was written.
    fs::create_directory(path("folder.zk2"));
    EXPECT_NE(WriteFileAtomically(path("folder.zk2"), "data"), "");
    EXPECT_TRUE(fs::is_directory(path("folder.zk2")));
    EXPECT_EQ(entries(), 2u);

    // A write that fails part-way (the file size limit, as a full disk would)
    // leaves the old contents and no temporary file. Limits are per process,
    // so the write runs in a child.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit { 1000, 1000 };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string e = WriteFileAtomically(p, std::string(100000, 'n'));
        ::_exit(e.find("File too large") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadWholeFile(p).bytes, old);
    EXPECT_EQ(entries(), 2u);
}
