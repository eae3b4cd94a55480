// Format detection and load dispatch.
#include <gtest/gtest.h>

#include "formats/module_loader.h"
#include "formats/pt3_writer.h"

#include "image_builder.h"
#include "tests/formats/sized_module.h"
#include <filesystem>
#include <random>
#include <unistd.h>

namespace zk {
namespace {

using test::ImageBuilder;

// The trailer is 16 bytes: tag, size, tag, size, closing mark (4 + 2 + 4 + 2 + 4). Each tag must
// hold four characters. The sizes are written as given and not compared with bytes, so a caller
// can describe images that are absent or of another length.
std::vector<uint8_t> withTrailer(
    std::vector<uint8_t> bytes, const char* tag1, uint16_t size1, const char* tag2, uint16_t size2)
{
    ImageBuilder t;
    t.text(tag1, 4).u16(size1).text(tag2, 4).u16(size2).text("02TS");
    bytes.insert(bytes.end(), t.data().begin(), t.data().end());
    return bytes;
}

// Drops the DetectInfo, so tests that check the load address, title or author call
// DetectModuleFormat directly. The image and det belong to the caller and can be examined after
// the call.
FormatCode detect(
    const std::vector<uint8_t>& bytes, const char* name, DetectedFormat& det, ModuleImage& image)
{
    DetectInfo info;
    return DetectModuleFormat(image, ModuleFileBytes::fromBytes(bytes), name, det, info);
}

TEST(Detect, ExtensionDecidesAndIsCaseInsensitive)
{
    // A hundred equal bytes hold no trailer tag, so the name alone can decide the format.
    std::vector<uint8_t> bytes(100, 7);
    struct Case {
        const char* name;
        FormatCode code;
    } cases[] = {
        { "song.pt3", FormatPT3 },
        { "SONG.PT3", FormatPT3 },
        { "dir.stc/song.Stc", FormatSTC },
        { "a.zk2", FormatText },
        { "noext", FormatText },
        { "x.txt", FormatText },
    };
    for (const auto& c : cases) {
        // A new image for each case keeps the zero expected at offset 100 from depending on what
        // an earlier case loaded.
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
    // Sixteen bytes are too few for a module even though the name says .pt3.
    EXPECT_EQ(detect(std::vector<uint8_t>(16, 1), "a.pt3", det, *image), FormatText);
    // With the trailer this file has 56 bytes, so length is not the reason here: the first tag
    // names no known format, and the .pt3 extension does not rescue it.
    EXPECT_EQ(detect(withTrailer(std::vector<uint8_t>(40, 1), "XYZ!", 40, "PT3!", 0), "a.pt3", det, *image),
        FormatText);
}

TEST(Detect, TrailerTagOverridesExtension)
{
    auto image = std::make_unique<ModuleImage>();
    DetectedFormat det;
    // Thirty bytes of 5 and then twenty of 9 stand for two images. Were the second one copied too,
    // offset 30 would read 9 instead of 0.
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

namespace zk {
namespace {

using test::ImageBuilder;

// Builds a one-position, four-line song with a single note on channel A. Callers vary note and
// level so that two modules of a pair differ, and a swapped pair would fail the comparison. Fields
// left out of the cell initializer keep their defaults.
std::unique_ptr<TModule> songModule(uint8_t note, int level)
{
    auto m = NewModule();
    m->Title = "Song";
    m->FeaturesLevel = level;
    // The flag follows the level: set for level 1, clear for the levels 0 and 2 that other tests
    // pass.
    m->ZelvikTrackerII = level == 1;
    m->Positions.Length = 1;
    auto& p = m->ensurePattern(0);
    p.Length = 4;
    p.Lines[0].Channel[0] = { .Note = note, .Sample = 1, .Volume = 15 };
    m->ensureSample(1).Ticks[0].Amplitude = 15;
    return m;
}

std::vector<uint8_t> compiled(const TModule& m)
{
    std::vector<uint8_t> img;
    // EXPECT is needed here because the fatal ASSERT macros return without a value and do not
    // compile in a function that returns one. After a failed compile the test goes on with
    // whatever img holds.
    EXPECT_TRUE(CompilePT3Module(img, m));
    return img;
}

// The smallest Sound Tracker image: one position, a pattern of one note.
std::vector<uint8_t> tinyStc()
{
    // The header takes 27 bytes: one byte, three pointers at 1, 3 and 5, 18 characters of text
    // from 7, and the image size at 25. Pointers and size are written as 0 first and patched once
    // the offsets are known.
    ImageBuilder b;
    b.u8(3).u16(0).u16(0).u16(0).text("SONG BY ST COMPILE").u16(0);
    // Sixteen records of 99 bytes (1 + 96 + 1 + 1) take 1584 bytes, so the next block starts at 27
    // + 1584 = 1611, the value patched in at offset 1.
    for (int k = 0; k < 16; ++k)
        b.u8(static_cast<uint8_t>(k)).fill(96, 0x0F).u8(1).u8(32);
    b.patch16(1, static_cast<uint16_t>(b.size()));
    b.bytes({ 0, 0, 0 });
    b.patch16(3, static_cast<uint16_t>(b.size()));
    b.fill(16 * 33);
    b.patch16(5, static_cast<uint16_t>(b.size()));
    // The seven-byte pattern record starts at 2142, after 3 bytes at 1611 and 528 at 1614. Its
    // address is kept because the three channel pointers inside it can only be filled in when the
    // end of the record is known.
    size_t rec = b.size();
    b.fill(7);
    // Patching does not change b.size(), so it stays 2149 through the loop and the channels point
    // to 2149, 2152 and 2155, three bytes apart like the data appended next.
    for (int ch = 0; ch < 3; ++ch)
        b.patch16(rec + 1 + 2 * static_cast<size_t>(ch), static_cast<uint16_t>(b.size() + 3 * ch));
    b.bytes({ 0x60, 0x30, 0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81 });
    // The total length goes in last, after the final append: 2149 + 9 = 2158.
    b.patch16(25, static_cast<uint16_t>(b.size()));
    return b.data();
}

TEST(Load, TurboSoundPairComesBackAsTwoModules)
{
    auto a = songModule(30, 1);
    auto b = songModule(40, 2);
    std::vector<uint8_t> file = JoinTurboSoundFile(compiled(*a), compiled(*b));
    LoadContext ctx;
    LoadResult r = LoadModuleBytes(file, "pair.pt3", ctx);
    // This has to be an ASSERT: the lines below dereference the result, which holds modules only
    // when the load succeeded.
    ASSERT_TRUE(r.ok()) << r.status().text();
    ASSERT_NE(r->second, nullptr);
    EXPECT_TRUE(ModulesEqual(*r->module, *a));
    EXPECT_TRUE(ModulesEqual(*r->second, *b));
    EXPECT_EQ(r->format, FormatPT3);
    EXPECT_EQ(r->secondFormat, FormatPT3);
    EXPECT_FALSE(r->saveAsText);
    EXPECT_FALSE(r->secondSaveAsText);
}

TEST(Load, CapitalExtensionReadsAsPT3)
{
    auto a = songModule(30, 1);
    LoadContext ctx;
    LoadResult r = LoadModuleBytes(compiled(*a), "dir/SONG.PT3", ctx);
    ASSERT_TRUE(r.ok()) << r.status().text();
    EXPECT_EQ(r->format, FormatPT3);
    EXPECT_EQ(r->second, nullptr);
    EXPECT_TRUE(ModulesEqual(*r->module, *a));
}

TEST(Load, Pt3FileWhoseTrailerNamesSoundTracker)
{
    std::vector<uint8_t> stc = tinyStc();
    // The size in the trailer covers the whole Sound Tracker image, while the second entry has a
    // valid tag but size 0. The tag alone must not produce a second module.
    std::vector<uint8_t> file = withTrailer(stc, "STC!", static_cast<uint16_t>(stc.size()), "STC!", 0);
    LoadContext ctx;
    LoadResult r = LoadModuleBytes(file, "song.pt3", ctx);
    ASSERT_TRUE(r.ok()) << r.status().text();
    EXPECT_EQ(r->format, FormatSTC);
    // The source was not PT3, so the module is marked to be saved as text; the PT3 loads above
    // expect false.
    EXPECT_TRUE(r->saveAsText);
    EXPECT_EQ(r->second, nullptr) << "a second size of 0 names no module";
    EXPECT_EQ(r->module->pattern(0)->Lines[0].Channel[0].Note, 0x30);
    EXPECT_EQ(r->module->pattern(0)->Lines[0].Channel[0].Sample, 1);
}

TEST(Load, PairOfTwoFormats)
{
    std::vector<uint8_t> stc = tinyStc();
    auto b = songModule(40, 1);
    std::vector<uint8_t> pt3 = compiled(*b);
    std::vector<uint8_t> file = stc;
    file.insert(file.end(), pt3.begin(), pt3.end());
    // Both sizes must fit in 16 bits for the casts to keep them whole. The Sound Tracker image is
    // 2158 bytes, and the first size is also where the second image begins.
    file = withTrailer(
        file, "STC!", static_cast<uint16_t>(stc.size()), "PT3!", static_cast<uint16_t>(pt3.size()));
    LoadContext ctx;
    LoadResult r = LoadModuleBytes(file, "pair.pt3", ctx);
    ASSERT_TRUE(r.ok()) << r.status().text();
    EXPECT_EQ(r->format, FormatSTC);
    ASSERT_NE(r->second, nullptr);
    EXPECT_EQ(r->secondFormat, FormatPT3);
    EXPECT_TRUE(ModulesEqual(*r->second, *b));
    EXPECT_TRUE(r->saveAsText);
    EXPECT_FALSE(r->secondSaveAsText);

    // A second image the file does not hold in full is not loaded.
    file.erase(file.begin() + static_cast<long>(stc.size() + 10), file.end() - 16);
    // The erase kept the first image, ten bytes of the second and the 16-byte trailer, which still
    // states the full second size. The load must succeed with the first module alone instead of
    // failing.
    LoadResult cut = LoadModuleBytes(file, "pair.pt3", ctx);
    ASSERT_TRUE(cut.ok());
    EXPECT_EQ(cut->second, nullptr);
}

TEST(Load, ShortOrForeignFilesGoToTheTextReader)
{
    // The text reader runs on them; when it finds no module either, the
    // message says what the file is not rather than the text reader's
    // "Module not found (line: 1)".
    std::vector<uint8_t> binary = { 'P', 'r', 'o', 0, 1, 2, 0xFF, 0x80, 0, 0 };
    struct Case {
        std::vector<uint8_t> bytes;
        const char* name;
        const char* error;
    } cases[] = {
        { std::vector<uint8_t>(16, 0x41), "short.pt3",
            "Too short for a .pt3 module (16 bytes), and not a text module" },
        { withTrailer(std::vector<uint8_t>(40, 1), "ZZZ!", 40, "PT3!", 0), "tag.pt3",
            "Not a readable .pt3 module, and not a text module" },
        { std::vector<uint8_t>(40, 1), "nocontainer.ay",
            "Not a .ay module (no ZXAY/AMAD container), and not a text module" },
        { std::vector<uint8_t>(40, 1), "noaddress.fls", "Not a readable .fls module, and not a text module" },
        { binary, "binary.zk2", "Not a text module: the file holds binary data" },
        { binary, "noextension", "Not a text module: the file holds binary data" },
        { {}, "empty.zk2", "Module not found" },
        { { 'h', 'e', 'l', 'l', 'o', '\r', '\n' }, "words.zk2", "Module not found" },
    };
    for (const auto& c : cases) {
        LoadContext ctx;
        LoadResult r = LoadModuleBytes(c.bytes, c.name, ctx);
        // A failure names no format: the message alone tells the text reader ran.
        EXPECT_FALSE(r.ok()) << c.name;
        // Compares message() and not status().text(), because the latter can append the line
        // number.
        EXPECT_EQ(r.message(), c.error) << c.name;
    }
}

TEST(Load, TextPairGivesTwoModules)
{
    auto a = songModule(30, 1);
    auto b = songModule(40, 1);
    std::string text = TextModuleFileText(*a, b.get(), {});
    std::vector<uint8_t> bytes(text.begin(), text.end());
    // A trailer-like ending means nothing to a text file.
    LoadContext ctx;
    // Both modules come from one text, told apart by their notes 30 and 40, and each carries its
    // own save-as-text flag.
    LoadResult r = LoadModuleBytes(bytes, "pair.zk2", ctx);
    ASSERT_TRUE(r.ok()) << r.status().text();
    ASSERT_NE(r->second, nullptr);
    EXPECT_EQ(r->module->pattern(0)->Lines[0].Channel[0].Note, 30);
    EXPECT_EQ(r->second->pattern(0)->Lines[0].Channel[0].Note, 40);
    EXPECT_TRUE(r->saveAsText);
    EXPECT_TRUE(r->secondSaveAsText);
}

TEST(Load, TextErrorCarriesItsLine)
{
    std::string text = "[Module]\r\nSpeed=oops\r\n";
    LoadContext ctx;
    LoadResult r = LoadModuleBytes(std::vector<uint8_t>(text.begin(), text.end()), "bad.zk2", ctx);
    ASSERT_FALSE(r.ok());
    EXPECT_GT(r.status().line(), 0);
    // The status text is the bare message plus the line in brackets; callers that show message()
    // alone lose the position.
    EXPECT_EQ(r.status().text(), r.message() + " (line: " + std::to_string(r.status().line()) + ")");
}

TEST(Detect, FxmAndAyContainers)
{
    // .fxm: "FXSM", the load address at 4, the data from 6.
    ImageBuilder fxm;
    fxm.text("FXSM").u16(0x8000).bytes({ 1, 2, 3 });
    auto image = std::make_unique<ModuleImage>();
    DetectedFormat det;
    DetectInfo info;
    ASSERT_EQ(
        DetectModuleFormat(*image, ModuleFileBytes::fromBytes(fxm.data()), "a.FXM", det, info), FormatFXM);
    EXPECT_EQ(info.loadAddress, 0x8000);
    // The file holds just the tag, the address and three data bytes, so 31 and 0 are values the
    // detector supplies itself.
    EXPECT_EQ(info.parameter, 31);
    EXPECT_EQ(info.count, 0);
    EXPECT_EQ(image->u8(0x8000), 1);
    EXPECT_EQ(image->u8(0x8002), 3);
    // Five bytes cannot hold even the six that come before the data, so the .fxm name is not
    // enough.
    EXPECT_EQ(DetectModuleFormat(
                  *image, ModuleFileBytes::fromBytes(std::vector<uint8_t>(5, 1)), "a.fxm", det, info),
        FormatText);

    // .ay: "ZXAY" "AMAD", author pointer at 12, song table pointer at 18; all
    // pointers big-endian and relative to where they stand.
    ImageBuilder ay;
    // Each pointer is the target minus its own offset: 70 - 12 = 58 stored at 12 leads to the
    // author at 70, and 30 - 18 = 12 stored at 18 leads to the song table at 30.
    ay.text("ZXAYAMAD").fill(4).u16be(70 - 12).fill(4).u16be(30 - 18);
    // The song entry has two pointers, at 30 to the title at 40 and at 32 to the song data at 50,
    // hence the different subtrahends.
    ay.at(30).u16be(40 - 30).u16be(50 - 32);
    ay.at(40).text("Tune").u8(0);
    // This block is 14 bytes long (2 + 1 + 1 + 2 + 8), so the module bytes 7, 8, 9 follow at 64.
    // The count expected below is the product 3 * 100 = 300.
    ay.at(50).u16be(0x9000).u8(0x1F).u8(3).u16be(100).fill(8);
    ay.bytes({ 7, 8, 9 });
    ay.at(70).text("  Someone  ").u8(0);
    ASSERT_EQ(
        DetectModuleFormat(*image, ModuleFileBytes::fromBytes(ay.data()), "b.ay", det, info), FormatFXM);
    // The spaces around the name in the file are trimmed.
    EXPECT_EQ(info.author, "Someone");
    EXPECT_EQ(info.title, "Tune");
    EXPECT_EQ(info.loadAddress, 0x9000);
    EXPECT_EQ(info.parameter, 0x1F);
    EXPECT_EQ(info.count, 300);
    EXPECT_EQ(image->u8(0x9000), 7);
    EXPECT_EQ(image->u8(0x9002), 9);
    EXPECT_EQ(image->u8(0x8000), 0) << "the image was cleared";
}

class TempDir : public ::testing::Test {
protected:
    // A folder of each test's own: the tests of this program run at once.
    void SetUp() override
    {
        // The process id separates programs running at once, and the test name separates tests
        // within one process.
        dir_ = (std::filesystem::temp_directory_path()
            / ("zk_loader_" + std::to_string(::getpid()) + "_"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                   .string();
        // Process ids get reused, so a folder left by an interrupted run is removed before the
        // test starts.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string path(const char* name) const { return dir_ + "/" + name; }
    std::string dir_;
};

TEST_F(TempDir, SaveAndLoadFiles)
{
    auto a = songModule(30, 1);
    auto b = songModule(40, 0);
    ASSERT_TRUE(SaveModuleFile(path("pair.pt3"), *a, b.get(), SaveFormat::PT3).ok());
    LoadContext ctx;
    LoadResult r = LoadModuleFile(path("pair.pt3"), ctx);
    ASSERT_TRUE(r.ok()) << r.status().text();
    ASSERT_NE(r->second, nullptr);
    EXPECT_TRUE(ModulesEqual(*r->module, *a));
    EXPECT_TRUE(ModulesEqual(*r->second, *b));

    // SaveFormatForPath works from the name alone, so it gets the bare file name while the save
    // itself gets the full path.
    ASSERT_TRUE(SaveModuleFile(path("one.zk2"), *a, nullptr, SaveFormatForPath("one.zk2")).ok());
    LoadResult t = LoadModuleFile(path("one.zk2"), ctx);
    ASSERT_TRUE(t.ok()) << t.status().text();
    EXPECT_EQ(t->second, nullptr);
    EXPECT_EQ(t->module->pattern(0)->Lines[0].Channel[0].Note, 30);

    LoadResult missing = LoadModuleFile(path("absent.pt3"), ctx);
    EXPECT_FALSE(missing.ok());
    // The end of the message is the system's wording for a missing file, so this comparison
    // depends on the platform's error text.
    EXPECT_EQ(
        missing.message(), "Cannot read file \"" + path("absent.pt3") + "\": No such file or directory");
}

TEST_F(TempDir, TooLargeSecondModuleLeavesTheFileAlone)
{
    auto a = songModule(30, 1);
    auto big = NewModule();
    test::fillTooLargeForPT3(*big);
    ASSERT_TRUE(SaveModuleFile(path("keep.pt3"), *a, nullptr, SaveFormat::PT3).ok());
    // The first module would fit, but the second cannot be compiled. The save must fail before it
    // touches the file, which the reload below confirms by finding the earlier single module.
    Status s = SaveModuleFile(path("keep.pt3"), *a, big.get(), SaveFormat::PT3);
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(s.message(),
        "Cannot compile module due 65536 size limit for PT3-modules. You can save it in text yet.");
    LoadContext ctx;
    LoadResult r = LoadModuleFile(path("keep.pt3"), ctx);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->second, nullptr);
    EXPECT_TRUE(ModulesEqual(*r->module, *a));
}

// ---- Files that look like garbage -----------------------------------------

std::vector<uint8_t> randomBytes(uint32_t seed, size_t size)
{
    // The C++ standard fixes the output of mt19937 for a given seed, so the same bytes arise on
    // every platform. A library distribution would not promise that; the cast below simply keeps
    // the low eight bits.
    std::mt19937 gen(seed);
    std::vector<uint8_t> v(size);
    for (uint8_t& b : v)
        b = static_cast<uint8_t>(gen());
    return v;
}

TEST(Garbage, RandomBytesUnderAFormatsNameAreFlagged)
{
    // Each row: how many of eight random images (300 to 20000 bytes) the
    // rule flags at least. Where the reader leaves little to judge, fewer.
    struct Row {
        const char* ext;
        int flagged;
    };
    const Row rows[]
        = { { ".stc", 8 }, { ".asc", 8 }, { ".stp", 8 }, { ".psc", 8 }, { ".psm", 8 }, { ".ftc", 7 },
              { ".pt1", 6 }, { ".pt2", 8 }, { ".pt3", 8 }, { ".sqt", 8 }, { ".gtr", 8 }, { ".fxm", 4 } };
    const size_t sizes[] = { 300, 3000, 20000, 1200 };
    for (const Row& row : rows) {
        int flagged = 0;
        for (uint32_t seed = 1; seed <= 8; ++seed) {
            LoadContext ctx;
            // Seeds 1 to 8 pick the sizes 3000, 20000, 1200, 300 and then the same four again, so
            // each size is tried with two different contents.
            LoadResult r
                = LoadModuleBytes(randomBytes(seed, sizes[seed % 4]), std::string("x") + row.ext, ctx);
            // A refused file does not count as flagged, so a row that asks for 8 also requires all
            // eight images to load.
            if (!r.ok())
                continue; // refused outright: nothing to flag
            if (r->looksLikeGarbage) {
                ++flagged;
                ASSERT_FALSE(ctx.report.empty());
                // rfind with start position 0 can match only at the beginning, so this checks that
                // the first report line starts with the text.
                EXPECT_EQ(ctx.report.lines().front().rfind(
                              "this does not look like a real " + std::string(row.ext), 0),
                    0u)
                    << ctx.report.lines().front();
            }
        }
        EXPECT_GE(flagged, row.flagged) << row.ext;
    }
}

TEST(Garbage, RealModulesAreNotFlagged)
{
    LoadContext demoCtx;
    // The demo is a text module. It is compiled to PT3 below, so the rule is tried on a full song
    // as well as on the one-note module.
    LoadResult demo = LoadModuleFile(ZK_SOURCE_DIR "/resources/demo.zk2", demoCtx);
    ASSERT_TRUE(demo.ok()) << demo.status().text();
    auto small = songModule(30, 1);
    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Row rows[] = {
        { "song.pt3", compiled(*small) },
        { "demo.pt3", compiled(*demo->module) },
        { "tiny.stc", tinyStc() },
        { "pair.pt3", JoinTurboSoundFile(compiled(*demo->module), compiled(*small)) },
    };
    for (const Row& row : rows) {
        LoadContext ctx;
        LoadResult r = LoadModuleBytes(row.bytes, row.name, ctx);
        ASSERT_TRUE(r.ok()) << row.name;
        EXPECT_FALSE(r->looksLikeGarbage)
            << row.name << ": " << (ctx.report.empty() ? "" : ctx.report.lines()[0]);
    }
    // A pair whose second image is random bytes: flagged for its second module.
    std::vector<uint8_t> junk = randomBytes(5, 3000);
    LoadContext ctx;
    // The trailer gives size 0 for the second image, so there is no second module to judge and the
    // load stays unflagged.
    LoadResult r = LoadModuleBytes(
        withTrailer(compiled(*small), "PT3!", static_cast<uint16_t>(compiled(*small).size()), "STC!", 0),
        "a.pt3", ctx);
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(r->looksLikeGarbage);
    std::vector<uint8_t> file = compiled(*small);
    const size_t first = file.size();
    file.insert(file.end(), junk.begin(), junk.end());
    // The first size marks where the 3000 random bytes begin. The first module is sound, yet the
    // flag covers the pair, and the report must say that the second module caused it.
    r = LoadModuleBytes(
        withTrailer(file, "PT3!", static_cast<uint16_t>(first), "PT3!", static_cast<uint16_t>(junk.size())),
        "pair.pt3", ctx);
    ASSERT_TRUE(r.ok());
    ASSERT_NE(r->second, nullptr);
    EXPECT_TRUE(r->looksLikeGarbage);
    EXPECT_NE(ctx.report.lines().front().find("its second module"), std::string::npos);
}

TEST(Garbage, OneSignIsNotEnough)
{
    // A plain module of 32 positions, an hour short of anything odd.
    GarbageSigns plain;
    // The baseline must give no verdict, since each row changes it and is judged against it. Here
    // 100 of 2000 notes (5%) are extreme and 5 of 500 sample steps (1%) jump.
    plain.positions = 32;
    plain.ticks = 10000;
    plain.speed = 6;
    plain.notes = 2000;
    plain.extremeNotes = 100;
    plain.sampleSteps = 500;
    plain.sampleJumps = 5;
    struct Row {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*change)(GarbageSigns&);
        bool flagged;
    };
    // Rows expecting false carry one mild sign, and the strong ones are flagged alone. For
    // example, 1850 of 2000 extreme notes (92.5%) pass, but 1990 (99.5%) do not; one pointer note
    // passes, three do not.
    const Row rows[] = {
        { "plain", [](GarbageSigns&) {}, false },
        { "control characters", [](GarbageSigns& g) { g.controlText = true; }, false },
        { "one pointer outside", [](GarbageSigns& g) { g.pointerNotes = 1; }, false },
        { "slow start", [](GarbageSigns& g) { g.speed = 40; }, false },
        { "over an hour", [](GarbageSigns& g) { g.ticks = 200000; }, false },
        { "most notes at an end", [](GarbageSigns& g) { g.extremeNotes = 1850; }, false },
        { "samples jump", [](GarbageSigns& g) { g.sampleJumps = 100; }, false },
        { "many import notes", [](GarbageSigns& g) { g.importNotes = 8; }, false },
        { "few notes, short song", [](GarbageSigns& g) { g.notes = g.extremeNotes = 10; }, false },
        { "two signs",
            [](GarbageSigns& g) {
                // Each of these two changes passes in a row of its own above; only together do
                // they make a verdict.
                g.controlText = true;
                g.speed = 40;
            },
            true },
        { "no position", [](GarbageSigns& g) { g.positions = 0; }, true },
        { "every note clamped", [](GarbageSigns& g) { g.extremeNotes = 1990; }, true },
        { "hours of song", [](GarbageSigns& g) { g.ticks = 600000; }, true },
        { "three pointers outside", [](GarbageSigns& g) { g.pointerNotes = 3; }, true },
        { "no note in a long song",
            [](GarbageSigns& g) {
                // Both counts are cleared so that extreme notes never exceed notes. The length
                // matters too: ten notes in 10000 ticks pass above, while none in 40000 is
                // flagged.
                g.notes = g.extremeNotes = 0;
                g.ticks = 40000;
            },
            true },
    };
    for (const Row& row : rows) {
        // Each row changes its own copy, so signs do not pile up from one row to the next.
        GarbageSigns g = plain;
        row.change(g);
        // An empty verdict means not flagged; otherwise the string gives the reason, which is
        // printed if the check fails.
        EXPECT_EQ(!garbageVerdict(g).empty(), row.flagged) << row.name << ": " << garbageVerdict(g);
    }
}

} // namespace
} // namespace zk
