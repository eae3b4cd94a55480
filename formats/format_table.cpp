/*
 * Keeps one constant row per module format and finds a row by code, by extension or by trailer
 * tag. The three lookups scan the rows in order and return a pointer into the static array, which
 * stays valid for the whole run, or null when nothing matches. The text format has a row but no
 * reader, so code that walks the whole table must test `read` before calling it.
 */
#include "formats/format_table.h"

#include "formats/importers.h"

namespace zk {

// Detection goes by extension (and by a Turbo Sound trailer's tag), never by
// content, so the order here only decides the open dialog's list.
// In the open dialog's order, which lists every extension in this order too.
static const FormatEntry kFormats[] = {
    { FormatText, ".zk2", "", "Zelvik Tracker II text module", nullptr, nullptr },
    { FormatPT3, ".pt3", "PT3!", "Pro Tracker 3.xx files", ReadPT3Module, nullptr },
    { FormatPT2, ".pt2", "PT2!", "Pro Tracker 2.xx files", ImportPT2, nullptr },
    { FormatSTC, ".stc", "STC!", "Sound Tracker 1.x compiled files", ImportSTC, nullptr },
    { FormatSTP, ".stp", "STP!", "Sound Tracker Pro compiled files", ImportSTP, nullptr },
    { FormatSQT, ".sqt", "SQT!", "SQ-Tracker compiled files", ImportSQT, FixupSQTrackerAddresses },
    { FormatASC, ".asc", "ASC!", "ASC Sound Master compiled files", ImportASC, nullptr },
    { FormatPSC, ".psc", "PSC!", "Pro Sound Creator files", ImportPSC, nullptr },
    { FormatFLS, ".fls", "FLS!", "Flash Tracker files", ImportFLS, FixupFlashTrackerAddresses },
    { FormatPT1, ".pt1", "PT1!", "Pro Tracker 1.xx files", ImportPT1, nullptr },
    { FormatGTR, ".gtr", "GTR!", "Global Tracker 1.x", ImportGTR, nullptr },
    { FormatFTC, ".ftc", "FTC!", "Fast Tracker", ImportFTC, nullptr },
    { FormatFXM, ".fxm .ay", "", "Tovrin's AY Language (FXM, AY AMAD)", ImportFXM, nullptr },
    { FormatPSM, ".psm", "PSM!", "Pro Sound Maker files", ImportPSM, nullptr },
};

const FormatEntry* formatTable(size_t& count)
{
    count = std::size(kFormats);
    return kFormats;
}

const FormatEntry* formatByCode(FormatCode code)
{
    for (const auto& f : kFormats)
        if (f.code == code)
            return &f;
    return nullptr;
}

const FormatEntry* formatByExtension(std::string_view ext)
{
    for (const auto& f : kFormats) {
        if (f.code == FormatText)
            continue;
        // Takes the list apart at its spaces: ".fxm .ay" is compared as ".fxm", then as ".ay". The
        // comparison is exact, so `ext` must come with its dot and in lower case.
        std::string_view list = f.extensions;
        while (!list.empty()) {
            size_t sp = list.find(' ');
            if (list.substr(0, sp) == ext)
                return &f;
            list = sp == std::string_view::npos ? std::string_view {} : list.substr(sp + 1);
        }
    }
    return nullptr;
}

const FormatEntry* formatByTag(std::string_view tag)
{
    // Rows without a tag are passed over, since an empty `tag` would otherwise match the text
    // format.
    for (const auto& f : kFormats)
        if (!f.tag.empty() && f.tag == tag)
            return &f;
    return nullptr;
}

} // namespace zk
