// FXM import: a small program with notes, a loop, a call, a transposition,
// legato and noise steps, imported with the proposed and with overridden
// parameters; the same music in an ".ay" AMAD container; bad answers, a
// song that ends.
#include <gtest/gtest.h>

#include "core/note_tables.h"
#include "core/player.h"
#include "formats/importers.h"
#include "formats/module_loader.h"
#include "tests/formats/fxm_layout.h"
#include "tests/formats/image_builder.h"
#include "tests/formats/import_checks.h"

namespace zk::test {
namespace {

// Imports a hand-laid FXM program and checks how its timed byte code turns into patterns, samples
// and ornaments, both in the module's fields and in the registers the player gives. programImage
// loads the program at Base, the address its jumps are written for, and importFxm passes it to the
// importer with an Answers object in place of the user. Answers keeps the proposed parameters and
// may replace them or cancel. The container test goes through LoadModuleBytes instead and compares
// the results with a direct import.
constexpr uint16_t Base = 0x8000;

std::vector<uint8_t> program()
{
    return fxmProgram(Base);
}

ModuleImage programImage()
{
    auto bytes = program();
    ModuleImage img;
    img.load(bytes.data(), bytes.size(), Base);
    return img;
}

// Records the proposal and answers with the values set beforehand.
struct Answers : LoadQuestions {
    FxmParameters proposed;
    // While this is empty, the importer's own proposal stands.
    std::optional<FxmParameters> answer;
    bool ok = true;
    bool askTurboSoundImport() override { return false; }
    bool askFxmParameters(FxmParameters& p) override
    {
        // Copied before the answer overwrites p, or the tests would see their own values as the
        // proposal.
        proposed = p;
        if (answer)
            p = *answer;
        return ok;
    }
};

// Unlike importWith, this can expect a refusal, and it fills in the detection values itself. The
// context keeps a pointer to `answers`, which must therefore outlive the context's use.
std::unique_ptr<TModule> importFxm(
    const ModuleImage& img, Answers& answers, LoadContext& ctx, bool expectOk = true)
{
    ctx.questions = &answers;
    ctx.detect.loadAddress = Base;
    ctx.detect.count = 0;
    ctx.detect.parameter = 31;
    auto m = NewModule();
    std::unique_ptr<TModule> second;
    EXPECT_EQ(ImportFXM(img, *m, second, ctx).ok(), expectOk);
    return m;
}

TEST(FxmImport, ProposedParametersConvertTheProgram)
{
    Answers answers;
    LoadContext ctx;
    auto m = importFxm(programImage(), answers, ctx);
    expectModuleInRange(*m);

    // Channel A's period is 4 + 4 + 4 + 2 + 2 + 2 + 6 = 24 ticks, after which it jumps back to its
    // start, hence loop 0.
    EXPECT_EQ(answers.proposed.length, 24);
    EXPECT_EQ(answers.proposed.loop, 0);
    EXPECT_EQ(answers.proposed.tempo, 4);
    EXPECT_EQ(answers.proposed.patternSize, 64);
    EXPECT_EQ(answers.proposed.transpose, -1);
    EXPECT_EQ(answers.proposed.noiseMask, 31);

    EXPECT_EQ(m->Speed, 4);
    EXPECT_EQ(m->NoteTable, 1);
    ASSERT_EQ(m->Positions.Length, 1);
    EXPECT_EQ(m->Positions.Loop, 0);
    const TPattern& p = *m->pattern(0);
    ASSERT_EQ(p.Length, 7);
    // Byte 0x25 is 37; notes count from 1 there, giving 36, and the transposition of -1 makes it
    // 35.
    EXPECT_EQ(p.Lines[0].Channel[0], cell(35, 1, 1, 0, 0, 11, 0, 4));
    EXPECT_EQ(p.Lines[0].Channel[1], cell(22, 2, 0, 0, 15));
    EXPECT_EQ(p.Lines[0].Channel[2], cell(NoteRelease));
    EXPECT_EQ(p.Lines[1].Channel[0], cell(35));
    EXPECT_EQ(p.Lines[2].Channel[0], cell(46));
    // Legato: the repeated note at tick 14 makes no line; tick 12 lasts 4.
    EXPECT_EQ(p.Lines[3].Channel[0], cell(35));
    EXPECT_EQ(p.Lines[4].Channel[0], cell(47, 0, 0, 0, 0, 11, 0, 2));
    EXPECT_EQ(p.Lines[5].Channel[0], cell(NoteRelease));
    EXPECT_EQ(p.Lines[5].Channel[1], cell(NoteEmpty));
    EXPECT_EQ(p.Lines[6].Channel[0], cell(NoteEmpty, 0, 0, 0, 0, 11, 0, 4));
    EXPECT_EQ(p.Lines[6].Channel[1], cell(22));
    // The call at tick 8 sets noise 5 and adds 3; the 8 then holds to the end of the period and is
    // repeated on each line.
    const int noise[] = { 0, 0, 8, 8, 8, 8, 8 };
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(p.Lines[static_cast<size_t>(i)].Noise, noise[i]) << i;

    const TSample& s1 = *m->sample(1);
    // Amplitude 15 for two ticks, then 10, to which the program jumps back: three ticks looping at
    // 2.
    ASSERT_EQ(s1.Length, 3);
    EXPECT_EQ(s1.Loop, 2);
    const int amp[] = { 15, 15, 10 };
    for (int i = 0; i < 3; ++i) {
        const TSampleTick& t = s1.Ticks[static_cast<size_t>(i)];
        EXPECT_EQ(t.Amplitude, amp[i]);
        EXPECT_TRUE(t.ToneOn && t.ToneAccumulate && !t.NoiseOn);
        EXPECT_EQ(t.ToneOffset, 0);
    }
    const TSample& s2 = *m->sample(2);
    ASSERT_EQ(s2.Length, 1);
    EXPECT_EQ(s2.Ticks[0].Amplitude, 13);
    EXPECT_EQ(s2.Ticks[0].ToneOffset, 1);
    // A set mixer bit switches its source off: 0x08 the noise for channel A, 0x01 the tone for
    // channel B.
    EXPECT_FALSE(s2.Ticks[0].ToneOn);
    EXPECT_TRUE(s2.Ticks[0].NoiseOn);
    EXPECT_EQ(m->sample(3), nullptr);

    const TOrnament& o = *m->ornament(1);
    ASSERT_EQ(o.Length, 3);
    EXPECT_EQ(o.Loop, 0);
    EXPECT_EQ(o.Steps[1], 12);
    EXPECT_EQ(o.Steps[2], 0);
    EXPECT_EQ(m->ornament(2), nullptr);
}

TEST(FxmImport, EventsSoundOnTheTickWhereTheyHappen)
{
    Answers answers;
    LoadContext ctx;
    auto m = importFxm(programImage(), answers, ctx);
    NormaliseModule(*m);
    PlayerEngine player;
    startSong(player, *m);
    // Channel A: amplitudes 15, 15, 10 (looping) from each note, notes at
    // ticks 0, 4, 8, 12 and 16; the ornament moves the second tick up an octave.
    const int amplitude[] = { 15, 15, 10, 10, 15, 15, 10, 10, 15, 15, 10, 10, 15, 15, 10, 10, 15, 15 };
    // Stops before the release at tick 18. The legato note at tick 14 must not restart the sample,
    // or ticks 14 and 15 would read 15 instead of 10.
    for (int t = 0; t < 18; ++t) {
        player.StepModule();
        const RegisterFrame& f = player.frame();
        EXPECT_EQ(f.AmplitudeA, amplitude[t]) << "tick " << t;
        if (t == 0 || t == 2) {
            EXPECT_EQ(f.ToneA, NotePeriod(1, 35)) << "tick " << t;
        }
        if (t == 1) {
            EXPECT_EQ(f.ToneA, NotePeriod(1, 47));
        }
        if (t == 9) {
            EXPECT_EQ(f.ToneA, NotePeriod(1, 58));
        }
        if (t == 8) {
            EXPECT_EQ(f.Noise, 8);
        }
    }
}

TEST(FxmImport, OverriddenParametersShapeThePatterns)
{
    Answers answers;
    FxmParameters p;
    p.length = 48;
    p.loop = 24;
    p.tempo = 2;
    p.patternSize = 4;
    p.transpose = 0;
    p.noiseMask = 7;
    answers.answer = p;
    LoadContext ctx;
    auto m = importFxm(programImage(), answers, ctx);
    expectModuleInRange(*m);
    EXPECT_EQ(m->Speed, 2);
    // 12 lines of 2 ticks a period, 4 lines a pattern; the loop starts pattern 3.
    ASSERT_EQ(m->Positions.Length, 6);
    EXPECT_EQ(m->Positions.Loop, 3);
    for (int n = 0; n < 6; ++n) {
        const TPattern& q = *m->pattern(n);
        EXPECT_EQ(q.Length, 4);
        EXPECT_EQ(q.Lines[0].Channel[0].Command, CmdSetSpeed) << n;
        EXPECT_EQ(q.Lines[0].Channel[0].Parameter, 2) << n;
        EXPECT_EQ(q.Lines[1].Channel[0].Command, CmdNone) << n;
        for (const auto& line : q.Lines)
            EXPECT_EQ(line.Noise, 0); // 5 + 3 masked by 7
    }
    EXPECT_EQ(m->pattern(0)->Lines[0].Channel[0].Note, 36);
    EXPECT_EQ(m->pattern(0)->Lines[1].Channel[0].Note, NoteEmpty);
    EXPECT_EQ(m->pattern(0)->Lines[2].Channel[0].Note, 36);
    // The loop point states its samples and ornaments again.
    EXPECT_EQ(m->pattern(3)->Lines[0].Channel[0], cell(36, 1, 1, 0, 0, 11, 0, 2));
    EXPECT_EQ(m->pattern(3)->Lines[0].Channel[1], cell(23, 2, 0, 0, 15));
}

TEST(FxmImport, AnswersOutOfRangeFallBackAndAreReported)
{
    Answers answers;
    FxmParameters p;
    p.length = 24;
    p.loop = 24;
    p.tempo = 0;
    p.patternSize = 300;
    p.noiseMask = 2;
    answers.answer = p; // transpose left empty
    LoadContext ctx;
    auto m = importFxm(programImage(), answers, ctx);
    expectModuleInRange(*m);
    // Tempo 0 gives way to the proposed 4, and loop 24, which is not below length 24, to 0. The
    // empty transposition falls back to -1, hence note 35 below.
    EXPECT_EQ(m->Speed, 4);
    EXPECT_EQ(m->Positions.Loop, 0);
    EXPECT_EQ(m->pattern(0)->Length, 7);
    EXPECT_EQ(m->pattern(0)->Lines[0].Channel[0].Note, 35);
    EXPECT_GE(ctx.report.lines().size(), 4u);

    Answers cancel;
    cancel.ok = false;
    LoadContext ctx2;
    importFxm(programImage(), cancel, ctx2, false);
}

TEST(FxmImport, AyContainerGivesTheSameModuleWithTitleAndAuthor)
{
    auto music = program();
    LoadContext ctx;
    LoadResult r = LoadModuleBytes(amadContainer(music, Base), "song.ay", ctx);
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_EQ(r->format, FormatFXM);
    EXPECT_EQ(r->module->Title, "TITLE");
    EXPECT_EQ(r->module->Author, "AUTHOR");

    Answers answers;
    LoadContext direct;
    auto m = importFxm(programImage(), answers, direct);
    // Brings the direct import to the form of the loaded one; the title and author, which only the
    // container holds, are then set by hand so that the comparison can cover the whole module.
    NormaliseModule(*m);
    m->Title = "TITLE";
    m->Author = "AUTHOR";
    EXPECT_TRUE(ModulesEqual(*m, *r->module));

    ImageBuilder fxm;
    fxm.text("FXSM").u16(Base);
    for (uint8_t v : music)
        fxm.u8(v);
    LoadContext ctx3;
    LoadResult f = LoadModuleBytes(fxm.data(), "song.fxm", ctx3);
    ASSERT_TRUE(f.ok());
    m->Title.clear();
    m->Author.clear();
    EXPECT_TRUE(ModulesEqual(*m, *f->module));
}

TEST(FxmImport, SongThatEndsStopsThereAndProgramsThatNeverPlayAreBounded)
{
    // A: two notes of 3 ticks, then a jump to itself; B and C jump forever.
    ImageBuilder b;
    // Channel A starts at offset 6 and its jump stands at offset 10, pointing to itself; the one
    // at 13 serves B and C. Such jumps take no ticks, so following them without a limit would hang
    // the import.
    b.u16(Base + 6).u16(Base + 13).u16(Base + 13);
    b.bytes({ 0x30, 0x03, 0x31, 0x03, 0x80 }).u16(Base + 10);
    b.u8(0x80).u16(Base + 13);
    ModuleImage img;
    img.load(b.data().data(), b.size(), Base);
    Answers answers;
    LoadContext ctx;
    auto m = importFxm(img, answers, ctx);
    expectModuleInRange(*m);
    EXPECT_EQ(answers.proposed.length, 6);
    EXPECT_EQ(answers.proposed.loop, 0);
    // Both notes last 3 ticks, so one line a note at speed 3 covers the 6 ticks.
    EXPECT_EQ(m->Speed, 3);
    EXPECT_EQ(m->pattern(0)->Length, 2);
    EXPECT_FALSE(ctx.report.empty());
}

} // namespace
} // namespace zk::test
