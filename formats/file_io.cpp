// Whole-file reading and writing through a temporary file and a rename.
#include "formats/file_io.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <mutex>
#include <set>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace zk {

namespace {

FileIoCalls& calls()
{
    static FileIoCalls c = SystemFileIoCalls();
    return c;
}

Status reason(const char* what, const std::string& path, int err)
{
    return Status::Failure(std::string(what) + " \"" + path + "\": " + std::strerror(err));
}

Status reason(const char* what, const std::string& path, const char* why)
{
    return Status::Failure(std::string(what) + " \"" + path + "\": " + why);
}

// What a file that is neither regular nor a folder is, for messages.
const char* notRegular(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "not a regular file (a named pipe)";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "not a regular file (a device)";
    if (S_ISSOCK(mode))
        return "not a regular file (a socket)";
    return "not a regular file";
}

std::string folderOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a write to `path` must replace: symbolic links are followed one
// by one, so a link whose target does not exist yet names that target (the
// system's own resolution would give up there). 0 or the system's error.
int writeTarget(const std::string& path, std::string& target)
{
    std::string p = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st { };
        if (::lstat(p.c_str(), &st) != 0) {
            if (errno != ENOENT)
                return errno;
            target = p;
            return 0;
        }
        if (!S_ISLNK(st.st_mode)) {
            target = p;
            return 0;
        }
        std::array<char, PATH_MAX> link {};
        ssize_t n = ::readlink(p.c_str(), link.data(), link.size() - 1);
        if (n < 0)
            return errno;
        std::string next(link.data(), static_cast<size_t>(n));
        p = next[0] == '/' ? next : folderOf(p) + "/" + next;
    }
    return ELOOP;
}

// Temporary files being written, removed by the signal handler. Fixed slots
// of plain characters, as a handler may not allocate; a slot is claimed,
// filled, then marked ready, and the handler touches ready slots only. The
// slots come in blocks that are chained on as writers need them (a batch
// renders the stems of several files at once) and never freed, so the
// handler can walk the chain whenever it runs.
constexpr size_t kTempSlots = 32; // a render with stems holds 13 at once
enum SlotState { SlotFree, SlotClaimed, SlotReady };
} // namespace
struct TempSlot {
    std::atomic<int> state { SlotFree };
    char path[PATH_MAX] {};
};
namespace {
struct TempBlock {
    std::array<TempSlot, kTempSlots> slots;
    std::atomic<TempBlock*> next { nullptr };
};
TempBlock gTemps;
std::array<struct sigaction, NSIG> gPrevious {};
// Writers in a step a signal's clean-up must not cut in two: creating a
// temporary and registering it, or renaming a set of temporaries that
// belong together (the stems of a render) onto their targets. A writer
// holds the signals in its own thread meanwhile (`HeldFromTheHandler`), but
// another thread may take one: the handler then waits for the writers it
// counts, and a writer that comes to such a step after the handler began
// (`gEnding`) does not take it.
std::atomic<int> gHeld { 0 };
std::atomic<bool> gEnding { false };

// Every signal that ends the program by default and comes from outside it.
// The program's own faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT,
// SIGSYS, SIGTRAP) are left out: after one, the list of temporaries may be
// damaged and could name anything. What they leave is removed by a later
// run's first write into its folder (removeStaleTemps).
const std::vector<int>& cleanupSignals()
{
    static const std::vector<int> list = [] {
        std::vector<int> l { SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGVTALRM,
            SIGPROF, SIGXCPU, SIGXFSZ, SIGIO, SIGPWR, SIGSTKFLT };
        for (int s = SIGRTMIN; s <= SIGRTMAX; ++s)
            l.push_back(s);
        return l;
    }();
    return list;
}

void removeTempsAndReraise(int sig, siginfo_t* info, void* context)
{
    const struct sigaction& prev = gPrevious[static_cast<size_t>(sig)];
    if (prev.sa_flags & SA_SIGINFO) {
        // A handler of the program's own may go on running it, temporaries
        // in use; one that ends it leaves them to a later run's clean-up.
        prev.sa_sigaction(sig, info, context);
        return;
    }
    if (prev.sa_handler != SIG_DFL && prev.sa_handler != SIG_IGN) {
        prev.sa_handler(sig);
        return;
    }
    // A writer in another thread that is creating its temporary registers it
    // in moments, and one putting a set in place ends it; wait for them, a
    // second at most.
    gEnding.store(true);
    auto elapsedNs = [](const struct timespec& from) {
        struct timespec now { };
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        return (now.tv_sec - from.tv_sec) * 1'000'000'000LL + (now.tv_nsec - from.tv_nsec);
    };
    struct timespec start { };
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    while (gHeld.load() > 0 && elapsedNs(start) < 1'000'000'000LL) { }
    for (TempBlock* b = &gTemps; b; b = b->next.load())
        for (auto& slot : b->slots)
            if (slot.state.load() == SlotReady)
                ::unlink(slot.path);
    // End the program as the signal would have without us.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void installSignalCleanup()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (int sig : cleanupSignals()) {
            struct sigaction prev { };
            if (::sigaction(sig, nullptr, &prev) != 0 || prev.sa_handler == SIG_IGN)
                continue; // an ignored signal (nohup) stays ignored
            gPrevious[static_cast<size_t>(sig)] = prev;
            struct sigaction sa { };
            sa.sa_sigaction = removeTempsAndReraise;
            sa.sa_flags = SA_SIGINFO | SA_RESTART;
            sigemptyset(&sa.sa_mask);
            ::sigaction(sig, &sa, nullptr);
        }
    });
}

sigset_t cleanupSignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (int s : cleanupSignals())
        sigaddset(&set, s);
    return set;
}

// Held through a step the handler waits for (gHeld): the thread's signals
// wait meanwhile, so a handler in this thread cannot wait for its own step;
// one in another thread waits for it. Counted first, then `ending()` asked:
// a handler that began before the count is seen, one that begins after it
// waits.
class HeldFromTheHandler {
public:
    HeldFromTheHandler()
    {
        const sigset_t block = cleanupSignalSet();
        ::pthread_sigmask(SIG_BLOCK, &block, &old_);
        ++gHeld;
    }
    ~HeldFromTheHandler()
    {
        --gHeld;
        ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    HeldFromTheHandler(const HeldFromTheHandler&) = delete;
    HeldFromTheHandler& operator=(const HeldFromTheHandler&) = delete;
    // A signal is ending the program: the step is not taken.
    static bool ending() { return gEnding.load(); }

private:
    sigset_t old_;
};

// A temporary file is named after its target, the writer's process id and
// mkstemp's six characters: "song.pt3.zk1234.Ab3xYz".
std::string tempSuffix()
{
    return ".zk" + std::to_string(::getpid()) + ".XXXXXX";
}

// The writer's process id when `name` is one of our temporary names, else 0.
pid_t tempWriter(std::string_view name)
{
    if (name.size() < 12)
        return 0;
    const std::string_view random = name.substr(name.size() - 6);
    for (char c : random)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return 0;
    if (name[name.size() - 7] != '.')
        return 0;
    std::string_view rest = name.substr(0, name.size() - 7);
    size_t digits = 0;
    while (digits < rest.size() && digits < 10
        && std::isdigit(static_cast<unsigned char>(rest[rest.size() - 1 - digits])))
        ++digits;
    if (digits == 0 || rest.size() < digits + 4 || rest.substr(rest.size() - digits - 3, 3) != ".zk")
        return 0;
    long pid = 0;
    for (char c : rest.substr(rest.size() - digits))
        pid = pid * 10 + (c - '0');
    return pid > 0 && pid <= INT_MAX ? static_cast<pid_t>(pid) : 0;
}

bool processAlive(pid_t pid)
{
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

// Removes the temporaries that writers killed on the way (SIGKILL, a power
// cut, a crash) left in `folder`, at the run's first write into it. Only a
// regular file of ours by name and owner, with one link, whose writer is
// gone and which no one holds locked (the writer keeps a lock on it while it
// writes: that also covers a writer in another process namespace or on
// another machine).
void removeStaleTemps(const std::string& folder)
{
    // Once a folder for each run: a batch writing thousands of files into
    // one folder does not read the whole folder again for each of them.
    static std::mutex guard;
    static std::set<std::string> done;
    {
        std::lock_guard<std::mutex> hold(guard);
        if (!done.insert(folder).second)
            return;
    }
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const int dfd = ::dirfd(dir);
    while (const struct dirent* e = ::readdir(dir)) {
        const pid_t writer = tempWriter(e->d_name);
        if (writer == 0 || writer == ::getpid() || processAlive(writer))
            continue;
        const int fd = ::openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st { };
        struct flock lock { };
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1
            && ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type == F_UNLCK)
            ::unlinkat(dfd, e->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

// Registers a temporary file for removal on a signal; null when no block
// can be had or the name is too long (the file is then simply not covered).
TempSlot* registerTemp(const std::string& path)
{
    if (path.size() >= PATH_MAX)
        return nullptr;
    for (TempBlock* b = &gTemps;;) {
        for (auto& slot : b->slots) {
            int expected = SlotFree;
            if (!slot.state.compare_exchange_strong(expected, SlotClaimed))
                continue;
            std::memcpy(slot.path, path.c_str(), path.size() + 1);
            slot.state.store(SlotReady);
            return &slot;
        }
        TempBlock* next = b->next.load();
        if (!next) {
            // Another writer may chain on a block at the same moment: the
            // one that loses uses the winner's.
            auto* fresh = new (std::nothrow) TempBlock;
            if (!fresh)
                return nullptr;
            if (b->next.compare_exchange_strong(next, fresh))
                next = fresh;
            else
                delete fresh;
        }
        b = next;
    }
}

void unregisterTemp(TempSlot* slot)
{
    if (slot)
        slot->state.store(SlotFree);
}

bool writeAll(int fd, std::string_view bytes)
{
    // Bounded pieces: one huge write gains nothing and hides where it failed.
    constexpr size_t piece = size_t { 1 } << 20;
    while (!bytes.empty()) {
        ssize_t n = calls().write(fd, bytes.data(), std::min(bytes.size(), piece));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            // No progress and no error: the device takes nothing more.
            errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Carries the replaced file's owner, group and access list over to the new
// one, as far as we are allowed; the permission bits are set by the caller.
void keepOwnership(int fd, const std::string& target, const struct stat& st)
{
    if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) {
        // Only the superuser may give a file away; a group we belong to is fine.
        if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
            [[maybe_unused]] const int grouped = ::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
        }
    }
    std::array<char, 4096> acl {};
    ssize_t n = ::getxattr(target.c_str(), "system.posix_acl_access", acl.data(), acl.size());
    if (n > 0)
        (void)::fsetxattr(fd, "system.posix_acl_access", acl.data(), static_cast<size_t>(n), 0);
}

// One file of a save: from its checks to its temporary file on disk.
struct PendingFile {
    std::string path; // as the caller named it (for messages)
    std::string target; // the file to replace, links followed
    std::string temp;
    TempSlot* slot = nullptr;

    PendingFile() = default;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    // Whatever ends a save early (an exception included) removes its temporary file.
    ~PendingFile() { drop(); }

    // Discards the temporary file.
    void drop()
    {
        if (!temp.empty())
            ::unlink(temp.c_str());
        unregisterTemp(slot);
        slot = nullptr;
        temp.clear();
    }
};

// Finds the file a save of `path` replaces (`target`, links followed) and
// refuses one that is no regular file or that the user may not write;
// `st` holds the target's state when `exists`.
Status checkTarget(const std::string& path, std::string& target, struct stat& st, bool& exists)
{
    if (int err = writeTarget(path, target))
        return reason("Cannot write file", path, err);
    exists = ::stat(target.c_str(), &st) == 0;
    if (exists) {
        if (S_ISDIR(st.st_mode))
            return reason("Cannot write file", path, EISDIR);
        if (!S_ISREG(st.st_mode))
            return reason("Cannot write file", path, notRegular(st.st_mode));
        // The rename would replace a read-only file that an ordinary write may not touch.
        if (::access(target.c_str(), W_OK) != 0)
            return reason("Cannot write file", path, errno);
    }
    return {};
}

// The process's file creation mask. Reading it means setting it, so two
// writers at once must not: one would read the other's 0 and leave it set.
mode_t currentUmask()
{
    static std::mutex m;
    std::lock_guard lock(m);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Checks the target of `f` and creates its temporary file, registered for
// removal on a signal and with the replaced file's permissions; `fd` is open
// on it on success.
Status openTemp(PendingFile& f, int& fd)
{
    fd = -1;
    struct stat st { };
    bool exists = false;
    if (Status checked = checkTarget(f.path, f.target, st, exists); !checked.ok())
        return checked;

    // A long name is shortened so the temporary one still fits the folder's limit.
    const std::string folder = folderOf(f.target);
    removeStaleTemps(folder);
    std::string base = nameOf(f.target);
    const std::string suffix = tempSuffix();
    long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    size_t room = (nameMax > 32 ? static_cast<size_t>(nameMax) : size_t { 255 }) - suffix.size();
    if (base.size() > room)
        base.resize(room);
    std::string temp = folder + "/" + base + suffix;
    installSignalCleanup();
    // Holding the signals while the name is created and registered leaves
    // no moment in which a file exists that the handler would miss.
    int err = 0;
    {
        const HeldFromTheHandler held;
        if (held.ending()) // the program may end at any moment after the handler's sweep
            return reason("Cannot create a temporary file beside", f.path, EINTR);
        fd = calls().mkstemp(temp.data());
        err = errno;
        if (fd >= 0) {
            f.temp = std::move(temp); // no allocation between creating and recording it
            f.slot = registerTemp(f.temp);
            if (held.ending())
                ::unlink(f.temp.c_str()); // the handler gave up waiting and may have swept already
        }
    }
    if (fd < 0)
        return reason("Cannot create a temporary file beside", f.path, err);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    // Held while the file is written: tells a clean-up elsewhere that it is in use.
    struct flock lock { };
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    (void)::fcntl(fd, F_OFD_SETLK, &lock);

    // Keep the permissions of the file being replaced; a new file gets the
    // usual ones (mkstemp creates it readable by the owner only).
    mode_t mode;
    if (exists) {
        mode = st.st_mode & 07777;
        keepOwnership(fd, f.target, st);
    } else {
        mode = 0666 & ~currentUmask();
    }
    ::fchmod(fd, mode);
    return {};
}

Status prepare(PendingFile& f, std::string_view bytes)
{
    int fd;
    if (Status opened = openTemp(f, fd); !opened.ok())
        return opened;
    int err = 0;
    if (!writeAll(fd, bytes) || calls().fsync(fd) != 0)
        err = errno;
    if (calls().close(fd) != 0 && err == 0)
        err = errno;
    if (err != 0) {
        f.drop();
        return reason("Cannot write file", f.path, err);
    }
    return {};
}

// Flushes the folder so that the renames themselves survive a crash. Systems
// that cannot flush a folder say so with EINVAL; that is no failure.
int syncFolder(const std::string& folder)
{
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return 0; // a folder we may write but not read: nothing to flush it with
    int err = calls().fsync(dir) == 0 || errno == EINVAL || errno == ENOTSUP ? 0 : errno;
    ::close(dir);
    return err;
}

} // namespace

FileIoCalls SystemFileIoCalls()
{
    return { ::mkstemp, ::write, ::fsync, ::close, ::rename, ::fallocate };
}

FileIoCalls SetFileIoCalls(const FileIoCalls& c)
{
    FileIoCalls old = calls();
    calls() = c;
    return old;
}

Status OpenFileForReading(const std::string& path, int& fd, uint64_t& size)
{
    fd = -1;
    size = 0;
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0)
        return reason("Cannot read file", path, errno);
    if (S_ISDIR(st.st_mode))
        return reason("Cannot read file", path, EISDIR);
    if (!S_ISREG(st.st_mode))
        return reason("Cannot read file", path, notRegular(st.st_mode));
    // Not blocking: the path may have become a pipe since it was looked at.
    int f = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (f < 0)
        return reason("Cannot read file", path, errno);
    if (::fstat(f, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(f);
        return reason("Cannot read file", path, notRegular(st.st_mode));
    }
    ::fcntl(f, F_SETFL, ::fcntl(f, F_GETFL) & ~O_NONBLOCK);
    fd = f;
    size = static_cast<uint64_t>(st.st_size);
    return {};
}

Result<std::string> ReadWholeFile(const std::string& path, size_t limit)
{
    int fd;
    uint64_t size;
    if (Status opened = OpenFileForReading(path, fd, size); !opened.ok())
        return opened;
    if (size > limit) {
        ::close(fd);
        return reason("Cannot read file", path, EFBIG);
    }
    std::string bytes;
    bytes.reserve(static_cast<size_t>(size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            return reason("Cannot read file", path, err);
        }
        if (n == 0)
            break;
        // The file may grow while it is read.
        if (bytes.size() + static_cast<size_t>(n) > limit) {
            ::close(fd);
            return reason("Cannot read file", path, EFBIG);
        }
        bytes.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return bytes;
}

Status WriteFilesAtomically(const std::vector<std::pair<std::string, std::string_view>>& files)
{
    std::vector<PendingFile> pending(files.size());
    auto dropAll = [&] {
        for (auto& p : pending)
            p.drop();
    };
    for (size_t i = 0; i < files.size(); ++i) {
        pending[i].path = files[i].first;
        if (Status written = prepare(pending[i], files[i].second); !written.ok()) {
            dropAll();
            return written;
        }
    }
    std::set<std::string> folders;
    const HeldFromTheHandler held;
    if (held.ending() && !pending.empty()) {
        dropAll();
        return reason("Cannot write file", pending.front().path, EINTR);
    }
    for (auto& p : pending) {
        if (calls().rename(p.temp.c_str(), p.target.c_str()) != 0) {
            int err = errno;
            dropAll();
            return reason("Cannot write file", p.path, err);
        }
        unregisterTemp(p.slot);
        p.slot = nullptr;
        p.temp.clear();
        folders.insert(folderOf(p.target));
    }
    for (const auto& folder : folders)
        if (int err = syncFolder(folder))
            return reason("Cannot write file", pending.front().path, err);
    return {};
}

Status WriteFileAtomically(const std::string& path, std::string_view bytes)
{
    return WriteFilesAtomically({ { path, bytes } });
}

Status CheckOutputFile(const std::string& path)
{
    std::string target;
    struct stat st { };
    bool exists = false;
    if (Status checked = checkTarget(path, target, st, exists); !checked.ok())
        return checked;
    if (::access(folderOf(target).c_str(), W_OK | X_OK) != 0)
        return reason("Cannot create a temporary file beside", path, errno);
    return {};
}

bool IsSameFile(const std::string& a, const std::string& b)
{
    struct stat sa {
    }, sb {};
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    std::string ta, tb;
    if (writeTarget(a, ta) != 0 || writeTarget(b, tb) != 0)
        return false;
    char* ra = ::realpath(folderOf(ta).c_str(), nullptr);
    char* rb = ::realpath(folderOf(tb).c_str(), nullptr);
    bool same = ra && rb && std::strcmp(ra, rb) == 0 && nameOf(ta) == nameOf(tb);
    std::free(ra);
    std::free(rb);
    return same;
}

} // namespace zk

namespace zk {

AtomicFileWriter::~AtomicFileWriter()
{
    Discard();
}

Status AtomicFileWriter::fail(int err)
{
    Discard();
    return reason("Cannot write file", path_, err);
}

Status AtomicFileWriter::Open(const std::string& path)
{
    // The same checks and temporary file as every other save, found now,
    // before the work that fills the file, not at the rename.
    PendingFile f;
    f.path = path;
    Status opened = openTemp(f, fd_);
    path_ = path;
    if (!opened.ok())
        return opened;
    target_ = f.target;
    temp_ = f.temp;
    slot_ = f.slot;
    f.temp.clear(); // now ours to remove
    f.slot = nullptr;
    size_ = 0;
    return {};
}

Status AtomicFileWriter::Write(std::string_view bytes)
{
    if (fd_ < 0)
        return reason("Cannot write file", path_, EBADF);
    if (!writeAll(fd_, bytes))
        return fail(errno);
    size_ += bytes.size();
    return {};
}

Status AtomicFileWriter::WriteAt(uint64_t offset, std::string_view bytes)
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
        if (n == 0)
            return fail(EIO);
        bytes.remove_prefix(static_cast<size_t>(n));
        offset += static_cast<uint64_t>(n);
    }
    return {};
}

Status AtomicFileWriter::ReadAt(uint64_t offset, char* into, size_t size) const
{
    if (fd_ < 0 || offset + size > size_)
        return reason("Cannot read file", path_, fd_ < 0 ? EBADF : EINVAL);
    while (size > 0) {
        const ssize_t n = ::pread(fd_, into, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return reason("Cannot read file", path_, n < 0 ? errno : EIO);
        into += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return {};
}

void AtomicFileWriter::Reserve(uint64_t bytes)
{
    // Past a file size limit the system would end the program (SIGXFSZ)
    // for room the writes might never need.
    struct rlimit limit { };
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        bytes = std::min<uint64_t>(bytes, limit.rlim_cur);
    if (fd_ < 0 || bytes <= size_ || bytes <= reserved_)
        return;
    // tmpfs would take and clear the memory up front, which costs more than
    // the writes save.
    struct statfs fs { };
    if (::fstatfs(fd_, &fs) == 0 && fs.f_type == TMPFS_MAGIC)
        return;
    // The file takes the reserved length at once (an extent the file system
    // knows is there makes the appends cheapest); Commit cuts it back.
    if (calls().fallocate(fd_, 0, 0, static_cast<off_t>(bytes)) == 0)
        reserved_ = bytes;
    else if (::ftruncate(fd_, static_cast<off_t>(std::max(size_, reserved_))) != 0)
        reserved_ = std::max(reserved_, bytes); // a partial reservation that stays: cut at Commit
}

void AtomicFileWriter::StartWriteback()
{
    // Whole pages only: the last one is still being appended to.
    const uint64_t end = size_ & ~uint64_t { 4095 };
    if (fd_ < 0 || end <= writtenBack_)
        return;
    ::sync_file_range(
        fd_, static_cast<off_t>(writtenBack_), static_cast<off_t>(end - writtenBack_), SYNC_FILE_RANGE_WRITE);
    writtenBack_ = end;
}

Status AtomicFileWriter::flush()
{
    if (fd_ < 0)
        return reason("Cannot write file", path_, EBADF);
    int err = 0;
    if (reserved_ > size_ && ::ftruncate(fd_, static_cast<off_t>(size_)) != 0)
        err = errno;
    if (err == 0 && calls().fsync(fd_) != 0)
        err = errno;
    if (calls().close(fd_) != 0 && err == 0)
        err = errno;
    fd_ = -1;
    return err != 0 ? fail(err) : Status {};
}

Status AtomicFileWriter::rename()
{
    if (calls().rename(temp_.c_str(), target_.c_str()) != 0)
        return fail(errno);
    unregisterTemp(slot_);
    slot_ = nullptr;
    temp_.clear();
    return {};
}

Status AtomicFileWriter::Commit()
{
    return CommitAll({ this });
}

Status AtomicFileWriter::CommitAll(const std::vector<AtomicFileWriter*>& files)
{
    auto discardAll = [&] {
        for (AtomicFileWriter* f : files)
            f->Discard();
    };
    for (AtomicFileWriter* f : files)
        if (Status flushed = f->flush(); !flushed.ok()) {
            discardAll();
            return flushed;
        }
    std::set<std::string> folders;
    const HeldFromTheHandler held;
    if (held.ending() && !files.empty()) {
        discardAll();
        return files.front()->fail(EINTR);
    }
    for (AtomicFileWriter* f : files) {
        if (Status renamed = f->rename(); !renamed.ok()) {
            discardAll();
            return renamed;
        }
        folders.insert(folderOf(f->target_));
    }
    for (const auto& folder : folders)
        if (int err = syncFolder(folder))
            return reason("Cannot write file", files.front()->path_, err);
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
    unregisterTemp(slot_);
    slot_ = nullptr;
}

} // namespace zk
