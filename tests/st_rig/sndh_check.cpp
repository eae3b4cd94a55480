// sndh-check: exports module files to SNDH in memory and proves the ST
// player on them. For each file: identical frames / total against the
// engine playing the module read back from the file's PT3 (the player's
// own job) and against the module as loaded (what the tracker plays), plus
// the player's 68000 instructions per tick. Ends with a size/speed summary.
//
//   sndh-check [--ticks N] [--clock HZ] [--int-freq MHZ] FILE...
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/song_time.h"
#include "formats/module_loader.h"
#include "formats/sndh_export.h"
#include "players/st/sndh_player_image.h"
#include "tests/st_rig/sndh_compare.h"

using namespace zk;
using namespace zk::st;

namespace {

// Takes the vector by value, so sorting leaves the caller's per-tick order alone. The index is cut
// down to a whole number: with four values and p 0.5 it is 0.5 * 3 = 1.5, so element 1 is
// returned. p must lie in 0..1; 1.0 gives the maximum.
uint64_t percentile(std::vector<uint64_t> v, double p)
{
    // Needed before the index is worked out: size() - 1 on an empty vector would wrap to a huge
    // number. A file that fails in init arrives here with no ticks.
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

} // namespace

int main(int argc, char** argv)
{
    int ticksCap = 30000;
    SndhSettings settings;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option that comes last, without a value, fails the i + 1 test and drops through to
        // the file list.
        if (a == "--ticks" && i + 1 < argc)
            ticksCap = std::atoi(argv[++i]);
        else if (a == "--clock" && i + 1 < argc)
            settings.chipFreq = std::atoi(argv[++i]);
        else if (a == "--int-freq" && i + 1 < argc)
            settings.interruptFreq = std::atoi(argv[++i]);
        else
            files.push_back(a);
    }
    // Worked out after the options are read, because the same chipFreq goes into the export
    // through settings. The comparison has to convert the engine's periods with the clock the file
    // was built for.
    const uint16_t clock = SndhClockWord(settings.chipFreq);
    std::printf("player image: %zu bytes (variables %zu bytes); clock %d Hz, rate %d mHz\n",
        SndhPlayerImage().size(), SndhPlayerImageLayout.varsEnd - SndhPlayerImageLayout.varsBegin,
        settings.chipFreq, settings.interruptFreq);
    std::printf("%-44s %8s %17s %17s %7s %7s %s\n", "file", "ticks", "vs read-back", "vs loaded", "median",
        "worst", "notes");

    std::vector<uint64_t> all;
    uint64_t worstInit = 0;
    int modules = 0, perfect = 0, perfectLoaded = 0;
    long long totalFrames = 0, totalIdentical = 0, totalIdenticalLoaded = 0;
    for (const std::string& path : files) {
        LoadContext ctx;
        LoadResult r = LoadModuleFile(path, ctx);
        // A path without a slash gives npos, and npos + 1 wraps to 0, so the whole path is kept as
        // the name.
        std::string name = path.substr(path.find_last_of('/') + 1);
        if (!r.ok()) {
            std::printf("%-44s does not load: %s\n", name.c_str(), r.status().text().c_str());
            continue;
        }
        const SndhFile f = BuildSndhFile(SndhPlayerImage(), *r->module, settings);
        if (!f.ok()) {
            std::printf("%-44s not exported: %s\n", name.c_str(), f.message().c_str());
            continue;
        }
        std::unique_ptr<TModule> back = ReadBackModule(*f);
        if (!back) {
            std::printf("%-44s PT3 does not read back\n", name.c_str());
            continue;
        }
        // One pass and a bit of the loop, so the wrap is checked too.
        const int ticks = std::min(ticksCap, SongLength(*r->module) + 300);
        // Both runs play the same exported bytes and differ only in the module given to the
        // engine. Instructions are therefore counted in the first run alone.
        FrameMatch m = CompareWithEngine(*f, *back, clock, ticks, true);
        FrameMatch loaded = CompareWithEngine(*f, *r->module, clock, ticks, false);
        ++modules;
        totalFrames += m.frames;
        totalIdentical += m.identical;
        totalIdenticalLoaded += loaded.identical;
        // The comparison adds 0 or 1. Without the frames > 0 test, a run that stopped before its
        // first tick would count as perfect, since 0 equals 0.
        perfect += m.identical == m.frames && m.frames > 0;
        perfectLoaded += loaded.identical == loaded.frames && loaded.frames > 0;
        // Keeps every tick of every module, so the summary's percentiles weigh ticks and not
        // files: a long song counts for more than a short one.
        all.insert(all.end(), m.instructions.begin(), m.instructions.end());
        worstInit = std::max(worstInit, m.initInstructions);
        std::string notes = m.error;
        if (!m.firstDifference.empty())
            notes += (notes.empty() ? "" : "; ") + m.firstDifference;
        // A difference from the loaded module is noted only when the read-back comparison found
        // none; otherwise the note above already shows a mismatch for this file.
        if (m.identical == m.frames && !loaded.firstDifference.empty())
            notes += (notes.empty() ? "" : "; ") + ("loaded " + loaded.firstDifference);
        for (const std::string& fault : m.faults)
            notes += (notes.empty() ? "" : "; ") + fault;
        // exitSilenced also stays false when the run ended in an error, because exit is then not
        // called; this note follows the error text in that case.
        if (!m.exitSilenced)
            notes += (notes.empty() ? "" : "; ") + std::string("exit left sound");
        std::printf("%-44s %8d %8d/%-8d %8d/%-8d %7llu %7llu %s\n", name.c_str(), ticks, m.identical,
            m.frames, loaded.identical, loaded.frames,
            static_cast<unsigned long long>(percentile(m.instructions, 0.5)),
            static_cast<unsigned long long>(percentile(m.instructions, 1.0)), notes.c_str());
    }
    std::printf(
        "\n%d modules: %d identical in every tick against the read-back module, %d against the loaded "
        "one;\n%lld/%lld ticks identical (%lld against the loaded modules)\n",
        modules, perfect, perfectLoaded, totalIdentical, totalFrames, totalIdenticalLoaded);
    std::printf("68000 instructions per tick over all ticks: median %llu, 99th percentile %llu, worst %llu; "
                "init at most %llu\n",
        static_cast<unsigned long long>(percentile(all, 0.5)),
        static_cast<unsigned long long>(percentile(all, 0.99)),
        static_cast<unsigned long long>(percentile(all, 1.0)), static_cast<unsigned long long>(worstInit));
    // Only the read-back comparison decides the exit status. Differences from the loaded modules
    // are printed but do not make the run fail.
    return totalIdentical == totalFrames ? 0 : 1;
}
