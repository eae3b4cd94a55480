// Windows-1252 <-> Unicode for module texts.
#include "editor/cp1252.h"

namespace zk {

namespace {
// 0x80..0x9F; 0 marks the five unassigned bytes (kept as their Latin-1 control code).
constexpr char16_t High[32] = { 0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
    0x0160, 0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC,
    0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178 };
} // namespace

QString fromCp1252(const std::string& bytes)
{
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    for (unsigned char c : bytes) {
        if (c >= 0x80 && c < 0xA0 && High[c - 0x80] != 0)
            out += QChar(High[c - 0x80]);
        else
            out += QChar(c);
    }
    return out;
}

std::string toCp1252(const QString& text)
{
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out += static_cast<char>(u);
            continue;
        }
        char mapped = '?';
        for (int i = 0; i < 32; ++i)
            if (High[i] == u && u != 0)
                mapped = static_cast<char>(0x80 + i);
        out += mapped;
    }
    return out;
}

} // namespace zk
