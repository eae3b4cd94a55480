// zelvik-cli export to register dumps: the song is stepped through the tick
// driver exactly as render plays it, and every tick's registers are written
// in the chosen format (formats/register_dump.h).
#include "cli/export_dumps.h"

#include <cstdio>

#include "cli/args.h"
#include "cli/loading.h"
#include "core/song_time.h"
#include "formats/file_io.h"
#include "formats/register_dump.h"
#include "sound/tick_driver.h"

namespace zk::cli {

const char* const kDumpValueOptions
    = "--loops --chip --clock --int-freq --comment --ts-import --fxm-length "
      "--fxm-loop --fxm-tempo --fxm-pattern-size --fxm-transpose --fxm-noise-mask";

const char* const kDumpOptionsHelp
    = "                 options of psg, ym and vgm:\n"
      "                 --loops N       passes through the song (default 1); the dump loops\n"
      "                                 back to the loop position of the first pass (ym, vgm)\n"
      "                 --chip ay|ym    chip type the file names (default ym; vgm)\n"
      "                 --clock HZ      chip clock, 1000000..3546800 (default the module's\n"
      "                                 ChipFreq, else 1750000)\n"
      "                 --int-freq MHZ  tick rate in thousandths of Hz (default 48828; psg\n"
      "                                 and ym hold it in whole Hz)\n"
      "                 --comment TEXT  the comment of ym and vgm (default \"Zelvik Tracker II\")\n";

namespace {

enum class DumpFormat { Psg, Ym, Vgm };

struct DumpOptions {
    FlagAnswers answers;
    int loops = 1;
    std::optional<int> chipType;
    std::optional<uint32_t> clock, intFreq;
    std::string comment = "Zelvik Tracker II";
};

DumpOptions parse(const std::string& in, const std::string& out, int argc, char** argv)
{
    DumpOptions o;
    Args args(argc, argv, 1);
    bool seenIn = false, seenOut = false;
    while (!args.done()) {
        const std::string a = args.next();
        if (args.literal()) {
            continue; // the two files
        } else if (a == "--format") {
            args.next(a);
        } else if (a == "--loops") {
            o.loops = static_cast<int>(args.number(a, 1, 1000));
        } else if (a == "--chip") {
            const std::string v = args.next(a);
            if (v != "ay" && v != "ym")
                throw UsageError("--chip takes ay or ym (got \"" + v + "\")");
            o.chipType = v == "ay" ? 1 : 2;
        } else if (a == "--clock") {
            o.clock = static_cast<uint32_t>(args.number(a, 1000000, 3546800));
        } else if (a == "--int-freq") {
            o.intFreq = static_cast<uint32_t>(args.number(a, 1000, 2000000));
        } else if (a == "--comment") {
            o.comment = args.next(a);
        } else if (o.answers.take(a, args)) {
        } else if (a == in && !seenIn) {
            seenIn = true;
        } else if (a == out && !seenOut) {
            seenOut = true;
        } else {
            throw UsageError("unknown option \"" + a + "\" for a register dump (see --help)");
        }
    }
    return o;
}

// The tick where the loop position starts in the first pass.
int loopTick(const TModule& m)
{
    return m.Positions.Loop > 0 && m.Positions.Loop < m.Positions.Length
        ? TicksBeforePosition(m, m.Positions.Loop).ticks
        : 0;
}

int exportDump(DumpFormat format, const std::string& in, const std::string& out, int argc, char** argv)
{
    DumpOptions o = parse(in, out, argc, argv);
    LoadedModule r = loadOrThrow(in, o.answers);
    TModule* second = r.second && r.second->Positions.Length > 0 ? r.second.get() : nullptr;
    if (second && format != DumpFormat::Vgm) {
        std::fprintf(stderr, "%s: holds one chip; the second module of the pair is left out\n", out.c_str());
        second = nullptr;
    }

    RegisterDump dump;
    dump.ChipType = o.chipType.value_or(2);
    dump.clock
        = o.clock.value_or(r.chipFrequency && *r.chipFrequency >= 1000000 && *r.chipFrequency <= 3546800
                ? static_cast<uint32_t>(*r.chipFrequency)
                : 1750000u);
    dump.intFreq = o.intFreq.value_or(48828u);
    dump.title = r.module->Title;
    dump.author = r.module->Author;
    dump.comment = o.comment;

    OfflineSong song(*r.module, second, o.loops);
    TickDriver& driver = song.Driver();
    while (driver.NextTick()) {
        dump.chip1.push_back(driver.Frame(1));
        if (driver.Chips() == 2)
            dump.chip2.push_back(driver.Frame(2));
    }
    // A pair loops only when both songs come back to their loops together.
    const int loop = loopTick(*r.module);
    const bool loopsTogether
        = !second || (SongLength(*second) == SongLength(*r.module) && loopTick(*second) == loop);
    dump.loopFrame = loopsTogether && loop < static_cast<int>(dump.chip1.size()) ? loop : -1;

    const std::string bytes = format == DumpFormat::Psg ? WritePsg(dump)
        : format == DumpFormat::Ym                      ? WriteYm6(dump)
                                                        : WriteVgm(dump);
    throwIfFailed(out, WriteFileAtomically(out, bytes));
    std::printf(
        "Wrote %s (%zu ticks%s)\n", out.c_str(), dump.chip1.size(), dump.chip2.empty() ? "" : ", two chips");
    return 0;
}

} // namespace

int exportPsg(const std::string& in, const std::string& out, int argc, char** argv)
{
    return exportDump(DumpFormat::Psg, in, out, argc, argv);
}

int exportYm(const std::string& in, const std::string& out, int argc, char** argv)
{
    return exportDump(DumpFormat::Ym, in, out, argc, argv);
}

int exportVgm(const std::string& in, const std::string& out, int argc, char** argv)
{
    return exportDump(DumpFormat::Vgm, in, out, argc, argv);
}

} // namespace zk::cli
