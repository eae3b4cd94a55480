/*
 * Tests how a module is created, grown, copied and tidied. A new module starts with just its test
 * pattern, and the ensure calls add patterns, samples and ornaments when first asked for. They
 * hand out references into the module, so a test writes through them and then checks what cloning,
 * comparison or normalisation made of those values.
 */
#include <gtest/gtest.h>

#include "core/module.h"

using namespace zk;

TEST(Module, NewModuleHasTestPatternAndDefaults)
{
    auto m = NewModule({ 2, false });
    EXPECT_EQ(m->NoteTable, 2);
    EXPECT_EQ(m->Speed, 3);
    EXPECT_EQ(m->Positions.Length, 0);
    EXPECT_EQ(m->FeaturesLevel, 2);
    EXPECT_FALSE(m->ZelvikTrackerII);
    const TPattern* test = m->pattern(TestPattern);
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(test->Length, 2);
    for (int line = 0; line < 2; ++line) {
        const auto& a = test->Lines[line].Channel[0];
        EXPECT_EQ(a.Note, 36);
        EXPECT_EQ(a.Sample, 1);
        EXPECT_EQ(a.Volume, 15);
        EXPECT_EQ(a.EnvelopeType, 15);
        EXPECT_EQ(test->Lines[line].Channel[1], TChannelCell {});
    }
    EXPECT_EQ(test->Lines[0].Channel[0].Ornament, 1);
    EXPECT_EQ(test->Lines[1].Channel[0].Ornament, 0);
    for (int n = 0; n <= MaxPattern; ++n)
        EXPECT_EQ(m->pattern(n), nullptr);
    // Numbers just outside the valid ones on both sides must give null, so the lookup has to check
    // its range before it indexes.
    EXPECT_EQ(m->pattern(85), nullptr);
    EXPECT_EQ(m->pattern(-2), nullptr);
}

TEST(Module, EnsureCreatesOnceAndCloneIsDeep)
{
    auto m = NewModule();
    auto& p = m->ensurePattern(3);
    EXPECT_EQ(p.Length, 64);
    p.Lines[100].Noise = 7; // beyond the length: kept
    EXPECT_EQ(&m->ensurePattern(3), &p);
    m->ensureSample(31).Length = 5;
    m->ensureOrnament(15).Steps[3] = -4;
    auto c = CloneModule(*m);
    EXPECT_TRUE(ModulesEqual(*m, *c));
    c->pattern(3)->Lines[100].Noise = 8;
    EXPECT_FALSE(ModulesEqual(*m, *c));
    EXPECT_EQ(m->pattern(3)->Lines[100].Noise, 7);
}

TEST(Module, NormaliseClearsBeyondLengthAndEnables)
{
    auto m = NewModule();
    auto& s = m->ensureSample(2);
    s.Length = 2;
    s.Enabled = false;
    s.Ticks[1].Amplitude = 9;
    s.Ticks[2].Amplitude = 9;
    auto& o = m->ensureOrnament(1);
    o.Length = 3;
    o.Steps[2] = 5;
    o.Steps[3] = 5;
    o.Steps[255] = 5;
    NormaliseModule(*m);
    EXPECT_TRUE(s.Enabled);
    EXPECT_EQ(s.Ticks[1].Amplitude, 9);
    EXPECT_EQ(s.Ticks[2].Amplitude, 0);
    EXPECT_EQ(o.Steps[2], 5);
    EXPECT_EQ(o.Steps[3], 0);
    EXPECT_EQ(o.Steps[255], 5); // index 255 lies outside the normalised range
}
