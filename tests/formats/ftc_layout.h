// A Fast Tracker module laid out by hand: the text, speed and loop, the
// position list from offset 212, the pattern table after it; sample and
// ornament pointers at 82 and 146. Shared by the importer test and the fuzz
// target's seeds.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tests/formats/image_builder.h"

namespace zk::test {

struct Ftc {
    ImageBuilder b;
    size_t table = 0;
    Ftc(const std::string& text, uint8_t speed, uint8_t loop,
        std::initializer_list<std::pair<int, int>> positions, int patterns = 2)
    {
        b.at(8).text(text, 42).at(69).u8(speed).u8(loop).at(212);
        for (auto [p, t] : positions)
            b.u8(static_cast<uint8_t>(p)).u8(static_cast<uint8_t>(t));
        b.u8(255).u8(0);
        table = b.size();
        b.patch16(75, static_cast<uint16_t>(table));
        b.fill(6 * static_cast<size_t>(patterns));
    }
    void stream(int pattern, int ch, std::initializer_list<uint8_t> bytes)
    {
        b.channelStream(table, pattern, ch, bytes);
    }
    void sample(int r, std::initializer_list<uint8_t> bytes)
    {
        b.pointed(82 + 2 * static_cast<size_t>(r), bytes);
    }
    void ornament(int r, std::initializer_list<uint8_t> bytes)
    {
        b.pointed(146 + 2 * static_cast<size_t>(r), bytes);
    }
};

} // namespace zk::test
