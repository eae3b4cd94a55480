// zelvik-cli play run as a user would, on SDL's disk driver (the sound lands
// in a file) or with no usable sound device.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "core/module.h"
#include "core/song_time.h"
#include "formats/module_loader.h"
#include "run_cli.h"

namespace fs = std::filesystem;

namespace zk {
namespace {

using PlayRun = test::CliRun;

PlayRun play(const std::string& env, const std::string& args)
{
    return test::runCli("play " + args, env);
}

// Two positions of a 16-line pattern with one note, speed 3: 96 ticks.
std::unique_ptr<TModule> song()
{
    auto m = NewModule();
    auto& s = m->ensureSample(1);
    s.Ticks[0].Amplitude = 15;
    s.Ticks[0].ToneOn = true;
    auto& p = m->ensurePattern(0);
    p.Length = 16;
    p.Lines[0].Channel[0].Note = 40;
    p.Lines[0].Channel[0].Sample = 1;
    m->Positions.Length = 2;
    return m;
}

class PlayCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = test::freshFolder("zk_play");
        file = (dir / "song.zk2").string();
        ASSERT_TRUE(SaveModuleFile(file, *song(), nullptr, SaveFormat::Text).ok());
        sound = (dir / "sound.raw").string();
        disk = "SDL_AUDIODRIVER=disk SDL_DISKAUDIODELAY=1 SDL_DISKAUDIOFILE='" + sound + "'";
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
    std::string file, sound, disk;
};

// The song (or the part asked for) reaches the device and the command ends
// by itself with status 0.
TEST_F(PlayCommand, PlaysToTheEnd)
{
    const int samplesPerTick = 903; // 44100 Hz at 48.828 Hz, stereo 16-bit frames
    struct Case {
        const char* args;
        int ticks;
    } cases[] = {
        { "", 96 },
        { "--from 1:8", 24 },
        { "--pattern 0", 48 },
        { "--pattern 0:12 --buffer-ms 20 --buffers 2", 12 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const PlayRun r = play(disk, std::string(c.args) + " " + file);
        EXPECT_EQ(r.status, 0) << r.out;
        ASSERT_TRUE(fs::exists(sound));
        // The device also plays silence around the song; never less than it.
        EXPECT_GE(fs::file_size(sound), static_cast<uintmax_t>(c.ticks * samplesPerTick * 4));
    }
}

TEST_F(PlayCommand, RefusesWhatCannotPlay)
{
    struct Case {
        const char* env;
        const char* args;
        int status;
        const char* message;
    } cases[] = {
        { "SDL_AUDIODRIVER=no-such-driver", "", 1, "no-such-driver" },
        { "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/nonexistent-folder/x.raw", "", 1, "sound device" },
        { "", "--from 2", 2, "beyond the song" },
        { "", "--from 0:16", 2, "16 lines" },
        { "", "--pattern 7", 2, "does not exist" },
        { "", "--pattern 0 --from 1", 2, "exclude" },
        { "", "--from x", 2, "--from" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const PlayRun r = play(c.env, std::string(c.args) + " " + file);
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    }
}

} // namespace
} // namespace zk
