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
    // Reads a file (creating its folder); a missing or unreadable file gives an empty IniFile.
    static IniFile load(const std::string& path);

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
