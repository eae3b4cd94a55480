// Initialisation file parsing and writing.
#include "formats/ini_file.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "formats/file_io.h"

namespace zk {

namespace {

// Turns settings text into a list of sections with their entries, answers lookups from that list
// and writes it back. Loading runs the file's text through parse; the read methods all reach an
// entry through find, and the typed writers go through write. Changes stay in memory until save
// hands the output of text to the atomic writer. Parsing and writing both look for an existing
// name before they add one, so a section or key occurs once, whatever its case.
std::string trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n'))
        --e;
    return s.substr(b, e - b);
}

// The sizes are compared first because std::equal takes its length from the first string alone.
// The casts matter for bytes above 0x7F: std::tolower is undefined for a negative char.
bool sameKey(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

void IniFile::parse(const std::string& text)
{
    sections_.clear();
    std::istringstream in(text);
    std::string line;
    // Points into sections_, which may move its elements when it grows; it is set anew after each
    // push_back there, and adding entries does not move the sections.
    Section* current = nullptr;
    while (std::getline(in, line)) {
        std::string t = trim(line);
        if (t.empty() || t[0] == ';')
            continue;
        if (t.front() == '[') {
            size_t close = t.find(']');
            if (close == std::string::npos)
                continue;
            // Text after the closing bracket is dropped: "[ Main ] x" opens the section "Main".
            std::string name = trim(t.substr(1, close - 1));
            auto it = std::find_if(
                sections_.begin(), sections_.end(), [&](const Section& s) { return sameKey(s.name, name); });
            if (it == sections_.end()) {
                sections_.push_back({ name, {} });
                current = &sections_.back();
            } else {
                // A section that appears again goes on filling the first one of that name.
                current = &*it;
            }
            continue;
        }
        // The first '=' splits the line, so "a=b=c" gives key "a" and value "b=c". Entries before
        // the first section have nowhere to go and are skipped.
        size_t eq = t.find('=');
        if (eq == std::string::npos || current == nullptr)
            continue;
        std::string key = trim(t.substr(0, eq));
        if (key.empty())
            continue;
        std::string value = trim(t.substr(eq + 1));
        // Quoted values lose their quotes, as the system's profile reader does.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        auto it = std::find_if(current->entries.begin(), current->entries.end(),
            [&](const Entry& e) { return sameKey(e.key, key); });
        if (it == current->entries.end())
            current->entries.push_back({ key, value });
        // A repeated key keeps its first value: that is the one a reader finds.
    }
}

IniFile IniFile::load(const std::string& path, std::string* problem)
{
    IniFile f;
    if (problem)
        problem->clear();
    // The settings folder exists from the first time the file is opened.
    std::error_code ec;
    // The path is made absolute first, as a bare file name has no parent folder of its own.
    const std::filesystem::path folder
        = std::filesystem::absolute(std::filesystem::path(path), ec).parent_path();
    if (!folder.empty())
        std::filesystem::create_directories(folder, ec); // a failure shows when the file is written
    // A missing file returns with `problem` cleared, which lets the caller tell it from one that
    // could not be read.
    if (!std::filesystem::exists(path, ec))
        return f;
    const Result<std::string> text = ReadWholeFile(path, MaxBytes);
    if (!text.ok()) {
        if (problem)
            *problem = text.message();
        return f;
    }
    f.parse(*text);
    return f;
}

// The pointer leads into sections_, so it holds only until the next parse or write; null means
// that the section or the key is missing.
const IniFile::Entry* IniFile::find(const std::string& section, const std::string& key) const
{
    for (const Section& s : sections_) {
        if (!sameKey(s.name, section))
            continue;
        for (const Entry& e : s.entries)
            if (sameKey(e.key, key))
                return &e;
    }
    return nullptr;
}

bool IniFile::hasSection(const std::string& section) const
{
    return std::any_of(
        sections_.begin(), sections_.end(), [&](const Section& s) { return sameKey(s.name, section); });
}

// Keeps a missing key (nullopt) apart from a key stored with an empty value.
std::optional<std::string> IniFile::value(const std::string& section, const std::string& key) const
{
    const Entry* e = find(section, key);
    if (!e)
        return std::nullopt;
    return e->value;
}

// The default stands in for a missing key only; a key stored empty reads as an empty string.
std::string IniFile::readString(
    const std::string& section, const std::string& key, const std::string& def) const
{
    const Entry* e = find(section, key);
    return e ? e->value : def;
}

int IniFile::readInt(const std::string& section, const std::string& key, int def) const
{
    const Entry* e = find(section, key);
    if (!e || e->value.empty())
        return def;
    const std::string& v = e->value;
    const char* first = v.data();
    const char* last = v.data() + v.size();
    // std::from_chars takes a minus sign but no plus, so a plus is stepped over here. Reading
    // *first is fine because empty values have already returned.
    if (*first == '+')
        ++first;
    int out = 0;
    auto [ptr, ec] = std::from_chars(first, last, out);
    // The number must fill the whole value: "12px" stops early and "99999999999" overflows an int,
    // so both give the default.
    if (ec != std::errc() || ptr != last)
        return def;
    return out;
}

bool IniFile::readBool(const std::string& section, const std::string& key, bool def) const
{
    // A stored number other than exactly 1 reads as false; a missing key or a
    // value that is no number gives the default, as for every other key.
    const int sentinel = def ? 1 : 0;
    // With def true a missing key comes back as 1 and reads as true, while a stored 2 reads as
    // false.
    return readInt(section, key, sentinel) == 1;
}

void IniFile::write(const std::string& section, const std::string& key, const std::string& value)
{
    // Line breaks would split the entry; they cannot be stored in one line.
    std::string clean = value;
    std::replace(clean.begin(), clean.end(), '\n', ' ');
    std::replace(clean.begin(), clean.end(), '\r', ' ');
    auto sit = std::find_if(
        sections_.begin(), sections_.end(), [&](const Section& s) { return sameKey(s.name, section); });
    if (sit == sections_.end()) {
        sections_.push_back({ section, {} });
        // The push_back may have moved the sections, so the iterator is taken again.
        sit = sections_.end() - 1;
    }
    for (Entry& e : sit->entries) {
        if (sameKey(e.key, key)) {
            // Only the value changes; the entry keeps its place and the spelling its key already
            // had.
            e.value = clean;
            return;
        }
    }
    sit->entries.push_back({ key, clean });
}

void IniFile::writeInt(const std::string& section, const std::string& key, int value)
{
    write(section, key, std::to_string(value));
}

void IniFile::writeBool(const std::string& section, const std::string& key, bool value)
{
    write(section, key, value ? "1" : "0");
}

std::string IniFile::text() const
{
    std::string out;
    for (const Section& s : sections_) {
        out += "[" + s.name + "]\n";
        for (const Entry& e : s.entries)
            out += e.key + "=" + e.value + "\n";
    }
    return out;
}

Status IniFile::save(const std::string& path) const
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec); // a failure shows in the write
    }
    // The whole text is built in memory first and handed over in one call.
    return WriteFileAtomically(path, text());
}

} // namespace zk
