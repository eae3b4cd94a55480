// A small initialisation file: sections of key=value lines, kept in file order
// so that rewriting a file changes only the keys that were set. Byte-oriented:
// values are stored as they stand (paths in UTF-8, theme strings with their
// separator bytes). Reading never fails; a damaged line is skipped.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/status.h"

namespace zk {

class IniFile {
public:
    // Parses text; lines that are neither "[section]" nor "key=value" are ignored.
    void parse(const std::string& text);
    // A settings file larger than this is not ours: it is refused, not read.
    static constexpr size_t MaxBytes = size_t { 4 } << 20;
    // Reads a file (creating its folder) through the regular-file check: a
    // pipe or device is refused before anything is read from it. A missing
    // file gives an empty IniFile; so does one that cannot be read, and then
    // `problem` (when given) gets the message naming the file and the reason.
    static IniFile load(const std::string& path, std::string* problem = nullptr);

    // Keys compare case-insensitively, as private-profile files do.
    bool hasSection(const std::string& section) const;
    std::optional<std::string> value(const std::string& section, const std::string& key) const;
    std::string readString(const std::string& section, const std::string& key, const std::string& def) const;
    // The stored integer, or def when missing or not a whole decimal number in range.
    int readInt(const std::string& section, const std::string& key, int def) const;
    // True only when the stored integer is exactly 1 (missing key or no number: def).
    bool readBool(const std::string& section, const std::string& key, bool def) const;

    // Replaces a key in place or appends it to its section (creating the section).
    void write(const std::string& section, const std::string& key, const std::string& value);
    void writeInt(const std::string& section, const std::string& key, int value);
    void writeBool(const std::string& section, const std::string& key, bool value);

    std::string text() const;
    // Writes the whole file through the atomic save path (WriteFileAtomically),
    // creating missing folders. A failure's message names the file and the reason.
    Status save(const std::string& path) const;

private:
    struct Entry {
        std::string key, value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };
    const Entry* find(const std::string& section, const std::string& key) const;
    std::vector<Section> sections_;
};

} // namespace zk
