// Format detection and load dispatch.
#include <gtest/gtest.h>

#include "formats/module_loader.h"
#include "image_builder.h"

namespace zk {
namespace {

using test::ImageBuilder;

std::vector<uint8_t> withTrailer(
    std::vector<uint8_t> bytes, const char* tag1, uint16_t size1, const char* tag2, uint16_t size2)
{
    ImageBuilder t;
    t.text(tag1, 4).u16(size1).text(tag2, 4).u16(size2).text("02TS");
    bytes.insert(bytes.end(), t.data().begin(), t.data().end());
    return bytes;
}

int detect(const std::vector<uint8_t>& bytes, const char* name, DetectedFormat& det, ModuleImage& image)
{
    DetectInfo info;
    return DetectModuleFormat(image, ModuleFileBytes::fromBytes(bytes), name, det, info);
}

TEST(Detect, ExtensionDecidesAndIsCaseInsensitive)
{
    std::vector<uint8_t> bytes(100, 7);
    struct Case {
        const char* name;
        int code;
    } cases[] = {
        { "song.pt3", FormatPT3 },
        { "SONG.PT3", FormatPT3 },
        { "dir.stc/song.Stc", FormatSTC },
        { "a.zk2", FormatText },
        { "noext", FormatText },
        { "x.txt", FormatText },
    };
    for (const auto& c : cases) {
        auto image = std::make_unique<ModuleImage>();
        DetectedFormat det;
        EXPECT_EQ(detect(bytes, c.name, det, *image), c.code) << c.name;
        if (c.code != FormatText) {
            EXPECT_EQ(image->size(), 100u);
            EXPECT_EQ(image->u8(99), 7);
            EXPECT_EQ(image->u8(100), 0) << "zero-filled past the file";
        }
    }
}

TEST(Detect, ShortFileAndUnknownTagFallBackToText)
{
    auto image = std::make_unique<ModuleImage>();
    DetectedFormat det;
    EXPECT_EQ(detect(std::vector<uint8_t>(16, 1), "a.pt3", det, *image), FormatText);
    EXPECT_EQ(detect(withTrailer(std::vector<uint8_t>(40, 1), "XYZ!", 40, "PT3!", 0), "a.pt3", det, *image),
        FormatText);
}

TEST(Detect, TrailerTagOverridesExtension)
{
    auto image = std::make_unique<ModuleImage>();
    DetectedFormat det;
    std::vector<uint8_t> bytes(30, 5);
    bytes.resize(50, 9);
    EXPECT_EQ(detect(withTrailer(bytes, "STC!", 30, "PT3!", 20), "a.pt3", det, *image), FormatSTC);
    EXPECT_EQ(image->size(), 30u);
    EXPECT_EQ(image->u8(30), 0) << "only the first image is loaded";
    EXPECT_EQ(det.secondCode, FormatPT3);
    EXPECT_EQ(det.secondSize, 20u);
    EXPECT_EQ(det.firstSize, 30u);
}

} // namespace
} // namespace zk
