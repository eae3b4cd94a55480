// Whole-file reading and crash-safe writing of module and export files.
#pragma once

#include <cstdint>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "core/status.h"

namespace zk {

// Opens `path` for reading when it names a regular file (links followed).
// A folder, named pipe, device or socket is refused before anything is read
// from it: a pipe would block for ever, a device might never end. Success
// leaves `fd` open and `size` set; a failure's message names the file and
// the reason ("Cannot read file "x": Is a directory").
Status OpenFileForReading(const std::string& path, int& fd, uint64_t& size);

// Reads the whole regular file as bytes; a file that yields more than
// `limit` bytes is refused rather than read into memory without end. A
// failure's message is a sentence naming the file and the system's reason.
Result<std::string> ReadWholeFile(const std::string& path, size_t limit = size_t { 256 } << 20);

// Writes `bytes` to a temporary file in the same folder, flushes it to disk
// and renames it over `path`, so an existing file is replaced only by a
// complete new one and is never truncated first; the folder is flushed too.
// A symbolic link (also one whose target does not exist yet) is followed and
// its target written, the link kept; a loop of links is refused. The file
// replaced keeps its permissions, and its owner, group and access list where
// the system lets us set them. Replacing means a new file: other hard links
// to the old one keep the old contents. A target the user may not write, or
// one that is not a regular file, is refused. The temporary file (named
// "NAME.zkPID.XXXXXX", locked while written) is removed on every failure and
// when a signal from outside ends the program (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGUSR1, SIGPIPE, ...); temporaries that a killed writer left in
// the folder are removed before the program first writes into it.
// A failure's message is a sentence naming the file and the system's reason
// ("Cannot write file "x": No space left on device").
Status WriteFileAtomically(const std::string& path, std::string_view bytes);

// The same for several files that belong together (the two modules of a
// split pair): every new file is complete on disk before the first one is
// renamed into place, so a failure while writing changes none of them.
Status WriteFilesAtomically(const std::vector<std::pair<std::string, std::string_view>>& files);

// The checks a save of `path` makes before its first byte, without writing:
// links followed, a folder, pipe, device or file the user may not write
// refused, and a folder the user may not create files in. For a command
// that plans many files before it writes the first; the message is the one
// the save would give.
Status CheckOutputFile(const std::string& path);

// Whether both paths name one existing file: the same device and inode once
// links are followed, or the same path once resolved.
bool IsSameFile(const std::string& a, const std::string& b);

// The system calls of the save path, replaceable by tests that make a step
// fail (the folder's flush goes through `fsync` as well). Every member
// behaves as the system call of its name.
struct FileIoCalls {
    int (*mkstemp)(char* pattern);
    ssize_t (*write)(int fd, const void* data, size_t size);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*fallocate)(int fd, int mode, off_t offset, off_t length) = ::fallocate;
};

// Installs `calls` for the save path and returns the ones in use before.
FileIoCalls SetFileIoCalls(const FileIoCalls& calls);
FileIoCalls SystemFileIoCalls();

} // namespace zk

namespace zk {

struct TempSlot; // a temporary file in the signal handler's list

// A file written in pieces with the guarantees of WriteFileAtomically: the
// bytes go to a temporary file beside the target, and only Commit renames it
// over the target. Until then (and after any failure, or when destroyed
// uncommitted) an existing file is untouched and the temporary is removed.
// Every failure's message is a sentence as WriteFileAtomically gives it.
class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Makes the checks of WriteFileAtomically (links followed, a folder,
    // pipe, device or file the user may not write refused), then creates the
    // temporary file. Call once, before any other call.
    Status Open(const std::string& path);
    // Appends at the end of what is written.
    Status Write(std::string_view bytes);
    // Overwrites bytes already written (a header patched at the end), or
    // writes past the end, the gap reading as zeros until it is written.
    Status WriteAt(uint64_t offset, std::string_view bytes);
    // Reads back `size` bytes written at `offset` into `into`.
    Status ReadAt(uint64_t offset, char* into, size_t size) const;
    // Reserves room for a file of about `bytes` up front, so that the writes
    // need not find blocks piece by piece. A hint: nothing fails, a file
    // system without reservation (or without room) is simply written as it
    // comes, and Commit trims what was reserved but not written.
    void Reserve(uint64_t bytes);
    // Starts writing what was written since the last call to the disk
    // without waiting, so that Commit has less to wait for. A hint: nothing
    // fails.
    void StartWriteback();
    // Flushes to disk and renames over the target.
    Status Commit();
    // Commits files that belong together (the stems of a render, the two
    // dumps of a pair): every one is flushed to disk before the first is
    // renamed into place, so a failure before the renames changes none of
    // them and discards them all.
    static Status CommitAll(const std::vector<AtomicFileWriter*>& files);
    // Removes the temporary file; the target stays as it was.
    void Discard();
    uint64_t Size() const { return size_; }
    // The file as Open named it.
    const std::string& Path() const { return path_; }

private:
    Status fail(int err);
    Status flush();
    Status rename();

    std::string path_, target_, temp_;
    int fd_ = -1;
    TempSlot* slot_ = nullptr; // the temporary file's place in the signal handler's list
    uint64_t size_ = 0;
    uint64_t reserved_ = 0; // the file's length while a reservation holds
    uint64_t writtenBack_ = 0; // bytes up to which write-back was started
};

} // namespace zk
