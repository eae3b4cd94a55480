// Structure-aware fuzz target of the text module reader: the mutator works
// on lines, not bytes. It keeps the input a text of sections and key lines,
// so the reader's deeper rules (ranges, sample and pattern structure, pairs)
// are reached instead of its first "Module not found". Each input goes
// through the loader like every other target and through the text round trip.
#include <array>
#include <random>
#include <string>
#include <vector>

#include "formats/text_module.h"
#include "fuzz/fuzz_common.h"
#include "fuzz/text_checks.h"

// libFuzzer supplies this function: it mutates the bytes in place and returns the new size, at
// most maxSize.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

using Lines = std::vector<std::string>;

// Cuts at '\n' and drops one '\r' before it, so LF and CRLF inputs give the same lines. Empty
// lines inside the text are kept: "a\r\n\r\nb" gives "a", "" and "b".
Lines splitLines(const uint8_t* data, size_t size)
{
    Lines lines;
    std::string cur;
    for (size_t i = 0; i < size; ++i) {
        char c = static_cast<char>(data[i]);
        if (c == '\n') {
            if (!cur.empty() && cur.back() == '\r')
                cur.pop_back();
            lines.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    // A last line without a newline still counts, and here a trailing '\r' stays part of it.
    if (!cur.empty())
        lines.push_back(cur);
    return lines;
}

// Ends every line with CRLF, the last one too, so the text can grow with no mutation at all: the 3
// bytes "a\nb" come back as 6.
std::string joinLines(const Lines& lines)
{
    std::string out;
    for (const auto& l : lines)
        out += l + "\r\n";
    return out;
}

// Lines the reader knows, with numbers the mutator varies.
std::string grammarLine(std::mt19937& rng)
{
    // Gives 0 to n - 1; n must be above zero.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    static const std::array<const char*, 10> keys
        = { "Title=", "Author=", "Speed=", "NoteTable=", "Version=3.",
              "ZelvikTrackerII=", "ChipFreq=", "PlayOrder=", "Noise=", "Colors=" };
    static const std::array<const char*, 12> notes
        = { "C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-" };
    const std::string hex = "0123456789ABCDEF";
    auto hexDigit = [&] { return hex[static_cast<size_t>(pick(16))]; };
    switch (pick(9)) {
    case 0:
        return "[Module]";
    case 1:
        return "[Pattern" + std::to_string(pick(90)) + "]";
    case 2:
        // Gives 0 to 33, a little past the 32 samples a PT3 file has room for; the ornament
        // numbers below likewise run to 17, past its 16.
        return "[Sample" + std::to_string(pick(34)) + "]";
    case 3:
        return "[Ornament" + std::to_string(pick(18)) + "]";
    case 4: {
        std::string k = keys[static_cast<size_t>(pick(static_cast<int>(keys.size())))];
        if (k == "PlayOrder=") {
            std::string v;
            // Counting down gives one to six entries, and a nonzero i puts a comma after all but
            // the last, as in "5,L12,0". Several entries may carry the loop mark.
            for (int i = pick(6); i >= 0; --i)
                v += (pick(4) == 0 ? "L" : "") + std::to_string(pick(90)) + (i ? "," : "");
            return k + v;
        }
        if (k == "Noise=")
            return k + (pick(2) ? "HEX" : "DEC");
        // The remaining keys get a number, Title= included: one time in four 0 to 99999999,
        // otherwise -20 to 279. "Version=3." can so become "Version=3.-5".
        return k + std::to_string(pick(4) == 0 ? pick(100000000) : pick(300) - 20);
    }
    case 5: {
        // A pattern line: envelope|noise|three channels of note, sample,
        // envelope shape, ornament, volume and effect.
        auto channel = [&] {
            std::string n = pick(4) == 0 ? "---"
                : pick(8) == 0           ? "R--"
                                         : notes[static_cast<size_t>(pick(12))];
            // Only note names are two characters long here and still need an octave, 1 to 8; "---"
            // and "R--" are already complete.
            if (n.size() == 2)
                n += std::to_string(1 + pick(8));
            std::string c = n + " ";
            for (int i = 0; i < 4; ++i)
                c += pick(3) == 0 ? '.' : hexDigit();
            c += " ";
            for (int i = 0; i < 4; ++i)
                c += pick(3) == 0 ? '.' : hexDigit();
            return c;
        };
        std::string env;
        for (int i = 0; i < 4; ++i)
            env += pick(2) ? '.' : hexDigit();
        // The first digit is made a string because adding two chars would add their codes as
        // integers.
        std::string noise = pick(2) ? ".." : std::string(1, hexDigit()) + hexDigit();
        return env + "|" + noise + "|" + channel() + "|" + channel() + "|" + channel();
    }
    case 6: {
        // A sample line: mixer, tone, noise or envelope offset, volume, loop mark.
        std::string t = std::string(pick(2) ? "T" : "t") + (pick(2) ? "N" : "n") + (pick(2) ? "E" : "e");
        const char* signs = "+-";
        std::string tone
            = std::string(1, signs[pick(2)]) + hexDigit() + hexDigit() + hexDigit() + (pick(2) ? "_" : "^");
        std::string extra = std::string(1, signs[pick(2)]) + hexDigit() + hexDigit() + (pick(2) ? "_" : "^");
        // Each of the three marks comes up one time in three: "+" first, then an even choice
        // between the other two.
        std::string vol = std::string(1, hexDigit()) + (pick(3) == 0 ? "+" : pick(2) ? "-" : "_");
        return t + " " + tone + " " + extra + " " + vol + (pick(4) == 0 ? " L" : "");
    }
    case 7: {
        std::string o;
        // One to eight offsets from -100 to 99, each with its own one in five chance of a loop
        // mark, so a line may have none or several.
        for (int i = pick(8); i >= 0; --i)
            o += (pick(5) == 0 ? "L" : "") + std::to_string(pick(200) - 100) + (i ? "," : "");
        return o;
    }
    default:
        return "";
    }
}

} // namespace

// libFuzzer calls this to mutate an input, and the result must be written over data, which has
// room for maxSize bytes. The choices made here depend only on seed; the byte mutations of case 4
// are left to libFuzzer.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    std::mt19937 rng(seed);
    Lines lines = splitLines(data, size);
    // An empty range gives 0 instead of a division by zero.
    auto pick = [&](size_t n) { return n ? static_cast<size_t>(rng() % n) : 0; };
    const int steps = 1 + static_cast<int>(rng() % 4);
    for (int s = 0; s < steps; ++s) {
        switch (rng() % 6) {
        case 0: // insert a line of the grammar
            // The added 1 lets the line go after the last one. This is also the only case that
            // changes an empty list; the others leave it as it is.
            lines.insert(lines.begin() + static_cast<long>(pick(lines.size() + 1)), grammarLine(rng));
            break;
        case 1: // replace a line
            if (!lines.empty())
                lines[pick(lines.size())] = grammarLine(rng);
            break;
        case 2: // delete a line
            if (!lines.empty())
                lines.erase(lines.begin() + static_cast<long>(pick(lines.size())));
            break;
        case 3: // copy a line elsewhere (repeats sections, pairs modules)
            // The source line is a reference into the vector being grown; the standard library's
            // insert has to cope with that, even when it reallocates.
            if (!lines.empty())
                lines.insert(
                    lines.begin() + static_cast<long>(pick(lines.size() + 1)), lines[pick(lines.size())]);
            break;
        case 4: { // byte mutations inside one line
            if (lines.empty())
                break;
            std::string& l = lines[pick(lines.size())];
            std::string buf = l;
            // The 16 spare bytes let the line grow: a line of 5 bytes may come back with up to 21.
            buf.resize(l.size() + 16);
            size_t n = LLVMFuzzerMutate(reinterpret_cast<uint8_t*>(buf.data()), l.size(), buf.size());
            buf.resize(n);
            // Line breaks made by the mutation become spaces, so it stays within this one line and
            // does not split it.
            for (char& c : buf)
                if (c == '\n' || c == '\r')
                    c = ' ';
            l = buf;
            break;
        }
        default: // swap two lines
            if (lines.size() > 1)
                std::swap(lines[pick(lines.size())], lines[pick(lines.size())]);
            break;
        }
    }
    std::string out = joinLines(lines);
    // Inserted lines and added CRLFs can push the text past the buffer; the cut may leave the last
    // line incomplete.
    if (out.size() > maxSize)
        out.resize(maxSize);
    std::copy(out.begin(), out.end(), data);
    return out.size();
}

static std::vector<std::vector<uint8_t>> seeds()
{
    using namespace zk;
    auto m = NewModule();
    m->Title = "Seed";
    m->Positions.Length = 2;
    m->Positions.Pattern[1] = 1;
    auto& s = m->ensureSample(1);
    s.Length = 3;
    s.Loop = 1;
    s.Ticks[0] = { .ToneOffset = -3, .Amplitude = 15, .ExtraOffset = 2, .ToneOn = true, .NoiseOn = true };
    s.Ticks[1] = { .Amplitude = 9, .AmplitudeSlide = true, .AmplitudeSlideUp = true, .EnvelopeOn = true };
    m->ensureOrnament(1).Steps[0] = 5;
    auto& p = m->ensurePattern(0);
    p.Length = 4;
    p.Lines[0].Channel[0] = { .Note = 40, .Sample = 1, .Ornament = 1, .Volume = 15, .EnvelopeType = 15 };
    // This assignment replaces the whole line, channels included, so it must come before channel 1
    // is filled in.
    p.Lines[1] = { .Noise = 4, .Envelope = 0x300 };
    p.Lines[1].Channel[1] = {
        .Note = 41, .Sample = 1, .EnvelopeType = 8, .Command = CmdPortamento, .Delay = 1, .Parameter = 4
    };
    p.Lines[2].Channel[2] = { .Note = NoteRelease, .Command = CmdSetSpeed, .Parameter = 2 };
    m->ensurePattern(1).Lines[0].Channel[0]
        = { .Note = 12, .Sample = 1, .Command = CmdVibrato, .Parameter = 0x21 };
    std::string single = TextModuleFileText(*m, nullptr, {});
    // The same module serves as both halves of the pair.
    std::string pair = TextModuleFileText(*m, m.get(), {});
    return { { single.begin(), single.end() }, { pair.begin(), pair.end() } };
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zk::fuzz::writeSeedFiles("zk2", seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The two checks read the input independently; the round trip ends quietly when the text does
    // not read.
    zk::fuzz::runLoader(data, size, "fuzz.zk2");
    zk::fuzz::checkStableText(data, size);
    return 0;
}
