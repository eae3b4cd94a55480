// A Pro Tracker 2 module laid out by hand: header, sample pointers at 3,
// ornament pointers at 67, the pattern table pointer at 99, title at 101,
// position list at 131. Shared by the importer test and the fuzz target's
// seeds.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tests/formats/image_builder.h"

namespace zk::test {

struct Pt2 {
    ImageBuilder b;
    Pt2(uint8_t speed, uint8_t loop, std::initializer_list<uint8_t> positions, const std::string& title = "")
    {
        b.u8(speed).u8(static_cast<uint8_t>(positions.size())).u8(loop).at(101).text(title, 30).at(131);
        b.bytes(positions).u8(0xFF);
    }
    void sample(int n, std::initializer_list<uint8_t> bytes) { b.pointed(3 + 2 * n, bytes); }
    void ornament(int n, std::initializer_list<uint8_t> bytes) { b.pointed(67 + 2 * n, bytes); }
    // Pattern table with room for `count` patterns; streams are set later.
    size_t table = 0;
    void patternTable(int count)
    {
        table = b.size();
        b.patch16(99, static_cast<uint16_t>(table));
        b.fill(6 * static_cast<size_t>(count));
    }
    void stream(int pattern, int ch, std::initializer_list<uint8_t> bytes)
    {
        b.channelStream(table, pattern, ch, bytes);
    }
};

} // namespace zk::test
