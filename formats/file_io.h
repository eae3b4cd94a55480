// Whole-file reading and crash-safe writing of module and export files.
#pragma once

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
