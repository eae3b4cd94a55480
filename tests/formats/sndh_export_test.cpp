// SNDH file writer: the tags in their order with their edge cases, the even
// alignment, the three branch displacements moved by the tags' length, the
// clock word, the module behind the player, refusals that build nothing, the
// naming rule and the period conversion at its ends.
#include <gtest/gtest.h>

#include <string>

#include "formats/module_loader.h"
#include "formats/pt3_writer.h"
#include "formats/sndh_export.h"
#include "tests/formats/sized_module.h"

namespace zk {
namespace {

using Bytes = std::vector<uint8_t>;

// A player image in the layout the writer expects: branches with
// displacements 0x12, 0x120 and 0x1230, "SNDH", "HDNS", code, clock word.
Bytes fakeImage()
{
    Bytes img = { 0x60, 0x00, 0x00, 0x12, 0x60, 0x00, 0x01, 0x20, 0x60, 0x00, 0x12, 0x30, 'S', 'N', 'D', 'H',
        'H', 'D', 'N', 'S', 0x4E, 0x75, 0x4E, 0x71, 0xAB, 0xCD };
    return img;
}

std::unique_ptr<TModule> oneLineModule()
{
    auto m = NewModule();
    m->ensurePattern(0).Length = 1;
    m->Positions.Length = 1;
    return m;
}

Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// The tag bytes between "SNDH" and "HDNS".
Bytes tagsOf(const Bytes& file)
{
    for (size_t at = 16; at + 4 <= file.size(); ++at)
        if (file[at] == 'H' && file[at + 1] == 'D' && file[at + 2] == 'N' && file[at + 3] == 'S')
            return Bytes(file.begin() + 16, file.begin() + static_cast<long>(at));
    return {};
}

Bytes build(const TModule& m, const SndhSettings& s = {})
{
    const SndhFile f = BuildSndhFile(fakeImage(), m, s);
    EXPECT_TRUE(f.ok()) << f.message();
    return f.value();
}

Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(SndhExport, TagsInOrderWithTitleAuthorAndYear)
{
    auto m = oneLineModule();
    m->Title = "Song";
    m->Author = "Me";
    SndhSettings s;
    s.year = "1999";
    // TITL Song0 COMM Me0 CONV ..0 YEAR 19990 TC490 TIME 00 00: 63 bytes and a pad.
    const Bytes want = join({ text("TITL"), text("Song"), { 0 }, text("COMM"), text("Me"), { 0 },
        text("CONV"), text("Zelvik Tracker II v2.0"), { 0 }, text("YEAR"), text("1999"), { 0 }, text("TC49"),
        { 0 }, text("TIME"), { 0, 0 }, { 0 } });
    EXPECT_EQ(tagsOf(build(*m, s)), want);
}

TEST(SndhExport, EmptyTitleAndAuthorGiveNoTitleOrCommentTag)
{
    auto m = oneLineModule();
    m->Title = "  ";
    // CONV ..0 (27) TC490 (5) TIME 00 00 (6) = 38 bytes: no pad.
    const Bytes want = join(
        { text("CONV"), text("Zelvik Tracker II v2.0"), { 0 }, text("TC49"), { 0 }, text("TIME"), { 0, 0 } });
    EXPECT_EQ(tagsOf(build(*m)), want);
}

TEST(SndhExport, OddTagLengthsArePaddedAndTheBranchesMoveByTheTags)
{
    struct Case {
        const char* title;
        size_t tags; // bytes inserted, pad included
    };
    // Without a title the tags take 38 bytes; "TITL" + title + 0 adds 5 + length.
    for (const Case& c : { Case { "", 38 }, Case { "A", 44 }, Case { "AB", 46 }, Case { "ABC", 46 } }) {
        SCOPED_TRACE(c.title);
        auto m = oneLineModule();
        m->Title = c.title;
        const Bytes f = build(*m);
        ASSERT_EQ(tagsOf(f).size(), c.tags);
        EXPECT_EQ(c.tags % 2, 0u);
        // The pad follows TIME and its word only when the tags were odd.
        const Bytes tags = tagsOf(f), time = text("TIME");
        const size_t timeAt = static_cast<size_t>(
            std::search(tags.begin(), tags.end(), time.begin(), time.end()) - tags.begin());
        const size_t titleTag = *c.title ? 5 + std::string(c.title).size() : 0;
        EXPECT_EQ(tags.size() - (timeAt + 6), (37 + titleTag + 1) % 2) << "pad bytes";
        const size_t n = c.tags;
        EXPECT_EQ(f[2] << 8 | f[3], 0x12 + static_cast<int>(n));
        EXPECT_EQ(f[6] << 8 | f[7], 0x120 + static_cast<int>(n));
        EXPECT_EQ(f[10] << 8 | f[11], 0x1230 + static_cast<int>(n));
        EXPECT_EQ(Bytes(f.begin(), f.begin() + 2), (Bytes { 0x60, 0x00 }));
        EXPECT_EQ(Bytes(f.begin() + 12, f.begin() + 16), text("SNDH"));
    }
}

TEST(SndhExport, PlayerThenClockWordThenTheCompiledModule)
{
    auto m = oneLineModule();
    SndhSettings s;
    s.chipFreq = 1773400;
    const Bytes f = build(*m, s);
    const size_t n = tagsOf(f).size();
    const Bytes img = fakeImage();
    // The image from "HDNS" on, its last word replaced by the clock (17734 = 0x4546).
    Bytes player(img.begin() + 16, img.end());
    player[player.size() - 2] = 0x45;
    player[player.size() - 1] = 0x46;
    Bytes pt3;
    ASSERT_TRUE(CompilePT3Module(pt3, *m));
    EXPECT_EQ(Bytes(f.begin() + 16 + static_cast<long>(n), f.end()), join({ player, pt3 }));
}

TEST(SndhExport, TimerRateTag)
{
    struct Case {
        int interruptFreq;
        const char* tag;
    };
    for (const Case& c : { Case { 48828, "TC49" }, Case { 50000, "TC50" }, Case { 1499, "TC1" },
             Case { 60000, "TC60" }, Case { 255499, "TC255" }, Case { 200000, "TC200" } }) {
        SCOPED_TRACE(c.interruptFreq);
        SndhSettings s;
        s.interruptFreq = c.interruptFreq;
        const Bytes tags = tagsOf(build(*oneLineModule(), s));
        const Bytes want = join({ text(c.tag), { 0 } });
        EXPECT_NE(std::search(tags.begin(), tags.end(), want.begin(), want.end()), tags.end());
    }
}

TEST(SndhExport, RatesThatCannotBeStoredAreRefusedNamingTheSetting)
{
    for (int freq : { 499, 255500, 300000 }) {
        SCOPED_TRACE(freq);
        SndhSettings s;
        s.interruptFreq = freq;
        const SndhFile f = BuildSndhFile(fakeImage(), *oneLineModule(), s);
        EXPECT_FALSE(f.ok());
        EXPECT_FALSE(f.ok()); // nothing built
        EXPECT_NE(f.message().find("Interrupt_Freq"), std::string::npos) << f.message();
    }
    SndhSettings s;
    s.chipFreq = 7000000;
    const SndhFile f = BuildSndhFile(fakeImage(), *oneLineModule(), s);
    EXPECT_NE(f.message().find("AY_Freq"), std::string::npos) << f.message();
}

TEST(SndhExport, TimeTagIsTheSongLengthInSecondsAtMost65535)
{
    EXPECT_EQ(SndhSeconds(100000, 50), 2000);
    EXPECT_EQ(SndhSeconds(75, 50), 2); // 1.5 to even
    EXPECT_EQ(SndhSeconds(125, 50), 2); // 2.5 to even
    EXPECT_EQ(SndhSeconds(126, 50), 3);
    EXPECT_EQ(SndhSeconds(65535LL * 50, 50), 65535);
    EXPECT_EQ(SndhSeconds(65536LL * 50, 50), 65535);
    EXPECT_EQ(SndhSeconds(0, 50), 0);

    // 100000 interrupts: two positions of 250 lines at speed 200.
    auto m = NewModule();
    m->Speed = 200;
    m->ensurePattern(0).Length = 250;
    m->Positions.Length = 2;
    SndhSettings s;
    s.interruptFreq = 50000;
    const Bytes tags = tagsOf(build(*m, s));
    ASSERT_GE(tags.size(), 6u);
    EXPECT_EQ(Bytes(tags.end() - 6, tags.end()), join({ text("TIME"), { 0x07, 0xD0 } }));

    // 100 positions of 256 lines at speed 255: 130560 s, stored as 65535.
    m->Speed = 255;
    m->ensurePattern(0).Length = 256;
    m->Positions.Length = 100;
    const Bytes longTags = tagsOf(build(*m, s));
    EXPECT_EQ(Bytes(longTags.end() - 2, longTags.end()), (Bytes { 0xFF, 0xFF }));
}

TEST(SndhExport, YearIsCleanedOrRefused)
{
    EXPECT_EQ(CleanSndhYear("  1987 ").value(), "1987");
    EXPECT_EQ(CleanSndhYear("19\t8\x01"
                            "7\n")
                  .value(),
        "1987");
    EXPECT_EQ(CleanSndhYear(" \r\n").value(), "");
    EXPECT_EQ(CleanSndhYear(std::string(64, '9')).message(), "");
    const SndhYear tooLong = CleanSndhYear(std::string(65, '9'));
    EXPECT_NE(tooLong.message(), "");
    EXPECT_FALSE(tooLong.ok()); // and no text

    SndhSettings s;
    s.year = std::string(70, 'x');
    const SndhFile f = BuildSndhFile(fakeImage(), *oneLineModule(), s);
    EXPECT_EQ(f.message(), tooLong.message());
    EXPECT_FALSE(f.ok()); // nothing built

    // A blank year gives no YEAR tag; control characters never reach a tag.
    s.year = " ";
    const Bytes tags = tagsOf(build(*oneLineModule(), s));
    const Bytes year = text("YEAR");
    EXPECT_EQ(std::search(tags.begin(), tags.end(), year.begin(), year.end()), tags.end());
    auto m = oneLineModule();
    m->Title = std::string("A\0B", 3);
    const Bytes titled = tagsOf(build(*m));
    ASSERT_GE(titled.size(), 7u);
    EXPECT_EQ(Bytes(titled.begin(), titled.begin() + 7), join({ text("TITLAB"), { 0 } }));
}

TEST(SndhExport, ModuleTooLargeForPT3BuildsNothing)
{
    auto m = NewModule();
    test::fillTooLargeForPT3(*m);
    const SndhFile f = BuildSndhFile(fakeImage(), *m, {});
    EXPECT_EQ(f.message(), PT3SizeLimitMessage);
    EXPECT_FALSE(f.ok()); // nothing built
}

TEST(SndhExport, DamagedPlayerImageIsRefused)
{
    Bytes img = fakeImage();
    img[17] = 'X';
    EXPECT_FALSE(BuildSndhFile(img, *oneLineModule(), {}).ok());
    img = fakeImage();
    img.pop_back();
    EXPECT_FALSE(BuildSndhFile(img, *oneLineModule(), {}).ok());
}

TEST(SndhExport, FileNameRule)
{
    struct Case {
        const char* chosen;
        const char* saved;
    };
    for (const Case& c : { Case { "tune.snd", "tune.sndh" }, Case { "tune.dat", "tune.dat.sndh" },
             Case { "tune.sndh", "tune.sndh" }, Case { "TUNE.SND", "TUNE.SNDh" },
             Case { "Tune.SndH", "Tune.SndH" }, Case { "tune", "tune.sndh" },
             Case { "dir.x/tune", "dir.x/tune.sndh" }, Case { "/music/a.snd", "/music/a.sndh" } }) {
        EXPECT_EQ(SndhFileName(c.chosen), c.saved) << c.chosen;
    }
}

// period * 2 MHz / clock, rounded half up, within the register.
TEST(SndhExport, PeriodConversionAtItsEnds)
{
    struct Case {
        int clock;
        uint32_t period, max, converted;
    };
    for (const Case& c : {
             Case { 1773400, 1, 4095, 1 }, // 1.128
             Case { 1773400, 4095, 4095, 4095 }, // 4618.2, held at the register's top
             Case { 1773400, 3631, 4095, 4095 }, // 4094.9 rounds up to the top exactly
             Case { 1773400, 0xFFFF, 0xFFFF, 0xFFFF }, // 73904, held
             Case { 1773400, 31, 31, 31 }, // 34.96, held
             Case { 1773400, 0, 4095, 0 }, Case { 1750000, 3106, 4095, 3550 }, // 3549.71
             Case { 2000000, 4095, 4095, 4095 }, // the ST's own clock: unchanged
             Case { 2000000, 0xFFFF, 0xFFFF, 0xFFFF }, Case { 3546800, 4095, 4095, 2309 }, // 2309.1
             Case { 3546800, 1, 4095, 1 }, // 0.56
             Case { 1600000, 2, 4095, 3 }, // 2.5: half up
             Case { 1600000, 6, 31, 8 }, // 7.5: half up
             Case { 1000000, 2048, 4095, 4095 }, // 4096, held
         }) {
        SCOPED_TRACE(std::to_string(c.clock) + " Hz, period " + std::to_string(c.period));
        EXPECT_EQ(SndhConvertPeriod(c.period, SndhClockWord(c.clock), c.max), c.converted);
    }
    EXPECT_EQ(SndhClockWord(1773400), 17734);
    EXPECT_EQ(SndhClockWord(1773450), 17735); // half up
    EXPECT_EQ(SndhClockWord(6553549), 65535);
    EXPECT_EQ(SndhClockWord(6553550), 0);
}

} // namespace
} // namespace zk
