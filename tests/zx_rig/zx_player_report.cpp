// Report over real modules: each file is loaded, compiled to PT3 and played
// in the libz80ex rig by the player built for it and by the general player;
// their frames are compared with the engine playing the loaded module and
// the module read back from the PT3 image, and the T-states of every frame
// are gathered. Ends with the players' code and variable sizes and the
// median and worst frame times, per chip count.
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

std::unique_ptr<TModule> readBack(const std::vector<uint8_t>& image)
{
    auto img = std::make_unique<ModuleImage>();
    img->load(image.data(), image.size());
    auto m = NewModule();
    std::unique_ptr<TModule> second;
    LoadContext ctx;
    (void)ReadPT3Module(*img, *m, second, ctx); // any bytes make a module
    return m;
}

template <typename T> T percentile(std::vector<T> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

// What one kind of player gathered over the modules of one chip count.
struct Gathered {
    std::vector<long> times;
    std::vector<unsigned> code, vars;
    long same = 0, sameBack = 0, frames = 0;
};

struct Run {
    int same = 0, sameBack = 0;
    long worst = 0;
    std::string why;
};

Run play(const ZxPlayer& player, const std::vector<uint8_t>& i1, const std::vector<uint8_t>& i2, int frames,
    const std::vector<ZxFrame>& engine, const std::vector<ZxFrame>& engineBack, Gathered& g)
{
    const int chips = i2.empty() ? 1 : 2;
    Run r;
    Z80Rig rig(player, 0x5B00, i1, i2);
    if (rig.init() < 0) {
        r.why = "init does not return";
        return r;
    }
    std::vector<long> t;
    const auto z80 = PlayerFrames(rig, chips, frames, &t);
    r.same = frames - CountFrameDifferences(z80, engine, chips, &r.why);
    r.sameBack = frames - CountFrameDifferences(z80, engineBack, chips);
    if (rig.strayWrites())
        r.why += " writes outside its variables";
    r.worst = percentile(t, 1.0);
    g.times.insert(g.times.end(), t.begin(), t.end());
    g.code.push_back(player.codeLength);
    g.vars.push_back(player.varsLength);
    g.same += r.same;
    g.sameBack += r.sameBack;
    g.frames += frames;
    return r;
}

void summary(const char* what, const Gathered& g)
{
    if (g.frames == 0)
        return;
    std::printf(
        "%s: code %u bytes (largest %u), variables %u bytes (largest %u); T-states per frame: median %ld, "
        "worst %ld; %ld of %ld frames identical (%.2f%%, PT3 read back %.2f%%)\n",
        what, percentile(g.code, 0.5), percentile(g.code, 1.0), percentile(g.vars, 0.5),
        percentile(g.vars, 1.0), percentile(g.times, 0.5), percentile(g.times, 1.0), g.same, g.frames,
        100.0 * static_cast<double>(g.same) / static_cast<double>(g.frames),
        100.0 * static_cast<double>(g.sameBack) / static_cast<double>(g.frames));
}

} // namespace

int main(int argc, char** argv)
{
    Gathered song[2], general[2];
    std::printf("%-44s %7s %9s %9s %7s %7s %5s %4s\n", "module", "frames", "same", "same(gen)", "worst T",
        "(gen)", "code", "vars");
    for (int i = 1; i < argc; ++i) {
        LoadContext ctx;
        LoadResult r = LoadModuleFile(argv[i], ctx);
        const std::string name = std::filesystem::path(argv[i]).filename().string();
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
        const int frames
            = std::min(std::max(SongLength(*r->module), two ? SongLength(*r->second) : 0) + 100, 60000);
        const auto engine = EngineFrames(*r->module, r->second.get(), frames);
        auto back1 = readBack(i1);
        auto back2 = two ? readBack(i2) : nullptr;
        const auto engineBack = EngineFrames(*back1, back2.get(), frames);
        const ZxPlayer player = ZxPlayerForSong(i1, i2);
        const Run s = play(player, i1, i2, frames, engine, engineBack, song[two]);
        const Run g = play(BuiltinZxPlayer(two), i1, i2, frames, engine, engineBack, general[two]);
        const std::string why = !s.why.empty() ? "  first: " + s.why.substr(0, 90)
            : !g.why.empty()                   ? "  general, first: " + g.why.substr(0, 80)
                                               : "";
        std::printf("%-44s %7d %9d %9d %7ld %7ld %5u %4u%s%s\n", name.c_str(), frames, s.same, g.same,
            s.worst, g.worst, player.codeLength, player.varsLength, two ? " (pair)" : "", why.c_str());
    }
    std::printf("\n");
    summary("one-chip players built for the song", song[0]);
    summary("general one-chip player", general[0]);
    summary("Turbo Sound players built for the song", song[1]);
    summary("general Turbo Sound player", general[1]);
    return 0;
}
