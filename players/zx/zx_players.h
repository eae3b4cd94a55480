// The Z80 player images built from pt3player.asm, in the layout the ZX
// export reads: L and V (little-endian words), L bytes of code assembled for
// address 0, then the three relocation tables (words holding addresses, low
// bytes, high bytes), each closed by 0xFFFF.
#pragma once

#include <cstdint>
#include <span>

namespace zk {

// The general one-chip player, or the Turbo Sound player for a pair of
// modules: every feature, the features level and note table read from the
// module.
std::span<const uint8_t> ZxPlayerImage(bool twoChips);

// What a player built for a song leaves out when the song never uses it.
enum ZxPlayerFeature : unsigned {
    ZxToneSlides = 1, // the tone slide and portamento commands
    ZxOnOff = 2, // the on/off command
    ZxEnvelopeSlides = 4, // the envelope slide command
    ZxToneSums = 8, // sample ticks that add their tone to the sum kept
    ZxAmplitudeSlides = 16, // sample ticks that slide the amplitude
    ZxAllFeatures = 31,
};

// Bytes per chip of the block in a song's player that the export fills:
// the features level, then the note table packed as PackZxNoteTable packs it.
constexpr unsigned ZxSongBlockSize = 46;

// A player built for songs: the features it holds, the offset in its code
// of the first chip's block (the second chip's follows it), and the image.
struct ZxSongPlayerImage {
    bool twoChips = false;
    unsigned features = 0;
    uint16_t block = 0;
    std::span<const uint8_t> image;
};

// One image for each chip count and each set of features.
std::span<const ZxSongPlayerImage> ZxSongPlayerImages();

} // namespace zk
