// A module whose PT3 image has a chosen size near the 65536-byte limit, for
// the tests of the limits of single files and Turbo Sound pairs.
#pragma once

#include <gtest/gtest.h>

#include "core/module.h"
#include "formats/pt3_writer.h"

namespace zk::test {

inline size_t compiledSize(const TModule& m)
{
    std::vector<uint8_t> image;
    return CompilePT3Module(image, m) ? image.size() : 0;
}

// Patterns of distinct notes on every line, then ornament 1 (used on the
// first line, written last in the image) stretched so that the image is
// exactly `size` bytes; `size` must lie within 256 bytes of the limit.
inline std::unique_ptr<TModule> moduleOfImageSize(size_t size)
{
    auto m = NewModule();
    m->ensureSample(1).Length = 1;
    m->ensureOrnament(1).Length = 1;
    m->Positions.Length = 0;
    auto setLines = [&](int p, int lines) {
        auto& pat = m->ensurePattern(p);
        pat.Length = lines;
        for (int l = 0; l < lines; ++l)
            for (int ch = 0; ch < 3; ++ch) {
                auto& c = pat.Lines[static_cast<size_t>(l)].Channel[static_cast<size_t>(ch)];
                c.Note = (p * 37 + l * 5 + ch * 11) % 96;
                c.Sample = 1;
                c.Volume = 1 + (l + ch) % 15;
            }
    };
    // Whole patterns while they fit, then the last one's length by halving.
    const size_t below = size - 250; // ornament length 1 leaves room to stretch
    auto fits = [&] {
        m->ensurePattern(0).Lines[0].Channel[0].Ornament = 1;
        size_t s = compiledSize(*m);
        return s != 0 && s <= below;
    };
    int p = 0;
    for (;; ++p) {
        m->Positions.Pattern[static_cast<size_t>(p)] = p;
        m->Positions.Length = p + 1;
        setLines(p, 256);
        if (!fits())
            break;
    }
    int lo = 0, hi = 256; // lo lines fit, hi do not
    while (hi - lo > 1) {
        int mid = (lo + hi) / 2;
        setLines(p, mid);
        (fits() ? lo : hi) = mid;
    }
    if (lo == 0)
        m->Positions.Length = p;
    else
        setLines(p, lo);
    m->ensurePattern(0).Lines[0].Channel[0].Ornament = 1;
    const size_t base = compiledSize(*m);
    EXPECT_GT(base, size - 256);
    EXPECT_LE(base, size);
    auto& o = m->ensureOrnament(1);
    o.Length = static_cast<int32_t>(1 + size - base);
    for (int i = 0; i < o.Length; ++i)
        o.Steps[static_cast<size_t>(i)] = static_cast<int8_t>(i % 5);
    EXPECT_EQ(compiledSize(*m), size);
    return m;
}

// 85 patterns of 256 lines whose notes all differ, every position used: far
// beyond the 65536 bytes a PT3 image may take.
inline void fillTooLargeForPT3(TModule& m)
{
    m.Positions.Length = 85;
    for (int p = 0; p <= MaxPattern; ++p) {
        m.Positions.Pattern[static_cast<size_t>(p)] = p;
        auto& pat = m.ensurePattern(p);
        pat.Length = 256;
        for (int line = 0; line < 256; ++line)
            for (int ch = 0; ch < 3; ++ch)
                pat.Lines[static_cast<size_t>(line)].Channel[static_cast<size_t>(ch)]
                    = { .Note = static_cast<uint8_t>((line * 7 + p * 3 + ch) % 96),
                          .Volume = static_cast<uint8_t>(1 + (line + p) % 15) };
    }
}

} // namespace zk::test
