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

// A module of one pattern whose first stream uses most commands, a sample
// and an ornament (the importer test and the cut-short test).
inline Ftc exampleFtc()
{
    Ftc f("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345  AUTHOR", 5, 1, { { 0, 0 }, { 0, 12 }, { 0, 0 } });
    // A: sample 1, volume 12, ornament 2, noise 7, portamento 5, note 36;
    //    five empty lines; note 90; envelope 3 at 0x1234 and release;
    //    glissando -2 ending with 0x40; end.
    f.stream(0, 0,
        { 0x01, 0x2C, 0xCE, 0xEF, 0x07, 0xEE, 0x05, 0x60 + 36, 0x45, 0x60 + 90, 0x33, 0x34, 0x12, 0x30, 0xED,
            0xFE, 0xFF, 0x40, 0xFF });
    f.stream(0, 1, { 0xF3, 0x04, 0x5F });
    f.stream(0, 2, { 0x20, 0x5F });
    f.sample(1, { 0, 1, 1, 0x83, 0xFF, 0x8F, 0x6A, 0x00, 0x40, 0x05, 0x40, 0xF5, 0x04 });
    f.ornament(2, { 0, 1, 2, 0x00, 12, 0x00, 7, 0x00, 0xF4 }); // absolute 12, 7, -12
    return f;
}

} // namespace zk::test
