// Report over real modules: each file is loaded, compiled to PT3 and played
// by the Z80 player in the libz80ex rig; its frames are compared with the
// engine playing the loaded module and the module read back from the PT3
// image, and the T-states of every frame are gathered. Ends with the
// players' code and variable sizes and the median and worst frame times.
//
// zx_player_report FILE...
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "core/song_time.h"
#include "formats/importers.h"
#include "formats/module_loader.h"
#include "formats/pt3_writer.h"
#include "tests/zx_rig/z80_rig.h"

using namespace zk;
using namespace zk::test;

namespace {

// Gives the engine the same data the Z80 player sees. A difference that vanishes against this
// module comes from the conversion to PT3, not from the player.
std::unique_ptr<TModule> readBack(const std::vector<uint8_t>& image)
{
    auto img = std::make_unique<ModuleImage>();
    img->load(image.data(), image.size());
    auto m = NewModule();
    // ReadPT3Module needs somewhere to put a second module; it is dropped here, since each half of
    // a pair is compiled to its own image.
    std::unique_ptr<TModule> second;
    LoadContext ctx;
    ReadPT3Module(*img, *m, second, ctx);
    return m;
}

// Sorts its own copy, so the caller's order is kept. p runs from 0 to 1 and the rank is rounded
// down: ten values at 0.5 give index 4, and 1.0 gives the largest.
long percentile(std::vector<long> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

} // namespace

int main(int argc, char** argv)
{
    // Index 0 gathers the one-chip frames, index 1 those of pairs.
    std::vector<long> times[2];
    long sameTotal = 0, sameBackTotal = 0, framesTotal = 0;
    int files = 0;
    std::printf("%-44s %7s %9s %9s %7s\n", "module", "frames", "same", "same(pt3)", "worst T");
    for (int i = 1; i < argc; ++i) {
        LoadContext ctx;
        LoadResult r = LoadModuleFile(argv[i], ctx);
        const std::string name = std::filesystem::path(argv[i]).filename().string();
        // A file that fails here or in a later step gets its own line and is left out of all
        // totals; the exit code stays 0.
        if (!r.ok()) {
            std::printf("%-44s does not load: %s\n", name.c_str(), r.message().c_str());
            continue;
        }
        std::vector<uint8_t> i1, i2;
        if (!CompilePT3Module(i1, *r->module) || (r->second && !CompilePT3Module(i2, *r->second))) {
            std::printf("%-44s does not compile\n", name.c_str());
            continue;
        }
        const bool two = r->second != nullptr;
        // The longer song plus 100 frames, to take in the loop, but at most 60000, which is 20
        // minutes at 50 frames a second.
        const int frames
            = std::min(std::max(SongLength(*r->module), two ? SongLength(*r->second) : 0) + 100, 60000);
        Z80Rig rig(BuiltinZxPlayer(two), 0x5B00, i1, i2);
        if (rig.init() < 0) {
            std::printf("%-44s init does not return\n", name.c_str());
            continue;
        }
        std::vector<long> t;
        const auto z80 = PlayerFrames(rig, two ? 2 : 1, frames, &t);
        // The second pointer is null for a single module, which makes the engine drive one chip.
        const auto engine = EngineFrames(*r->module, r->second.get(), frames);
        auto back1 = readBack(i1);
        auto back2 = two ? readBack(i2) : nullptr;
        const auto engineBack = EngineFrames(*back1, back2.get(), frames);
        std::string why;
        // All three recordings have `frames` entries, so `frames` minus the differences is the
        // number of identical ones.
        const int diff = CountFrameDifferences(z80, engine, two ? 2 : 1, &why);
        const int diffBack = CountFrameDifferences(z80, engineBack, two ? 2 : 1);
        std::printf("%-44s %7d %9d %9d %7ld%s%s\n", name.c_str(), frames, frames - diff, frames - diffBack,
            percentile(t, 1.0), two ? " (pair)" : "", diff ? ("  first: " + why.substr(0, 90)).c_str() : "");
        // Added only after the whole file has played, so skipped files do not affect the timing
        // figures.
        times[two ? 1 : 0].insert(times[two ? 1 : 0].end(), t.begin(), t.end());
        sameTotal += frames - diff;
        sameBackTotal += frames - diffBack;
        framesTotal += frames;
        ++files;
    }
    // The percentages fall back to 0 when no frame was played, which avoids dividing by zero.
    std::printf(
        "\n%d modules, %ld frames: %ld identical to the engine on the module (%.2f%%), %ld on its PT3 "
        "read back (%.2f%%)\n",
        files, framesTotal, sameTotal,
        framesTotal ? 100.0 * static_cast<double>(sameTotal) / framesTotal : 0.0, sameBackTotal,
        framesTotal ? 100.0 * static_cast<double>(sameBackTotal) / framesTotal : 0.0);
    // Both players are listed even if no file used one of them; its times then read 0 because
    // percentile returns 0 for an empty list.
    for (int two = 0; two < 2; ++two) {
        const ZxPlayer& p = BuiltinZxPlayer(two);
        std::printf("%s player: code %u bytes, variables %u bytes; T-states per frame: median %ld, worst %ld "
                    "(%zu frames)\n",
            two ? "two-chip" : "one-chip", p.codeLength, p.varsLength, percentile(times[two], 0.5),
            percentile(times[two], 1.0), times[two].size());
    }
    return 0;
}
