// zelvik-cli info --json: one object per module and line, valid JSON for any
// title bytes, a pair's two modules, and a failure as an object of its own.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <sstream>

#include "core/module.h"
#include "formats/module_loader.h"
#include "formats/pt3_writer.h"
#include "run_cli.h"

namespace fs = std::filesystem;
using namespace zk;

namespace {

// Writes a single module, a joined pair, a broken file and one with an odd name, then passes all
// four to one info run and checks the objects by index, which follows the order of the arguments.
// This builder puts its only pattern at number 3 and plays it twice, so the renumbering in the PT3
// file and the tick count both show in the result.
std::unique_ptr<TModule> song(const std::string& title, const std::string& author)
{
    auto m = NewModule();
    m->Title = title;
    m->Author = author;
    auto& p = m->ensurePattern(3);
    p.Length = 16;
    p.Lines[0].Channel[0].Note = 24;
    m->Positions.Length = 2;
    m->Positions.Pattern[0] = 3;
    m->Positions.Pattern[1] = 3;
    m->Positions.Loop = 1;
    m->Speed = 4;
    return m;
}

// Parsing line by line also proves the layout: an object spread over two lines, or a blank line,
// throws just as broken JSON does.
std::vector<nlohmann::json> lines(const std::string& out)
{
    std::vector<nlohmann::json> v;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        v.push_back(nlohmann::json::parse(line)); // throws on invalid JSON
    return v;
}

} // namespace

TEST(InfoJson, EveryModuleParsesBackWithItsTextsAndNumbers)
{
    const fs::path dir = fs::temp_directory_path() / ("zk_info_json_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Windows-1252 high bytes, control characters, a quote and a backslash.
    const std::string title = "Caf\xE9 \x93q\x94 \x01\x1F\x7F \"a\\b\" \x81";
    const std::string author = "\x80uro\tTab";
    std::vector<uint8_t> image;
    ASSERT_TRUE(CompilePT3Module(image, *song(title, author)));
    test::spit(dir / "one.pt3", std::string(image.begin(), image.end()));
    std::vector<uint8_t> second;
    ASSERT_TRUE(CompilePT3Module(second, *song("Second chip", "")));
    const std::vector<uint8_t> pair = JoinTurboSoundFile(image, second);
    test::spit(dir / "pair.pt3", std::string(pair.begin(), pair.end()));
    test::spit(dir / "bad.stc", "no module");
    // A file name that is not UTF-8 still gives valid JSON.
    const std::string oddName = (dir / "odd\xFF.pt3").string();
    test::spit(oddName, std::string(image.begin(), image.end()));

    // The broken file stands third, so the object after it shows that a failure does not stop the
    // run.
    const test::CliRun r = test::runCli("info --json --ts-import yes '" + (dir / "one.pt3").string() + "' '"
        + (dir / "pair.pt3").string() + "' '" + (dir / "bad.stc").string() + "' '" + oddName + "'");
    EXPECT_EQ(r.status, 1) << r.out; // one file failed
    std::vector<nlohmann::json> v;
    ASSERT_NO_THROW(v = lines(r.out)) << r.out;
    // One object each for the single module, the broken file and the odd name, and two for the
    // pair.
    ASSERT_EQ(v.size(), 5u) << r.out;

    const nlohmann::json& one = v[0];
    EXPECT_EQ(one["file"], (dir / "one.pt3").string());
    EXPECT_EQ(one["format"], "PT3");
    // Bytes E9, 93 and 94 become their Unicode characters, while 81, which Windows-1252 leaves
    // undefined, comes through as U+0081.
    EXPECT_EQ(one["title"], "Caf\u00e9 \u201cq\u201d \u0001\u001f\u007f \"a\\b\" \u0081");
    EXPECT_EQ(one["author"], "\u20acuro\tTab");
    EXPECT_EQ(one["chips"], 1);
    EXPECT_EQ(one["positions"], 2);
    EXPECT_EQ(one["loop"], 1);
    EXPECT_EQ(one["patterns"], nlohmann::json::array({ 0 })); // the PT3 file numbers them from 0
    EXPECT_EQ(one["speed"], 4);
    EXPECT_EQ(one["ticks"], 2 * 16 * 4);
    // 128 ticks at 48.828 per second are about 2.621 seconds; the tolerance allows for rounding to
    // milliseconds.
    EXPECT_NEAR(one["seconds"].get<double>(), 128 / 48.828, 0.001);
    EXPECT_EQ(one["damaged"], false);
    EXPECT_TRUE(one["import_notes"].is_array());

    EXPECT_EQ(v[1]["chip"], 1);
    EXPECT_EQ(v[1]["chips"], 2);
    EXPECT_EQ(v[2]["chip"], 2);
    // Just the 11 characters of the given title are compared, leaving open what may follow them.
    EXPECT_EQ(v[2]["title"].get<std::string>().substr(0, 11), "Second chip");

    EXPECT_EQ(v[3]["file"], (dir / "bad.stc").string());
    EXPECT_TRUE(v[3]["error"].is_string());
    // Asking with contains matters, since [] on a non-const object would add the missing key as
    // null.
    EXPECT_FALSE(v[3].contains("title"));

    // FF cannot occur in UTF-8, so the replacement character stands in its place and the name
    // differs from the one on disk.
    EXPECT_EQ(v[4]["file"], (dir / "odd").string() + "\uFFFD.pt3");
    fs::remove_all(dir);
}
