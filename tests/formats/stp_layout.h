// A Sound Tracker Pro module laid out by hand: header, then the position
// list, the pattern table, and the ornament and sample pointer tables; data
// is appended after them. Shared by the importer test and the fuzz target's
// seeds.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tests/formats/image_builder.h"

namespace zk::test {

struct Stp {
    ImageBuilder b;
    size_t table = 0, ornaments = 0, samples = 0;
    Stp(uint8_t speed, uint8_t loop, std::initializer_list<std::pair<uint8_t, uint8_t>> positions,
        int patterns, const std::string& identifier = "KSA SOFTWARE COMPILATION OF ",
        const std::string& title = "STP SONG")
    {
        b.u8(speed).at(10).text(identifier, 28).text(title, 25);
        b.patch16(1, static_cast<uint16_t>(b.size()));
        b.u8(static_cast<uint8_t>(positions.size())).u8(loop);
        for (auto [p, t] : positions)
            b.u8(static_cast<uint8_t>(p * 6)).u8(t);
        table = b.size();
        b.patch16(3, static_cast<uint16_t>(table));
        b.fill(6 * static_cast<size_t>(patterns));
        ornaments = b.size();
        b.patch16(5, static_cast<uint16_t>(ornaments));
        b.fill(32);
        samples = b.size();
        b.patch16(7, static_cast<uint16_t>(samples));
        b.fill(30);
    }
    void sample(int fileNumber, std::initializer_list<uint8_t> bytes)
    {
        b.pointed(samples + 2 * static_cast<size_t>(fileNumber), bytes);
    }
    void ornament(int n, std::initializer_list<uint8_t> bytes)
    {
        b.pointed(ornaments + 2 * static_cast<size_t>(n), bytes);
    }
    void stream(int pattern, int ch, std::initializer_list<uint8_t> bytes)
    {
        b.channelStream(table, pattern, ch, bytes);
    }
};

} // namespace zk::test
