// Modules built by the tests for the Z80 players: a seeded generator that
// fills patterns with every kind of cell (notes, releases, samples,
// ornaments, volumes, envelopes, noise and every special command), and the
// compile step shared by the tests.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/module.h"

namespace zk::test {

struct ZxModuleRecipe {
    uint32_t seed = 1;
    int featuresLevel = 1;
    int noteTable = 2;
    int speed = 3;
    int patterns = 3;
    int lines = 24;
    // 0..100: how often a cell carries something.
    int density = 45;
    // Only these commands appear (bit n = command n); all by default.
    uint32_t commands = 0xFFFF;
    // Whether sample ticks may add up their tone, and slide the amplitude.
    bool toneSums = true, amplitudeSlides = true;
};

std::unique_ptr<TModule> MakeZxTestModule(const ZxModuleRecipe& recipe);

// The compiled PT3 image; empty when it does not compile.
std::vector<uint8_t> CompileForZx(const TModule& m);

} // namespace zk::test
