// The byte-range tables through which importers read channel bytes: every
// byte finds its range and the value it stands for, and a table with a gap,
// an overlap or a missing end is refused.
#include <gtest/gtest.h>

#include "formats/import_common.h"

using namespace zk;

namespace {

enum class Kind { Note, Sample, Skip };

constexpr ByteRange<Kind> kTable[] = {
    { 0x00, 0x5F, Kind::Note, 0 },
    { 0x60, 0x6F, Kind::Sample, 1 },
    { 0x70, 0x70, Kind::Skip, 0xEE },
    { 0x71, 0xFF, Kind::Skip, 0 },
};
static_assert(coversEveryByte(kTable));

constexpr ByteRange<Kind> kGap[] = { { 0x00, 0x5F, Kind::Note }, { 0x61, 0xFF, Kind::Skip } };
constexpr ByteRange<Kind> kOverlap[] = { { 0x00, 0x60, Kind::Note }, { 0x60, 0xFF, Kind::Skip } };
constexpr ByteRange<Kind> kShort[] = { { 0x00, 0x5F, Kind::Note }, { 0x60, 0xFE, Kind::Skip } };
constexpr ByteRange<Kind> kLateStart[] = { { 0x01, 0xFF, Kind::Note } };
constexpr ByteRange<Kind> kBackwards[] = { { 0x00, 0x10, Kind::Note }, { 0x11, 0x0F, Kind::Skip } };

} // namespace

TEST(ByteTable, EveryByteDecodesToItsRangeAndValue)
{
    struct Case {
        uint8_t byte;
        Kind kind;
        int value;
    };
    for (Case c : { Case { 0x00, Kind::Note, 0 }, Case { 0x5F, Kind::Note, 0x5F },
             Case { 0x60, Kind::Sample, 1 }, Case { 0x6F, Kind::Sample, 16 }, Case { 0x70, Kind::Skip, 0xEE },
             Case { 0x71, Kind::Skip, 0 }, Case { 0xFF, Kind::Skip, 0x8E } }) {
        SCOPED_TRACE(c.byte);
        auto decoded = decodeByte(kTable, c.byte);
        EXPECT_EQ(decoded.kind, c.kind);
        EXPECT_EQ(decoded.value, c.value);
    }
}

TEST(ByteTable, TablesThatMissOrRepeatBytesAreRefused)
{
    EXPECT_FALSE(coversEveryByte(kGap));
    EXPECT_FALSE(coversEveryByte(kOverlap));
    EXPECT_FALSE(coversEveryByte(kShort));
    EXPECT_FALSE(coversEveryByte(kLateStart));
    EXPECT_FALSE(coversEveryByte(kBackwards));
}
