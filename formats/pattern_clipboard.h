// The clipboard text of pattern blocks: a header line, then one 49-character
// line per pattern line of the block in the notation of the pattern editor,
// blanks outside the block, every line ending with CR LF. Blocks travel
// through it between patterns, windows and running copies of the program.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/pattern_tools.h"
#include "formats/text_notation.h"

namespace zk {

inline constexpr std::string_view PatternClipboardHeader = "Zelvik Tracker II v2.0 Pattern";

// The text of lines l0..l1 and cursor columns c0..c1 (both ordered by the
// callee) of `pattern` (null: an empty pattern), display columns in `order`.
// Envelope periods are always numbers, whatever EnvelopeAsNote says.
std::string PatternClipboardText(const TPattern* pattern, int l0, int l1, int c0, int c1, int noteTable,
    NotationSettings settings, const ChannelOrder& order = NaturalChannelOrder);

// The block of a clipboard text: none when the header differs (letter case
// included), when a body line lacks its CR, is not 49 characters long or
// holds a character its column does not take, when no line was read, or
// when the first line gives no item. At most 256 lines are read; a zero byte
// ends the text.
std::optional<PatternBlock> ParsePatternClipboard(std::string_view text, bool decBaseNoise);

} // namespace zk
