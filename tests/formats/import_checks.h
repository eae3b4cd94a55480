// Checks shared by the importer tests: every value of an imported module lies
// in the model's ranges, and a set of hostile images to feed the importers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/module.h"
#include "core/player.h"
#include "formats/binary_reader.h"
#include "formats/format_table.h"
#include "formats/load_context.h"

namespace zk::test {

// A pattern cell with the fields in their order; those left out are 0.
inline TChannelCell cell(uint8_t note, uint8_t sample = 0, uint8_t ornament = 0, uint8_t volume = 0,
    uint8_t envelope = 0, uint8_t command = 0, uint8_t delay = 0, uint8_t parameter = 0)
{
    return TChannelCell { note, sample, ornament, volume, envelope, command, delay, parameter };
}

// The first sample tick that the Pro Tracker 1 and 2 and Sound Tracker Pro
// layout tests give in their own tick bytes: tone offset 0x123, volume 12,
// the envelope, noise offset -1, tone and noise on.
inline constexpr TSampleTick kLayoutTick { .ToneOffset = 0x123,
    .Amplitude = 12,
    .EnvelopeOn = true,
    .ExtraOffset = -1,
    .ToneOn = true,
    .NoiseOn = true };

// Starts `p` on `m` (normalised) as chip 1 from position 0 at the module's
// own speed.
inline void startSong(PlayerEngine& p, TModule& m)
{
    p.SelectPlayer(&m, 1);
    p.SetDelay(m.Speed);
    p.SetCurrentPosition(0);
    p.ResetPlayer(true);
}

using ImportFn = BinaryReaderFn;

// Runs `import` on a fresh module made with `defaults`, expecting it to
// succeed with one module (only Turbo Sound files give a second).
inline std::unique_ptr<TModule> importWith(
    ImportFn import, const ModuleImage& image, LoadContext& ctx, const ModuleDefaults& defaults = {})
{
    auto m = NewModule(defaults);
    std::unique_ptr<TModule> second;
    const Status read = import(image, *m, second, ctx);
    EXPECT_TRUE(read.ok()) << read.message();
    EXPECT_EQ(second, nullptr);
    return m;
}

inline void expectModuleInRange(const TModule& m)
{
    ASSERT_GE(m.Positions.Length, 0);
    ASSERT_LE(m.Positions.Length, MaxPositions);
    EXPECT_GE(m.Speed, 1);
    if (m.Positions.Length > 0) {
        EXPECT_GE(m.Positions.Loop, 0);
        EXPECT_LT(m.Positions.Loop, m.Positions.Length);
    }
    for (int i = 0; i < m.Positions.Length; ++i) {
        int p = m.Positions.Pattern[static_cast<size_t>(i)];
        ASSERT_TRUE(p >= 0 && p <= MaxPattern) << "position " << i;
        EXPECT_NE(m.pattern(p), nullptr) << "position " << i;
    }
    for (int p = 0; p <= MaxPattern; ++p) {
        const TPattern* pt = m.pattern(p);
        if (!pt)
            continue;
        ASSERT_GE(pt->Length, 1);
        ASSERT_LE(pt->Length, MaxPatternLength);
        for (const auto& line : pt->Lines) {
            EXPECT_LE(line.Noise, 31);
            for (const auto& c : line.Channel) {
                EXPECT_TRUE(c.Note < NoteCount || c.Note == NoteRelease || c.Note == NoteEmpty);
                EXPECT_LE(c.Sample, MaxSample);
                EXPECT_LE(c.Ornament, MaxOrnament);
                EXPECT_LE(c.Volume, 15);
                EXPECT_LE(c.EnvelopeType, 15);
                EXPECT_LE(c.Command, 15);
                EXPECT_LE(c.Delay, 15);
            }
        }
    }
    for (int s = 1; s <= MaxSample; ++s) {
        const TSample* sm = m.sample(s);
        if (!sm)
            continue;
        EXPECT_GE(sm->Length, 1);
        EXPECT_LE(sm->Length, MaxSampleLength);
        EXPECT_LT(sm->Loop, sm->Length);
        for (const auto& t : sm->Ticks) {
            EXPECT_LE(t.Amplitude, 15);
            EXPECT_GE(t.ExtraOffset, -16);
            EXPECT_LE(t.ExtraOffset, 15);
        }
    }
    EXPECT_EQ(m.ornament(0), nullptr);
    for (int o = 1; o <= MaxOrnament; ++o) {
        const TOrnament* om = m.ornament(o);
        if (!om)
            continue;
        EXPECT_GE(om->Length, 1);
        EXPECT_LE(om->Length, MaxOrnamentLength);
        EXPECT_GE(om->Loop, 0);
        EXPECT_LT(om->Loop, om->Length);
    }
}

// Images no tracker wrote: all zeros, all 0xFF, every byte its offset's low
// byte, and pseudo-random bytes (fixed seed) of several sizes.
inline std::vector<ModuleImage> hostileImages()
{
    std::vector<ModuleImage> images;
    auto add = [&](const std::vector<uint8_t>& bytes) {
        images.emplace_back();
        images.back().load(bytes.data(), bytes.size());
    };
    add(std::vector<uint8_t>(0));
    add(std::vector<uint8_t>(4096, 0x00));
    add(std::vector<uint8_t>(65536, 0xFF));
    std::vector<uint8_t> ramp(65536);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<uint8_t>(i);
    add(ramp);
    uint32_t x = 12345;
    for (size_t size : { 300u, 2000u, 65536u }) {
        for (int k = 0; k < 4; ++k) {
            std::vector<uint8_t> r(size);
            for (auto& b : r) {
                x = x * 1103515245u + 12345u;
                b = static_cast<uint8_t>(x >> 16);
            }
            add(r);
        }
    }
    return images;
}

} // namespace zk::test
