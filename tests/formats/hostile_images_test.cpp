// Every binary reader of the format table against images no tracker wrote:
// whatever a reader answers, the module it leaves lies in the model's ranges.
// The cases come from the table itself, so a format added there is covered
// here without a test of its own.
#include <gtest/gtest.h>

#include <string>

#include "formats/format_table.h"
#include "import_checks.h"

namespace zk::test {
namespace {

std::vector<const FormatEntry*> binaryFormats()
{
    size_t count = 0;
    const FormatEntry* table = formatTable(count);
    std::vector<const FormatEntry*> out;
    for (size_t i = 0; i < count; ++i)
        if (table[i].read)
            out.push_back(&table[i]);
    return out;
}

// Readers that never refuse an image: each hostile one must load, as one
// module.
bool takesAnyImage(FormatCode code)
{
    return code == FormatPT1 || code == FormatPT2 || code == FormatSTP || code == FormatGTR;
}

// What detection may hand a reader beside the image: a load address (a
// different one each time) and a default length (zero, negative and long),
// as the ".ay" container gives the FXM reader.
class Detections {
public:
    std::vector<DetectInfo> next()
    {
        std::vector<DetectInfo> out;
        for (int count : { 0, -500, 3000 }) {
            DetectInfo d;
            d.loadAddress = address_;
            d.count = count;
            out.push_back(d);
            address_ = static_cast<uint16_t>(address_ * 31 + 0x1234);
        }
        return out;
    }

private:
    uint16_t address_ = 0;
};

class HostileImages : public ::testing::TestWithParam<const FormatEntry*> { };

// Reads `image` with `format` in a fresh module and checks what it leaves.
void readAndCheck(const FormatEntry& format, const ModuleImage& image, const DetectInfo& detect,
    const ModuleDefaults& defaults)
{
    auto m = NewModule(defaults);
    std::unique_ptr<TModule> second;
    LoadContext ctx;
    ctx.detect = detect;
    const bool loaded = format.read(image, *m, second, ctx).ok();
    if (takesAnyImage(format.code)) {
        EXPECT_TRUE(loaded);
        EXPECT_EQ(second, nullptr);
    }
    expectModuleInRange(*m);
    if (second)
        expectModuleInRange(*second);
}

TEST_P(HostileImages, LeaveTheModuleInRange)
{
    const FormatEntry& format = *GetParam();
    Detections detections;
    const std::vector<ModuleImage> images = hostileImages();
    for (size_t i = 0; i < images.size(); ++i) {
        SCOPED_TRACE("image " + std::to_string(i));
        // Both module defaults; then the detected values alone.
        readAndCheck(format, images[i], {}, {});
        readAndCheck(format, images[i], {}, { 2, true });
        for (const DetectInfo& d : detections.next()) {
            SCOPED_TRACE(
                "load address " + std::to_string(d.loadAddress) + ", count " + std::to_string(d.count));
            readAndCheck(format, images[i], d, {});
        }
        // A reader with an address fix-up also gets the image as the fix-up
        // leaves it, whatever the fix-up decided.
        if (format.fixup) {
            ModuleImage fixed = images[i];
            format.fixup(fixed);
            readAndCheck(format, fixed, {}, {});
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, HostileImages, ::testing::ValuesIn(binaryFormats()),
    [](const ::testing::TestParamInfo<const FormatEntry*>& info) {
        // ".fxm .ay" -> "fxm"
        std::string ext(info.param->extensions.substr(1, info.param->extensions.find(' ') - 1));
        return ext;
    });

} // namespace
} // namespace zk::test
