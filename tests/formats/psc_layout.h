// A Pro Sound Creator module laid out by hand: the identifier, title and
// author from offset 0, the position list pointer at 71, the speed at 73,
// the ornament table pointer at 74, the sample table at 76 (entries relative
// to 76), the ornament table (entries relative to it) and the data from 140.
// Shared by the importer test and the fuzz target's seeds.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "tests/formats/image_builder.h"

namespace zk::test {

struct Psc {
    ImageBuilder b;
    size_t ornaments = 0;
    Psc(uint8_t speed, const std::string& title, const std::string& author)
    {
        b.text("PSC V1.06 COMPILATION OF ").at(25).text(title, 20).text(" BY ").text(author, 20);
        b.at(73).u8(speed).at(140);
        ornaments = b.size();
        b.patch16(74, static_cast<uint16_t>(ornaments));
        b.fill(64);
    }
    // Appends a channel stream and gives its address for the position list.
    uint16_t stream(std::initializer_list<uint8_t> bytes)
    {
        const auto at = static_cast<uint16_t>(b.size());
        b.bytes(bytes);
        return at;
    }
    void sample(int n, std::initializer_list<uint8_t> bytes)
    {
        b.patch16(76 + 2 * static_cast<size_t>(n), static_cast<uint16_t>(b.size() - 76));
        b.bytes(bytes);
    }
    void ornament(int n, std::initializer_list<uint8_t> bytes)
    {
        b.patch16(ornaments + 2 * static_cast<size_t>(n), static_cast<uint16_t>(b.size() - ornaments));
        b.bytes(bytes);
    }
    // One record of the position list: its line count and three streams.
    struct Position {
        uint8_t lines;
        uint16_t a, b, c;
    };
    // The position list, ended by a pointer back to record `loop`.
    void positions(std::initializer_list<Position> list, int loop)
    {
        const auto start = static_cast<uint16_t>(b.size());
        b.patch16(71, start);
        b.u8(0);
        for (const Position& p : list)
            b.u8(p.lines).u16(p.a).u16(p.b).u16(p.c).u8(0);
        b.u8(255).u16(static_cast<uint16_t>(start + 1 + 8 * loop));
    }
};

} // namespace zk::test
