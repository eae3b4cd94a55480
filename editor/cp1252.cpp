// Windows-1252 <-> Unicode for module texts, on the table of formats/cp1252.
#include "editor/cp1252.h"

#include "formats/cp1252.h"

namespace zk {

QString fromCp1252(const std::string& bytes)
{
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    // Taken as unsigned char so that bytes from 0x80 up do not turn negative where char is signed.
    for (unsigned char c : bytes)
        out += QChar(Cp1252ToUnicode(c));
    return out;
}

std::string toCp1252(const QString& text)
{
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    for (QChar ch : text) {
        const unsigned char mapped = UnicodeToCp1252(ch.unicode());
        // A mapped value of 0 means there is no equivalent, except for U+0000 itself, which stays
        // a zero byte.
        out += mapped != 0 || ch.unicode() == 0 ? static_cast<char>(mapped) : '?';
    }
    return out;
}

} // namespace zk
