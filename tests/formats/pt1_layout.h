// A Pro Tracker 1 module laid out by hand: header, sample pointers at 3,
// ornament pointers at 35, title at 69, position list at 99 and the pattern
// table after it. Shared by the importer test and the fuzz target's seeds.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tests/formats/image_builder.h"

namespace zk::test {

struct Pt1 {
    ImageBuilder b;
    size_t table = 0;
    Pt1(uint8_t speed, uint8_t loop, std::initializer_list<uint8_t> positions, int patterns,
        const std::string& title = "PT1 SONG")
    {
        b.u8(speed).u8(static_cast<uint8_t>(positions.size())).u8(loop).at(69).text(title, 30).at(99);
        b.bytes(positions);
        table = b.size();
        b.patch16(67, static_cast<uint16_t>(table));
        b.fill(6 * static_cast<size_t>(patterns));
    }
    void sample(int fileNumber, std::initializer_list<uint8_t> bytes)
    {
        b.pointed(3 + 2 * static_cast<size_t>(fileNumber), bytes);
    }
    void ornament(int n, std::initializer_list<uint8_t> bytes)
    {
        b.pointed(35 + 2 * static_cast<size_t>(n), bytes);
    }
    void stream(int pattern, int ch, std::initializer_list<uint8_t> bytes)
    {
        b.channelStream(table, pattern, ch, bytes);
    }
};

} // namespace zk::test
