// The one way to touch the bytes of a binary module. An image is always
// 65536 bytes (zero-filled past the file's end); positions are 16-bit and
// wrap, so no read can leave the image whatever the file says. A read past
// the file's bytes is remembered: the loader tells the user that the file
// may be cut short.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zk {

class ModuleImage {
public:
    static constexpr size_t Capacity = 65536;

    void clear()
    {
        bytes_.fill(0);
        size_ = 0;
        pastEnd_ = false;
    }
    // Copies at most Capacity bytes of data to offset `at` (wrapping is not
    // applied: copying stops at the image's end). The size grows to cover it.
    void load(const uint8_t* data, size_t count, size_t at = 0);

    size_t size() const { return size_; } // bytes that came from the file
    void setSize(size_t n) { size_ = n < Capacity ? n : Capacity; }

    // Positions are ints so that callers may compute them freely
    // (`record + SampleRecord::Repeat`, `table + 2 * n`); every accessor keeps
    // their low 16 bits, which wraps past the image's end and below its start.
    static constexpr uint16_t wrap(int pos) { return static_cast<uint16_t>(pos & 0xFFFF); }

    uint8_t u8(int pos) const { return bytes_[at(pos)]; }
    int8_t s8(int pos) const { return static_cast<int8_t>(bytes_[at(pos)]); }
    uint16_t u16(int pos) const // little-endian; the second byte wraps
    {
        return static_cast<uint16_t>(bytes_[at(pos)] | bytes_[at(pos + 1)] << 8);
    }
    uint16_t u16be(int pos) const
    {
        return static_cast<uint16_t>(bytes_[at(pos)] << 8 | bytes_[at(pos + 1)]);
    }
    void set(int pos, uint8_t v) { bytes_[wrap(pos)] = v; }
    void set16(int pos, uint16_t v)
    {
        bytes_[wrap(pos)] = static_cast<uint8_t>(v);
        bytes_[wrap(pos + 1)] = static_cast<uint8_t>(v >> 8);
    }
    // `count` bytes from pos (wrapping), as they stand.
    std::string text(int pos, size_t count) const;
    // True when bytes from pos match `s` exactly (a probe: no read past the end is noted).
    bool matches(int pos, const char* s) const;

    const uint8_t* data() const { return bytes_.data(); }

    // Whether a read (u8, s8, u16, u16be, text) since the image was loaded
    // or since forgetPastEnd fell beyond the file's bytes.
    bool readPastEnd() const { return pastEnd_; }
    // Detection probes before the format's reader runs do not count.
    void forgetPastEnd() { pastEnd_ = false; }

private:
    uint16_t at(int pos) const
    {
        const uint16_t p = wrap(pos);
        if (p >= size_)
            pastEnd_ = true;
        return p;
    }

    std::array<uint8_t, Capacity> bytes_ {};
    size_t size_ = 0;
    mutable bool pastEnd_ = false;
};

// A read position in an image: reads advance it and wrap at 65536.
class ImageCursor {
public:
    ImageCursor(const ModuleImage& image, int pos)
        : image_(image)
        , pos_(ModuleImage::wrap(pos))
    {
    }
    uint8_t u8() { return image_.u8(pos_++); }
    int8_t s8() { return static_cast<int8_t>(u8()); }
    uint16_t u16()
    {
        uint16_t v = image_.u16(pos_);
        pos_ = ModuleImage::wrap(pos_ + 2);
        return v;
    }
    uint16_t u16be()
    {
        uint16_t v = image_.u16be(pos_);
        pos_ = ModuleImage::wrap(pos_ + 2);
        return v;
    }
    uint8_t peek() const { return image_.u8(pos_); }
    uint16_t pos() const { return pos_; }
    void seek(int pos) { pos_ = ModuleImage::wrap(pos); }
    void skip(int n) { pos_ = ModuleImage::wrap(pos_ + n); }

private:
    const ModuleImage& image_;
    uint16_t pos_;
};

// A fixed budget for loops over file data: a stream that never ends stops
// when the budget is spent instead of running forever.
class StepBudget {
public:
    explicit StepBudget(uint32_t steps)
        : left_(steps)
    {
    }
    bool take()
    {
        if (left_ == 0)
            return false;
        --left_;
        return true;
    }
    bool spent() const { return left_ == 0; }

private:
    uint32_t left_;
};

} // namespace zk
