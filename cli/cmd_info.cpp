// zelvik-cli info: what a module holds and how long it plays.
#include <cstdio>
#include <set>

#include "cli/commands.h"
#include "cli/loading.h"
#include "core/song_time.h"

namespace zk::cli {

static const char* const kLevelNames[]
    = { "Pro Tracker 3.5", "Zelvik Tracker II (PT 3.6)", "Pro Tracker 3.7" };
constexpr int kDefaultIntFreq = 48828;

static void printModule(const TModule& m, int intFreq)
{
    std::printf("Title: %s\n", m.Title.c_str());
    std::printf("Author: %s\n", m.Author.c_str());
    std::printf("Positions: %d (loop %d)\n", m.Positions.Length, m.Positions.Loop);
    std::set<int> used(m.Positions.Pattern.begin(), m.Positions.Pattern.begin() + m.Positions.Length);
    std::printf("Patterns used:");
    for (int p : used)
        std::printf(" %d", p);
    std::printf("\nSpeed: %s\n", SpeedText(m.Speed, intFreq).c_str());
    int level = m.FeaturesLevel;
    std::printf(
        "Features level: %d (%s)\n", level, level >= 0 && level <= 2 ? kLevelNames[level] : "unlisted");
    std::printf("Note table: %d\n", m.NoteTable);
    int ticks = SongLength(m);
    std::printf("Length: %d ticks (%s)\n", ticks, FormatTime(ticks, intFreq).c_str());
}

int runInfo(int argc, char** argv)
{
    Args args(argc, argv, 1);
    FlagAnswers answers;
    std::vector<std::string> files;
    int intFreq = kDefaultIntFreq;
    while (!args.done()) {
        std::string a = args.next();
        if (args.literal()) {
            args.files(a, files);
            continue;
        }
        if (a == "--help" || a == "-h") {
            std::printf(
                "usage: zelvik-cli info [OPTIONS] FILE...\n"
                "Shows title, author, positions, loop, patterns used, speed, features level and\n"
                "length of each module (both modules of a Turbo Sound pair).\n\n"
                "  --int-freq MHZ        tick rate for the time, in thousandths of Hz (default 48828)\n%s",
                FlagAnswers::help());
            return 0;
        }
        if (a == "--int-freq")
            intFreq = static_cast<int>(args.number(a, 1000, 2000000));
        else if (!answers.take(a, args))
            args.files(a, files);
    }
    if (files.empty())
        throw UsageError("no file given (see --help)");
    int status = 0;
    for (const auto& path : files) {
        LoadContext ctx;
        ctx.questions = &answers;
        answers.path = path;
        LoadResult loaded = LoadModuleFile(path, ctx);
        if (!loaded.ok()) {
            printMessage(path, loaded.status().text());
            status = 1;
            continue;
        }
        const LoadedModule& r = *loaded;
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
        if (files.size() > 1)
            std::printf("\n");
    }
    return status;
}

} // namespace zk::cli
