// Colour themes: the built-in table and its derived colours, the user themes'
// settings string, and theme files, damaged ones included.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>

#include "editor/color_themes.h"

namespace zk {
namespace {

// Fills the eight colours with consecutive numbers, so a swapped or dropped colour shows up in a
// comparison: userTheme("Mine", 10) holds 10 to 17, with AltTrkClHlBk last.
TColorTheme userTheme(const QString& name, WinColor first)
{
    TColorTheme t;
    t.name = name;
    t.setColors({ first, first + 1, first + 2, first + 3, first + 4, first + 5, first + 6, first + 7 });
    return t;
}

TEST(ColorThemes, FifteenBuiltInThemesWithDerivedOutsideColours)
{
    const auto& themes = builtInThemes();
    ASSERT_EQ(themes.size(), 15u);
    const char* names[]
        = { "Default", "Quorvel theme", "Brisal Green", "Brisal Yellow", "Brisal Cyan", "Brisal Purple",
              "Buzzed", "Kitty", "Slate", "Slate 2", "Blue", "Aero Pink", "Olivine", "Verdigris", "Redux" };
    // The order of the table is checked as well as its content, because other code can pick a
    // theme by index, as the theme file test below does.
    for (size_t i = 0; i < themes.size(); ++i) {
        EXPECT_EQ(themes[i].name, names[i]);
        EXPECT_TRUE(themes[i].fixed);
    }
    const TColorTheme& d = themes.front();
    EXPECT_EQ(d.TrkClBk, 0xf0f0f0);
    EXPECT_EQ(d.TrkClSelBk, 0x735532);
    EXPECT_EQ(fromWinColor(d.AltTrkClBk), QColor(189, 189, 189));
    EXPECT_EQ(fromWinColor(d.AltTrkClTxt), QColor(107, 107, 107));
    EXPECT_EQ(fromWinColor(d.AltTrkClHlBk), QColor(166, 166, 166));
    const TColorTheme& r = themes.back();
    EXPECT_EQ(fromWinColor(r.AltTrkClBk), QColor(12, 19, 15));
    EXPECT_EQ(fromWinColor(r.AltTrkClTxt), QColor(94, 101, 97));
    EXPECT_EQ(fromWinColor(r.AltTrkClHlBk), QColor(35, 42, 38));
    // Red is the low byte of a stored colour.
    EXPECT_EQ(fromWinColor(0x0000ff), QColor(255, 0, 0));
    // Red goes to the low byte, green to the middle and blue to the high one, so 1, 2, 3 packs to
    // 0x030201.
    EXPECT_EQ(toWinColor(QColor(1, 2, 3)), 0x030201);
    // The editors start with "Default".
    EXPECT_EQ(defaultTrackColors().AltTrkClBk, QColor(189, 189, 189));
}

TEST(ColorThemes, SettingsStringRoundTripsAndStopsAtTheFirstDamagedEntry)
{
    // The second name holds a character above ASCII and the pilcrow, which is byte 0xb6 in
    // Windows-1252 and would read as the end of the entry if it were stored as it is.
    std::vector<TColorTheme> list
        = { userTheme("Mine", 10), userTheme(QString::fromUtf8("Böse ¶ theme"), 20) };
    list.push_back(builtInThemes().front()); // built-in themes are not stored
    const std::string stored = composeColorThemes(list);
    // The 25 characters are the name (4), the separator (1) and seven two-digit numbers with six
    // commas (20); the eighth colour, 17, falls outside the cut. The literal is split because a
    // hex escape takes in every hex digit that follows it.
    EXPECT_EQ(stored.substr(0, 25),
        "Mine\xb4"
        "10,11,12,13,14,15,16");
    // Three themes went in and two come back, since the built-in one was skipped on writing.
    const auto back = parseColorThemes(stored);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].name, "Mine");
    EXPECT_EQ(back[0].colors(), list[0].colors());
    EXPECT_FALSE(back[0].fixed);
    // Names are stored in Windows-1252; the separator characters become "?".
    EXPECT_EQ(back[1].name, QString::fromUtf8("Böse ? theme"));
    EXPECT_EQ(composeColorThemes({}), "");

    struct Case {
        const char* what;
        std::string stored;
        size_t kept;
    };
    // Byte 0xb4 parts a name from its colours and 0xb6 parts the entries. The count is what
    // survives: reading stops at a damaged entry and keeps those before it, while a colour out of
    // range damages nothing.
    const Case cases[] = {
        { "empty", "", 0 },
        { "blanks", "   ", 0 },
        { "second entry with seven numbers",
            "A\xb4"
            "1,2,3,4,5,6,7,8\xb6"
            "B\xb4"
            "1,2,3,4,5,6,7",
            1 },
        { "no name separator",
            "A\xb4"
            "1,2,3,4,5,6,7,8\xb6"
            "B 1,2,3,4,5,6,7,8",
            1 },
        { "two name separators",
            "A\xb4"
            "1,2,3,4,5,6,7,8\xb4"
            "9",
            0 },
        { "blank name",
            " \xb4"
            "1,2,3,4,5,6,7,8",
            0 },
        { "a colour that is no number",
            "A\xb4"
            "1,2,x,4,5,6,7,8",
            0 },
        { "a colour out of range keeps that theme and the next",
            "A\xb4"
            "1,2,16777216,4,5,6,7,8\xb6"
            "B\xb4"
            "1,2,3,4,5,6,7,8",
            2 },
        { "trailing entry separator",
            "A\xb4"
            "1,2,3,4,5,6,7,8\xb6",
            1 },
        { "binary garbage", std::string("\x00\xff\xb4\xb6\x01", 5), 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseColorThemes(c.stored).size(), c.kept) << c.what;
    // 16777216 is one above 0xffffff and is cut to it, and -5 is raised to 0. They stand third and
    // fourth, the places of TrkClSelBk and TrkClSelTxt.
    const auto clamped = parseColorThemes("A\xb4"
                                          "1,2,16777216,-5,5,6,7,8");
    ASSERT_EQ(clamped.size(), 1u);
    EXPECT_EQ(clamped[0].TrkClSelBk, 0xffffff);
    EXPECT_EQ(clamped[0].TrkClSelTxt, 0);
}

TEST(ColorThemes, ThemeFilesWriteReadAndRefuseWhatIsNoTheme)
{
    const TColorTheme mine = userTheme("Night", 0x102030);
    const std::string text = composeThemeFile(mine);
    EXPECT_EQ(text.substr(0, 40), "[Zelvik Tracker 2.0 Theme]\r\nName=Night\r\n");
    // The last colour is the first plus 7: 0x102030 is 1056816, so 1056823 is written, in decimal.
    EXPECT_NE(text.find("AltTrkClHlBk=1056823\r\n"), std::string::npos);
    QTemporaryDir dir;
    const QString path = dir.filePath("night.zkt");
    // An empty string means success here; a failure returns its message instead.
    EXPECT_EQ(writeThemeFile(path, mine), "");
    // Index 8 is "Slate", the name expected below when a file gives none.
    const TColorTheme& current = builtInThemes()[8];
    TColorTheme read;
    EXPECT_EQ(readThemeFile(path, current, read), "");
    EXPECT_EQ(read.name, "Night");
    EXPECT_EQ(read.colors(), mine.colors());
    EXPECT_FALSE(read.fixed);

    // Missing keys take the current theme's values, its name included.
    TColorTheme partial;
    // Bare line feeds are accepted too, although the writer ends its lines with CR LF.
    EXPECT_EQ(parseThemeFile("[Zelvik Tracker 2.0 Theme]\nTrkClTxt=255\n", current, partial), "");
    EXPECT_EQ(partial.name, "Slate");
    EXPECT_EQ(partial.TrkClTxt, 255);
    EXPECT_EQ(partial.TrkClBk, current.TrkClBk);
    // The values come from a built-in theme, but its fixed mark must not come along, or the loaded
    // theme would count as built-in.
    EXPECT_FALSE(partial.fixed);

    struct Damaged {
        const char* what;
        std::string bytes;
        const char* reason; // part of the message
    };
    // The first case passes its length, 9, because it contains a zero byte. A negative colour is
    // refused here, whereas the settings string raises it to 0.
    const Damaged cases[] = {
        { "binary garbage",
            std::string("\x7f"
                        "ELF\x00\x01\x02\xff\xfe",
                9),
            "not a colour theme" },
        { "another section", "[Other]\nName=x\n", "not a colour theme" },
        { "a colour that is no number", "[Zelvik Tracker 2.0 Theme]\nName=x\nTrkClBk=blue\n", "TrkClBk" },
        { "a negative colour", "[Zelvik Tracker 2.0 Theme]\nName=x\nTrkClSelBk=-5\n", "TrkClSelBk" },
        { "a blank name", "[Zelvik Tracker 2.0 Theme]\nName=  \n", "no name" },
        { "a huge file", "[Zelvik Tracker 2.0 Theme]\n" + std::string(200000, 'x'), "too big" },
    };
    for (const Damaged& d : cases) {
        // Starting from a filled theme lets the name check below show that a refused file leaves
        // the output alone.
        TColorTheme out = mine;
        const std::string why = parseThemeFile(d.bytes, current, out);
        EXPECT_NE(why.find(d.reason), std::string::npos) << d.what << ": " << why;
        EXPECT_EQ(out.name, "Night") << d.what; // untouched
    }
    // From a file, the reason names it.
    const QString huge = dir.filePath("huge.zkt");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before it is read back.
    std::ofstream(huge.toStdString(), std::ios::binary) << std::string(300000, '[');
    TColorTheme out;
    const std::string why = readThemeFile(huge, current, out);
    EXPECT_NE(why.find("huge.zkt"), std::string::npos) << why;
    EXPECT_NE(readThemeFile(dir.filePath("missing.zkt"), current, out), "");
}

TEST(ColorThemes, UniqueNamesCountUpFromOne)
{
    // "Night 1" is taken as well, so the count has to go on to "Night 2" instead of stopping at
    // the first suffix.
    std::vector<TColorTheme> list = { userTheme("Night", 1), userTheme("Night 1", 2) };
    EXPECT_EQ(uniqueThemeName(list, "Day"), "Day");
    EXPECT_EQ(uniqueThemeName(list, "Night"), "Night 2");
    // The result is an index into the list, with -1 for no match.
    EXPECT_EQ(findTheme(list, "Night 1"), 1);
    EXPECT_EQ(findTheme(list, "night"), -1); // exact names
}

} // namespace
} // namespace zk
