// The hot-key table: default keys, key texts of key presses and their
// shortcuts, the stored form, system keys and conflicts.
#include <gtest/gtest.h>

#include <QKeyEvent>

#include "dialogs/hot_keys.h"
#include "gui_support.h"

namespace zk {
namespace {

// Checks the hot-key table from key names to stored settings. hotKeySequence turns a text into a
// shortcut and hotKeyText turns a key press into a text, so whatever the user presses has to
// survive the way back. HotKeyTable holds one text per command, writes them as a comma-separated
// line and reads such a line back entry by entry, falling back to defaults for unusable parts.
// Texts are compared by the shortcut they name, so case and modifier order do not matter.
TEST(HotKeys, EveryDefaultNamesAShortcut)
{
    const HotKeyTable t;
    for (int i = 0; i < HotKeyCount; ++i) {
        const HotKeyCommand& c = HotKeyCommands[static_cast<size_t>(i)];
        EXPECT_EQ(t.key(i), c.defaultKey);
        EXPECT_FALSE(hotKeySequence(c.defaultKey).isEmpty()) << c.defaultKey;
    }
    EXPECT_STREQ(HotKeyCommands[6].name, "Toggle Loopting All");
    // The keypad modifier is part of the shortcut, which keeps the keypad plus apart from the one
    // on the main keys.
    EXPECT_EQ(
        hotKeySequence("Shift+Num +"), QKeySequence(Qt::ShiftModifier | Qt::KeypadModifier | Qt::Key_Plus));
    EXPECT_EQ(hotKeySequence("Ctrl+Shift+Num -"), hotKeySequence("shift+CTRL+Num -"));
    EXPECT_EQ(hotKeySequence("Shift+`"), QKeySequence(Qt::ShiftModifier | Qt::Key_QuoteLeft));
    EXPECT_EQ(hotKeySequence("Esc"), QKeySequence(Qt::Key_Escape));
    EXPECT_EQ(hotKeySequence("Num 7"), QKeySequence(Qt::KeypadModifier | Qt::Key_7));
    // An empty sequence is how a text that names no key is reported: modifiers without a key, a
    // bare "Num", and function keys numbered 0 or 25.
    for (const char* none : { "", "nonsense", "F25", "F0", "Ctrl+", "Ctrl+Shift", "Num", "kept" })
        EXPECT_TRUE(hotKeySequence(none).isEmpty()) << none;
}

TEST(HotKeys, KeyPressesNameTheirKeys)
{
    test::app();
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        const char* text;
    };
    // The texts put modifiers in the order Shift, Ctrl, Alt, then Num and the key. A modifier
    // pressed by itself gives an empty text, so nothing is captured until a real key follows.
    const Case cases[] = {
        { Qt::Key_F9, Qt::NoModifier, "F9" },
        { Qt::Key_S, Qt::ControlModifier, "Ctrl+S" },
        { Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "Shift+Ctrl+Z" },
        { Qt::Key_L, Qt::ControlModifier | Qt::AltModifier, "Ctrl+Alt+L" },
        { Qt::Key_Plus, Qt::ShiftModifier | Qt::KeypadModifier, "Shift+Num +" },
        { Qt::Key_Asterisk, Qt::ControlModifier | Qt::ShiftModifier | Qt::KeypadModifier,
            "Shift+Ctrl+Num *" },
        { Qt::Key_AsciiTilde, Qt::ShiftModifier, "Shift+`" }, // the shifted character names its key
        { Qt::Key_Question, Qt::ControlModifier | Qt::ShiftModifier, "Shift+Ctrl+/" },
        { Qt::Key_5, Qt::KeypadModifier, "Num 5" },
        { Qt::Key_Escape, Qt::NoModifier, "Esc" },
        { Qt::Key_Insert, Qt::NoModifier, "Ins" },
        { Qt::Key_Space, Qt::AltModifier, "Alt+Space" },
        { Qt::Key_Q, Qt::NoModifier, "Q" },
        { Qt::Key_Shift, Qt::ShiftModifier, "" },
        { Qt::Key_Control, Qt::ControlModifier, "" },
    };
    for (const Case& c : cases) {
        const QKeyEvent e(QEvent::KeyPress, c.key, c.mods);
        EXPECT_EQ(hotKeyText(e), c.text) << c.text;
        if (*c.text) {
            EXPECT_FALSE(hotKeySequence(c.text).isEmpty()) << c.text; // what is captured can be applied
        }
    }
}

TEST(HotKeys, StoredFormReadsEntryByEntry)
{
    HotKeyTable t;
    const std::string defaults = t.stored();
    // Thirty characters end in the middle of entry 6, "Ctrl+Alt+L".
    EXPECT_EQ(defaults.substr(0, 30), "F5,F6,F7,F8,Esc,Ctrl+L,Ctrl+Al");
    EXPECT_EQ(defaults.back(), '`'); // no comma after the last

    struct Case {
        const char* what;
        std::string stored;
        std::vector<std::pair<int, const char*>> expect; // entries checked
    };
    std::string thirty;
    // Builds Ctrl+F1 to F12, Alt+F1 to F12 and Shift+F1 to F6, all different so that the rule on
    // duplicates stays out of play. Index 24, the last entry of the table, gets 24 % 12 + 1 = 1,
    // so Shift+F1; the five parts after it have no entry to go to.
    for (int i = 0; i < 30; ++i)
        thirty += (i ? "," : "")
            + std::string(i < 12 ? "Ctrl+F"
                    : i < 24     ? "Alt+F"
                                 : "Shift+F")
            + std::to_string(i % 12 + 1);
    const Case cases[] = {
        { "thirty parts set the 25 entries", thirty,
            { { 0, "Ctrl+F1" }, { 11, "Ctrl+F12" }, { 12, "Alt+F1" }, { 24, "Shift+F1" } } },
        { "an empty text between commas counts", "F9,,F11",
            { { 0, "F9" }, { 1, "" }, { 2, "F11" }, { 3, "F8" } } },
        { "an empty text after the last comma does not", "F9,", { { 0, "F9" }, { 1, "F6" } } },
        { "texts naming no key take the defaults", "kept,F9,is", { { 0, "F5" }, { 1, "F9" }, { 2, "F7" } } },
        { "one key assigned twice: the second takes its default", "F9,F9,Ctrl+F9,ctrl+f9",
            { { 0, "F9" }, { 1, "F6" }, { 2, "Ctrl+F9" }, { 3, "F8" } } },
        { "the keys the defaults share stay shared", "F5,F6,F7,F8,Esc,Ctrl+L,Ctrl+Alt+L,Ctrl+L",
            { { 5, "Ctrl+L" }, { 7, "Ctrl+L" } } },
        { "binary garbage", std::string("\xff\x01,\x7f,F11", 8), { { 0, "F5" }, { 1, "F6" }, { 2, "F11" } } },
    };
    for (const Case& c : cases) {
        // A fresh table for each case, so an entry the stored text does not reach shows its
        // default: after "F9,,F11" entry 3 is still F8.
        HotKeyTable h;
        h.readStored(c.stored);
        for (auto [i, text] : c.expect)
            EXPECT_EQ(h.key(i), QString(text)) << c.what << " entry " << i;
    }
    // Compares two stored forms and not the input, since the surplus parts of the input are
    // dropped on the first reading. What the table writes has to read back unchanged.
    HotKeyTable back;
    back.readStored(thirty);
    HotKeyTable again;
    again.readStored(back.stored());
    EXPECT_EQ(again.stored(), back.stored());
}

TEST(HotKeys, SystemKeysAndConflicts)
{
    for (const char* k :
        { "Ctrl+S", "ctrl+s", "Shift+Ctrl+S", "Ctrl+Shift+S", "Alt+F4", "Alt+Space", "Ctrl+V" })
        EXPECT_TRUE(isSystemKey(k)) << k;
    // The whole combination has to match: Alt+F4 belongs to the system, but with Shift added it is
    // free.
    for (const char* k : { "Ctrl+Q", "F9", "Shift+Alt+F4" })
        EXPECT_FALSE(isSystemKey(k)) << k;
    HotKeyTable t;
    EXPECT_EQ(t.assignedTo("Ctrl+L"), 5); // the first of the two that share it
    EXPECT_EQ(t.assignedTo("Esc"), 4);
    EXPECT_EQ(t.assignedTo("Shift+Ctrl+Z"), 15); // the same shortcut as "Ctrl+Shift+Z"
    EXPECT_EQ(t.assignedTo("F9"), -1);
    // An entry holds one key, so giving F9 to entry 4 also releases Esc, and looking up Esc then
    // gives -1, the answer for a key nobody uses.
    t.setKey(4, "F9");
    EXPECT_EQ(t.assignedTo("F9"), 4);
    EXPECT_EQ(t.assignedTo("Esc"), -1);
}

} // namespace
} // namespace zk
