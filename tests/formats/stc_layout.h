// A Sound Tracker module laid out as the format gives it: the header with
// speed, title and the table pointers; 16 sample records, the position list,
// 16 ornament records, the pattern records and their streams. Shared by the
// importer test and the fuzz target's seeds.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/formats/image_builder.h"

namespace zk::test {

struct StcSample {
    int number; // Sound Tracker number 0..15
    int repeat = 0; // repeat position
    int repeatLength = 0;
    int volumeBase = 15; // tick t gets volume (volumeBase - t) & 15
};

struct StcFile {
    uint8_t speed = 6;
    std::string title = "SONG BY ST COMPILE";
    std::vector<std::pair<uint8_t, uint8_t>> positions; // pattern, transposition
    std::map<int, std::array<std::vector<uint8_t>, 3>> patterns; // Sound Tracker number -> streams
    std::vector<StcSample> samples;
    std::map<int, std::array<int8_t, 32>> ornaments;

    ModuleImage build(std::vector<uint8_t>* bytes = nullptr) const
    {
        ImageBuilder b;
        b.u8(speed).u16(0).u16(0).u16(0).text(title, 18).u16(0);
        for (int k = 0; k < 16; ++k) {
            const StcSample* s
                = k < static_cast<int>(samples.size()) ? &samples[static_cast<size_t>(k)] : nullptr;
            b.u8(s ? static_cast<uint8_t>(s->number) : 0xEE);
            for (int t = 0; t < 32; ++t) {
                uint8_t vol = s ? static_cast<uint8_t>((s->volumeBase - t) & 15) : 0;
                // Tone offset +t (positive bit), noise off, tone on.
                b.u8(vol).u8(0x80 | 0x20).u8(static_cast<uint8_t>(t));
            }
            b.u8(s ? static_cast<uint8_t>(s->repeat) : 0).u8(s ? static_cast<uint8_t>(s->repeatLength) : 0);
        }
        b.patch16(1, static_cast<uint16_t>(b.size()));
        b.u8(static_cast<uint8_t>(positions.size() - 1));
        for (auto [p, t] : positions)
            b.u8(p).u8(t);
        b.patch16(3, static_cast<uint16_t>(b.size()));
        for (int k = 0; k < 16; ++k) {
            auto it = ornaments.find(k);
            b.u8(it != ornaments.end() ? static_cast<uint8_t>(k) : 0xEE);
            for (int i = 0; i < 32; ++i)
                b.u8(it != ornaments.end() ? static_cast<uint8_t>(it->second[static_cast<size_t>(i)]) : 0);
        }
        size_t table = b.size();
        b.patch16(5, static_cast<uint16_t>(table));
        b.fill(7 * patterns.size());
        size_t rec = table;
        for (const auto& [n, chans] : patterns) {
            b.patch8(rec, static_cast<uint8_t>(n));
            for (int ch = 0; ch < 3; ++ch) {
                b.patch16(rec + 1 + 2 * static_cast<size_t>(ch), static_cast<uint16_t>(b.size()));
                for (uint8_t v : chans[static_cast<size_t>(ch)])
                    b.u8(v);
            }
            rec += 7;
        }
        b.patch16(25, static_cast<uint16_t>(b.size()));
        if (bytes)
            *bytes = b.data();
        return b.image();
    }
};

} // namespace zk::test
