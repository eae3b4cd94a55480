// A Pro Sound Maker module laid out by hand: the pointers to the position
// list (0), the sample table (2), the ornament table (4) and the pattern
// table (6), the "psm1" mark and the title from offset 8; then the position
// list, the pattern table of 7-byte records (the speed, then three stream
// pointers), the streams, the sample table and samples, the ornament table
// and ornaments, each appended in the order the calls come. Shared by the
// importer test and the fuzz target's seeds.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "tests/formats/image_builder.h"

namespace zk::test {

struct Psm {
    ImageBuilder b;
    size_t table = 0, samples = 0, ornaments = 0;
    // `positions`: the position list's bytes as stored.
    Psm(const std::string& title, std::initializer_list<uint8_t> positions, int patterns)
    {
        b.at(8).text("psm1").u8(0).text(title);
        b.patch16(0, static_cast<uint16_t>(b.size()));
        b.bytes(positions);
        table = b.size();
        b.patch16(6, static_cast<uint16_t>(table));
        b.fill(7 * static_cast<size_t>(patterns));
    }
    void speed(int pattern, uint8_t v) { b.patch8(table + 7 * static_cast<size_t>(pattern), v); }
    void stream(int pattern, int ch, std::initializer_list<uint8_t> bytes)
    {
        b.pointed(table + 7 * static_cast<size_t>(pattern) + 1 + 2 * static_cast<size_t>(ch), bytes);
    }
    // The sample table (15 entries), appended here.
    void sampleTable()
    {
        samples = b.size();
        b.patch16(2, static_cast<uint16_t>(samples));
        b.fill(30);
    }
    void sample(int n, std::initializer_list<uint8_t> bytes)
    {
        b.pointed(samples + 2 * static_cast<size_t>(n), bytes);
    }
    // The ornament table (32 entries), appended here.
    void ornamentTable()
    {
        ornaments = b.size();
        b.patch16(4, static_cast<uint16_t>(ornaments));
        b.fill(64);
    }
    void ornament(int n, std::initializer_list<uint8_t> bytes)
    {
        b.pointed(ornaments + 2 * static_cast<size_t>(n), bytes);
    }
};

// A module of two patterns of three streams, two samples and an ornament,
// each field chosen so that the import shows where it lands (the importer
// test and the cut-short test).
inline Psm examplePsm()
{
    Psm f("  A TITLE ", { 0, 0, 1, 0, 0, 0, 255, 1 }, 2);
    f.speed(0, 5);
    f.speed(1, 7);
    // Pattern 0. A: sample 1, volume 10, note-driven envelope, note 0 (48
    // down from 48); volume 15 and the same note. C: sample 0, twice 12 down.
    f.stream(0, 0, { 0x62, 0x9A, 0xA1, 0x00, 0x9F, 0x00 });
    f.stream(0, 1, { 0x90, 0x90 });
    f.stream(0, 2, { 0x61, 0x0C, 0x0C, 0xFF });
    // Pattern 1: ornament 1 in A, a release in C.
    f.stream(1, 0, { 0x71, 0x90 });
    f.stream(1, 1, { 0x90 });
    f.stream(1, 2, { 0x60, 0xFF });
    f.sampleTable();
    f.sample(0, { 0x01, 0x00, 0x0C, 0x18, 0x05, 0x98, 0x07, 0xFF });
    // Last tick 0, amplitude step -1, loop at 0 repeated twice.
    f.sample(1, { 0x60, 0x40, 0x02, 0x00, 0x00 });
    f.ornamentTable();
    f.ornament(1, { 0x01, 0x00, 3, 5 });
    return f;
}

} // namespace zk::test
