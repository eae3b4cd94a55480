// The register dump writers, read back by the tests' own readers: frames,
// shape writes, masks, loop, texts and the header fields of each format.
#include "dump_readers.h"

#include "formats/register_dump.h"

#include <gtest/gtest.h>

namespace zk {
namespace {

// A few ticks that exercise what the writers must get right: every
// register in the first tick, a shape written twice with the same value,
// unmasked values, a tick with no change.
std::vector<RegisterFrame> someTicks()
{
    std::vector<RegisterFrame> v;
    RegisterFrame f;
    f.ToneA = 0x1234; // 12 bits kept: 0x234
    f.ToneB = 0x0FFF;
    f.ToneC = 1;
    f.Noise = 0x3F; // 5 bits: 0x1F
    f.Mixer = 0xF8;
    f.AmplitudeA = 0x1F;
    f.AmplitudeB = 0xEF;
    f.AmplitudeC = 7;
    f.EnvelopePeriod = 0xABCD;
    f.EnvelopeShape = 0x1A; // 4 bits: 0x0A
    f.EnvelopeShapeWritten = true;
    v.push_back(f);
    f.EnvelopeShapeWritten = false;
    v.push_back(f); // nothing changes
    f.EnvelopeShapeWritten = true;
    v.push_back(f); // the same shape again: still a write
    f.EnvelopeShapeWritten = false;
    f.ToneA = 0;
    f.AmplitudeC = 0;
    v.push_back(f);
    for (int i = 0; i < 9; ++i)
        v.push_back(f); // a run of unchanged ticks
    return v;
}

// Registers R0..R12 and the shape writes; R13 counts only where a tick
// writes it (the chip keeps the last shape written).
void expectSameTicks(const std::vector<RegisterFrame>& got, const std::vector<RegisterFrame>& expected)
{
    ASSERT_EQ(got.size(), expected.size());
    for (size_t t = 0; t < got.size(); ++t) {
        auto a = got[t].registers(), b = expected[t].registers();
        EXPECT_EQ(got[t].EnvelopeShapeWritten, expected[t].EnvelopeShapeWritten) << "tick " << t;
        if (!expected[t].EnvelopeShapeWritten)
            a[13] = b[13] = 0;
        EXPECT_EQ(a, b) << "tick " << t;
    }
}

RegisterDump dumpOf(std::vector<RegisterFrame> a, std::vector<RegisterFrame> b = {})
{
    RegisterDump d;
    d.chip1 = std::move(a);
    d.chip2 = std::move(b);
    d.loopFrame = 3;
    d.clock = 1773400;
    d.intFreq = 50000;
    d.title = "Title \xE9";
    d.author = "Author";
    d.comment = "Comment";
    return d;
}

TEST(RegisterDumps, ReadBackGivesTheTicksInEveryFormat)
{
    const RegisterDump d = dumpOf(someTicks());
    struct Case {
        const char* name;
        std::string (*write)(const RegisterDump&);
        test::ReadDump (*read)(const std::string&);
    } cases[] = {
        { "psg", WritePsg, test::readPsg },
        { "ym", WriteYm6, test::readYm6 },
        { "vgm", WriteVgm, test::readVgm },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::ReadDump r = c.read(c.write(d));
        ASSERT_EQ(r.error, "");
        expectSameTicks(r.chip1, d.chip1);
        EXPECT_TRUE(r.chip2.empty());
    }
}

TEST(RegisterDumps, PsgWritesOnlyWhatChanged)
{
    const std::string f = WritePsg(dumpOf(someTicks()));
    EXPECT_EQ(f.substr(0, 4), "PSG\x1A");
    EXPECT_EQ(f[5], 50); // whole Hz
    // Tick 0: every register and the shape; tick 1: nothing; tick 2: R13.
    const std::string ticks = f.substr(16, 1 + 14 * 2 + 1 + 1 + 2);
    EXPECT_EQ(ticks.substr(29), std::string("\xFF\xFF\x0D\x0A", 4));
    EXPECT_EQ(static_cast<uint8_t>(f.back()), 0xFD);
}

TEST(RegisterDumps, Ym6HeaderTextsAndLoop)
{
    const test::ReadDump r = test::readYm6(WriteYm6(dumpOf(someTicks())));
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.clock, 1773400u);
    EXPECT_EQ(r.rateHz, 50u);
    EXPECT_EQ(r.loopFrame, 3);
    EXPECT_EQ(r.title, "Title \xE9");
    EXPECT_EQ(r.author, "Author");
    EXPECT_EQ(r.comment, "Comment");
}

TEST(RegisterDumps, VgmPairClockTypeLoopAndTag)
{
    std::vector<RegisterFrame> other = someTicks();
    for (auto& f : other)
        f.ToneC = 0x321;
    RegisterDump d = dumpOf(someTicks(), other);
    d.ChipType = 1;
    const test::ReadDump r = test::readVgm(WriteVgm(d));
    ASSERT_EQ(r.error, "");
    expectSameTicks(r.chip1, d.chip1);
    expectSameTicks(r.chip2, d.chip2);
    EXPECT_TRUE(r.dual);
    EXPECT_EQ(r.clock, 1773400u);
    EXPECT_EQ(r.chipType, 0x00); // AY8910
    EXPECT_EQ(r.loopFrame, 3);
    EXPECT_EQ(r.totalSamples, 13u * 882);
    EXPECT_EQ(r.loopSamples, 10u * 882);
    EXPECT_EQ(r.title, "Title \xE9");
    EXPECT_EQ(r.author, "Author");

    d.chip2.clear();
    d.ChipType = 2;
    d.loopFrame = -1;
    const test::ReadDump one = test::readVgm(WriteVgm(d));
    ASSERT_EQ(one.error, "");
    EXPECT_FALSE(one.dual);
    EXPECT_EQ(one.chipType, 0x10); // YM2149
    EXPECT_EQ(one.loopFrame, -1);
    EXPECT_EQ(one.loopSamples, 0u);
}

TEST(RegisterDumps, VgmWaitsFollowTheTickRateWithoutDrift)
{
    // 48.828 Hz: 903.16... samples a tick; the rounding never accumulates.
    EXPECT_EQ(VgmSampleOfTick(0, 48828), 0u);
    EXPECT_EQ(VgmSampleOfTick(1, 48828), 903u);
    EXPECT_EQ(VgmSampleOfTick(48828, 48828), 44100u * 1000);
    EXPECT_EQ(VgmSampleOfTick(1, 88200000), 0u); // half a sample, ties to even
    EXPECT_EQ(VgmSampleOfTick(3, 88200000), 2u); // 1.5 -> 2
}

TEST(RegisterDumps, EmptySongIsAValidFile)
{
    for (auto write : { WritePsg, WriteYm6, WriteVgm }) {
        RegisterDump d;
        const std::string f = write(d);
        EXPECT_GE(f.size(), 16u);
    }
    EXPECT_EQ(test::readYm6(WriteYm6(RegisterDump {})).error, "");
    EXPECT_EQ(test::readVgm(WriteVgm(RegisterDump {})).error, "");
    EXPECT_EQ(test::readPsg(WritePsg(RegisterDump {})).error, "");
}

} // namespace
} // namespace zk

namespace zk {
namespace {

// The longest dump a format's fields can count is taken, one tick more is
// refused with the limit named: never a field that wraps.
TEST(RegisterDumps, LimitsOfTheFieldsAreExact)
{
    for (uint32_t intFreq : { 1000u, 48828u, 50000u, 2000000u }) {
        SCOPED_TRACE(intFreq);
        DumpHeader h;
        h.intFreq = intFreq;
        h.ticks = MaxDumpTicks(DumpFormat::Vgm, h);
        EXPECT_LE(VgmSampleOfTick(h.ticks, intFreq), 0xFFFFFFFFull);
        EXPECT_GT(VgmSampleOfTick(h.ticks + 1, intFreq), 0xFFFFFFFFull);
        EXPECT_TRUE(CheckDumpFits(DumpFormat::Vgm, h).ok());
        ++h.ticks;
        const Status refused = CheckDumpFits(DumpFormat::Vgm, h);
        EXPECT_NE(refused.message().find("a VGM file counts at most 4294967295 samples"), std::string::npos)
            << refused.message();
    }
    DumpHeader ym;
    ym.ticks = 0xFFFFFFFFull;
    EXPECT_TRUE(CheckDumpFits(DumpFormat::Ym6, ym).ok());
    ym.ticks = 0x100000000ull;
    EXPECT_NE(
        CheckDumpFits(DumpFormat::Ym6, ym).message().find("a YM6 file counts at most 4294967295 frames"),
        std::string::npos);
    DumpHeader psg;
    psg.intFreq = 255499;
    EXPECT_TRUE(CheckDumpFits(DumpFormat::Psg, psg).ok());
    psg.intFreq = 255500; // 256 Hz once rounded
    EXPECT_NE(CheckDumpFits(DumpFormat::Psg, psg).message().find("at most 255 Hz"), std::string::npos);
}

// A writer given fewer or more ticks than its header counted says so
// rather than writing a file whose fields disagree with its data.
TEST(RegisterDumps, TicksOtherThanCountedAreRefused)
{
    class Discard final : public DumpSink {
        Status Write(std::string_view) override { return {}; }
        Status WriteAt(uint64_t, std::string_view) override { return {}; }
    } sink;
    for (DumpFormat f : { DumpFormat::Psg, DumpFormat::Ym6, DumpFormat::Vgm }) {
        DumpHeader h;
        h.ticks = 2;
        DumpWriter fewer(f, h, sink);
        ASSERT_TRUE(fewer.Add(RegisterFrame {}).ok());
        EXPECT_FALSE(fewer.Finish().ok());
        DumpWriter more(f, h, sink);
        ASSERT_TRUE(more.Add(RegisterFrame {}).ok());
        ASSERT_TRUE(more.Add(RegisterFrame {}).ok());
        EXPECT_FALSE(more.Add(RegisterFrame {}).ok());
    }
}

} // namespace
} // namespace zk
