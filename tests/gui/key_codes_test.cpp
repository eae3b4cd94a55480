// Keys reach the note-key map as US virtual-key codes, by position or by Qt key.
#include <gtest/gtest.h>

#include <Qt>

#include "editor/key_codes.h"

namespace zk {
namespace {

// Runs two tables through the conversions, one keyed by hardware scan code and one by Qt key plus
// a keypad flag, and expects US virtual-key codes from both. A key without such a code gives 0, as
// scan codes 9 and 200 and Key_F1 show.
TEST(KeyCodes, PositionsAndQtKeysGiveUsVirtualKeys)
{
    struct ByPosition {
        unsigned scan;
        int vk;
    };
    for (const ByPosition c : { ByPosition { 52, 'Z' }, { 39, 'S' }, { 10, '1' }, { 19, '0' }, { 24, 'Q' },
             { 33, 'P' }, { 59, VK_OEM_COMMA }, { 60, VK_OEM_PERIOD }, { 47, VK_OEM_1 }, { 61, VK_OEM_2 },
             { 34, VK_OEM_4 }, { 21, VK_OEM_PLUS }, { 35, VK_OEM_6 }, { 87, VK_NUMPAD0 + 1 },
             { 80, VK_NUMPAD0 + 8 }, { 90, VK_NUMPAD0 }, { 9, 0 }, { 200, 0 } })
        EXPECT_EQ(virtualKeyFromScanCode(c.scan), c.vk) << c.scan;

    struct ByKey {
        int key;
        bool keypad;
        int vk;
    };
    // The keypad flag parts keys that Qt reports alike: Key_7 gives '7' (0x37) without it and 0x67
    // with it. Comma and Less share 188 because they are one US key without and with Shift.
    for (const ByKey c : { ByKey { Qt::Key_M, false, 'M' }, { Qt::Key_7, false, '7' },
             { Qt::Key_7, true, 0x67 }, { Qt::Key_Comma, false, 188 }, { Qt::Key_Less, false, 188 },
             { Qt::Key_Period, false, 190 }, { Qt::Key_Semicolon, false, 186 }, { Qt::Key_Slash, false, 191 },
             { Qt::Key_BracketLeft, false, 219 }, { Qt::Key_Equal, false, 187 },
             { Qt::Key_BracketRight, false, 221 }, { Qt::Key_F1, false, 0 } })
        EXPECT_EQ(virtualKeyFromQtKey(c.key, c.keypad), c.vk) << c.key;
}

} // namespace
} // namespace zk
