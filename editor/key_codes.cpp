// US virtual-key codes from scan codes and Qt keys.
#include "editor/key_codes.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <utility>

namespace zk {

// Gives the US key at a physical place, whatever the user's layout. Letters and digits come back
// as their ASCII capitals, which are also their virtual-key codes; 0 means a key that isn't
// mapped. Code 38, for example, is home[0], 'A'.
int virtualKeyFromScanCode(unsigned code)
{
    // Rows of a PC keyboard by X11 keycode.
    static const char digits[] = "1234567890";
    static const char top[] = "QWERTYUIOP";
    static const char home[] = "ASDFGHJKL";
    static const char bottom[] = "ZXCVBNM";
    // The ranges match the string lengths, so the closing zero byte is never returned: code 19
    // gives digits[9], '0'.
    if (code >= 10 && code <= 19)
        return digits[code - 10];
    if (code >= 24 && code <= 33)
        return top[code - 24];
    if (code >= 38 && code <= 46)
        return home[code - 38];
    if (code >= 52 && code <= 58)
        return bottom[code - 52];
    switch (code) {
    case 20:
        return VK_OEM_MINUS;
    case 21:
        return VK_OEM_PLUS;
    case 34:
        return VK_OEM_4;
    case 35:
        return VK_OEM_6;
    case 47:
        return VK_OEM_1;
    case 48:
        return VK_OEM_7;
    case 49:
        return VK_OEM_3;
    case 51:
        return VK_OEM_5;
    case 59:
        return VK_OEM_COMMA;
    case 60:
        return VK_OEM_PERIOD;
    case 61:
        return VK_OEM_2;
    // The pad runs in rows from the top, 7 8 9 first. Codes 82 and 86 between the rows are its
    // minus and plus, which fall through to 0.
    case 79:
        return VK_NUMPAD0 + 7;
    case 80:
        return VK_NUMPAD0 + 8;
    case 81:
        return VK_NUMPAD0 + 9;
    case 83:
        return VK_NUMPAD0 + 4;
    case 84:
        return VK_NUMPAD0 + 5;
    case 85:
        return VK_NUMPAD0 + 6;
    case 87:
        return VK_NUMPAD0 + 1;
    case 88:
        return VK_NUMPAD0 + 2;
    case 89:
        return VK_NUMPAD0 + 3;
    case 90:
        return VK_NUMPAD0;
    default:
        return 0;
    }
}

int virtualKeyFromQtKey(int k, bool keypad)
{
    // Pad digits share their Qt codes with the main row, so the flag must be tested before the
    // plain digit case: 5 gives VK_NUMPAD0 + 5 with it and '5' without.
    if (keypad && k >= Qt::Key_0 && k <= Qt::Key_9)
        return VK_NUMPAD0 + (k - Qt::Key_0);
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        return 'A' + (k - Qt::Key_A);
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return '0' + (k - Qt::Key_0);
    // Qt reports the character typed, so a US key appears under its plain or its shifted symbol,
    // and both lead to one code. Shifted digits such as '!' aren't listed and give 0.
    switch (k) {
    case Qt::Key_Semicolon:
    case Qt::Key_Colon:
        return VK_OEM_1;
    case Qt::Key_Equal:
    case Qt::Key_Plus:
        return VK_OEM_PLUS;
    case Qt::Key_Comma:
    case Qt::Key_Less:
        return VK_OEM_COMMA;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        return VK_OEM_MINUS;
    case Qt::Key_Period:
    case Qt::Key_Greater:
        return VK_OEM_PERIOD;
    case Qt::Key_Slash:
    case Qt::Key_Question:
        return VK_OEM_2;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde:
        return VK_OEM_3;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
        return VK_OEM_4;
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
        return VK_OEM_5;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
        return VK_OEM_6;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl:
        return VK_OEM_7;
    default:
        return 0;
    }
}

int usVirtualKey(const QKeyEvent& e)
{
    const QString platform = QGuiApplication::platformName();
    // On these platforms the native scan code is an X11 keycode, so the key's place decides: the
    // key that types A on a French keyboard has code 24 and gives 'Q'. A zero or unmapped code
    // falls back to the Qt key, which follows the layout.
    if ((platform == "xcb" || platform.startsWith("wayland")) && e.nativeScanCode() != 0)
        if (const int vk = virtualKeyFromScanCode(e.nativeScanCode()))
            return vk;
    return virtualKeyFromQtKey(e.key(), e.modifiers() & Qt::KeypadModifier);
}

const std::array<uint8_t, 256>& usNoteKeys()
{
    // Filled once and kept for the whole run, which EditorGlobals relies on, as it holds a
    // reference to the table.
    static const std::array<uint8_t, 256> keys = [] {
        std::array<uint8_t, 256> k;
        // Keys that neither step below sets keep 253.
        k.fill(253);
        // The lower rows start at 0 with Z and the upper ones at 12 with Q, so they overlap from
        // 12 to 16: the comma key and Q both give 12.
        const std::pair<int, uint8_t> map[] = { { 'Z', 0 }, { 'S', 1 }, { 'X', 2 }, { 'D', 3 }, { 'C', 4 },
            { 'V', 5 }, { 'G', 6 }, { 'B', 7 }, { 'H', 8 }, { 'N', 9 }, { 'J', 10 }, { 'M', 11 },
            { VK_OEM_COMMA, 12 }, { 'L', 13 }, { VK_OEM_PERIOD, 14 }, { VK_OEM_1, 15 }, { VK_OEM_2, 16 },
            { 'Q', 12 }, { '2', 13 }, { 'W', 14 }, { '3', 15 }, { 'E', 16 }, { 'R', 17 }, { '5', 18 },
            { 'T', 19 }, { '6', 20 }, { 'Y', 21 }, { '7', 22 }, { 'U', 23 }, { 'I', 24 }, { '9', 25 },
            { 'O', 26 }, { '0', 27 }, { 'P', 28 }, { VK_OEM_4, 29 }, { VK_OEM_PLUS, 30 }, { VK_OEM_6, 31 },
            { 'A', 254 }, { 'K', 255 } };
        for (auto [key, v] : map)
            k[static_cast<size_t>(key)] = v;
        // Pad keys 1 to 8 give 33 to 40; pad 0 and 9 are left at 253.
        for (int i = 1; i <= 8; ++i)
            k[static_cast<size_t>(VK_NUMPAD0 + i)] = static_cast<uint8_t>(32 + i);
        return k;
    }();
    return keys;
}

} // namespace zk
