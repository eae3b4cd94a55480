/*
 * Walks the text one UTF-8 sequence at a time: utf8Length decides whether the bytes at the cursor
 * form a valid character, and jsonString copies, escapes or replaces them and moves on by that
 * length.
 */
#include "cli/json.h"

#include <cstdint>
#include <cstdio>

namespace zk::cli {

namespace {

// The length of the valid UTF-8 sequence at `s[i]`, or 0.
size_t utf8Length(std::string_view s, size_t i)
{
    const auto b = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    const uint8_t c = b(i);
    size_t n = 0;
    uint32_t cp = 0, least = 0;
    if (c < 0x80)
        return 1;
    if ((c & 0xE0) == 0xC0)
        n = 2, cp = c & 0x1F, least = 0x80;
    else if ((c & 0xF0) == 0xE0)
        n = 3, cp = c & 0x0F, least = 0x800;
    else if ((c & 0xF8) == 0xF0)
        n = 4, cp = c & 0x07, least = 0x10000;
    else
        return 0;
    // Must come before the loop, which would otherwise read past the end of a sequence that is cut
    // short.
    if (i + n > s.size())
        return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80)
            return 0;
        // Each further byte adds six bits: C3 A9 starts as 3 and becomes 3 << 6 | 0x29 = 0xE9.
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    if (cp < least || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        return 0;
    return n;
}

} // namespace

std::string jsonString(std::string_view text)
{
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const size_t n = utf8Length(text, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            // Skipping a single byte keeps a good character that follows a broken lead byte: C3 41
            // gives U+FFFD, then "A".
            ++i;
            continue;
        }
        const char c = text[i];
        if (n > 1) {
            out.append(text.substr(i, n));
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F) {
            char hex[8];
            // Six characters and the terminator, 7 of the 8 bytes.
            std::snprintf(hex, sizeof hex, "\\u%04x", static_cast<unsigned>(static_cast<uint8_t>(c)));
            out += hex;
        } else {
            out += c;
        }
        i += n;
    }
    return out + "\"";
}

} // namespace zk::cli
