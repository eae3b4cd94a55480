// Offsets of the PT3 module header, shared by the reader and the compiler.
#pragma once

#include <cstdint>

namespace zk::pt3 {

constexpr const char* ProTrackerPrefix = "ProTracker 3.";
constexpr const char* ProTrackerHeader = "ProTracker 3.6 compilation of "; // 30 bytes
constexpr const char* ZelvikHeader = "Zelvik Tracker II 1.0 module: "; // 30 bytes

constexpr uint16_t VersionDigit = 13;
constexpr uint16_t TitleAt = 30;
constexpr uint16_t ByAt = 62; // " by "
constexpr uint16_t AuthorAt = 66;
constexpr uint16_t PairingAt = 98; // blank, or N of a two-chip 3.7+ file
constexpr uint16_t NoteTableAt = 99;
constexpr uint16_t SpeedAt = 100;
constexpr uint16_t PositionCountAt = 101;
constexpr uint16_t LoopAt = 102;
constexpr uint16_t PatternTableAt = 103;
constexpr uint16_t SamplePointers = 105; // 32 words, entry 0 unused
constexpr uint16_t OrnamentPointers = 169; // 16 words
constexpr uint16_t PositionsAt = 201; // pattern × 3 each, then 255

// The features level a header names: from the ProTracker version digit
// (3.0..3.5: 0, 3.7..3.9: 2, any other: 1), else 1 for the tracker's own
// header and 0 for any other.
constexpr int HeaderFeaturesLevel(bool proTracker, uint8_t versionDigit, bool zelvikHeader)
{
    if (proTracker)
        return versionDigit >= '0' && versionDigit <= '5' ? 0
            : versionDigit >= '7' && versionDigit <= '9'  ? 2
                                                          : 1;
    return zelvikHeader ? 1 : 0;
}

} // namespace zk::pt3
