/*
 * Checks that a module image behaves as a ring of 65536 bytes: reads, writes and cursors that pass
 * the end go on at offset 0. Loading is the exception, as it cuts off what does not fit. Cursors
 * read through the image and share its wrapping.
 */
#include <gtest/gtest.h>

#include "formats/binary_reader.h"

using namespace zk;

TEST(BinaryReader, ReadsWrapAtTheImageEnd)
{
    ModuleImage img;
    const uint8_t bytes[] = { 0x34, 0x12 };
    img.load(bytes, 2);
    EXPECT_EQ(img.size(), 2u);
    EXPECT_EQ(img.u16(0), 0x1234);
    EXPECT_EQ(img.u16be(0), 0x3412);
    img.set(0xFFFF, 0xAB);
    EXPECT_EQ(img.u16(0xFFFF), 0x34AB); // high byte from offset 0
    ImageCursor c(img, 0xFFFF);
    EXPECT_EQ(c.u8(), 0xAB);
    EXPECT_EQ(c.pos(), 0);
}

// 70000 bytes placed at offset 100 would run past 65535; the excess is dropped rather than
// wrapped, so offset 99 stays 0.
TEST(BinaryReader, LoadStopsAtCapacity)
{
    ModuleImage img;
    std::vector<uint8_t> big(70000, 1);
    img.load(big.data(), big.size(), 100);
    EXPECT_EQ(img.size(), ModuleImage::Capacity);
    EXPECT_EQ(img.u8(99), 0);
    EXPECT_EQ(img.u8(0xFFFF), 1);
}

// Positions are computed as ints (`pointer + 6 * n`); only their low 16 bits
// count, below 0 as well as past 65535.
TEST(BinaryReader, IntPositionsKeepTheirLow16Bits)
{
    ModuleImage img;
    img.set(0xFFFE, 0x11);
    img.set(0xFFFF, 0x22);
    img.set(0, 0x33);
    img.set(1, 0x44);
    struct Case {
        int pos;
        uint16_t same;
    };
    for (Case c : { Case { -1, 0xFFFF }, Case { -2, 0xFFFE }, Case { 0x10000, 0 }, Case { 0x10001, 1 },
             Case { 0x2FFFF, 0xFFFF }, Case { -0x10000, 0 } }) {
        SCOPED_TRACE(c.pos);
        EXPECT_EQ(img.u8(c.pos), img.u8(c.same));
        EXPECT_EQ(img.s8(c.pos), img.s8(c.same));
        EXPECT_EQ(img.u16(c.pos), img.u16(c.same));
        EXPECT_EQ(img.u16be(c.pos), img.u16be(c.same));
        EXPECT_EQ(img.text(c.pos, 3), img.text(c.same, 3));
        ImageCursor cursor(img, c.pos);
        EXPECT_EQ(cursor.pos(), c.same);
    }
    EXPECT_EQ(img.u16(-1), 0x3322);
    // 0x1FFFF keeps 0xFFFF, so the low byte 0xEF lands on the last offset and 0xBE wraps to 0.
    img.set16(0x1FFFF, 0xBEEF);
    EXPECT_EQ(img.u8(0xFFFF), 0xEF);
    EXPECT_EQ(img.u8(0), 0xBE);

    ImageCursor c(img, 0);
    c.skip(-1);
    EXPECT_EQ(c.pos(), 0xFFFF);
    c.seek(0x10002);
    EXPECT_EQ(c.pos(), 2);
}
