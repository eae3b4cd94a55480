// Shared harness of the loader fuzz targets: the input is loaded as a file of
// the target's format through the load dispatch; every module that loads must
// compile to PT3 (when within the size limit), read back to a module that
// survives a second compile and read unchanged, and play its first ticks; a
// pair must also save as one Turbo Sound file that reads back the same. When
// ZK_FUZZ_WRITE_SEEDS names a folder, LLVMFuzzerInitialize writes the
// target's seeds there first.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/player.h"
#include "formats/importers.h"
#include "formats/module_loader.h"
#include "formats/pt3_writer.h"

namespace zk::fuzz {

inline void writeSeedFiles(const char* name, const std::vector<std::vector<uint8_t>>& seeds)
{
    const char* dir = std::getenv("ZK_FUZZ_WRITE_SEEDS");
    if (!dir)
        return;
    for (size_t i = 0; i < seeds.size(); ++i) {
        std::ofstream f(std::string(dir) + "/" + name + "_seed_" + std::to_string(i), std::ios::binary);
        f.write(
            reinterpret_cast<const char*>(seeds[i].data()), static_cast<std::streamsize>(seeds[i].size()));
    }
}

// Ticks an FXM input is searched and converted for.
constexpr int FuzzFxmTicks = 3000;

// Answers the Turbo Sound question from the input, so both answers get explored.
class FuzzAnswers : public LoadQuestions {
public:
    explicit FuzzAnswers(bool yes)
        : yes_(yes)
    {
    }
    bool askTurboSoundImport() override { return yes_; }
    // A user converting a short stretch: the importer's work grows with the length.
    bool askFxmParameters(FxmParameters& p) override
    {
        if (!p.length || *p.length > FuzzFxmTicks)
            p.length = FuzzFxmTicks;
        if (p.loop && *p.loop >= *p.length)
            p.loop = 0;
        return true;
    }

private:
    bool yes_;
};

// Ticks played of every module that loads: enough to run each channel's
// first lines, samples and ornaments, few enough to keep the rate high.
constexpr int PlayedTicks = 200;

inline void playTicks(TModule& m, int chip, int ticks)
{
    PlayerEngine p;
    p.SelectPlayer(&m, chip);
    p.SetDelay(m.Speed);
    p.SetCurrentPosition(0);
    p.ResetPlayer(true);
    for (int t = 0; t < ticks; ++t)
        p.StepModule();
}

inline std::unique_ptr<TModule> readCompiled(const std::vector<uint8_t>& image)
{
    // One image for the whole run: a fresh one would be 64 KiB to clear per read.
    static ModuleImage img;
    img.clear();
    img.load(image.data(), image.size());
    auto m = NewModule();
    std::unique_ptr<TModule> none;
    LoadContext ctx;
    (void)ReadPT3Module(img, *m, none, ctx);
    return m;
}

// What PT3 cannot hold is lost in the first pass; from then on a compile and
// a read must give the same module again. Checked cheaply first: when the
// second image equals the first, the module read from it is the same.
inline void checkRoundTrip(const std::vector<uint8_t>& image)
{
    auto once = readCompiled(image);
    std::vector<uint8_t> again;
    if (!CompilePT3Module(again, *once))
        std::abort();
    if (again == image)
        return;
    auto twice = readCompiled(again);
    if (!ModulesEqual(*once, *twice))
        std::abort();
}

inline void checkModule(TModule& m, int chip)
{
    std::vector<uint8_t> image;
    if (CompilePT3Module(image, m)) {
        if (image.size() > PT3MaxImageSize)
            std::abort();
        checkRoundTrip(image);
    }
    playTicks(m, chip, PlayedTicks);
}

// A pair saved as one Turbo Sound file must read back as the same pair, and
// saving what was read must give the same file.
inline void checkJoinedPair(const TModule& first, const TModule& second)
{
    const Result<std::vector<uint8_t>> file = BuildModuleFile(first, &second, SaveFormat::PT3);
    if (!file.ok())
        return; // over the size limit: refused, nothing to read
    LoadContext ctx;
    FuzzAnswers no(false);
    ctx.questions = &no;
    LoadResult back = LoadModuleBytes(*file, "pair.pt3", ctx);
    if (!back.ok() || !back->second || back->format != FormatPT3 || back->secondFormat != FormatPT3)
        std::abort();
    const Result<std::vector<uint8_t>> again
        = BuildModuleFile(*back->module, back->second.get(), SaveFormat::PT3);
    if (!again.ok())
        std::abort();
    LoadResult twice = LoadModuleBytes(*again, "pair.pt3", ctx);
    if (!twice.ok() || !twice->second || !ModulesEqual(*back->module, *twice->module)
        || !ModulesEqual(*back->second, *twice->second))
        std::abort();
}

// Loads `data` as a file named `fileName` and checks what it gives.
inline void runLoader(const uint8_t* data, size_t size, const char* fileName)
{
    LoadContext ctx;
    FuzzAnswers answers(size > 0 && (data[size - 1] & 1));
    ctx.questions = &answers;
    ctx.options.fxmSearchTicks = FuzzFxmTicks;
    LoadResult r = LoadModuleBytes(std::span<const uint8_t>(data, size), fileName, ctx);
    if (!r.ok())
        return;
    checkModule(*r->module, 1);
    if (r->second) {
        checkModule(*r->second, 2);
        checkJoinedPair(*r->module, *r->second);
    }
}

} // namespace zk::fuzz
