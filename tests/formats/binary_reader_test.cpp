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

TEST(BinaryReader, LoadStopsAtCapacity)
{
    ModuleImage img;
    std::vector<uint8_t> big(70000, 1);
    img.load(big.data(), big.size(), 100);
    EXPECT_EQ(img.size(), ModuleImage::Capacity);
    EXPECT_EQ(img.u8(99), 0);
    EXPECT_EQ(img.u8(0xFFFF), 1);
}
