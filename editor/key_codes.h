// Keys as the note-key map and the hot-key table name them: Windows virtual-key
// codes of a US keyboard. A key is identified by its physical position (the X11
// / evdev scan code) where the platform reports one, so that "Z" enters C on
// every layout; otherwise by the Qt key it produced.
#pragma once

#include <array>
#include <cstdint>

class QKeyEvent;

namespace zk {

// Virtual-key codes the tables use beyond letters ('A'..'Z') and digits ('0'..'9').
enum VirtualKey : int {
    VK_NUMPAD0 = 0x60, // .. VK_NUMPAD9 = 0x69
    VK_OEM_1 = 186, // ;
    VK_OEM_PLUS = 187, // =
    VK_OEM_COMMA = 188, // ,
    VK_OEM_MINUS = 189, // -
    VK_OEM_PERIOD = 190, // .
    VK_OEM_2 = 191, // /
    VK_OEM_3 = 192, // `
    VK_OEM_4 = 219, // [
    VK_OEM_5 = 220, // backslash
    VK_OEM_6 = 221, // ]
    VK_OEM_7 = 222, // '
};

// The US virtual-key code of an X11 keycode (evdev code + 8); 0 when the
// code is not a key of the typing or numeric block.
int virtualKeyFromScanCode(unsigned scanCode);
// The US virtual-key code of a Qt key; `keypad` for keys of the numeric pad.
int virtualKeyFromQtKey(int qtKey, bool keypad);
// The virtual-key code of a key event (0 when it has none).
int usVirtualKey(const QKeyEvent& e);

// What each virtual-key code means in a note column, on a US layout: 0..31
// notes from the octave's C, 33..40 octaves (numeric pad 1..8), 254 release,
// 255 empty, 253 not a note key.
const std::array<uint8_t, 256>& usNoteKeys();

} // namespace zk
