// Shared harness of the loader fuzz targets: the input is loaded as a file of
// the target's format through the load dispatch; every module that loads must
// compile to PT3 (when within the size limit), read back to a module that
// survives a second compile and read unchanged, and play 500 ticks. When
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

// Answers the Turbo Sound question from the input, so both answers get explored.
class FuzzAnswers : public LoadQuestions {
public:
    explicit FuzzAnswers(bool yes)
        : yes_(yes)
    {
    }
    bool askTurboSoundImport() override { return yes_; }
    bool askFxmParameters(FxmParameters&) override { return true; }

private:
    bool yes_;
};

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
    auto img = std::make_unique<ModuleImage>();
    img->load(image.data(), image.size());
    auto m = NewModule();
    std::unique_ptr<TModule> none;
    LoadContext ctx;
    ReadPT3Module(*img, *m, none, ctx);
    return m;
}

inline void checkModule(TModule& m, int chip)
{
    std::vector<uint8_t> image;
    if (CompilePT3Module(image, m)) {
        if (image.size() > PT3MaxImageSize)
            std::abort();
        // What PT3 cannot hold is lost in the first pass; from then on a
        // compile and a read must give the same module again.
        auto once = readCompiled(image);
        std::vector<uint8_t> again;
        if (!CompilePT3Module(again, *once))
            std::abort();
        auto twice = readCompiled(again);
        if (!ModulesEqual(*once, *twice))
            std::abort();
    }
    playTicks(m, chip, 500);
}

// Loads `data` as a file named `fileName` and checks what it gives.
inline void runLoader(const uint8_t* data, size_t size, const char* fileName)
{
    LoadContext ctx;
    FuzzAnswers answers(size > 0 && (data[size - 1] & 1));
    ctx.questions = &answers;
    LoadResult r = LoadModuleBytes(std::span<const uint8_t>(data, size), fileName, ctx);
    if (!r.ok)
        return;
    checkModule(*r.module, 1);
    if (r.second)
        checkModule(*r.second, 2);
}

} // namespace zk::fuzz
