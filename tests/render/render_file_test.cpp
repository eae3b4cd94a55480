// The shared render to file: the format table against the installed
// libsndfile, and that a cancel or a failed write in any format leaves the
// old file as it was and no temporary beside it.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "formats/file_io.h"
#include "render/render_file.h"
#include "sound/playback_test_support.h"

namespace fs = std::filesystem;
using namespace zk;

namespace {

class RenderFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path()
            / ("zk_render_file_" + std::to_string(::getpid()) + "_"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        emulator.Config().InitEmulator(48000, 2, 16);
        job.first = song.get();
        job.ticks = RenderTicksForPasses(*song, nullptr, 1);
    }
    void TearDown() override
    {
        HideAudioFormatsForTesting({});
        fs::remove_all(dir);
    }
    std::vector<std::string> files()
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string contents(const fs::path& p)
    {
        std::ifstream f(p, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

    fs::path dir;
    std::unique_ptr<TModule> song = test::makeSong();
    AYEmulator emulator;
    RenderJob job;
};

TEST_F(RenderFile, FormatsFollowTheExtensionAndWhatTheLibraryOffers)
{
    EXPECT_EQ(AvailableAudioFormats(), "wav, flac, ogg, opus, mp3");
    const Result<AudioFormat> upper = AudioFormatForPath("dir.v2/Song.FLAC");
    ASSERT_TRUE(upper.ok());
    EXPECT_EQ(upper.value(), AudioFormat::Flac);
    EXPECT_FALSE(AudioFormatForPath("song.flac.part").ok());

    HideAudioFormatsForTesting({ AudioFormat::Mp3, AudioFormat::Opus });
    EXPECT_EQ(AudioFormatForPath("song.mp3").message(),
        "this libsndfile cannot write MP3 files; the formats available are wav, flac, ogg");
    EncodedFileWriter w;
    EXPECT_FALSE(w.Open((dir / "x.opus").string(), AudioFormat::Opus, 48000, 2, 16, {}).ok());
    EXPECT_TRUE(files().empty());
}

TEST_F(RenderFile, ACancelKeepsTheOldFileAndLeavesNoTemporary)
{
    for (const char* name : { "kept.wav", "kept.flac", "kept.opus" }) {
        SCOPED_TRACE(name);
        const fs::path kept = dir / name;
        std::ofstream(kept) << "keep me";
        int calls = 0;
        const RenderOutcome r = RenderToFile(emulator, job, kept.string(), AudioFormatForPath(name).value(),
            {}, [&](double) { return ++calls < 2; });
        EXPECT_TRUE(r.cancelled);
        EXPECT_FALSE(r.status.ok());
        EXPECT_EQ(calls, 2);
        EXPECT_EQ(contents(kept), "keep me");
        EXPECT_EQ(files(), std::vector<std::string> { name });
        fs::remove(kept);
    }
}

// Writes fail with a full disk once a few kilobytes are through.
size_t g_budget = 0;
ssize_t fullDiskWrite(int fd, const void* data, size_t size)
{
    if (size > g_budget) {
        errno = ENOSPC;
        return -1;
    }
    g_budget -= size;
    return ::write(fd, data, size);
}

TEST_F(RenderFile, AFailedWriteInAnEncoderGivesTheReasonAndLeavesNothing)
{
    for (AudioFormat f : { AudioFormat::Flac, AudioFormat::Ogg, AudioFormat::Mp3 }) {
        SCOPED_TRACE(AudioFormatOf(f).name);
        const fs::path out = dir / (std::string("out.") + AudioFormatOf(f).extension);
        FileIoCalls calls = SystemFileIoCalls();
        calls.write = fullDiskWrite;
        g_budget = 20000;
        const FileIoCalls before = SetFileIoCalls(calls);
        const RenderOutcome r = RenderToFile(emulator, job, out.string(), f, {}, {});
        SetFileIoCalls(before);
        EXPECT_FALSE(r.cancelled);
        EXPECT_EQ(r.status.message(), "Cannot write file \"" + out.string() + "\": No space left on device");
        EXPECT_TRUE(files().empty());
    }
}

} // namespace

namespace {

// The fractions a render reports, in order.
std::vector<double> fractionsOf(AYEmulator& emulator, const RenderJob& job, const std::string& path)
{
    std::vector<double> seen;
    const RenderOutcome outcome = RenderToFile(emulator, job, path, AudioFormat::Wav, {}, [&](double done) {
        seen.push_back(done);
        return true;
    });
    EXPECT_TRUE(outcome.status.ok()) << outcome.status.message();
    return seen;
}

} // namespace

// The fraction done grows to the end of the render, when the song's loop
// lies after its start and each further pass plays the loop alone, as for a
// pair of songs of different lengths.
TEST_F(RenderFile, TheFractionDoneReachesTheEndWithALoopAfterTheStart)
{
    ASSERT_GT(song->Positions.Loop, 0);
    auto shorter = CloneModule(*song);
    shorter->Positions.Length = 2;
    shorter->Positions.Loop = 0;
    for (TModule* second : std::vector<TModule*> { nullptr, shorter.get() }) {
        SCOPED_TRACE(second ? "pair" : "one chip");
        job.passes = 4;
        job.second = second;
        job.ticks = RenderTicksForPasses(*song, second, job.passes);
        const std::vector<double> seen = fractionsOf(emulator, job, (dir / "loop.wav").string());
        ASSERT_GE(seen.size(), 3u);
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        EXPECT_GT(seen.back(), 0.99);
        EXPECT_LE(seen.back(), 1.0);
        // Each whole buffer is the same share of the render.
        EXPECT_NEAR(seen[1], 2 * seen[0], 0.01);
    }
}
