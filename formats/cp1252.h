// Windows-1252, the encoding of module texts (title, author), as Unicode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zk {

// The character of one byte; the five unassigned bytes keep their Latin-1
// control code.
char16_t Cp1252ToUnicode(unsigned char byte);

// The byte of a character, or 0 when Windows-1252 has none for it.
unsigned char UnicodeToCp1252(char16_t character);

// A Windows-1252 text (a module's title or author) as UTF-8.
std::string Cp1252ToUtf8(std::string_view text);

} // namespace zk
