// The music of the FXM seeds, loaded at address 0: shared by the ".fxm" and
// ".ay" targets, which only wrap it differently.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/formats/image_builder.h"

namespace zk::fuzz {

inline std::vector<uint8_t> fxmSeedMusic()
{
    using zk::test::ImageBuilder;
    // A: noise, programs, mixer, a loop of two notes, a call, legato, a
    // pushed transposition, a release, jump back. B and C: short loops.
    ImageBuilder b;
    const uint8_t A = 6, SUB = 41, B = 48, C = 56, AMP = 61, TONE = 67;
    b.u16(A).u16(B).u16(C);
    b.bytes(
        { 0x84, 0x00, 0x87, AMP, 0, 0x86, TONE, 0, 0x85, 0x08, 0x82, 0x02, 0x25, 0x04, 0x83, 0x81, SUB, 0 });
    b.bytes(
        { 0x8A, 0x25, 0x02, 0x25, 0x02, 0x8B, 0x8F, 0x8E, 0x0C, 0x25, 0x02, 0x90, 0x00, 0x06, 0x80, A, 0 });
    b.at(SUB).bytes({ 0x84, 0x05, 0x8D, 0x03, 0x30, 0x04, 0x89 });
    b.at(B).bytes({ 0x87, AMP, 0, 0x18, 0x04, 0x80, B + 3, 0 });
    b.at(C).bytes({ 0x00, 0x18, 0x80, C, 0 });
    b.at(AMP).bytes({ 0x0F, 0x02, 0x3C, 0x80, AMP + 2, 0 });
    b.at(TONE).bytes({ 0x82, 0x00, 0x0C, 0xF4, 0x84, 0x83, 0x01, 0x80, TONE + 1, 0 });
    return b.data();
}

} // namespace zk::fuzz
