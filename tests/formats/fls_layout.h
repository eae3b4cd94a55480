// A Flash Tracker module as the tracker saves it: every pointer is an
// address, the file's offset plus the load address. Shared by the importer
// test and the fuzz target's seeds.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tests/formats/image_builder.h"

namespace zk::test {

struct Fls {
    ImageBuilder b;
    std::vector<size_t> pointers; // offsets of the words holding addresses
    size_t ornamentTable = 0, sampleTable = 0;

    void pointer(size_t at, size_t target)
    {
        b.patch16(at, static_cast<uint16_t>(target));
        pointers.push_back(at);
    }
    // The header and the pattern table of `patterns` patterns, room for the
    // ornament table (15 pointers) and the 16 sample records, each pointed
    // at; the header's first pointer names what comes next, the position
    // list.
    void tables(int patterns)
    {
        b.fill(6 + 6 * static_cast<size_t>(patterns));
        ornamentTable = b.size();
        pointer(2, ornamentTable);
        b.fill(30);
        sampleTable = b.size();
        pointer(4, sampleTable);
        b.fill(64);
        pointer(0, b.size());
    }
    std::vector<uint8_t> saved(uint16_t loadAddress) const
    {
        ImageBuilder out = b;
        for (size_t at : pointers) {
            const auto& d = b.data();
            out.patch16(at, static_cast<uint16_t>((d[at] | d[at + 1] << 8) + loadAddress));
        }
        return out.data();
    }
};

} // namespace zk::test
