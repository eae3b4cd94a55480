/*
 * Builds an Atari ST tune file in memory from a 68000 player image and a module. BuildSndhFile
 * checks the image, timer rate, chip clock and year and compiles the module before it assembles
 * anything, so a failure returns only its message. It then lays down the header bytes, the tags,
 * the rest of the image and the PT3 data. The length of the tags is known only then, and it
 * decides how far the clock word and the branch targets move. The conversions beside it keep no
 * shared state.
 */
#include "formats/sndh_export.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/rounding.h"
#include "core/song_time.h"
#include "formats/module_loader.h"
#include "formats/pt3_writer.h"

namespace zk {

const char* const SndhConverterName = "Zelvik Tracker II v2.0";

namespace {

constexpr size_t HeaderStart = 16; // branches and "SNDH"
constexpr size_t MaxYearLength = 64;
constexpr int MaxRate = 255;

bool isControl(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

// Tag text without the bytes that would end or break a zero-terminated
// string, and without surrounding blanks.
std::string tagText(std::string_view text)
{
    // Control bytes go first, so blanks behind them are trimmed too: a tab, " 1992 " and a line
    // feed give "1992". When nothing is left the result is empty, and BuildSndhFile omits the tag.
    std::string out;
    for (unsigned char c : text)
        if (!isControl(c))
            out += static_cast<char>(c);
    const size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

void putTag(std::vector<uint8_t>& out, const char* tag, std::string_view text)
{
    out.insert(out.end(), tag, tag + std::strlen(tag));
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

// Thousandths of Hz as "48.828".
std::string hertzText(int milliHertz)
{
    std::string frac = std::to_string(std::abs(milliHertz) % 1000);
    return (milliHertz < 0 ? "-" : "") + std::to_string(std::abs(milliHertz) / 1000) + "."
        + std::string(3 - frac.size(), '0') + frac;
}

bool validImage(std::span<const uint8_t> image)
{
    // The least size is the 16 header bytes, "HDNS" and the clock word, 22 bytes. An odd size
    // would put that last word on an odd offset.
    if (image.size() < HeaderStart + 6 || image.size() % 2)
        return false;
    for (size_t at : { 0, 4, 8 })
        if (image[at] != 0x60 || image[at + 1] != 0x00)
            return false;
    return std::memcmp(image.data() + 12, "SNDH", 4) == 0 && std::memcmp(image.data() + 16, "HDNS", 4) == 0;
}

} // namespace

int SndhTimerRate(int interruptFreq)
{
    return interruptFreq <= 0 ? 0 : static_cast<int>(roundDivide(interruptFreq, 1000));
}

int SndhSeconds(int64_t ticks, int rate)
{
    if (rate <= 0 || ticks <= 0)
        return 0;
    // The cap comes before the narrowing, as TIME has two bytes. 9000 ticks at 49 Hz give 184.
    return static_cast<int>(std::min<int64_t>(roundDivide(ticks, rate), 65535));
}

SndhYear CleanSndhYear(std::string_view text)
{
    std::string year = tagText(text);
    if (year.size() > MaxYearLength)
        return Status::Failure("The year of release may have at most 64 characters.");
    return year;
}

uint16_t SndhClockWord(int chipFreq)
{
    if (chipFreq <= 0)
        return 0;
    // 1750000 gives 17500. 49 Hz comes to 0 and 6553550 Hz to 65536, so both ends return the 0
    // that BuildSndhFile refuses.
    const int64_t word = (static_cast<int64_t>(chipFreq) + 50) / 100;
    return word > 0xFFFF ? 0 : static_cast<uint16_t>(word);
}

uint32_t SndhConvertPeriod(uint32_t period, uint16_t clockWord, uint32_t max)
{
    if (clockWord == 0)
        return std::min(period, max);
    // With clock word 17500 a period of 428 becomes (8560000 + 8750) / 17500 = 489, and 4000
    // becomes 4571, which the tone limit cuts to 4095.
    const uint64_t converted = (static_cast<uint64_t>(period & 0xFFFF) * 20000 + clockWord / 2) / clockWord;
    return static_cast<uint32_t>(std::min<uint64_t>(converted, max));
}

std::string SndhFileName(const std::string& chosen)
{
    const size_t slash = chosen.find_last_of("/\\");
    const size_t dot = chosen.find_last_of('.');
    std::string ext;
    // The dot must come after the last slash: "a.b/tune" has no extension and becomes
    // "a.b/tune.sndh".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        ext = chosen.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".snd")
        return chosen + "h";
    if (ext == ".sndh")
        return chosen;
    return chosen + ".sndh";
}

SndhFile BuildSndhFile(std::span<const uint8_t> playerImage, const TModule& module, const SndhSettings& s)
{
    if (!validImage(playerImage))
        return Status::Failure("The SNDH player image is damaged.");
    const int rate = SndhTimerRate(s.interruptFreq);
    if (rate < 1 || rate > MaxRate)
        return Status::Failure("Cannot save in SNDH: the interrupt frequency (Interrupt_Freq) of "
            + hertzText(s.interruptFreq) + " Hz rounds to " + std::to_string(rate)
            + " Hz; the SNDH timer rate must be 1 to 255 Hz.");
    const uint16_t clock = SndhClockWord(s.chipFreq);
    if (clock == 0)
        return Status::Failure("Cannot save in SNDH: the chip frequency (AY_Freq) of "
            + std::to_string(s.chipFreq) + " Hz is outside what the ST player converts (50 Hz to 6.5 MHz).");
    const SndhYear year = CleanSndhYear(s.year);
    if (!year.ok())
        return year.status();
    std::vector<uint8_t> pt3;
    if (!CompilePT3Module(pt3, module))
        return Status::Failure(PT3SizeLimitMessage);

    std::vector<uint8_t> out;
    out.assign(playerImage.begin(), playerImage.begin() + HeaderStart);
    if (const std::string title = tagText(module.Title); !title.empty())
        putTag(out, "TITL", title);
    if (const std::string author = tagText(module.Author); !author.empty())
        putTag(out, "COMM", author);
    putTag(out, "CONV", SndhConverterName);
    if (!year->empty())
        putTag(out, "YEAR", *year);
    putTag(out, "TC", std::to_string(rate));
    const int seconds = SndhSeconds(SongLength(module), rate);
    // TIME takes two binary bytes, high byte first, and no closing zero, so putTag does not fit:
    // 184 is 00 B8.
    const uint8_t time[]
        = { 'T', 'I', 'M', 'E', static_cast<uint8_t>(seconds >> 8), static_cast<uint8_t>(seconds & 0xFF) };
    out.insert(out.end(), std::begin(time), std::end(time));
    // The 68000 fetches instructions from even addresses only, so the player code must move by an
    // even number of bytes.
    if ((out.size() - HeaderStart) % 2)
        out.push_back(0);
    const size_t tags = out.size() - HeaderStart;

    // Image byte i (from 16 on) lands at file offset i + tags.
    out.insert(out.end(), playerImage.begin() + HeaderStart, playerImage.end());
    out[tags + playerImage.size() - 2] = static_cast<uint8_t>(clock >> 8);
    out[tags + playerImage.size() - 1] = static_cast<uint8_t>(clock & 0xFF);
    out.insert(out.end(), pt3.begin(), pt3.end());

    // The displacements are relative to the branches, which stay in place while their targets move
    // by the length of the tags: 0x0100 with 60 bytes of tags becomes 0x013C.
    for (size_t at : { 2, 6, 10 }) {
        const uint16_t d = static_cast<uint16_t>(((playerImage[at] << 8) | playerImage[at + 1]) + tags);
        out[at] = static_cast<uint8_t>(d >> 8);
        out[at + 1] = static_cast<uint8_t>(d & 0xFF);
    }
    return out;
}

} // namespace zk
