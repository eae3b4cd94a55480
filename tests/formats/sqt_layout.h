// An SQ-Tracker module as the tracker leaves it in memory at `base`: every
// table entry is an absolute address. The sample table sits at offset 10
// (its entry 0 is the loop pointer), then the ornament table and the
// channel-pattern table. Shared by the importer test and the fuzz target's
// seeds.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tests/formats/image_builder.h"

namespace zk::test {

struct Sqt {
    static constexpr uint16_t base = 0x8000;
    static constexpr size_t samples = 10, ornaments = 74, patterns = 138;
    ImageBuilder b;
    // The header's pointers to the three tables; the position list is the
    // caller's (point(8)).
    Sqt()
    {
        b.at(patterns + 2 * 3);
        b.patch16(2, address(samples));
        b.patch16(4, address(ornaments));
        b.patch16(6, address(patterns));
    }
    uint16_t address(size_t offset) const { return static_cast<uint16_t>(offset - 10 + base); }
    void point(size_t entry) { b.patch16(entry, address(b.size())); }
};

} // namespace zk::test
