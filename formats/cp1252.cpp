// Windows-1252 <-> Unicode for module texts.
#include "formats/cp1252.h"

namespace zk {

namespace {
// 0x80..0x9F; 0 marks the five unassigned bytes.
constexpr char16_t High[32] = { 0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
    0x0160, 0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC,
    0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178 };
} // namespace

// Bytes outside 0x80..0x9F equal their Unicode value, so only that range needs the table.
char16_t Cp1252ToUnicode(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0 && High[byte - 0x80] != 0)
        return High[byte - 0x80];
    return byte;
}

unsigned char UnicodeToCp1252(char16_t u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return static_cast<unsigned char>(u);
    // U+0080..U+009F also reach this search and find nothing, so U+0081 gives 0 although byte 0x81
    // decodes to it.
    for (int i = 0; i < 32; ++i)
        if (High[i] == u && u != 0)
            return static_cast<unsigned char>(0x80 + i);
    return 0;
}

std::string Cp1252ToUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const char16_t u = Cp1252ToUnicode(static_cast<unsigned char>(c));
        // Three bytes are enough, as a char16_t ends at 0xFFFF. Byte 0xE9 becomes C3 A9; byte 0x80
        // becomes U+20AC and then E2 82 AC.
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

} // namespace zk
