/*
 * Fills the module image from memory and extracts or compares byte strings in it.
 */
#include "formats/binary_reader.h"

#include <algorithm>
#include <cstring>

namespace zk {

void ModuleImage::load(const uint8_t* data, size_t count, size_t at)
{
    if (at >= Capacity)
        return;
    // With at 65530 and count 10, only 6 bytes are copied.
    size_t n = std::min(count, Capacity - at);
    if (n)
        std::memcpy(bytes_.data() + at, data, n);
    // Loading a lower piece later never shrinks the size.
    size_ = std::max(size_, at + n);
}

std::string ModuleImage::text(int pos, size_t count) const
{
    std::string s;
    s.reserve(count);
    for (size_t i = 0; i < count; ++i)
        s.push_back(static_cast<char>(bytes_[at(pos + static_cast<int>(i))]));
    return s;
}

bool ModuleImage::matches(int pos, const char* s) const
{
    for (size_t i = 0; s[i]; ++i)
        if (bytes_[wrap(pos + static_cast<int>(i))] != static_cast<uint8_t>(s[i]))
            return false;
    return true;
}

} // namespace zk
