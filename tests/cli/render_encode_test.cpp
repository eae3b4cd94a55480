// zelvik-cli render into the encoded formats: each decodes to the render's
// length, rate and channels with the module's title and author as tags, FLAC
// to exactly the WAV's samples, the lossy ones close to them, each the same
// bytes every time; bad requests and failures write nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "decoded_audio.h"
#include "formats/text_module.h"
#include "run_cli.h"
#include "sound/playback_test_support.h"

// Starts the command-line tool as a separate process and judges it by its exit status, its printed
// text and the files it leaves. The fixture writes a single and a paired module into a fresh
// folder, and files() leaves those two out, so what it lists came from the tool or was planted by
// the test. Format tests compare the decoded audio with a WAV rendered from the same options.
// Failure tests expect status 2 for a refused request and 1 for a write that failed.
extern char** environ;

namespace fs = std::filesystem;
using namespace zk;

namespace {

using test::slurp;
using test::spit;

class RenderEncoded : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = test::freshFolder("zk_encode");
        auto first = test::makeSong();
        first->Title = "Caf\xe9 at night"; // Windows-1252, as modules store it
        first->Author = "Zelvik \x80 test";
        module = dir / "song.zk2";
        pair = dir / "pair.zk2";
        spit(module, TextModuleFileText(*first, nullptr, {}));
        spit(pair, TextModuleFileText(*first, test::makePartner().get(), {}));
    }
    void TearDown() override { fs::remove_all(dir); }

    // Walks subfolders too and counts folders as entries, so a stems folder left behind shows up
    // even when empty. Directory order is unspecified, hence the sort before a list is compared.
    std::vector<std::string> files()
    {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.path() != module && e.path() != pair)
                names.push_back(fs::relative(e.path(), dir).string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir, module, pair;
};

struct Setting {
    const char* options;
    int rate, channels;
};

TEST_F(RenderEncoded, EachFormatDecodesToTheRendersLengthWithTagsAndFlacToTheWavSamples)
{
    const Setting settings[] = {
        { "", 44100, 2 },
        { "--bits 8 --channels 1 --rate 22050", 22050, 1 },
        { "--mode performance --rate 48000", 48000, 2 },
    };
    for (const Setting& s : settings) {
        SCOPED_TRACE(s.options);
        const std::string common = module.string() + " " + s.options + " -o ";
        ASSERT_EQ(test::runCli("render " + common + (dir / "ref.wav").string()).status, 0);
        const test::DecodedAudio wav = test::decodeAudio((dir / "ref.wav").string());
        ASSERT_TRUE(wav.ok) << wav.error;
        ASSERT_GT(wav.frames(), 10000u);

        for (const char* ext : { "flac", "ogg", "opus", "mp3" }) {
            SCOPED_TRACE(ext);
            const fs::path out = dir / (std::string("song.") + ext);
            const bool opus = std::string(ext) == "opus";
            // Opus takes 48000 Hz (and a few lower rates), its default.
            const std::string rate = opus && s.rate != 48000 ? " --rate 48000" : "";
            // The extra rate comes after the options, so with the 22050 Hz setting the command
            // carries two --rate options, and the later one has to win for the file to come out at
            // 48000 Hz.
            const test::CliRun r = test::runCli("render " + common + out.string() + rate);
            ASSERT_EQ(r.status, 0) << r.out;
            const test::DecodedAudio d = test::decodeAudio(out.string());
            ASSERT_TRUE(d.ok) << d.error;
            EXPECT_EQ(d.channels, s.channels);
            // Tags come back as UTF-8: the byte E9 becomes C3 A9, and 80 becomes E2 82 AC, the
            // euro sign. Reading the text as Latin-1 would still get the title right, so the
            // author is the field that tells the two encodings apart.
            EXPECT_EQ(d.title, "Caf\xc3\xa9 at night");
            EXPECT_EQ(d.author, "Zelvik \xe2\x82\xac test");
            // The same song gives the same bytes: an Ogg stream's serial is
            // its own, not random, and nothing uninitialised reaches the MP3
            // encoder.
            const fs::path again = dir / (std::string("again.") + ext);
            ASSERT_EQ(test::runCli("render " + common + again.string() + rate).status, 0);
            EXPECT_TRUE(slurp(again) == slurp(out));
            if (opus && s.rate != 48000) {
                EXPECT_EQ(d.rate, 48000);
                // The WAV was made at another rate, so only the duration can be compared: 22050
                // WAV frames correspond to 48000 Opus frames, with two frames of slack for
                // rounding.
                EXPECT_NEAR(static_cast<double>(d.frames()), wav.frames() * 48000.0 / s.rate, 2.0);
                continue;
            }
            EXPECT_EQ(d.rate, s.rate);
            EXPECT_EQ(d.frames(), wav.frames());
            if (std::string(ext) == "flac") {
                EXPECT_TRUE(d.samples == wav.samples) << "FLAC must hold exactly the WAV's samples";
            } else if (!opus) {
                // A lossy file follows the render's waveform: the difference
                // is a small part of the signal (about a tenth at the
                // defaults). Opus keeps each band's energy, not the waveform.
                double error = 0, signal = 0;
                for (size_t i = 0; i < wav.samples.size(); ++i) {
                    const double w = wav.samples[i], diff = d.samples[i] - w;
                    error += diff * diff;
                    signal += w * w;
                }
                // Relative RMS error: a difference a tenth as large as the signal gives 0.1, and
                // the limit of 0.35 lets the error carry about 12 percent of the signal's energy.
                EXPECT_LT(std::sqrt(error / signal), 0.35);
            }
        }
    }
}

// Every quality in the range encodes, and a higher one makes a larger file.
TEST_F(RenderEncoded, QualityRunsFromSmallestToBest)
{
    for (const char* ext : { "ogg", "opus", "mp3" }) {
        SCOPED_TRACE(ext);
        // Starting at 0 makes the lowest quality prove that its file is not empty. The three
        // renders cover the same 5 seconds, so their sizes can be compared directly.
        uintmax_t last = 0;
        for (const char* q : { "0", "5", "10" }) {
            const fs::path out = dir / (std::string("q") + q + "." + ext);
            const test::CliRun r = test::runCli(
                "render " + module.string() + " --seconds 5 --quality " + q + " -o " + out.string());
            ASSERT_EQ(r.status, 0) << q << ": " << r.out;
            EXPECT_GT(fs::file_size(out), last) << "quality " << q;
            last = fs::file_size(out);
        }
    }
}

TEST_F(RenderEncoded, MemoryStaysFlatWhileEncoding)
{
    const std::string out = (dir / "long.flac").string();
    const long shortRun
        = test::peakKiB({ "render", module.string(), "-o", out, "--seconds", "10", "--mode", "performance" });
    const long longRun = test::peakKiB(
        { "render", module.string(), "-o", out, "--seconds", "300", "--mode", "performance" });
    // peakKiB gives -1 for a run that failed, and a failed long run would otherwise pass the
    // difference check.
    ASSERT_GT(shortRun, 0);
    ASSERT_GT(longRun, 0);
    EXPECT_NEAR(static_cast<double>(test::decodeAudio(out).frames()), 300.0 * 44100, 44100);
    // The extra 290 s are about 50,000 KiB of 16-bit stereo samples, so keeping them in memory
    // would go far past the 8192 KiB allowed.
    EXPECT_LT(longRun - shortRun, 8 * 1024) << shortRun << " KiB for 10 s, " << longRun << " KiB for 300 s";
}

TEST_F(RenderEncoded, StemsInAnEncodedFormat)
{
    const fs::path out = dir / "stems";
    const test::CliRun r
        = test::runCli("render " + pair.string() + " --stems --format flac -o " + out.string());
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_EQ(test::runCli("render " + pair.string() + " -o " + (dir / "mix.wav").string()).status, 0);
    const test::DecodedAudio mix = test::decodeAudio((dir / "mix.wav").string());
    // Two chips with three channels each give six stems, and the mix is written beside them.
    for (const char* name : { "1A", "1B", "1C", "2A", "2B", "2C", "mix" }) {
        const test::DecodedAudio d
            = test::decodeAudio((out / ("pair-" + std::string(name) + ".flac")).string());
        ASSERT_TRUE(d.ok) << name << ": " << d.error;
        EXPECT_EQ(d.frames(), mix.frames()) << name;
    }
    EXPECT_TRUE(test::decodeAudio((out / "pair-mix.flac").string()).samples == mix.samples);
}

TEST_F(RenderEncoded, BadRequestsGiveOneLineAndWriteNothing)
{
    // Two of the cases aim at this existing file, so a refusal that had already truncated its
    // output would be caught.
    spit(dir / "kept.ogg", "keep me");
    struct Case {
        const char* output;
        const char* options;
        const char* message;
    };
    const Case cases[] = {
        { "x.xyz", "", "unknown output format \"xyz\"; the formats available are wav, flac, ogg, opus, mp3" },
        { "x", "", "no output format given; the formats available are wav, flac, ogg, opus, mp3" },
        { "kept.ogg", "--quality 10.5",
            "the quality 10.5 is out of range: 0 (smallest) to 10 (best), for ogg, opus, mp3" },
        { "kept.ogg", "--quality -1", "the quality -1 is out of range" },
        { "x.flac", "--quality 5",
            "FLAC is lossless and takes no quality; a quality applies to ogg, opus, mp3" },
        { "x.opus", "--rate 44100", "Opus takes a sample rate of 8000, 12000, 16000, 24000 or 48000 Hz" },
        { "x.mp3", "--rate 96000", "MP3 takes a sample rate of" },
        { "stems", "--stems --format aiff", "unknown output format \"aiff\"; the formats available are" },
        { "x.flac", "--format flac", "--format is for --stems" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const test::CliRun r = test::runCli(
            "render " + module.string() + " " + c.options + " -o " + (dir / c.output).string());
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    }
    EXPECT_EQ(files(), std::vector<std::string> { "kept.ogg" });
    EXPECT_EQ(slurp(dir / "kept.ogg"), "keep me");
}

// The ulimit runs in the shell that starts the tool, so it binds that child and not the test. 200
// blocks of 512 bytes are 102,400 bytes. Passing the limit raises SIGXFSZ, which kills by default,
// so status 1 with the error text requires the tool to outlive the signal and see the write fail.
TEST_F(RenderEncoded, AFullDiskKeepsTheOldFileAndLeavesNoTemporary)
{
    for (const char* name : { "kept.flac", "kept.mp3" }) {
        SCOPED_TRACE(name);
        const fs::path kept = dir / name;
        spit(kept, "keep me");
        const test::CliRun r = test::runCli(
            "render " + module.string() + " -o " + kept.string() + " --seconds 120", "ulimit -f 200;");
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(
            r.out.find("Cannot write file \"" + kept.string() + "\": File too large"), std::string::npos)
            << r.out;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
        EXPECT_EQ(slurp(kept), "keep me");
        // With the old file gone, anything files() still lists is a leftover of the tool.
        fs::remove(kept);
        EXPECT_TRUE(files().empty());
    }
}

TEST_F(RenderEncoded, ASignalLeavesNoTemporary)
{
    const std::string cli = std::string(ZK_BINARY_DIR) + "/zelvik-cli";
    const std::string out = (dir / "long.ogg").string();
    std::vector<std::string> words { cli, "render", module.string(), "-o", out, "--seconds", "36000" };
    std::vector<char*> argv;
    // The pointers lead into words, which must stay unchanged until the spawn. Spawning directly
    // instead of through a shell makes pid the tool's own, so the signal reaches it.
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, cli.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    // Until the temporary exists and has grown: the encoder is writing.
    auto growing = [&] {
        // The temporary can vanish between being listed and being measured, so an error in ec
        // counts as not growing. The prefix ends in a dot, which leaves out long.ogg itself.
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir, ec))
            if (e.path().filename().string().rfind("long.ogg.", 0) == 0 && fs::file_size(e.path(), ec) > 0
                && !ec)
                return true;
        return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!growing() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Not an ASSERT: returning here would leave the child running with nobody to stop or reap it.
    EXPECT_TRUE(growing()) << "no temporary being written to interrupt";
    ::kill(pid, SIGTERM);
    int status = 0;
    // The wait comes before the folder is looked at, because the tool may remove its temporary up
    // to the moment it exits.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) || WEXITSTATUS(status) != 0);
    EXPECT_TRUE(files().empty()) << files().front();
}

} // namespace
