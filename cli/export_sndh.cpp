// zelvik-cli export, format sndh: the module with the Atari ST player.
#include <cstdio>

#include "cli/args.h"
#include "cli/export_sndh.h"
#include "cli/loading.h"
#include "core/song_time.h"
#include "formats/file_io.h"
#include "formats/sndh_export.h"
#include "players/st/sndh_player_image.h"

namespace zk::cli {

namespace {

// The clock stays apart from the settings because "not given" must remain visible until the module
// is loaded and its ChipFreq is known.
struct SndhOptions {
    SndhSettings settings;
    std::optional<int> clock;
};

// Words without a leading dash are skipped without a check, since the caller already holds the
// file names. A lone "-" passes as such a word too.
SndhOptions parseOptions(int argc, char** argv)
{
    SndhOptions o;
    SndhSettings& settings = o.settings;
    std::optional<int>& clock = o.clock;
    Args args(argc, argv, 1);
    while (!args.done()) {
        const std::string a = args.next();
        if (args.literal())
            continue; // the two files
        if (a == "--year")
            settings.year = args.next(a);
        else if (a == "--clock")
            clock = static_cast<int>(args.number(a, 1000000, 3546800));
        else if (a == "--int-freq")
            settings.interruptFreq = static_cast<int>(args.number(a, 1000, 2000000));
        else if (a == "--format")
            args.next(a);
        else if (a.size() > 1 && a[0] == '-')
            throw UsageError("unknown option for the sndh format: " + a);
    }
    return o;
}

} // namespace

void checkSndhOptions(int argc, char** argv)
{
    parseOptions(argc, argv);
}

// Wrong options and load failures leave as exceptions, while a failed build or write is printed
// here under the output's name and returns 1.
int runExportSndh(const std::string& in, const std::string& out, int argc, char** argv)
{
    SndhOptions o = parseOptions(argc, argv);
    SndhSettings& settings = o.settings;
    const std::optional<int> clock = o.clock;
    FlagAnswers answers;
    LoadedModule r = loadOrThrow(in, answers);
    // The module's ChipFreq is taken as it is: without --clock, a stored 2000000 gives 2000000,
    // and only a module that stores none gets 1750000.
    settings.chipFreq = clock ? *clock : r.chipFrequency ? *r.chipFrequency : 1750000;

    const SndhFile f = BuildSndhFile(SndhPlayerImage(), *r.module, settings);
    if (!f.ok()) {
        printMessage(out, f.message());
        return 1;
    }
    const Status written
        = WriteFileAtomically(out, std::string_view(reinterpret_cast<const char*>(f->data()), f->size()));
    if (!written.ok()) {
        printMessage(out, written.message());
        return 1;
    }
    // Told only after the file is written, and the exit status stays 0: leaving out the second
    // module is not a failure.
    if (r.second)
        printMessage(in, "only the first module of the Turbo Sound pair is exported");
    // Both the TC number and the length in seconds come from this rate, not from interruptFreq
    // directly.
    const int rate = SndhTimerRate(settings.interruptFreq);
    printOut("%s: %zu bytes, TC%d, %d s, chip clock %d Hz\n", out.c_str(), f->size(), rate,
        SndhSeconds(SongLength(*r.module), rate), settings.chipFreq);
    return 0;
}

} // namespace zk::cli
