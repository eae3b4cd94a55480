// Whole-file reading and writing through a temporary file and a rename.
#include "formats/file_io.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zk {

namespace {

std::string reason(const char* what, const std::string& path, int err)
{
    return std::string(what) + " \"" + path + "\": " + std::strerror(err);
}

// The file a path names once symbolic links are followed; the path itself
// when it does not exist yet.
std::string resolvedTarget(const std::string& path)
{
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr)
        return path;
    std::string r(real);
    std::free(real);
    return r;
}

std::string folderOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

} // namespace

FileReadResult ReadWholeFile(const std::string& path, size_t limit)
{
    FileReadResult r;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        r.error = reason("Cannot open file", path, errno);
        return r;
    }
    struct stat st { };
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        r.error = reason("Cannot read file", path, EISDIR);
        return r;
    }
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            r.error = reason("Cannot read file", path, errno);
            r.bytes.clear();
            break;
        }
        if (n == 0)
            break;
        if (r.bytes.size() + static_cast<size_t>(n) > limit) {
            r.error = reason("Cannot read file", path, EFBIG);
            r.bytes.clear();
            break;
        }
        r.bytes.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return r;
}

std::string WriteFileAtomically(const std::string& path, std::string_view bytes)
{
    const std::string target = resolvedTarget(path);
    // The rename would replace a read-only file that an ordinary write may not touch.
    if (::access(target.c_str(), F_OK) == 0 && ::access(target.c_str(), W_OK) != 0)
        return reason("Cannot write file", path, errno);
    std::string temp = target + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return reason("Cannot create a temporary file beside", path, errno);

    // Keep the permissions of the file being replaced; a new file gets the
    // usual ones (mkstemp creates it readable by the owner only).
    struct stat st { };
    mode_t mode;
    if (::stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);

    int err = 0;
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err == 0 && ::rename(temp.c_str(), target.c_str()) != 0)
        err = errno;
    if (err != 0) {
        ::unlink(temp.c_str());
        return reason("Cannot write file", path, err);
    }
    // Make the rename itself durable.
    int dir = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

} // namespace zk

namespace zk {

AtomicFileWriter::~AtomicFileWriter()
{
    Discard();
}

std::string AtomicFileWriter::fail(int err)
{
    Discard();
    return reason("Cannot write file", path_, err);
}

std::string AtomicFileWriter::Open(const std::string& path)
{
    path_ = path;
    target_ = resolvedTarget(path);
    struct stat st { };
    const bool exists = ::stat(target_.c_str(), &st) == 0;
    // Found now, before the work that fills the file, not at the rename.
    if (exists && S_ISDIR(st.st_mode))
        return reason("Cannot write file", path, EISDIR);
    if (exists && ::access(target_.c_str(), W_OK) != 0)
        return reason("Cannot write file", path, errno);
    temp_ = target_ + ".XXXXXX";
    fd_ = ::mkstemp(temp_.data());
    if (fd_ < 0) {
        const int err = errno;
        temp_.clear();
        return reason("Cannot create a temporary file beside", path, err);
    }
    mode_t mode;
    if (exists) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd_, mode);
    size_ = 0;
    return {};
}

std::string AtomicFileWriter::Write(std::string_view bytes)
{
    if (fd_ < 0)
        return reason("Cannot write file", path_, EBADF);
    if (!writeAll(fd_, bytes))
        return fail(errno);
    size_ += bytes.size();
    return {};
}

std::string AtomicFileWriter::WriteAt(uint64_t offset, std::string_view bytes)
{
    if (fd_ < 0)
        return reason("Cannot write file", path_, EBADF);
    while (!bytes.empty()) {
        ssize_t n = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        bytes.remove_prefix(static_cast<size_t>(n));
        offset += static_cast<uint64_t>(n);
    }
    return {};
}

void AtomicFileWriter::StartWriteback()
{
    if (fd_ >= 0)
        ::sync_file_range(fd_, 0, static_cast<off_t>(size_), SYNC_FILE_RANGE_WRITE);
}

std::string AtomicFileWriter::Commit()
{
    if (fd_ < 0)
        return reason("Cannot write file", path_, EBADF);
    int err = 0;
    if (::fsync(fd_) != 0)
        err = errno;
    if (::close(fd_) != 0 && err == 0)
        err = errno;
    fd_ = -1;
    if (err == 0 && ::rename(temp_.c_str(), target_.c_str()) != 0)
        err = errno;
    if (err != 0)
        return fail(err);
    temp_.clear();
    int dir = ::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

void AtomicFileWriter::Discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

} // namespace zk
