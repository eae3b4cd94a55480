// A Global Tracker module laid out by hand: header with version and title,
// sample pointers at 37, ornament pointers at 69, the pattern table at 101,
// the position list at 293. Shared by the importer test and the fuzz
// target's seeds.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tests/formats/image_builder.h"

namespace zk::test {

struct Gtr {
    ImageBuilder b;
    Gtr(uint8_t speed, uint8_t version, uint8_t loop, std::initializer_list<uint8_t> positions,
        const std::string& title = "GTR SONG")
    {
        b.u8(speed).at(4).u8(version).at(7).text(title, 32).at(293);
        b.u8(static_cast<uint8_t>(positions.size())).u8(loop);
        for (uint8_t p : positions)
            b.u8(static_cast<uint8_t>(p * 6));
    }
    void sample(int n, std::initializer_list<uint8_t> bytes)
    {
        b.pointed(37 + 2 * static_cast<size_t>(n), bytes);
    }
    void ornament(int n, std::initializer_list<uint8_t> bytes)
    {
        b.pointed(69 + 2 * static_cast<size_t>(n), bytes);
    }
    void stream(int pattern, int ch, std::initializer_list<uint8_t> bytes)
    {
        b.channelStream(101, pattern, ch, bytes);
    }
};

} // namespace zk::test
