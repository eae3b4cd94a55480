// The ZX Spectrum export: a compiled module joined with a Z80 player image
// into one of five containers (Hobeta with and without player, .AY, SCL,
// TAP), the relocation of the player for its load address, and the address
// arithmetic that the parameters dialog shows. Everything here builds bytes
// in memory; only WriteZxExport touches the disk, after every limit passed.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/status.h"

namespace zk {

// A player image as stored: L bytes of code for address 0, V bytes of
// variables after it in memory (not stored), and three relocation tables.
struct ZxPlayer {
    uint16_t codeLength = 0; // L
    uint16_t varsLength = 0; // V
    std::vector<uint8_t> code;
    std::vector<uint16_t> words; // offsets of address words: += load address
    std::vector<uint16_t> lowBytes; // offsets of address low bytes: += low byte of it
    std::vector<std::pair<uint16_t, uint16_t>> highBytes; // (offset, value): high byte of value + address
};

// Reads an image in that layout; false when it is cut short.
bool ReadZxPlayer(std::span<const uint8_t> image, ZxPlayer& player);

// The built-in one-chip or two-chip player that plays any module.
const ZxPlayer& BuiltinZxPlayer(bool twoChips);

// The player the export writes with the compiled module (and its Turbo Sound
// partner's, empty without one): built for the song, holding only what the
// modules use. Every export and every measurement of the player's cost takes
// its player from here.
ZxPlayer ZxPlayerForSong(std::span<const uint8_t> module1, std::span<const uint8_t> module2 = {});

// The features (ZxPlayerFeature bits) the compiled modules use, as the
// song's player is chosen by them; ZxAllFeatures when they cannot be read.
unsigned ZxSongFeatures(std::span<const uint8_t> module1, std::span<const uint8_t> module2 = {});

// Offsets of the player interface from its load address.
constexpr uint16_t ZxInitOffset = 0, ZxInitHLOffset = 3, ZxPlayOffset = 5, ZxMuteOffset = 8,
                   ZxSetupOffset = 10, ZxPositionOffset = 11;

// The code relocated for `address`, with the setup byte's bit 0 set when
// `noLoop` (play once).
std::vector<uint8_t> RelocateZxPlayer(const ZxPlayer& player, uint16_t address, bool noLoop);

// The dialog's format index.
enum class ZxExportType { HobetaWithPlayer = 0, HobetaWithoutPlayer = 1, Ay = 2, Scl = 3, Tap = 4 };

// Default extension of each type: "$c", "$m", "ay", "scl", "tap".
const char* ZxExportExtension(ZxExportType type);

// Total size Z that must fit below 65536 from the load address: the modules
// and the 16-byte pair trailer without a player, else player, variables and
// modules.
uint32_t ZxTotalSize(
    ZxExportType type, uint32_t playerLength, uint32_t varsLength, uint32_t module1, uint32_t module2);

// The entered address taken modulo 65536 and lowered to 65536 - Z when the
// export would pass the end of memory.
uint16_t ClampZxAddress(uint32_t entered, uint32_t totalSize);

// The hints of the parameters dialog: every value in 4 hex digits or the
// dashes shown when it does not apply.
struct ZxHints {
    uint16_t address = 0; // the load address after clamping
    std::string maxAddress; // 65536 - Z
    std::string init, play, mute, setup, position; // setup and position in parentheses
    std::string playerLength, varsAddress, varsLength;
    std::string moduleAddress, moduleLength, module2Address, module2Length;
};
ZxHints ComputeZxHints(ZxExportType type, uint32_t enteredAddress, uint32_t playerLength, uint32_t varsLength,
    uint32_t module1, uint32_t module2);

struct ZxExportJob {
    ZxExportType type = ZxExportType::HobetaWithPlayer;
    uint16_t address = 0xC000;
    bool noLoop = false;
    const ZxPlayer* player = nullptr; // unused for Hobeta without player
    std::vector<uint8_t> module1, module2; // compiled images; module2 empty without a partner
    std::string title, author; // the .AY texts
    uint32_t songFrames = 0; // the .AY song length (clamped to 65535)
    std::string fileName; // the output's name without its folder
};

// The refusals of an export that passes a limit, and the caption their
// message box carries ("Cannot export").
extern const char* const ZxRefusalCaption;
extern const char* const ZxHobetaSizeMessage; // "Size of hobeta file exceeds 255 sectors."
extern const char* const ZxMemorySizeMessage; // "Size of module with player exceeds 65536 RAM size."
// Whether `status` is one of those refusals (not a failure of the system).
bool IsZxExportRefusal(const Status& status);

// With a player: the refusal of a job whose player code, variables and
// modules do not fit between its address and 0xFFFF, ZxMemorySizeMessage
// followed by a line naming the sizes; success otherwise (and always without
// a player).
Status CheckZxFit(const ZxExportJob& job);

// `n` with its thousands separated by commas: "1,612".
std::string GroupedDigits(long n);

// The whole output file, or the refusal.
Result<std::vector<uint8_t>> BuildZxExport(const ZxExportJob& job);

// BuildZxExport, then the file written atomically: on any failure nothing
// is written and an existing file is kept. A failure is a refusal or the
// system's reason.
Status WriteZxExport(const ZxExportJob& job, const std::string& path);

} // namespace zk
