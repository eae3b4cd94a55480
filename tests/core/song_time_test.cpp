#include <gtest/gtest.h>

#include "core/player.h"
#include "core/song_time.h"

using namespace zk;

namespace {

constexpr int Hz48828 = 48828; // the default tick rate, thousandths of Hz

TChannelCell speedCell(uint8_t speed)
{
    return TChannelCell { .Command = CmdSetSpeed, .Parameter = speed };
}

// Positions naming the given patterns; each pattern present gets `length` lines.
std::unique_ptr<TModule> songOf(std::initializer_list<int> patterns, int length = 64)
{
    auto m = NewModule();
    for (int p : patterns) {
        m->Positions.Pattern[m->Positions.Length++] = p;
        if (p >= 0 && p < 50)
            m->ensurePattern(p).Length = length;
    }
    return m;
}

} // namespace

TEST(SongTime, EmptyAndPlainSongs)
{
    auto empty = NewModule();
    EXPECT_EQ(SongLength(*empty), 0);
    EXPECT_EQ(FormatTime(SongLength(*empty), Hz48828), "0:00");
    EXPECT_EQ(PositionAtTicks(*empty, 0).position, -1);

    auto m = songOf({ 0 });
    EXPECT_EQ(SongLength(*m), 192);
    EXPECT_EQ(FormatTime(192, Hz48828), "0:04");
}

TEST(SongTime, SpeedCommands)
{
    auto m = songOf({ 0, 1 }, 4);
    auto& lines = m->ensurePattern(0).Lines;
    lines[1].Channel[1] = speedCell(0); // parameter 0 changes nothing
    lines[2].Channel[0] = speedCell(2);
    lines[2].Channel[2] = speedCell(5); // channel C wins on the same line
    // Pattern 0: 3 + 3 + 5 + 5; pattern 1 keeps speed 5: 4 * 5.
    EXPECT_EQ(SongLength(*m), 16 + 20);
    const TicksAndSpeed before = TicksBeforePosition(*m, 1);
    EXPECT_EQ(before.ticks, 16);
    EXPECT_EQ(before.speed, 5);
    const TicksAndSpeed in = TicksInPosition(*m, 0, 3, 3);
    EXPECT_EQ(in.ticks, 11); // the speed command already counts on its line
    EXPECT_EQ(in.speed, 5);
    EXPECT_EQ(TicksInPosition(*m, 0, 3, 0).ticks, 0);
    EXPECT_EQ(TicksInPosition(*m, 0, 3, 100).ticks, 16); // no lines past the length
}

TEST(SongTime, AbsentPatternCountsSixtyFourLines)
{
    auto m = songOf({ 0, 60, 0 }, 2); // pattern 60 absent
    m->Speed = 2;
    EXPECT_EQ(SongLength(*m), 4 + 128 + 4);
    EXPECT_EQ(TicksInPosition(*m, 1, 2, 10).ticks, 20);
    EXPECT_EQ(TicksBeforePosition(*m, 2).ticks, 132);
}

TEST(SongTime, PositionAtTicks)
{
    auto m = songOf({ 0, 60, 1 }, 2); // speed 3; pattern 60 absent
    m->ensurePattern(1).Lines[0].Channel[0] = speedCell(6);
    struct Case {
        int ticks, position, line;
    } cases[] = {
        { -5, 0, 0 }, { 0, 0, 0 }, { 1, 0, 1 }, // the first line starting at or after the count
        { 3, 0, 1 }, { 4, 1, 0 }, // an absent pattern gives the line containing the count
        { 6, 1, 0 }, { 9, 1, 1 }, { 197, 1, 63 },
        { 198, 2, 0 }, // the end of the absent pattern is the next position
        { 199, 2, 1 }, { 204, 2, 1 },
        { 205, -1, 0 }, // within the last line, but no line starts at or after it
        { 210, -1, 0 }, // beyond the song
    };
    ASSERT_EQ(SongLength(*m), 6 + 192 + 12);
    for (const Case& c : cases) {
        const PositionAndLine r = PositionAtTicks(*m, c.ticks);
        EXPECT_EQ(r.position, c.position) << c.ticks;
        if (c.position >= 0) {
            EXPECT_EQ(r.line, c.line) << c.ticks;
        }
    }
}

// The line playing on a tick: the one whose ticks contain it, whether its
// pattern is present or not.
TEST(SongTime, LineAtTick)
{
    auto m = songOf({ 0, 60, 1 }, 2); // speed 3; pattern 60 absent
    m->ensurePattern(1).Lines[0].Channel[0] = speedCell(6);
    struct Case {
        int tick, position, line;
    } cases[] = {
        { 0, 0, 0 }, { 2, 0, 0 }, { 3, 0, 1 }, { 5, 0, 1 }, // two lines of 3
        { 6, 1, 0 }, { 8, 1, 0 }, { 9, 1, 1 }, { 197, 1, 63 }, // 64 absent lines of 3
        { 198, 2, 0 }, { 203, 2, 0 }, { 204, 2, 1 }, { 209, 2, 1 }, // the speed command's line counts 6
        { 210, -1, 0 }, // the song's end
    };
    for (const Case& c : cases) {
        const PositionAndLine r = LineAtTick(*m, c.tick);
        EXPECT_EQ(r.position, c.position) << c.tick;
        EXPECT_EQ(r.line, c.line) << c.tick;
    }
}

TEST(SongTime, FormatTime)
{
    struct Case {
        int ticks, freq;
        const char* text;
    } cases[] = {
        { 0, 1000, "0:00" },
        { 65, 1000, "1:05" },
        { 750, 1000, "12:30" },
        { 3600, 1000, "60:00" },
        { 1, 2000, "0:00" },
        { 3, 2000, "0:02" },
        { 5, 2000, "0:02" }, // half seconds round to even
        { 7, 2000, "0:04" },
        { 48828, 48828, "16:40" },
        { 100, 0, "0:00" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatTime(c.ticks, c.freq), c.text) << c.ticks << " " << c.freq;
}

TEST(SongTime, SpeedText)
{
    struct Case {
        int speed, freq;
        const char* text;
    } cases[] = {
        { 3, 48828, "3 / 244" },
        { 1, 48828, "1 / 732" },
        { 10, 48828, "10 / 73" },
        { 255, 48828, "255 / 3" },
        { 1, 100000, "1/1500" },
        { 12, 50000, "12 / 62" }, // 62.5 rounds to even,
        { 100, 200000, "100/30" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpeedText(c.speed, c.freq), c.text) << c.speed << " " << c.freq;
    EXPECT_EQ(TempoBpm(5, 50000), 150);
}

// The arithmetic must agree with the player tick for tick.
TEST(SongTime, AgreesWithPlayer)
{
    auto m = songOf({ 0, 1, 0 }, 5);
    m->ensurePattern(1).Length = 7;
    m->ensurePattern(0).Lines[1].Channel[0] = speedCell(1);
    m->ensurePattern(0).Lines[3].Channel[2] = speedCell(4);
    m->ensurePattern(1).Lines[6].Channel[1] = speedCell(2);
    PlayerEngine p;
    p.SelectPlayer(m.get(), 1);
    p.SetDelay(m->Speed);
    p.SetCurrentPosition(0);
    p.ResetPlayer(true);
    int ticks = 0;
    while (p.StepModule() != StepSongLooped) {
        ++ticks;
        if (p.state().DelayCounter == p.state().Delay) { // a line was read at tick ticks - 1
            const PositionAndLine at = PositionAtTicks(*m, ticks - 1);
            EXPECT_EQ(at.position, p.state().CurrentPosition) << ticks;
            EXPECT_EQ(at.line, p.state().CurrentLine - 1) << ticks;
        }
        ASSERT_LT(ticks, 10000);
    }
    EXPECT_EQ(ticks, SongLength(*m));
}
