// Windows-1252, the encoding of module texts (title, author), as Unicode.
#pragma once

#include <cstdint>

namespace zk {

// The character of one byte; the five unassigned bytes keep their Latin-1
// control code.
char16_t Cp1252ToUnicode(unsigned char byte);

// The byte of a character, or 0 when Windows-1252 has none for it.
unsigned char UnicodeToCp1252(char16_t character);

} // namespace zk
