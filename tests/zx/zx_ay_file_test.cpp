// The exported .AY file in a player nobody here wrote: the system's game
// music library opens it, reads the song's length and hears the song.
#include <gtest/gtest.h>

#include <gme/gme.h>

#include "core/song_time.h"
#include "formats/zx_export.h"
#include "tests/zx/zx_modules.h"

namespace zk::test {
namespace {

TEST(ZxAyFile, OpensInTheSystemsAyPlayerWithTheSongsLengthAndSound)
{
    ZxModuleRecipe recipe;
    recipe.seed = 900;
    recipe.patterns = 4;
    recipe.lines = 64;
    auto m = MakeZxTestModule(recipe);
    ZxExportJob job;
    job.type = ZxExportType::Ay;
    job.address = 0xC000;
    job.player = &BuiltinZxPlayer(false);
    job.module1 = CompileForZx(*m);
    job.title = m->Title;
    job.author = m->Author;
    job.songFrames = static_cast<uint32_t>(SongLength(*m));
    job.fileName = "tune.ay";
    const Result<std::vector<uint8_t>> r = BuildZxExport(job);
    ASSERT_TRUE(r.ok());

    Music_Emu* emu = nullptr;
    ASSERT_EQ(gme_open_data(r->data(), static_cast<long>(r->size()), &emu, 44100), nullptr);
    gme_info_t* info = nullptr;
    ASSERT_EQ(gme_track_info(emu, &info, 0), nullptr);
    EXPECT_EQ(info->length, static_cast<int>(job.songFrames) * 20); // frames of 1/50 s
    EXPECT_STREQ(info->song, "Test 900");
    EXPECT_STREQ(info->author, "Rig");
    gme_free_info(info);

    ASSERT_EQ(gme_start_track(emu, 0), nullptr);
    std::vector<short> pcm(44100 * 2);
    ASSERT_EQ(gme_play(emu, static_cast<int>(pcm.size()), pcm.data()), nullptr);
    int loud = 0;
    for (short s : pcm)
        loud += s > 500 || s < -500;
    EXPECT_GT(loud, 1000) << "the first second is heard";
    gme_delete(emu);
}

} // namespace
} // namespace zk::test
