// An FXM program laid out by hand, to be loaded at `base`: three channel
// addresses, then the channels' byte code and their amplitude and tone
// programs, every jump and call written as an address. Shared by the
// importer test and the seeds of the ".fxm" and ".ay" fuzz targets.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/formats/image_builder.h"

namespace zk::test {

// Channel A, one 24-tick period: noise 0; two notes 0x25 of 4 ticks in a
// loop; a call that sets noise 5, steps it by 3 and plays 0x30; legato with
// the same note twice (2 ticks each); 0x25 transposed by +12 for 2 ticks
// between a push and a pop; a release of 6; jump back. Channel B: its own
// programs and mixer, then 0x18 every 4 ticks. Channel C: a release of 24.
inline std::vector<uint8_t> fxmProgram(uint16_t base)
{
    ImageBuilder b;
    b.fill(6);
    auto label = [&] { return static_cast<uint16_t>(base + b.size()); };
    std::vector<std::pair<size_t, std::string>> fixups;
    std::map<std::string, uint16_t> labels;
    auto ref = [&](const std::string& name) {
        fixups.emplace_back(b.size(), name);
        b.u16(0);
    };
    labels["A"] = label();
    b.bytes({ 0x84, 0x00, 0x87 });
    ref("AMP1");
    b.u8(0x86);
    ref("TONE1");
    b.bytes({ 0x85, 0x08, 0x82, 0x02, 0x25, 0x04, 0x83, 0x81 });
    ref("SUB");
    b.bytes({ 0x8A, 0x25, 0x02, 0x25, 0x02, 0x8B, 0x8F, 0x8E, 0x0C, 0x25, 0x02, 0x90, 0x00, 0x06, 0x80 });
    ref("A");
    labels["SUB"] = label();
    b.bytes({ 0x84, 0x05, 0x8D, 0x03, 0x30, 0x04, 0x89 });
    labels["B"] = label();
    b.u8(0x87);
    ref("AMP2");
    b.u8(0x86);
    ref("TONE2");
    b.bytes({ 0x85, 0x01 });
    labels["BL"] = label();
    b.bytes({ 0x18, 0x04, 0x80 });
    ref("BL");
    labels["C"] = label();
    b.bytes({ 0x00, 0x18, 0x80 });
    ref("C");
    // Amplitudes 15 for two ticks, then 10 looping.
    labels["AMP1"] = label();
    b.bytes({ 0x0F, 0x02, 0x3C, 0x80 });
    b.u16(static_cast<uint16_t>(labels["AMP1"] + 2));
    labels["AMP2"] = label();
    b.bytes({ 0x3F, 0x80 });
    ref("AMP2");
    // Relative steps 0, +12, -12 looping from the second byte.
    labels["TONE1"] = label();
    b.bytes({ 0x82, 0x00, 0x0C, 0xF4, 0x80 });
    b.u16(static_cast<uint16_t>(labels["TONE1"] + 1));
    // Tone offsets +1, -1.
    labels["TONE2"] = label();
    b.bytes({ 0x01, 0xFF, 0x80 });
    ref("TONE2");
    for (auto& [at, name] : fixups)
        b.patch16(at, labels.at(name));
    b.patch16(0, labels["A"]);
    b.patch16(2, labels["B"]);
    b.patch16(4, labels["C"]);
    return b.data();
}

// An ".ay" file of type AMAD: the ZXAY header, the title "TITLE" and author
// "AUTHOR", one song whose data record loads `music` at `base` with
// parameter 31, `repeat` and `count` (the importer's default length).
inline std::vector<uint8_t> amadContainer(
    const std::vector<uint8_t>& music, uint16_t base, uint8_t repeat = 0, uint16_t count = 0)
{
    ImageBuilder ay;
    ay.text("ZXAY").text("AMAD").at(12).u16be(30 - 12).at(18).u16be(20 - 18);
    ay.u16be(24 - 20).u16be(37 - 22); // song 1: name at 24, data at 37
    ay.text("TITLE").u8(0).text("AUTHOR").u8(0);
    ay.u16be(base).u8(31).u8(repeat).u16be(count).at(37 + 14);
    for (uint8_t v : music)
        ay.u8(v);
    return ay.data();
}

} // namespace zk::test
