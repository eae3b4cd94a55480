/*
 * Builds an emulator with its default settings and checks the timing values derived from them
 * through its own accessors.
 */
#include <gtest/gtest.h>

#include "sound/ay_emulator.h"

using namespace zk;

TEST(AYEmulator, DefaultsAndDerivedValues)
{
    AYEmulator emu;
    EXPECT_EQ(emu.StepIncrement(), 325079u);
    EXPECT_EQ(emu.ChipStepsPerTick(), 4480u);
    EXPECT_EQ(emu.SamplesPerTick(), 903u);
    EXPECT_EQ(emu.MarkSpacing(), 452u);
    EXPECT_EQ(emu.SamplesPerBuffer(), 4410u);
}
