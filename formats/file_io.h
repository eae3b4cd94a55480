// Whole-file reading and crash-safe writing of module and export files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zk {

struct FileReadResult {
    std::string bytes;
    std::string error; // empty on success, else a sentence naming the system's reason

    bool ok() const { return error.empty(); }
};

// Reads the whole file as bytes; a file (or device) that yields more than
// `limit` bytes is refused rather than read into memory without end.
FileReadResult ReadWholeFile(const std::string& path, size_t limit = size_t { 256 } << 20);

// Writes `bytes` to a temporary file in the same folder, flushes it to disk
// and renames it over `path`, so an existing file is replaced only by a
// complete new one and is never truncated first. A symbolic link is followed
// and its target replaced; an existing file's permissions are kept, and a
// file the user may not write is refused as opening it would be.
// Returns an empty string on success, else a sentence naming the file and
// the system's reason ("Cannot write file "x": No space left on device").
std::string WriteFileAtomically(const std::string& path, std::string_view bytes);

} // namespace zk

namespace zk {

// A file written in pieces with the guarantees of WriteFileAtomically: the
// bytes go to a temporary file beside the target, and only Commit renames it
// over the target. Until then (and after any failure, or when destroyed
// uncommitted) an existing file is untouched and the temporary is removed.
// Every failure is a sentence as WriteFileAtomically gives it; "" is success.
class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Refuses a folder or a file the user may not write, then creates the
    // temporary file. Call once, before any other call.
    std::string Open(const std::string& path);
    // Appends at the end of what is written.
    std::string Write(std::string_view bytes);
    // Overwrites bytes already written (a header patched at the end).
    std::string WriteAt(uint64_t offset, std::string_view bytes);
    // Starts writing what is written so far to the disk without waiting, so
    // that Commit has less to wait for. A hint: nothing fails.
    void StartWriteback();
    // Flushes to disk and renames over the target.
    std::string Commit();
    // Removes the temporary file; the target stays as it was.
    void Discard();
    uint64_t Size() const { return size_; }

private:
    std::string fail(int err);

    std::string path_, target_, temp_;
    int fd_ = -1;
    uint64_t size_ = 0;
};

} // namespace zk
