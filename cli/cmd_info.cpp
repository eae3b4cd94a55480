// zelvik-cli info: what a module holds and how long it plays.
#include <cctype>
#include <cstdio>
#include <set>

#include "cli/commands.h"
#include "cli/json.h"
#include "cli/loading.h"
#include "core/song_time.h"
#include "formats/cp1252.h"

namespace zk::cli {

// Prints the header data, the patterns used and the playing time of each module, as text for
// people or as one JSON object per line for programs. runInfo reads all options first and then
// loads the files one by one; a file that fails to load is reported and makes the exit status 1,
// but the rest are still shown. A file may hold a second module, which goes through the same
// printer as the first. Both printers count ticks with SongLength and turn them into time with the
// same tick rate.
static const char* const kLevelNames[]
    = { "Pro Tracker 3.5", "Zelvik Tracker II (PT 3.6)", "Pro Tracker 3.7" };
// In thousandths of Hz, so 48828 means 48.828 ticks a second; --int-freq replaces it.
constexpr int kDefaultIntFreq = 48828;

static void printModule(const TModule& m, int intFreq)
{
    std::printf("Title: %s\n", m.Title.c_str());
    std::printf("Author: %s\n", m.Author.c_str());
    std::printf("Positions: %d (loop %d)\n", m.Positions.Length, m.Positions.Loop);
    // The set sorts the patterns and drops repeats: positions playing 3, 1, 3 print as "1 3". Only
    // the first Length entries belong to the song, so the rest of the array is left out.
    std::set<int> used(m.Positions.Pattern.begin(), m.Positions.Pattern.begin() + m.Positions.Length);
    std::printf("Patterns used:");
    for (int p : used)
        std::printf(" %d", p);
    std::printf("\nSpeed: %s\n", SpeedText(m.Speed, intFreq).c_str());
    // The level comes from the module, so it is checked against the three names before it is used
    // as an index; other values print as a number with "unlisted".
    int level = m.FeaturesLevel;
    std::printf(
        "Features level: %d (%s)\n", level, level >= 0 && level <= 2 ? kLevelNames[level] : "unlisted");
    std::printf("Note table: %d\n", m.NoteTable);
    int ticks = SongLength(m);
    std::printf("Length: %d ticks (%s)\n", ticks, FormatTime(ticks, intFreq).c_str());
}

// The short name of a format: its first extension's letters ("PT3").
static std::string formatLetters(FormatCode code)
{
    const FormatEntry* f = formatByCode(code);
    std::string letters;
    // Starts at 1 to skip the dot and stops at the blank before the next extension. An unknown
    // format code gives a null entry and so an empty string.
    for (size_t i = 1; f && i < f->extensions.size() && f->extensions[i] != ' '; ++i)
        letters += static_cast<char>(std::toupper(static_cast<unsigned char>(f->extensions[i])));
    return letters;
}

static std::string jsonList(const std::vector<std::string>& items)
{
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i)
        out += (i ? "," : "") + jsonString(items[i]);
    return out + "]";
}

// One line of JSON for module `chip` (1 or 2) of a file holding `chips`.
static void printModuleJson(const std::string& path, const LoadedModule& r, const TModule& m, int chip,
    const ImportReport& report, int intFreq)
{
    // The two modules of one file can come from different formats, so each chip looks up its own.
    const FormatCode code = chip == 1 ? r.format : r.secondFormat;
    const FormatEntry* f = formatByCode(code);
    std::set<int> used(m.Positions.Pattern.begin(), m.Positions.Pattern.begin() + m.Positions.Length);
    std::string patterns = "[";
    // The text starts as "[", so a size above 1 means that a number is already there and a comma
    // is due.
    for (int p : used)
        patterns += (patterns.size() > 1 ? "," : "") + std::to_string(p);
    patterns += "]";
    const int ticks = SongLength(m);
    char seconds[32];
    // The rate is in thousandths of Hz, hence the factor 1000: 48828 ticks at 48828 give 1000.000
    // seconds. The factor is a double, which keeps the fraction and avoids integer overflow.
    std::snprintf(seconds, sizeof seconds, "%.3f", ticks * 1000.0 / intFreq);
    // Title and author are converted from code page 1252 because JSON text is expected in UTF-8.
    // The import notes and the damaged flag belong to the file, so both modules of a pair repeat
    // them.
    std::printf("{\"file\":%s,\"format\":%s,\"format_name\":%s,\"chip\":%d,\"chips\":%d,\"title\":%s,"
                "\"author\":%s,\"positions\":%d,\"loop\":%d,\"patterns\":%s,\"speed\":%d,"
                "\"features_level\":%d,\"note_table\":%d,\"ticks\":%d,\"seconds\":%s,"
                "\"import_notes\":%s,\"damaged\":%s}\n",
        jsonString(path).c_str(), jsonString(formatLetters(code)).c_str(),
        jsonString(f ? std::string(f->name) : std::string()).c_str(), chip, r.second ? 2 : 1,
        jsonString(Cp1252ToUtf8(m.Title)).c_str(), jsonString(Cp1252ToUtf8(m.Author)).c_str(),
        m.Positions.Length, m.Positions.Loop, patterns.c_str(), m.Speed, m.FeaturesLevel, m.NoteTable, ticks,
        seconds, jsonList(report.lines()).c_str(), r.looksLikeGarbage ? "true" : "false");
}

int runInfo(int argc, char** argv)
{
    Args args(argc, argv, 1);
    FlagAnswers answers;
    std::vector<std::string> files;
    int intFreq = kDefaultIntFreq;
    bool json = false;
    std::string a;
    while (args.nextOption(a, files)) {
        if (Args::asksHelp(a)) {
            std::printf(
                "usage: zelvik-cli info [OPTIONS] FILE...\n"
                "Shows title, author, positions, loop, patterns used, speed, features level and\n"
                "length of each module (both modules of a Turbo Sound pair).\n\n"
                "  --json                one JSON object per module and line (a file that cannot be\n"
                "                        read gives {\"file\": ..., \"error\": ...}); exit 1 if any failed\n"
                "  --int-freq MHZ        tick rate for the time, in thousandths of Hz (default 48828)\n%s",
                FlagAnswers::help());
            return 0;
        }
        if (a == "--json")
            json = true;
        else if (a == "--int-freq")
            intFreq = static_cast<int>(args.number(a, 1000, 2000000));
        else if (!answers.take(a, args))
            args.files(a, files);
    }
    if (files.empty())
        throw UsageError("no file given (see --help)");
    int status = 0;
    for (const auto& path : files) {
        // A fresh context for each file keeps the import notes of one from showing up under the
        // next; the answers are shared by all.
        LoadContext ctx;
        ctx.questions = &answers;
        // Set before loading, because the loader gets the answers through ctx.questions.
        answers.path = path;
        LoadResult loaded = LoadModuleFile(path, ctx);
        if (!loaded.ok()) {
            // In JSON mode the error goes to standard output as an object of its own, so a reader
            // of the lines still learns which file failed.
            if (json)
                std::printf("{\"file\":%s,\"error\":%s}\n", jsonString(path).c_str(),
                    jsonString(loaded.status().text()).c_str());
            else
                printMessage(path, loaded.status().text());
            status = 1;
            continue;
        }
        const LoadedModule& r = *loaded;
        if (json) {
            printModuleJson(path, r, *r.module, 1, ctx.report, intFreq);
            if (r.second)
                printModuleJson(path, r, *r.second, 2, ctx.report, intFreq);
            continue;
        }
        const FormatEntry* f = formatByCode(r.format);
        std::printf("File: %s (%s)\n", path.c_str(), f ? std::string(f->name).c_str() : "?");
        if (r.second) {
            std::printf("Turbo Sound pair\n[Module 1]\n");
            printModule(*r.module, intFreq);
            std::printf("[Module 2]\n");
            printModule(*r.second, intFreq);
        } else {
            printModule(*r.module, intFreq);
        }
        for (const auto& line : reportLines(ctx.report))
            std::printf("Import note: %s\n", line.c_str());
        // A blank line parts the blocks when several files are shown.
        if (files.size() > 1)
            std::printf("\n");
    }
    return status;
}

} // namespace zk::cli
