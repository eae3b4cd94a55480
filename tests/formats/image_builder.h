// Builds binary module fixtures byte by byte from a format's layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/binary_reader.h"

namespace zk::test {

class ImageBuilder {
public:
    size_t size() const { return bytes_.size(); }
    ImageBuilder& u8(uint8_t v)
    {
        bytes_.push_back(v);
        return *this;
    }
    ImageBuilder& bytes(std::initializer_list<uint8_t> vs)
    {
        bytes_.insert(bytes_.end(), vs);
        return *this;
    }
    ImageBuilder& u16(uint16_t v) { return u8(static_cast<uint8_t>(v)).u8(static_cast<uint8_t>(v >> 8)); }
    ImageBuilder& u16be(uint16_t v) { return u8(static_cast<uint8_t>(v >> 8)).u8(static_cast<uint8_t>(v)); }
    // The text padded with `pad` (or cut) to exactly `width` bytes; width 0 = as it stands.
    ImageBuilder& text(const std::string& s, size_t width = 0, char pad = ' ')
    {
        std::string t = width ? s.substr(0, width) : s;
        if (width)
            t.resize(width, pad);
        bytes_.insert(bytes_.end(), t.begin(), t.end());
        return *this;
    }
    ImageBuilder& fill(size_t count, uint8_t v = 0)
    {
        bytes_.insert(bytes_.end(), count, v);
        return *this;
    }
    // Pads with zeros up to `offset` (which must not lie behind the end).
    ImageBuilder& at(size_t offset)
    {
        if (offset > bytes_.size())
            bytes_.resize(offset, 0);
        return *this;
    }
    // Overwrites earlier bytes, e.g. a pointer known only later.
    void patch16(size_t offset, uint16_t v)
    {
        at(offset + 2);
        bytes_[offset] = static_cast<uint8_t>(v);
        bytes_[offset + 1] = static_cast<uint8_t>(v >> 8);
    }
    // Appends `vs` and points the 16-bit pointer at `entry` to them.
    ImageBuilder& pointed(size_t entry, std::initializer_list<uint8_t> vs)
    {
        patch16(entry, static_cast<uint16_t>(size()));
        return bytes(vs);
    }
    // The same for channel `ch` (0..2) of pattern `pattern` in a table of
    // three stream pointers per pattern at `table`.
    ImageBuilder& channelStream(size_t table, int pattern, int ch, std::initializer_list<uint8_t> vs)
    {
        return pointed(table + 6 * static_cast<size_t>(pattern) + 2 * static_cast<size_t>(ch), vs);
    }
    void patch8(size_t offset, uint8_t v)
    {
        at(offset + 1);
        bytes_[offset] = v;
    }

    const std::vector<uint8_t>& data() const { return bytes_; }
    ModuleImage image() const
    {
        ModuleImage img;
        img.load(bytes_.data(), bytes_.size());
        return img;
    }

private:
    std::vector<uint8_t> bytes_;
};

} // namespace zk::test
