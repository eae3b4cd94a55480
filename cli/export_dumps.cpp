// zelvik-cli export to register dumps: the song is stepped through the tick
// driver exactly as render plays it, and every tick's registers are written
// in the chosen format (formats/register_dump.h) as they come, so memory
// stays the same whatever the length.
#include "cli/export_dumps.h"

#include <cstdio>
#include <memory>

#include "cli/args.h"
#include "cli/loading.h"
#include "cli/progress.h"
#include "core/song_time.h"
#include "formats/file_io.h"
#include "formats/register_dump.h"
#include "sound/tick_driver.h"

namespace zk::cli {

// Apart from --format, this has to name the options parse() reads a value for: the export command
// needs the list to tell values from file names. The --ts-import and --fxm names have no branch of
// their own in parse() and are offered to FlagAnswers::take.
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
      "                                 and ym hold it in whole Hz, psg at most 255)\n"
      "                 --comment TEXT  the comment of ym and vgm (default \"Zelvik Tracker II\")\n"
      "                 psg and ym hold one chip: a Turbo Sound pair goes to OUT and OUT-2 (chip 2),\n"
      "                 both files or neither; vgm holds both chips. A song longer than a format\n"
      "                 can count (vgm: 2^32 samples, about 27 hours) is refused before writing.\n";

namespace {

// An empty optional means the option was not given. For the clock this matters after loading, when
// the module's own ChipFreq may still stand in before the fixed default.
struct DumpOptions {
    FlagAnswers answers;
    int loops = 1;
    std::optional<int> chipType;
    std::optional<uint32_t> clock, intFreq;
    std::string comment = "Zelvik Tracker II";
};

// The file names are still among the arguments, so `in` and `out` are passed to recognise them.
// Each matches once, and a further word is refused like an unknown option. When both names are
// equal, the first occurrence counts as `in` and the second as `out`.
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
            // The format has already chosen this handler; its value is consumed so that it is not
            // refused as an unknown word.
            args.next(a);
        } else if (a == "--loops") {
            o.loops = static_cast<int>(args.number(a, 1, 1000));
        } else if (a == "--chip") {
            const std::string v = args.next(a);
            if (v != "ay" && v != "ym")
                throw UsageError("--chip takes ay or ym (got \"" + v + "\")");
            // The header's numbering: 1 is ay, 2 is ym, and exportDump falls back on 2.
            o.chipType = v == "ay" ? 1 : 2;
        } else if (a == "--clock") {
            o.clock = static_cast<uint32_t>(args.number(a, 1000000, 3546800));
        } else if (a == "--int-freq") {
            // In thousandths of Hz, so the range is 1 Hz to 2000 Hz and the default 48828 is
            // 48.828 Hz.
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

// Writes every tick's frames to the files' dump writers.
class FileSink final : public DumpSink {
public:
    explicit FileSink(AtomicFileWriter& file)
        : file_(file)
    {
    }
    Status Write(std::string_view bytes) override { return file_.Write(bytes); }
    Status WriteAt(uint64_t offset, std::string_view bytes) override { return file_.WriteAt(offset, bytes); }

private:
    // Borrowed, not owned: exportDump keeps the writer in `files` and commits it there after the
    // last write.
    AtomicFileWriter& file_;
};

// The ticks the song gives, counted up to one past `most` (a longer song
// is refused anyway, and need not be played to its end for that).
uint64_t countTicks(TModule& first, TModule* second, int loops, uint64_t most)
{
    OfflineSong song(first, second, loops);
    uint64_t n = 0;
    // The count is tested before a tick is taken, so the loop stops at most + 1: with most = 10, a
    // song of 50 ticks returns 11, which shows it is too long, and a song of exactly 10 returns
    // 10.
    while (n <= most && song.Driver().NextTick())
        ++n;
    return n;
}

int exportDump(DumpFormat format, const std::string& in, const std::string& out, int argc, char** argv)
{
    DumpOptions o = parse(in, out, argc, argv);
    LoadedModule r = loadOrThrow(in, o.answers);
    // A second module without positions counts as no second chip, so such a file gives one output
    // and a one-chip header.
    TModule* second = r.second && r.second->Positions.Length > 0 ? r.second.get() : nullptr;
    // PSG and YM6 hold one chip: a pair goes to OUT and OUT-2, both or neither.
    const bool split = second && format != DumpFormat::Vgm;
    std::vector<std::string> outputs = { out };
    if (split)
        outputs.push_back(numberedPath(out, 2));
    refuseOutputsOverInputs(outputs, { in });

    DumpHeader header;
    header.ChipType = o.chipType.value_or(2);
    // --clock wins, then the module's ChipFreq if it lies in the range --clock accepts, then
    // 1750000. A ChipFreq of 4000000 is outside and gives 1750000.
    header.clock
        = o.clock.value_or(r.chipFrequency && *r.chipFrequency >= 1000000 && *r.chipFrequency <= 3546800
                ? static_cast<uint32_t>(*r.chipFrequency)
                : 1750000u);
    header.intFreq = o.intFreq.value_or(48828u);
    header.comment = o.comment;
    header.pair = second && !split;

    // The song is played twice: once to count its ticks, so that every
    // field is known and checked before a file is made, then to write.
    header.ticks = countTicks(*r.module, second, o.loops, MaxDumpTicks(format, header));
    // A pair loops only when both songs come back to their loops together.
    const int loop = LoopStartTick(*r.module);
    // Two songs of 3000 ticks that both loop to tick 600 qualify; lengths of 3000 and 2400 do not,
    // since one loop frame could not be right for both.
    const bool loopsTogether
        = !second || (SongLength(*second) == SongLength(*r.module) && LoopStartTick(*second) == loop);
    // -1 stands for no loop. The tick must also lie inside the dump: a loop at 3000 in a dump of
    // 3000 ticks is past the last frame, 2999, and is dropped.
    header.loopFrame = loopsTogether && static_cast<uint64_t>(loop) < header.ticks ? loop : -1;
    std::vector<DumpHeader> headers;
    for (size_t i = 0; i < outputs.size(); ++i) {
        const TModule& m = i == 0 ? *r.module : *second;
        DumpHeader h = header;
        h.title = m.Title;
        h.author = m.Author;
        // The headers of a split pair carry different titles and authors, so each is checked, and
        // all of them before openOutputs: a refusal of the second leaves no file begun.
        if (Status fits = CheckDumpFits(format, h); !fits.ok())
            throw UsageError(out + ": " + fits.message()
                + (format == DumpFormat::Psg ? "" : "; give fewer --loops, or export to another format"));
        headers.push_back(std::move(h));
    }

    std::vector<std::unique_ptr<AtomicFileWriter>> files = openOutputs(outputs);
    // Each sink refers to a writer in `files`, and each DumpWriter is handed a sink by reference.
    // Holding them through unique_ptr keeps their addresses fixed while the vectors grow, and this
    // order of declaration destroys the users before what they use.
    std::vector<std::unique_ptr<FileSink>> sinks;
    std::vector<std::unique_ptr<DumpWriter>> writers;
    for (size_t i = 0; i < outputs.size(); ++i) {
        sinks.push_back(std::make_unique<FileSink>(*files[i]));
        writers.push_back(std::make_unique<DumpWriter>(format, headers[i], *sinks.back()));
    }
    // countTicks played its own OfflineSong to count, so a new one starts from the first tick. It
    // must get the same modules and loops, or the frames would not match the ticks already in the
    // headers.
    OfflineSong song(*r.module, second, o.loops);
    TickDriver& driver = song.Driver();
    Progress progress("exporting");
    for (uint64_t tick = 0; driver.NextTick(); ++tick) {
        // True at ticks 0, 65536, 131072 and so on. The division is by at least 1, since a tick
        // was just given and the count saw it too.
        if ((tick & 0xFFFF) == 0)
            progress.update(static_cast<double>(tick) / static_cast<double>(header.ticks));
        const RegisterFrame* chip2 = driver.Chips() == 2 ? &driver.Frame(2) : nullptr;
        // The dereference of chip2 relies on the driver reporting two chips whenever it was given
        // `second`, which `split` requires.
        if (split) {
            throwIfFailed(outputs[0], writers[0]->Add(driver.Frame(1)));
            throwIfFailed(outputs[1], writers[1]->Add(*chip2));
        } else {
            throwIfFailed(out, writers[0]->Add(driver.Frame(1), chip2));
        }
    }
    // All writers finish before any file is committed, so an error from the second one still
    // leaves both outputs uncommitted.
    for (size_t i = 0; i < outputs.size(); ++i)
        throwIfFailed(outputs[i], writers[i]->Finish());
    commitOutputs(files);
    progress.finish();
    for (size_t i = 0; i < outputs.size(); ++i)
        printOut("Wrote %s (%llu ticks%s)\n", outputs[i].c_str(),
            static_cast<unsigned long long>(header.ticks),
            header.pair ? ", two chips"
                : split ? (i == 0 ? ", chip 1 of the pair" : ", chip 2 of the pair")
                        : "");
    return 0;
}

} // namespace

// Only the throw matters; the parsed options are dropped. With empty names no file is expected, so
// a stray word is refused like an unknown option.
void checkDumpOptions(int argc, char** argv)
{
    parse("", "", argc, argv);
}

int exportPsg(const std::string& in, const std::string& out, int argc, char** argv)
{
    return exportDump(DumpFormat::Psg, in, out, argc, argv);
}

int exportYm(const std::string& in, const std::string& out, int argc, char** argv)
{
    return exportDump(DumpFormat::Ym6, in, out, argc, argv);
}

int exportVgm(const std::string& in, const std::string& out, int argc, char** argv)
{
    return exportDump(DumpFormat::Vgm, in, out, argc, argv);
}

} // namespace zk::cli
