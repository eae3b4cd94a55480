/*
 * Builds the Spectrum files that carry compiled modules, with or without a Z80 player, and works
 * out the addresses shown for them. ReadZxPlayer unpacks a player image into code and relocation
 * tables, RelocateZxPlayer moves that code to the job's address, and BuildZxExport checks the size
 * and hands the code to the writer of the chosen format. With a player, memory is laid out as
 * code, variables, first module, second module, and each writer and hint derives its addresses
 * from that order. ZxPlayerForSong walks the compiled modules as the player would, to pick a
 * player image with just the features they use.
 */
#include "formats/zx_export.h"

#include <cstdio>
#include <memory>

#include "core/note_tables.h"
#include "formats/binary_reader.h"
#include "formats/file_io.h"
#include "formats/pt3_layout.h"
#include "players/zx/note_table_pack.h"
#include "players/zx/zx_players.h"

namespace zk {

const char* const ZxRefusalCaption = "Cannot export";
// IsZxExportRefusal recognises a refusal by comparing text with this message and the next, so a
// refusal must carry one of them unchanged as its first line.
const char* const ZxHobetaSizeMessage = "Size of hobeta file exceeds 255 sectors.";
const char* const ZxMemorySizeMessage = "Size of module with player exceeds 65536 RAM size.";

bool IsZxExportRefusal(const Status& status)
{
    // A refusal's first line is its message; more lines name the sizes.
    const std::string& m = status.message();
    const std::string first = m.substr(0, m.find('\n'));
    return !status.ok() && (first == ZxHobetaSizeMessage || first == ZxMemorySizeMessage);
}

std::string GroupedDigits(long n)
{
    // Widening before the negation keeps the lowest value of a 32-bit long in range. The loop
    // works from the right, so the positions still to be visited do not move: 1234567 becomes
    // 1234,567 and then 1,234,567.
    std::string digits = std::to_string(n < 0 ? -static_cast<long long>(n) : n);
    for (size_t i = digits.size(); i > 3; i -= 3)
        digits.insert(i - 3, ",");
    return n < 0 ? "-" + digits : digits;
}

namespace {

constexpr uint32_t kMemorySize = 65536;
constexpr uint32_t kTrailerSize = 16; // the Turbo Sound trailer
constexpr uint32_t kMaxHobetaData = 65280; // 255 sectors
constexpr const char* kProgramText = "Zelvik Tracker II v2.0";

// Only the low 16 bits are shown, so an address past FFFF wraps to the start of memory.
std::string hex4(uint32_t v)
{
    char s[8];
    std::snprintf(s, sizeof s, "%04X", v & 0xFFFF);
    return s;
}

// Low byte first, the Z80's order, used by the Hobeta, SCL and TAP writers; the AY header needs
// put16be instead.
void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8 & 0xFF));
}

void put16be(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 8 & 0xFF));
    out.push_back(static_cast<uint8_t>(v & 0xFF));
}

void append(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

void appendText(std::vector<uint8_t>& out, const std::string& s)
{
    out.insert(out.end(), s.begin(), s.end());
}

// Only ever lengthens: a buffer already at or past the size is left as it is.
void padTo(std::vector<uint8_t>& out, size_t size)
{
    if (out.size() < size)
        out.resize(size, 0);
}

// 257 bytes become 512, while 256 stay 256 and 0 stays 0. The padding made with this must agree
// with the count from sectors().
size_t roundToSector(size_t n)
{
    return (n + 255) / 256 * 256;
}

uint8_t sectors(uint32_t n)
{
    return static_cast<uint8_t>(n / 256 + (n % 256 ? 1 : 0));
}

// The output name less its last `cut` characters, at most `width`, blank-padded.
std::string diskName(const std::string& fileName, size_t cut, size_t width)
{
    // "song.$c" with a cut of 3 and a width of 8 gives "song" and four blanks. A name no longer
    // than the cut gives blanks only.
    std::string s = fileName.size() > cut ? fileName.substr(0, fileName.size() - cut) : std::string();
    s.resize(std::min(s.size(), width));
    s.resize(width, ' ');
    return s;
}

std::vector<uint8_t> modules(const ZxExportJob& job)
{
    // The second module follows the first with no gap; the second module's address is computed
    // elsewhere as the first one's plus its length.
    std::vector<uint8_t> m = job.module1;
    append(m, job.module2);
    return m;
}

std::vector<uint8_t> hobeta(const ZxExportJob& job, const std::vector<uint8_t>& body, uint32_t d)
{
    // The header is 17 bytes: name 8, type 1, address 2, length 2, size in whole sectors 2,
    // checksum 2. The body follows, filled with zeros to a full sector.
    std::vector<uint8_t> out;
    appendText(out, diskName(job.fileName, 3, 8));
    out.push_back(job.type == ZxExportType::HobetaWithPlayer ? 'C' : 'm');
    put16(out, job.address);
    put16(out, d);
    // A multiple of 256, so its low byte is 0 and its high byte is the sector count. The 65280
    // byte limit checked by the caller keeps it within 16 bits.
    const uint32_t s = static_cast<uint32_t>(roundToSector(d));
    put16(out, s);
    // The checksum covers the 15 bytes written so far, so it must be taken before anything else is
    // appended. 105 is the sum of the byte positions 0 to 14.
    uint32_t sum = 0;
    for (uint8_t b : out)
        sum += b;
    put16(out, (sum * 257 + 105) & 0xFFFF);
    append(out, body);
    padTo(out, 17 + s);
    return out;
}

std::vector<uint8_t> ayFile(const ZxExportJob& job, const std::vector<uint8_t>& code)
{
    // The lengths of the texts, code and modules are needed first, because the header points
    // forward to data that is appended only after it.
    const uint32_t t = static_cast<uint32_t>(job.title.size()), w = static_cast<uint32_t>(job.author.size());
    const uint32_t p = static_cast<uint32_t>(std::char_traits<char>::length(kProgramText));
    const uint32_t l = job.player->codeLength, v = job.player->varsLength;
    const uint32_t m1 = static_cast<uint32_t>(job.module1.size()),
                   m2 = static_cast<uint32_t>(job.module2.size());
    const uint32_t a = job.address;
    // The second module's address goes into the song's register bytes, high byte first; 0 stands
    // for a single module.
    const uint32_t second = job.module2.empty() ? 0 : (a + l + v + m1) & 0xFFFF;
    std::vector<uint8_t> out;
    appendText(out, "ZXAYEMUL");
    out.push_back(0); // file version
    out.push_back(0); // player version
    put16be(out, 0); // no special player
    // AY pointers are relative to their own place in the file. This one stands at byte 12 and the
    // title starts at 58, so the author, after the title and its zero, is at 59 + t = 12 + t + 47.
    // Adding or moving a header field changes these constants.
    put16be(out, t + 47); // author
    put16be(out, t + w + 46); // misc
    out.push_back(0); // songs - 1
    out.push_back(0); // first song
    put16be(out, 2); // song table
    put16be(out, 38); // song name
    put16be(out, 2); // song data
    for (uint8_t c = 0; c < 4; ++c)
        out.push_back(c);
    // Longer songs are held at 65535 frames; cutting to 16 bits instead would turn 65537 frames
    // into 1.
    put16be(out, std::min<uint32_t>(job.songFrames, 65535));
    put16be(out, 0); // fade
    out.push_back(static_cast<uint8_t>(second >> 8));
    out.push_back(static_cast<uint8_t>(second & 0xFF));
    put16be(out, 4); // points
    put16be(out, 8); // addresses
    put16be(out, a); // stack
    put16be(out, a); // init
    put16be(out, (a + ZxPlayOffset) & 0xFFFF); // interrupt
    // Two memory blocks follow, each as address, length and pointer: the code, then both modules
    // as one block. The variables between them take up addresses but no bytes in the file.
    put16be(out, a);
    put16be(out, l);
    put16be(out, t + w + p + 13);
    put16be(out, (a + l + v) & 0xFFFF);
    put16be(out, m1 + m2);
    // The modules lie l bytes after the code, but this pointer stands 6 bytes after the code's
    // pointer, hence + l - 6.
    put16be(out, (t + w + p + 13 + l - 6) & 0xFFFF);
    // A zero address ends the list of blocks.
    put16be(out, 0);
    // The order and the closing zero of each text are part of the pointer sums above.
    for (const std::string& s : { job.title, job.author, std::string(kProgramText) }) {
        appendText(out, s);
        out.push_back(0);
    }
    append(out, code);
    append(out, modules(job));
    return out;
}

std::vector<uint8_t> sclFile(const ZxExportJob& job, const std::vector<uint8_t>& code)
{
    const bool two = !job.module2.empty();
    const uint32_t l = job.player->codeLength, v = job.player->varsLength;
    const uint32_t m = static_cast<uint32_t>(job.module1.size() + job.module2.size());
    std::vector<uint8_t> out;
    // The signature and the number of files come first, then one 14-byte entry per file, then the
    // data. The entries carry no data offset, so the data must keep their order and fill exactly
    // the sectors they name.
    appendText(out, "SINCLAIR");
    out.push_back(2);
    appendText(out, two ? "tsplayer" : "zkplayer");
    out.push_back('C');
    put16(out, job.address);
    put16(out, l);
    out.push_back(sectors(l));
    appendText(out, diskName(job.fileName, 4, 8));
    out.push_back('C');
    // The modules' start address leaves room for the variables, which are not stored on the disk.
    put16(out, (job.address + l + v) & 0xFFFF);
    put16(out, m);
    out.push_back(sectors(m));
    // Code of 1612 bytes is entered as 7 sectors and padded to 1792 bytes, so that the modules
    // begin on a sector of their own. The second padding fills their last sector.
    std::vector<uint8_t> body = code;
    padTo(body, roundToSector(body.size()));
    append(body, modules(job));
    padTo(body, roundToSector(body.size()));
    append(out, body);
    // A 32-bit sum of every byte before it, the signature included, stored low byte first.
    uint32_t sum = 0;
    for (uint8_t b : out)
        sum += b;
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(sum >> (8 * i)));
    return out;
}

void tapBlocks(
    std::vector<uint8_t>& out, const std::string& name, uint16_t start, const std::vector<uint8_t>& data)
{
    // A file on tape is a header block and a data block. Each begins with its 16-bit length, which
    // counts the flag and the closing XOR byte: 1 + 17 + 1 = 19 for the header.
    std::vector<uint8_t> header;
    header.push_back(0); // flag: header
    header.push_back(3); // code
    appendText(header, diskName(name, 0, 10));
    put16(header, static_cast<uint32_t>(data.size()));
    put16(header, start);
    put16(header, 32768);
    uint8_t x = 0;
    for (uint8_t b : header)
        x ^= b;
    header.push_back(x);
    put16(out, 19);
    append(out, header);
    put16(out, static_cast<uint32_t>(data.size() + 2));
    out.push_back(0xFF);
    append(out, data);
    // The XOR covers the flag too; it starts at FF because that byte went straight to the output
    // and is not in data.
    x = 0xFF;
    for (uint8_t b : data)
        x ^= b;
    out.push_back(x);
}

std::vector<uint8_t> tapFile(const ZxExportJob& job, const std::vector<uint8_t>& code)
{
    const bool two = !job.module2.empty();
    std::vector<uint8_t> out;
    tapBlocks(out, two ? "tsplayer" : "zkplayer", job.address, code);
    const uint32_t moduleAddress = job.address + job.player->codeLength + job.player->varsLength;
    // The last 4 characters of the file name are cut here; tapBlocks then calls diskName with a
    // cut of 0, which leaves the ten characters unchanged.
    tapBlocks(out, diskName(job.fileName, 4, 10), static_cast<uint16_t>(moduleAddress), modules(job));
    return out;
}

// Bytes of a pattern line's commands that follow the line's end, by the
// stream's command code (1..9).
constexpr int kCommandBytes[10] = { 0, 3, 5, 1, 1, 2, 0, 0, 3, 1 };
// A line holds a handful of commands; a stream that goes on longer is broken.
constexpr int kMaxLineBytes = 64;
// Line steps of one pattern: 256 lines, each skip at most 256 lines.
constexpr int kMaxPatternSteps = 256 * 256;
// Lines read in the whole song: 256 positions of 256 lines in 3 channels,
// with room to spare; a stream that reads more is broken.
constexpr long kMaxSongLines = 1L << 20;

// A channel's place in its pattern: the address of the next byte, the number of lines each read
// lasts, and the steps left until the next read. Both counts start at 1, so the first step reads a
// line from each channel.
struct StreamChannel {
    uint16_t at = 0;
    int skip = 1, count = 1;
};

// Reads one line of a channel's stream as the player does; adds the
// features its command needs; false when the line does not end.
bool readLine(const ModuleImage& m, StreamChannel& c, unsigned& features)
{
    // The command byte comes before the end of the line and its parameters after it, so the code
    // is kept until the end is found.
    int command = 0;
    for (int n = 0; n < kMaxLineBytes; ++n) {
        const uint8_t b = m.u8(c.at);
        c.at = ModuleImage::wrap(c.at + 1);
        // Operand bytes are stepped over so that they are not taken for codes. A byte that no
        // branch below matches has none, and the scan goes on.
        int extra = 0;
        bool end = false;
        if (b >= 0x01 && b <= 0x0F)
            command = b;
        else if (b == 0x10 || b >= 0xF0)
            extra = 1; // the sample byte
        else if (b >= 0x11 && b <= 0x1F)
            extra = 3; // envelope period, sample byte
        else if (b == 0xB1)
            c.skip = m.u8(c.at), extra = 1;
        else if (b >= 0xB2 && b <= 0xBF)
            extra = 2; // envelope period
        else if ((b >= 0x50 && b < 0xB0) || b == 0xC0 || b == 0xD0)
            end = true;
        c.at = ModuleImage::wrap(c.at + extra);
        if (!end)
            continue;
        if (command == 1 || command == 2)
            features |= ZxToneSlides;
        else if (command == 5)
            features |= ZxOnOff;
        else if (command == 8)
            features |= ZxEnvelopeSlides;
        // Codes 10 to 15 are outside the table and take no parameter bytes. Command 2, for
        // example, moves the cursor on by 5, to the first byte of the next line.
        if (command < 10)
            c.at = ModuleImage::wrap(c.at + kCommandBytes[command]);
        return true;
    }
    return false;
}

// The features a compiled module's patterns use, walked as the player walks
// them: each position's pattern, its channels read line by line with their
// skips until the first channel's stream ends. False for a broken module.
bool songFeatures(const ModuleImage& m, unsigned& features)
{
    const uint16_t patterns = m.u16(pt3::PatternTableAt);
    // Counted over the whole song, unlike the steps, which start again at each position. Addresses
    // wrap, so without these two limits a broken module could keep the walk going without end.
    long lines = 0;
    for (int pos = pt3::PositionsAt; pos < pt3::PositionsAt + 256 && m.u8(pos) != 0xFF; ++pos) {
        StreamChannel ch[3];
        // The position byte counts words in the pattern table, not patterns: a byte of 6 takes the
        // three stream addresses at offsets 12, 14 and 16.
        for (int i = 0; i < 3; ++i)
            ch[i].at = m.u16(patterns + 2 * m.u8(pos) + 2 * i);
        int steps = 0;
        // The first channel alone decides the pattern's end: it must be due for a read and have a
        // zero byte next. The test comes before the counts go down, so no channel reads past that
        // point.
        while (!(ch[0].count == 1 && m.u8(ch[0].at) == 0)) {
            if (++steps > kMaxPatternSteps)
                return false;
            for (StreamChannel& c : ch)
                if (--c.count == 0) {
                    if (++lines > kMaxSongLines || !readLine(m, c, features))
                        return false;
                    // A skip of 0 counts as 256, as a byte counter that is decremented before it
                    // is tested would.
                    c.count = c.skip ? c.skip : 256; // the player's count is a byte
                }
        }
    }
    return true;
}

// The features the module's samples use: every tick of each sample, of
// its length (a tick past it is never played).
void sampleFeatures(const ModuleImage& m, unsigned& features)
{
    for (int n = 0; n < 32; ++n) {
        // A zero pointer marks a sample that the module does not hold.
        const uint16_t at = m.u16(pt3::SamplePointers + 2 * n);
        if (at == 0)
            continue;
        const int length = m.u8(at + 1);
        for (int t = 0; t < length; ++t) {
            // Ticks are 4 bytes each and start 2 bytes into the sample, after the byte at +1 that
            // holds the length: tick 3 has its flags at +14 and its levels at +15.
            const uint8_t flags = m.u8(at + 2 + 4 * t), levels = m.u8(at + 3 + 4 * t);
            if (levels & 0x40)
                features |= ZxToneSums;
            if (flags & 0x80)
                features |= ZxAmplitudeSlides;
        }
    }
}

// The song's block of a song-built player for one compiled module, and the
// features it uses; false when the module cannot be read so.
bool songBlock(std::span<const uint8_t> bytes, std::vector<uint8_t>& block, unsigned& features)
{
    // The header up to the position list must be there before any field is read, and the image
    // must hold the whole module.
    if (bytes.size() <= pt3::PositionsAt || bytes.size() > ModuleImage::Capacity)
        return false;
    auto m = std::make_unique<ModuleImage>();
    m->load(bytes.data(), bytes.size());
    if (!songFeatures(*m, features))
        return false;
    sampleFeatures(*m, features);
    // Built apart, so that block gains nothing from a module that fails. The features may already
    // have changed by then; both callers drop them on failure.
    std::vector<uint8_t> b;
    b.push_back(static_cast<uint8_t>(pt3::HeaderFeaturesLevel(
        m->matches(0, pt3::ProTrackerPrefix), m->u8(pt3::VersionDigit), m->matches(0, "Zelvik Tracker II"))));
    if (!PackZxNoteTable(noteTable(m->u8(pt3::NoteTableAt)), b) || b.size() > ZxSongBlockSize)
        return false;
    // Zeros fill the block to its fixed size, which puts a second module's block at exactly
    // ZxSongBlockSize. The size test above must come first, or resize would cut a longer block
    // short.
    b.resize(ZxSongBlockSize, 0);
    append(block, b);
    return true;
}

ZxPlayer loadBuiltin(bool twoChips)
{
    ZxPlayer p;
    ReadZxPlayer(ZxPlayerImage(twoChips), p);
    return p;
}

} // namespace

bool ReadZxPlayer(std::span<const uint8_t> bytes, ZxPlayer& player)
{
    // Four bytes hold the two lengths that start the image.
    if (bytes.size() < 4 || bytes.size() > ModuleImage::Capacity)
        return false;
    auto image = std::make_unique<ModuleImage>();
    image->load(bytes.data(), bytes.size());
    const size_t size = bytes.size();
    ImageCursor at(*image, 0);
    // Clears what an earlier read left, since the tables below are appended to. After a false
    // return the player may be partly filled.
    player = ZxPlayer {};
    player.codeLength = at.u16();
    player.varsLength = at.u16();
    const uint32_t l = player.codeLength;
    // Tested before the copy, which would otherwise read past the end of the bytes.
    if (4 + l > size)
        return false;
    player.code.assign(bytes.begin() + 4, bytes.begin() + 4 + l);
    at.seek(static_cast<uint16_t>(4 + l));
    // Follows the cursor's place in the image so that word() can compare it with the size before
    // each read.
    size_t pos = 4 + l;
    // Three tables of offsets into the code follow it: of words, of low
    // bytes, and of high bytes each with the value it is the high byte of.
    // Each table ends with an offset whose bytes would lie past the code; a
    // table that runs off the image is a cut-short image.
    auto word = [&](uint16_t& w) {
        if (pos + 2 > size)
            return false;
        w = at.u16();
        pos += 2;
        return true;
    };
    auto table = [&](uint32_t width, auto add) {
        for (uint16_t o = 0; word(o);) {
            // With 1612 bytes of code, 1611 ends the table of words, whose last valid offset is
            // 1610, and 1612 ends a table of bytes. So each stored offset lies wholly inside the
            // code, and RelocateZxPlayer relies on that.
            if (o + width > l)
                return true;
            if (!add(o))
                return false;
        }
        return false;
    };
    auto words = [&](uint16_t o) {
        player.words.push_back(o);
        return true;
    };
    auto lowBytes = [&](uint16_t o) {
        player.lowBytes.push_back(o);
        return true;
    };
    auto highBytes = [&](uint16_t o) {
        // Each high byte entry is two words, offset and value; the closing offset has no value
        // after it.
        uint16_t value = 0;
        if (!word(value))
            return false;
        player.highBytes.emplace_back(o, value);
        return true;
    };
    // The tables lie one after another in the image, so this order of reading is fixed; the first
    // failure stops the rest.
    return table(2, words) && table(1, lowBytes) && table(1, highBytes);
}

const ZxPlayer& BuiltinZxPlayer(bool twoChips)
{
    // Both players are read on the first call and kept until the program ends, so the returned
    // reference can be held.
    static const ZxPlayer one = loadBuiltin(false), two = loadBuiltin(true);
    return twoChips ? two : one;
}

unsigned ZxSongFeatures(std::span<const uint8_t> module1, std::span<const uint8_t> module2)
{
    std::vector<uint8_t> blocks;
    unsigned features = 0;
    // Both modules add to one set of features, as a single player serves them. A module that
    // cannot be read gives the full set.
    if (!songBlock(module1, blocks, features) || (!module2.empty() && !songBlock(module2, blocks, features)))
        return ZxAllFeatures;
    return features;
}

ZxPlayer ZxPlayerForSong(std::span<const uint8_t> module1, std::span<const uint8_t> module2)
{
    const bool two = !module2.empty();
    std::vector<uint8_t> blocks;
    unsigned features = 0;
    if (!songBlock(module1, blocks, features) || (two && !songBlock(module2, blocks, features)))
        return BuiltinZxPlayer(two);
    for (const ZxSongPlayerImage& s : ZxSongPlayerImages()) {
        ZxPlayer p;
        // The features must match exactly; an image with more than the song needs is passed over
        // too. If none fits, the built-in player is returned.
        if (s.twoChips != two || s.features != features || !ReadZxPlayer(s.image, p)
            || s.block + blocks.size() > p.code.size())
            continue;
        // The blocks overwrite the place kept for them inside the code, so its length and the
        // relocation offsets stay valid.
        std::copy(blocks.begin(), blocks.end(), p.code.begin() + s.block);
        return p;
    }
    return BuiltinZxPlayer(two);
}

Status CheckZxFit(const ZxExportJob& job)
{
    if (job.type == ZxExportType::HobetaWithoutPlayer)
        return {};
    // A missing player counts as 0 bytes in the message but is still refused, so after a success
    // the callers may dereference job.player for types that have one.
    const uint32_t l = job.player ? job.player->codeLength : 0, v = job.player ? job.player->varsLength : 0;
    const uint32_t m = static_cast<uint32_t>(job.module1.size() + job.module2.size());
    // From C000 there are 65536 - 49152 = 16384 bytes; a job of exactly that size fits.
    const uint32_t room = kMemorySize - job.address;
    if (job.player && l + v + m <= room)
        return {};
    std::string sizes = "Player " + GroupedDigits(l) + " bytes code, " + GroupedDigits(v)
        + " bytes variables; " + (job.module2.empty() ? "module " : "modules ") + GroupedDigits(m)
        + " bytes: " + GroupedDigits(l + v + m) + " bytes, " + GroupedDigits(room) + " from "
        + hex4(job.address) + " to FFFF.";
    return Status::Failure(std::string(ZxMemorySizeMessage) + "\n" + sizes);
}

std::vector<uint8_t> RelocateZxPlayer(const ZxPlayer& player, uint16_t address, bool noLoop)
{
    // Works on a copy, so one player can be placed at many addresses. Its code is stored as if it
    // began at 0, and the address is added to each listed place.
    std::vector<uint8_t> code = player.code;
    for (uint16_t o : player.words) {
        const uint16_t w = static_cast<uint16_t>((code[o] | code[o + 1u] << 8) + address);
        code[o] = static_cast<uint8_t>(w);
        code[o + 1u] = static_cast<uint8_t>(w >> 8);
    }
    for (uint16_t o : player.lowBytes)
        code[o] = static_cast<uint8_t>(code[o] + (address & 0xFF));
    // A high byte alone cannot show the carry from its low half, so the whole value is kept. 01F0
    // moved to C020 is C210, high byte C2, while 01 + C0 would give C1.
    for (const auto& [o, value] : player.highBytes)
        code[o] = static_cast<uint8_t>((value + address) >> 8);
    // Bit 0 of the setup byte makes the player play once; the other bits are kept.
    if (noLoop && code.size() > ZxSetupOffset)
        code[ZxSetupOffset] |= 1;
    return code;
}

const char* ZxExportExtension(ZxExportType type)
{
    // Indexed by the enum's value, so the order must follow ZxExportType. A value outside the list
    // gives the first name.
    static const char* const names[] = { "$c", "$m", "ay", "scl", "tap" };
    const int i = static_cast<int>(type);
    return names[i >= 0 && i < 5 ? i : 0];
}

uint32_t ZxTotalSize(
    ZxExportType type, uint32_t playerLength, uint32_t varsLength, uint32_t module1, uint32_t module2)
{
    if (type == ZxExportType::HobetaWithoutPlayer)
        return module1 + module2 + kTrailerSize;
    return playerLength + varsLength + module1 + module2;
}

uint16_t ClampZxAddress(uint32_t entered, uint32_t totalSize)
{
    // Wraps the entry to 16 bits, then moves it down just far enough for the end to fit: F000 with
    // 2000 bytes becomes E000. A total of 65536 bytes or more leaves only address 0.
    uint32_t a = entered % kMemorySize;
    if (a + totalSize > kMemorySize)
        a = totalSize >= kMemorySize ? 0 : kMemorySize - totalSize;
    return static_cast<uint16_t>(a);
}

ZxHints ComputeZxHints(ZxExportType type, uint32_t enteredAddress, uint32_t playerLength, uint32_t varsLength,
    uint32_t module1, uint32_t module2)
{
    ZxHints h;
    const uint32_t z = ZxTotalSize(type, playerLength, varsLength, module1, module2);
    h.maxAddress = hex4(z >= kMemorySize ? 0 : kMemorySize - z);
    h.address = ClampZxAddress(enteredAddress, z);
    // The hints below start from the clamped address, not the entered one. At C000, with 0600
    // bytes of code and 0200 of variables, the variables are at C600 and the module at C800.
    const uint32_t a = h.address;
    const bool two = module2 != 0;
    h.moduleLength = hex4(module1);
    h.module2Length = two ? hex4(module2) : "----";
    h.position = "(----)";
    if (type == ZxExportType::HobetaWithoutPlayer) {
        h.init = h.play = h.mute = h.playerLength = h.varsAddress = h.varsLength = "----";
        h.setup = "(----)";
        h.moduleAddress = hex4(a);
        h.module2Address = two ? hex4(a + module1) : "----";
    } else {
        h.init = hex4(a);
        h.play = hex4(a + ZxPlayOffset);
        h.mute = hex4(a + ZxMuteOffset);
        h.setup = "(" + hex4(a + ZxSetupOffset) + ")";
        // The position address is given for a single module only; a pair keeps the dashes.
        if (!two)
            h.position = "(" + hex4(a + ZxPositionOffset) + ")";
        h.varsAddress = hex4(a + playerLength);
        h.varsLength = hex4(varsLength);
        h.playerLength = hex4(playerLength);
        h.moduleAddress = hex4(a + playerLength + varsLength);
        h.module2Address = two ? hex4(a + playerLength + varsLength + module1) : "----";
    }
    return h;
}

Result<std::vector<uint8_t>> BuildZxExport(const ZxExportJob& job)
{
    const uint32_t m1 = static_cast<uint32_t>(job.module1.size()),
                   m2 = static_cast<uint32_t>(job.module2.size());
    const bool two = m2 != 0;
    if (job.type == ZxExportType::HobetaWithoutPlayer) {
        std::vector<uint8_t> body = modules(job);
        // The trailer gives each module's type and length and ends in a mark of its own: 4 + 2 + 4
        // + 2 + 4 = 16 bytes. It counts towards the sector limit below.
        if (two) {
            appendText(body, "PT3!");
            put16(body, m1);
            appendText(body, "PT3!");
            put16(body, m2);
            appendText(body, "02TS");
        }
        const uint32_t d = static_cast<uint32_t>(body.size());
        if (d == 0 || d > kMaxHobetaData)
            return Status::Failure(ZxHobetaSizeMessage);
        return hobeta(job, body, d);
    }
    // Must come before job.player is used, because this check also refuses a job without one.
    if (Status fit = CheckZxFit(job); !fit.ok())
        return fit;
    const uint32_t l = job.player->codeLength, v = job.player->varsLength;
    const std::vector<uint8_t> code = RelocateZxPlayer(*job.player, job.address, job.noLoop);
    switch (job.type) {
    case ZxExportType::HobetaWithPlayer: {
        // A second limit: 65300 bytes from address 0 fit in memory but not in 255 sectors.
        const uint32_t d = l + v + m1 + m2;
        if (d == 0 || d > kMaxHobetaData)
            return Status::Failure(ZxHobetaSizeMessage);
        std::vector<uint8_t> body = code;
        // This file loads as one piece, so the variables are written out as zeros to bring the
        // modules to the address after them. The other formats load code and modules separately
        // and leave them out.
        body.resize(body.size() + v, 0);
        append(body, modules(job));
        return hobeta(job, body, d);
    }
    case ZxExportType::Ay:
        return ayFile(job, code);
    case ZxExportType::Scl:
        return sclFile(job, code);
    default:
        return tapFile(job, code);
    }
}

Status WriteZxExport(const ZxExportJob& job, const std::string& path)
{
    // The whole file is built in memory first, so a refused job leaves the path untouched.
    const Result<std::vector<uint8_t>> bytes = BuildZxExport(job);
    if (!bytes.ok())
        return bytes.status();
    return WriteFileAtomically(
        path, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

} // namespace zk
