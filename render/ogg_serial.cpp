#include "render/ogg_serial.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zk {

namespace {

constexpr size_t kHeader = 27; // "OggS", version, type, granule, serial, sequence, checksum, segments
constexpr size_t kSerialAt = 14;
constexpr size_t kChecksumAt = 22;

// The page checksum: CRC-32 with the polynomial 0x04C11DB7, not reflected,
// starting from 0, over the page with its checksum field zero.
const std::array<uint32_t, 256>& crcTable()
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t {};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int b = 0; b < 8; ++b)
                r = r & 0x80000000u ? r << 1 ^ 0x04C11DB7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    return table;
}

uint32_t crc(uint32_t c, const uint8_t* p, size_t n)
{
    const auto& t = crcTable();
    for (size_t i = 0; i < n; ++i)
        c = c << 8 ^ t[(c >> 24 ^ p[i]) & 0xFF];
    return c;
}

void put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t get32(const uint8_t* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// One page read from the file: its header (with the segment table) and body.
struct Page {
    std::vector<uint8_t> head;
    std::vector<uint8_t> body;
};

// The page at `at`; false at the end or where the bytes are no page.
bool readPage(const AtomicFileWriter& file, uint64_t at, Page& page)
{
    if (at + kHeader > file.Size())
        return false;
    page.head.resize(kHeader);
    if (!file.ReadAt(at, reinterpret_cast<char*>(page.head.data()), kHeader).ok()
        || std::memcmp(page.head.data(), "OggS", 4) != 0 || page.head[4] != 0)
        return false;
    const size_t segments = page.head[26];
    if (at + kHeader + segments > file.Size())
        return false;
    page.head.resize(kHeader + segments);
    if (!file.ReadAt(at + kHeader, reinterpret_cast<char*>(page.head.data() + kHeader), segments).ok())
        return false;
    size_t bodySize = 0;
    for (size_t i = 0; i < segments; ++i)
        bodySize += page.head[kHeader + i];
    if (at + page.head.size() + bodySize > file.Size())
        return false;
    page.body.resize(bodySize);
    return file.ReadAt(at + page.head.size(), reinterpret_cast<char*>(page.body.data()), bodySize).ok();
}

} // namespace

Status GiveOggStreamItsOwnSerial(AtomicFileWriter& file)
{
    // First the whole stream is checked to be one stream of pages, and its
    // pages' contents make the serial (FNV-1a).
    uint32_t serial = 2166136261u;
    uint32_t first = 0;
    Page page;
    uint64_t at = 0;
    while (at < file.Size()) {
        if (!readPage(file, at, page))
            return {};
        if (at == 0)
            first = get32(&page.head[kSerialAt]);
        else if (get32(&page.head[kSerialAt]) != first)
            return {}; // several streams: not ours to renumber
        for (size_t i = 0; i < page.body.size(); ++i)
            serial = (serial ^ page.body[i]) * 16777619u;
        at += page.head.size() + page.body.size();
    }
    for (at = 0; at < file.Size(); at += page.head.size() + page.body.size()) {
        if (!readPage(file, at, page))
            return {};
        put32(&page.head[kSerialAt], serial);
        put32(&page.head[kChecksumAt], 0);
        const uint32_t sum
            = crc(crc(0, page.head.data(), page.head.size()), page.body.data(), page.body.size());
        put32(&page.head[kChecksumAt], sum);
        if (Status s
            = file.WriteAt(at, std::string_view(reinterpret_cast<const char*>(page.head.data()), kHeader));
            !s.ok())
            return s;
    }
    return {};
}

} // namespace zk
