// ZX export containers byte for byte on a small player image built here:
// relocation, address clamping and the dialog's hints, Hobeta with and
// without player (with and without a partner), .AY, SCL and TAP, the size
// limits and the atomic write.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "formats/zx_export.h"
#include "players/zx/zx_players.h"

namespace zk {
namespace {

using Bytes = std::vector<uint8_t>;

// Reads the little-endian word at `at`, the order used by the player image, Hobeta, SCL and TAP.
// Neither this nor be() checks bounds, so both bytes must lie inside `b`.
uint16_t le(const Bytes& b, size_t at)
{
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// Reads the big-endian word at `at`; the .AY container stores its pointers and numbers in this
// order.
uint16_t be(const Bytes& b, size_t at)
{
    return static_cast<uint16_t>(b[at] << 8 | b[at + 1]);
}

// L = 16, V = 0x20: a word at offset 1 (0x0005), a low byte at 4 (0x34), a
// high byte at 5 from value 0x12F0; the setup byte at 10 is 0.
Bytes smallImage()
{
    Bytes code(16, 0);
    code[0] = 0xC3;
    code[1] = 0x05;
    code[2] = 0x00;
    code[4] = 0x34;
    // Only the high half of 0x12F0 is in the code. Its low half, 0xF0, travels in table 3, because
    // relocation needs it to find the carry.
    code[5] = 0x12;
    // The image opens with two little-endian words: code length 16 and variables length 0x20. The
    // code and the three tables follow.
    Bytes img = { 16, 0, 0x20, 0 };
    img.reserve(64); // room for the whole image before the inserts
    img.insert(img.end(), code.begin(), code.end());
    // Each table is a run of entries closed by the word 0xFFFF, so no count is stored.
    for (uint16_t w : { 1, 0xFFFF }) // table 1
        img.insert(img.end(), { static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8) });
    for (uint16_t w : { 4, 0xFFFF }) // table 2
        img.insert(img.end(), { static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8) });
    // An entry here takes four bytes, the offset and then the full unrelocated value: offset 5,
    // value 0x12F0.
    img.insert(img.end(), { 5, 0, 0xF0, 0x12, 0xFF, 0xFF }); // table 3
    return img;
}

// The check is an EXPECT because gtest's ASSERT macros need a function returning void. After a
// failed read the caller still gets a player and its own checks go on.
ZxPlayer smallPlayer()
{
    ZxPlayer p;
    const Bytes img = smallImage();
    EXPECT_TRUE(ReadZxPlayer(img, p));
    return p;
}

// Fills a block with a repeatable pattern instead of real module data. The step of 7 is odd, so
// values repeat only after 256 bytes and a body that lands a few bytes off fails the comparison.
// Different seeds tell two modules of a pair apart.
Bytes module(size_t n, uint8_t seed)
{
    Bytes m(n);
    for (size_t i = 0; i < n; ++i)
        m[i] = static_cast<uint8_t>(seed + i * 7);
    return m;
}

TEST(ZxExport, PlayerImageIsReadAndRelocated)
{
    const ZxPlayer p = smallPlayer();
    EXPECT_EQ(p.codeLength, 16);
    EXPECT_EQ(p.varsLength, 0x20);
    EXPECT_EQ(p.words, std::vector<uint16_t> { 1 });
    EXPECT_EQ(p.lowBytes, std::vector<uint16_t> { 4 });
    ASSERT_EQ(p.highBytes.size(), 1u);
    // The low half of 0x80E0 is not zero on purpose: 0xF0 + 0xE0 = 0x1D0 carries, so the high byte
    // becomes 0x12 + 0x80 + 1 = 0x93. A base such as 0x8000 would not notice a lost carry.
    const Bytes code = RelocateZxPlayer(p, 0x80E0, true);
    EXPECT_EQ(le(code, 1), 0x80E5);
    EXPECT_EQ(code[4], static_cast<uint8_t>(0x34 + 0xE0)); // the low byte wraps
    EXPECT_EQ(code[5], 0x93); // high byte of 0x12F0 + 0x80E0 = 0x93D0
    EXPECT_EQ(code[ZxSetupOffset], 1);
    EXPECT_EQ(RelocateZxPlayer(p, 0x80E0, false)[ZxSetupOffset], 0);

    Bytes cut = smallImage();
    // Three bytes less cuts table 3 in the middle of its entry's value and drops its end mark; the
    // reader has to refuse this rather than run past the end.
    cut.resize(cut.size() - 3);
    ZxPlayer q;
    EXPECT_FALSE(ReadZxPlayer(cut, q));
}

TEST(ZxExport, BuiltinPlayersFollowTheLayout)
{
    for (bool two : { false, true }) {
        const ZxPlayer& p = BuiltinZxPlayer(two);
        EXPECT_EQ(p.code.size(), p.codeLength);
        EXPECT_GT(p.varsLength, 0);
        EXPECT_FALSE(p.words.empty());
        EXPECT_EQ(p.code[0], 0xC3); // JP init
        EXPECT_EQ(p.code[ZxInitHLOffset], 0x18); // JR
        EXPECT_EQ(p.code[ZxPlayOffset], 0xC3);
        EXPECT_EQ(p.code[ZxMuteOffset], 0x18);
        // The stored image keeps the setup byte 0; RelocateZxPlayer writes the 1 into the copy it
        // returns.
        EXPECT_EQ(p.code[ZxSetupOffset], 0);
    }
}

// The song's players too, each with the features of its set, and its
// blocks inside the code with no address to relocate in them.
TEST(ZxExport, SongPlayersFollowTheLayout)
{
    // One bit mask for one chip and one for two, indexed by `twoChips`; bit n is set once an image
    // with feature set n has been seen.
    unsigned seen[2] = {};
    for (const ZxSongPlayerImage& s : ZxSongPlayerImages()) {
        ZxPlayer p;
        ASSERT_TRUE(ReadZxPlayer(s.image, p)) << s.features;
        EXPECT_EQ(p.code.size(), p.codeLength);
        EXPECT_EQ(p.code[0], 0xC3);
        EXPECT_EQ(p.code[ZxPlayOffset], 0xC3);
        // A player cut down for a song has to be shorter than the full one for the same number of
        // chips.
        EXPECT_LT(p.codeLength, BuiltinZxPlayer(s.twoChips).codeLength);
        // One block for each chip, back to back from `s.block`; `end` is the first offset after
        // them.
        const unsigned end = s.block + ZxSongBlockSize * (s.twoChips ? 2 : 1);
        EXPECT_LE(end, p.codeLength) << s.features;
        // A relocated word covers w and w + 1, so it must end before the block or start at `end`
        // or later. A word at block - 1 would reach into the block and fails both conditions.
        for (uint16_t w : p.words)
            EXPECT_TRUE(w + 2u <= s.block || w >= end) << s.features << " word at " << w;
        seen[s.twoChips] |= 1u << s.features;
    }
    // Bits 0 to ZxAllFeatures must all be set, so no feature set lacks a player for either chip
    // count. The shift is done on 1ull so that it stays defined even where the count of sets
    // reaches 32.
    for (unsigned chips : seen)
        EXPECT_EQ(chips, (1ull << (ZxAllFeatures + 1)) - 1);
}

TEST(ZxExport, AddressIsClampedToFitMemory)
{
    // Both inputs are 32 bits wide because 0x1C000 and a total of 0x10000 do not fit in 16. The
    // highest allowed address is 65536 - total: 0x5000 bytes give 0xB000, so 0xC000 is pulled down
    // and 0xB000 stays.
    struct Case {
        uint32_t entered, total;
        uint16_t expected;
    } cases[] = {
        { 0xC000, 0x5000, 0xB000 },
        { 0xB000, 0x5000, 0xB000 },
        { 0x1C000, 0x1000, 0xC000 }, // modulo 65536 first
        { 0xFFFF, 1, 0xFFFF },
        { 0x8000, 0x10000, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClampZxAddress(c.entered, c.total), c.expected) << std::hex << c.entered;
    // Without player, the code and variables (100 and 50) do not count, but 16 bytes for the
    // pair's trailer do, even with a second length of 0: 1000 + 16. With player all four lengths
    // add up.
    EXPECT_EQ(ZxTotalSize(ZxExportType::HobetaWithoutPlayer, 100, 50, 1000, 0), 1016u);
    EXPECT_EQ(ZxTotalSize(ZxExportType::Tap, 100, 50, 1000, 200), 1350u);
}

TEST(ZxExport, HintsForOneChipPairAndWithoutPlayer)
{
    // Memory holds code, variables, then the module, so each address is the one before plus a
    // length: C000 + 651 = C651, + 21D = C86E.
    const ZxHints one = ComputeZxHints(ZxExportType::Ay, 0xC000, 0x651, 0x21D, 0x1000, 0);
    EXPECT_EQ(one.address, 0xC000);
    EXPECT_EQ(one.maxAddress, "E792"); // 65536 - (0x651 + 0x21D + 0x1000)
    EXPECT_EQ(one.init, "C000");
    EXPECT_EQ(one.play, "C005");
    EXPECT_EQ(one.mute, "C008");
    EXPECT_EQ(one.setup, "(C00A)");
    EXPECT_EQ(one.position, "(C00B)");
    EXPECT_EQ(one.playerLength, "0651");
    EXPECT_EQ(one.varsAddress, "C651");
    EXPECT_EQ(one.varsLength, "021D");
    EXPECT_EQ(one.moduleAddress, "C86E");
    EXPECT_EQ(one.moduleLength, "1000");
    EXPECT_EQ(one.module2Address, "----");
    EXPECT_EQ(one.module2Length, "----");

    // The four lengths make 0x180C, so the entered F000 drops to E7F4. The second module then
    // starts at E7F4 + 140C = FC00 and ends exactly at the top of memory.
    const ZxHints pair = ComputeZxHints(ZxExportType::Tap, 0xF000, 0x951, 0x2BB, 0x800, 0x400);
    EXPECT_EQ(pair.address, 0x10000 - (0x951 + 0x2BB + 0x800 + 0x400)); // clamped to 65536 - Z
    EXPECT_EQ(pair.position, "(----)");
    EXPECT_EQ(pair.module2Length, "0400");
    const uint32_t a = pair.address;
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", a + 0x951 + 0x2BB + 0x800);
    EXPECT_EQ(pair.module2Address, buf);

    // With no player in front, the first module sits at the entered address itself and the second
    // follows directly: 8000 + 800 = 8800.
    const ZxHints raw = ComputeZxHints(ZxExportType::HobetaWithoutPlayer, 0x8000, 0x951, 0x2BB, 0x800, 0x400);
    EXPECT_EQ(raw.maxAddress, "F3F0"); // 65536 - (0x800 + 0x400 + 16)
    for (const std::string* s :
        { &raw.init, &raw.play, &raw.mute, &raw.playerLength, &raw.varsAddress, &raw.varsLength })
        EXPECT_EQ(*s, "----");
    EXPECT_EQ(raw.setup, "(----)");
    EXPECT_EQ(raw.position, "(----)");
    EXPECT_EQ(raw.moduleAddress, "8000");
    EXPECT_EQ(raw.module2Address, "8800");
}

// Common job at address 0x8000. The job only points at the player, so `p` must outlive it; it is
// null for exports without player. An empty `m2` means there is no partner.
ZxExportJob job(ZxExportType type, const ZxPlayer* p, Bytes m1, Bytes m2 = {})
{
    ZxExportJob j;
    j.type = type;
    j.address = 0x8000;
    j.player = p;
    j.module1 = std::move(m1);
    j.module2 = std::move(m2);
    j.fileName = "song.$c";
    return j;
}

TEST(ZxExport, HobetaWithPlayerHeaderBodyAndPadding)
{
    const ZxPlayer p = smallPlayer();
    ZxExportJob j = job(ZxExportType::HobetaWithPlayer, &p, module(300, 1));
    j.fileName = "longername.$c";
    const Result<Bytes> r = BuildZxExport(j);
    ASSERT_TRUE(r.ok()) << r.message();
    const Bytes& b = *r;
    // 16 bytes of code, 32 of variables and 300 of module make 348. The header gives this exact
    // length and also the length in whole 256-byte sectors, here 512.
    const uint32_t d = 16 + 0x20 + 300;
    EXPECT_EQ(std::string(b.begin(), b.begin() + 8), "longerna");
    EXPECT_EQ(b[8], 'C');
    EXPECT_EQ(le(b, 9), 0x8000);
    EXPECT_EQ(le(b, 11), d);
    EXPECT_EQ(le(b, 13), 0x0200);
    uint32_t sum = 0;
    for (int i = 0; i < 15; ++i)
        sum += b[static_cast<size_t>(i)];
    // The Hobeta checksum adds byte * 257 + index over the first 15 header bytes; the indices 0 to
    // 14 sum to 105.
    EXPECT_EQ(le(b, 15), (sum * 257 + 105) & 0xFFFF);
    ASSERT_EQ(b.size(), 17u + 512);
    EXPECT_EQ(le(b, 17 + 1), 0x8005); // relocated code
    for (size_t i = 17 + 16; i < 17 + 16 + 0x20; ++i)
        EXPECT_EQ(b[i], 0) << "variables";
    EXPECT_EQ(Bytes(b.begin() + 17 + 48, b.begin() + 17 + 48 + 300), module(300, 1));
    for (size_t i = 17 + d; i < b.size(); ++i)
        EXPECT_EQ(b[i], 0);
}

TEST(ZxExport, HobetaWithoutPlayerAloneAndWithPartner)
{
    // 256 bytes fill one sector exactly, so the rounded length stays 256 and no empty sector is
    // added.
    ZxExportJob alone = job(ZxExportType::HobetaWithoutPlayer, nullptr, module(256, 2));
    alone.fileName = "a.$m";
    alone.noLoop = true; // no player, so nothing to set
    const Bytes b = BuildZxExport(alone).value();
    EXPECT_EQ(std::string(b.begin(), b.begin() + 8), "a       ");
    EXPECT_EQ(b[8], 'm');
    EXPECT_EQ(le(b, 11), 256);
    EXPECT_EQ(le(b, 13), 256);
    ASSERT_EQ(b.size(), 17u + 256);
    EXPECT_EQ(Bytes(b.begin() + 17, b.end()), module(256, 2));

    const Bytes pair
        = BuildZxExport(job(ZxExportType::HobetaWithoutPlayer, nullptr, module(10, 3), module(20, 4)))
              .value();
    // 10 + 20 bytes of modules plus the 16-byte trailer that holds both lengths and the closing
    // "02TS".
    EXPECT_EQ(le(pair, 11), 46);
    const size_t t = 17 + 30;
    EXPECT_EQ(std::string(pair.begin() + t, pair.begin() + t + 4), "PT3!");
    EXPECT_EQ(le(pair, t + 4), 10);
    EXPECT_EQ(std::string(pair.begin() + t + 6, pair.begin() + t + 10), "PT3!");
    EXPECT_EQ(le(pair, t + 10), 20);
    EXPECT_EQ(std::string(pair.begin() + t + 12, pair.begin() + t + 16), "02TS");
    EXPECT_EQ(pair.size(), 17u + 256);
}

TEST(ZxExport, AyLayoutWithRelativeBigEndianPointers)
{
    const ZxPlayer p = smallPlayer();
    ZxExportJob j = job(ZxExportType::Ay, &p, module(40, 5), module(24, 6));
    j.title = "Tune";
    j.author = "Me";
    j.songFrames = 70000;
    const Bytes b = BuildZxExport(j).value();
    EXPECT_EQ(std::string(b.begin(), b.begin() + 8), "ZXAYEMUL");
    // An .AY pointer is a signed offset from its own position, so the target is the position plus
    // the value read there.
    auto target = [&](size_t at) { return at + static_cast<int16_t>(be(b, at)); };
    EXPECT_EQ(target(12), 58u + 5); // author after "Tune\0"
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[target(12)])), "Me");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[target(14)])), "Zelvik Tracker II v2.0");
    EXPECT_EQ(target(18), 20u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[target(20)])), "Tune");
    EXPECT_EQ(target(22), 24u);
    EXPECT_EQ(Bytes(b.begin() + 24, b.begin() + 28), (Bytes { 0, 1, 2, 3 }));
    // The length field has 16 bits: 70000 frames are held at 65535, where plain truncation would
    // give 4464.
    EXPECT_EQ(be(b, 28), 65535);
    // The second module's address, 0x8058, goes into the two bytes that an .AY player loads into
    // the registers, high byte first.
    const uint16_t second = static_cast<uint16_t>(0x8000 + 16 + 0x20 + 40);
    EXPECT_EQ(b[32], second >> 8);
    EXPECT_EQ(b[33], second & 0xFF);
    EXPECT_EQ(target(34), 38u);
    EXPECT_EQ(target(36), 44u);
    // Three words: stack, init and interrupt address. The last one is the play entry at offset 5.
    EXPECT_EQ(be(b, 38), 0x8000);
    EXPECT_EQ(be(b, 40), 0x8000);
    EXPECT_EQ(be(b, 42), 0x8005);
    EXPECT_EQ(be(b, 44), 0x8000);
    EXPECT_EQ(be(b, 46), 16);
    const size_t code = target(48);
    // The strings start at 58 and take 5, 3 and 23 bytes with their zeros; the code follows at 89.
    EXPECT_EQ(code, 58u + 5 + 3 + 23);
    // The second block loads behind the variables, but the file does not store those 32 bytes: its
    // data follows the code directly. Both modules share this block, 40 + 24 = 64 bytes.
    EXPECT_EQ(be(b, 50), 0x8000 + 16 + 0x20);
    EXPECT_EQ(be(b, 52), 64);
    EXPECT_EQ(target(54), code + 16);
    EXPECT_EQ(be(b, 56), 0);
    EXPECT_EQ(b[code], 0xC3);
    EXPECT_EQ(Bytes(b.begin() + static_cast<long>(code) + 16, b.begin() + static_cast<long>(code) + 56),
        module(40, 5));
    EXPECT_EQ(b.size(), code + 16 + 64);

    j.title.clear();
    j.module2.clear();
    const Bytes one = BuildZxExport(j).value();
    EXPECT_EQ(one[58], 0); // an empty title is one zero byte
    EXPECT_EQ(one[32], 0);
    EXPECT_EQ(one[33], 0);
}

TEST(ZxExport, SclCatalogueBodyAndChecksum)
{
    const ZxPlayer p = smallPlayer();
    ZxExportJob j = job(ZxExportType::Scl, &p, module(300, 7));
    j.fileName = "song.scl";
    const Bytes b = BuildZxExport(j).value();
    EXPECT_EQ(std::string(b.begin(), b.begin() + 9), std::string("SINCLAIR\x02"));
    EXPECT_EQ(std::string(b.begin() + 9, b.begin() + 18), "zkplayerC");
    EXPECT_EQ(le(b, 18), 0x8000);
    EXPECT_EQ(le(b, 20), 16);
    // A catalogue entry has 14 bytes: name, type, start, length and, last, the sector count. Two
    // entries after the 9-byte head put the bodies at 37, each padded to whole sectors.
    EXPECT_EQ(b[22], 1);
    EXPECT_EQ(std::string(b.begin() + 23, b.begin() + 32), "song    C");
    EXPECT_EQ(le(b, 32), 0x8000 + 16 + 0x20);
    EXPECT_EQ(le(b, 34), 300);
    EXPECT_EQ(b[36], 2);
    ASSERT_EQ(b.size(), 37u + 256 + 512 + 4);
    EXPECT_EQ(b[37], 0xC3);
    EXPECT_EQ(Bytes(b.begin() + 37 + 256, b.begin() + 37 + 256 + 300), module(300, 7));
    uint32_t sum = 0;
    for (size_t i = 0; i + 4 < b.size(); ++i)
        sum += b[i];
    // The last four bytes hold the little-endian sum of everything before them, signature and
    // padding included.
    const size_t c = b.size() - 4;
    EXPECT_EQ(static_cast<uint32_t>(b[c] | b[c + 1] << 8 | b[c + 2] << 16 | b[c + 3] << 24), sum);

    j.module2 = module(10, 8);
    const Bytes pair = BuildZxExport(j).value();
    EXPECT_EQ(std::string(pair.begin() + 9, pair.begin() + 17), "tsplayer");
    // The partner gets no catalogue entry of its own; it is joined to the first module, 300 + 10.
    EXPECT_EQ(le(pair, 34), 310);
}

TEST(ZxExport, TapBlocksAndChecksums)
{
    const ZxPlayer p = smallPlayer();
    ZxExportJob j = job(ZxExportType::Tap, &p, module(50, 9));
    j.fileName = "averylongname.tap";
    const Bytes b = BuildZxExport(j).value();
    // Block 1: player header.
    EXPECT_EQ(le(b, 0), 19);
    EXPECT_EQ(b[2], 0);
    EXPECT_EQ(b[3], 3);
    EXPECT_EQ(std::string(b.begin() + 4, b.begin() + 14), "zkplayer  ");
    EXPECT_EQ(le(b, 14), 16);
    EXPECT_EQ(le(b, 16), 0x8000);
    EXPECT_EQ(le(b, 18), 32768);
    uint8_t x = 0;
    for (size_t i = 2; i < 20; ++i)
        x ^= b[i];
    EXPECT_EQ(b[20], x) << "flag and the 17 header bytes, not the length word";
    // Block 2: the code.
    EXPECT_EQ(le(b, 21), 18);
    EXPECT_EQ(b[23], 0xFF);
    x = 0xFF;
    for (size_t i = 24; i < 40; ++i)
        x ^= b[i];
    EXPECT_EQ(b[40], x);
    // Block 3: module header, named from the file.
    const size_t h = 41;
    EXPECT_EQ(le(b, h), 19);
    EXPECT_EQ(std::string(b.begin() + h + 4, b.begin() + h + 14), "averylongn");
    EXPECT_EQ(le(b, h + 14), 50);
    EXPECT_EQ(le(b, h + 16), 0x8000 + 16 + 0x20);
    // Block 4: the module.
    const size_t d = h + 21;
    // A TAP length word counts the flag, the data and the checksum but not itself: 1 + 50 + 1.
    EXPECT_EQ(le(b, d), 52);
    EXPECT_EQ(b[d + 2], 0xFF);
    EXPECT_EQ(
        Bytes(b.begin() + static_cast<long>(d) + 3, b.begin() + static_cast<long>(d) + 53), module(50, 9));
    EXPECT_EQ(b.size(), d + 54);

    j.fileName = "s.tap";
    j.module2 = module(5, 1);
    const Bytes pair = BuildZxExport(j).value();
    EXPECT_EQ(std::string(pair.begin() + 4, pair.begin() + 14), "tsplayer  ");
    // `h` still points at the module header, because the player's code is 16 bytes here with or
    // without a partner.
    EXPECT_EQ(std::string(pair.begin() + h + 4, pair.begin() + h + 14), "s         ");
}

TEST(ZxExport, LimitsRefuseBeforeAnythingIsWritten)
{
    const ZxPlayer p = smallPlayer();
    // The process id in the name keeps test runs at the same time out of each other's directory.
    const auto dir
        = std::filesystem::temp_directory_path() / ("zx_export_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "old.$c").string();
    {
        std::ofstream(path) << "old";
    }
    // The module with player passes 64 KiB of RAM, or the end of memory from
    // the address: the message, then the sizes.
    ZxExportJob tooBig = job(ZxExportType::Tap, &p, module(65536 - 0x30 + 1, 1));
    // From address 0 the whole 65536 bytes are free, so 48 + 65489 is too big by a single byte.
    tooBig.address = 0;
    Status r = WriteZxExport(tooBig, path);
    EXPECT_EQ(r.message(),
        "Size of module with player exceeds 65536 RAM size.\n"
        "Player 16 bytes code, 32 bytes variables; module 65,489 bytes: 65,537 bytes, 65,536 from 0000 to "
        "FFFF.");
    EXPECT_TRUE(IsZxExportRefusal(r)); // shown under the refusal's caption
    EXPECT_STREQ(ZxRefusalCaption, "Cannot export");
    r = WriteZxExport(job(ZxExportType::Ay, &p, module(0x4000, 1), module(0x3FD1, 2)), path);
    EXPECT_EQ(r.message(),
        "Size of module with player exceeds 65536 RAM size.\n"
        "Player 16 bytes code, 32 bytes variables; modules 32,721 bytes: 32,769 bytes, 32,768 from 8000 to "
        "FFFF.");
    EXPECT_TRUE(IsZxExportRefusal(r));
    // One byte less than the refused pair ends exactly at FFFF and is accepted.
    EXPECT_TRUE(BuildZxExport(job(ZxExportType::Ay, &p, module(0x4000, 1), module(0x3FD0, 2))).ok());
    // Hobeta passes 255 sectors, with and without player.
    ZxExportJob longHobeta = job(ZxExportType::HobetaWithPlayer, &p, module(65280 - 0x30 + 1, 1));
    // 255 sectors are 65280 bytes and this body has 65281. Address 0 leaves room for it in memory,
    // so the sector limit is what refuses it.
    longHobeta.address = 0;
    r = WriteZxExport(longHobeta, path);
    EXPECT_EQ(r.message(), "Size of hobeta file exceeds 255 sectors.");
    r = WriteZxExport(job(ZxExportType::HobetaWithoutPlayer, nullptr, module(65281, 1)), path);
    EXPECT_EQ(r.message(), "Size of hobeta file exceeds 255 sectors.");
    EXPECT_TRUE(IsZxExportRefusal(r));
    {
        std::ifstream in(path);
        std::string s;
        in >> s;
        // The refused exports above left the existing file as it was.
        EXPECT_EQ(s, "old");
    }
    // Too big with the player is still fine without it.
    EXPECT_TRUE(WriteZxExport(job(ZxExportType::HobetaWithoutPlayer, nullptr, module(65280, 1)), path).ok());
    // 65280 bytes would not fit in memory from 0x8000, but without player only the sector limit
    // counts, and this is its largest body.
    EXPECT_EQ(std::filesystem::file_size(path), 17u + 65280);
    // A path that cannot be written: the system's reason, nothing left.
    r = WriteZxExport(job(ZxExportType::Scl, &p, module(10, 1)), (dir / "no" / "x.scl").string());
    // The directory "no" was not created, so the write itself fails.
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.message().find("x.scl"), std::string::npos) << r.message();
    EXPECT_FALSE(IsZxExportRefusal(r)); // the system's failure: the program's caption
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace zk
