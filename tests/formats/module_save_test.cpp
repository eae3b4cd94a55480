// Saving modules: a Turbo Sound pair is only written when its trailer can
// describe both images, and a refused save leaves the old file as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "formats/file_io.h"
#include "formats/module_loader.h"
#include "formats/pt3_writer.h"
#include "tests/formats/sized_module.h"

namespace zk {
namespace {

namespace fs = std::filesystem;
using test::compiledSize;
using test::moduleOfImageSize;

class ModuleSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("zk_module_save_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

} // namespace

TEST_F(ModuleSave, PairRefusedWhenTheTrailerCannotHoldAnImageSize)
{
    auto full = moduleOfImageSize(PT3MaxImageSize);
    auto almost = moduleOfImageSize(PT3MaxPairImageSize);
    auto small = NewModule();
    small->Positions.Length = 1;

    // A full image is a valid file of its own.
    const Result<std::vector<uint8_t>> bytes = BuildModuleFile(*full, nullptr, SaveFormat::PT3);
    ASSERT_TRUE(bytes.ok());
    EXPECT_EQ(bytes->size(), PT3MaxImageSize);

    struct Case {
        const char* name;
        const TModule* first;
        const TModule* second;
        bool ok;
    } cases[] = {
        { "first of 65536 bytes", full.get(), small.get(), false },
        { "second of 65536 bytes", small.get(), full.get(), false },
        { "first of 65535 bytes", almost.get(), small.get(), true },
    };
    const fs::path file = dir / "pair.pt3";
    const std::string old = "the old pair";
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteFileAtomically(file.string(), old).ok());
        Status r = SaveModuleFile(file.string(), *c.first, c.second, SaveFormat::PT3);
        EXPECT_EQ(r.ok(), c.ok) << c.name;
        if (!c.ok) {
            EXPECT_EQ(r.message(), PT3SizeLimitMessage) << c.name;
            EXPECT_EQ(ReadWholeFile(file.string()).value(), old) << c.name;
            continue;
        }
        // What is written reads back as the same pair.
        LoadContext ctx;
        LoadResult back = LoadModuleFile(file.string(), ctx);
        ASSERT_TRUE(back.ok()) << c.name << ": " << back.status().text();
        ASSERT_NE(back->second, nullptr) << c.name;
        EXPECT_EQ(compiledSize(*back->module), compiledSize(*c.first)) << c.name;
        EXPECT_EQ(back->second->Positions.Length, c.second->Positions.Length) << c.name;
    }
}

} // namespace zk
