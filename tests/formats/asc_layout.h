// An ASC Sound Master module laid out by hand: header, position list, title,
// then the pattern, sample and ornament tables (pointers relative to each
// table); data is appended after them. Shared by the importer test and the
// fuzz target's seeds.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tests/formats/image_builder.h"

namespace zk::test {

struct Asc {
    ImageBuilder b;
    size_t P = 0, S = 0, O = 0;
    Asc(uint8_t speed, uint8_t loop, std::initializer_list<uint8_t> positions, int patterns,
        const std::string& title = "", const std::string& author = "")
    {
        size_t count = positions.size();
        b.u8(speed).u8(loop).u16(0).u16(0).u16(0).u8(static_cast<uint8_t>(count)).bytes(positions);
        if (!title.empty()) {
            b.text("ASM COMPILATION OF ").at(count + 28).text(title, 20).text(" BY ").text(author, 20);
        }
        P = b.size();
        b.patch16(2, static_cast<uint16_t>(P));
        b.fill(6 * static_cast<size_t>(patterns));
        S = b.size();
        b.patch16(4, static_cast<uint16_t>(S));
        b.fill(64);
        O = b.size();
        b.patch16(6, static_cast<uint16_t>(O));
        b.fill(64);
    }
    void stream(int pattern, int ch, std::initializer_list<uint8_t> bytes)
    {
        b.patch16(P + 6 * static_cast<size_t>(pattern) + 2 * static_cast<size_t>(ch),
            static_cast<uint16_t>(b.size() - P));
        b.bytes(bytes);
    }
    void sample(int r, std::initializer_list<uint8_t> bytes)
    {
        b.patch16(S + 2 * static_cast<size_t>(r), static_cast<uint16_t>(b.size() - S));
        b.bytes(bytes);
    }
    void ornament(int r, std::initializer_list<uint8_t> bytes)
    {
        b.patch16(O + 2 * static_cast<size_t>(r), static_cast<uint16_t>(b.size() - O));
        b.bytes(bytes);
    }
};

} // namespace zk::test
