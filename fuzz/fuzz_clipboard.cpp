// Fuzz target of the clipboard text of pattern blocks: whatever another
// program leaves on the clipboard, a parsed block has 1..256 lines and items
// in range, pastes into a pattern (plain and merged) without leaving it, and
// the pasted pattern copies back to text that parses again.
#include <cstdlib>
#include <string>

#include "formats/pattern_clipboard.h"
#include "fuzz/fuzz_common.h"

static std::vector<std::vector<uint8_t>> seeds()
{
    using namespace zk;
    TPattern p;
    p.Lines[0] = { .Noise = 0x13, .Envelope = 0x1A2B };
    p.Lines[0].Channel[0] = { .Note = 36, .Sample = 1, .Ornament = 2, .Volume = 15, .EnvelopeType = 15 };
    p.Lines[1].Channel[1]
        = { .Note = NoteRelease, .Command = CmdToneSlideDown, .Delay = 2, .Parameter = 0x3F };
    NotationSettings dec;
    dec.DecBaseNoise = true;
    std::vector<std::string> texts = { PatternClipboardText(&p, 0, 3, 0, 48, 2, {}),
        PatternClipboardText(&p, 0, 1, 12, 20, 2, {}), PatternClipboardText(&p, 0, 0, 5, 6, 2, dec) };
    std::vector<std::vector<uint8_t>> out;
    for (const std::string& t : texts)
        out.emplace_back(t.begin(), t.end());
    return out;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zk::fuzz::writeSeedFiles("clipboard", seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zk;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (bool dec : { false, true }) {
        const auto block = ParsePatternClipboard(text, dec);
        if (!block)
            continue;
        if (block->lines.empty() || block->lines.size() > MaxPatternLength || block->firstItem < 0
            || block->firstItem > block->lastItem || block->lastItem >= BlockItemCount)
            std::abort();
        for (bool merge : { false, true }) {
            TPattern p;
            const int top = static_cast<int>(size % MaxPatternLength);
            const int left = ItemColumn(static_cast<int>(size / 7 % BlockItemCount));
            if (PasteBlockLines(p, *block, { top, 255, left, 48 }, merge, { 2, 0, 1 }, dec)
                > MaxPatternLength - top)
                std::abort();
            NotationSettings ns;
            ns.DecBaseNoise = dec;
            if (!ParsePatternClipboard(PatternClipboardText(&p, 0, 255, 0, 48, 2, ns), dec))
                std::abort();
        }
    }
    return 0;
}
