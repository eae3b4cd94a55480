/*
 * Turns a command's words into options, checked values and file names, and sends what a thread
 * prints either to the real streams or into a record. A command's loop draws words from one
 * cursor, offers each to option takers, which pull their values from the same cursor, and passes
 * what is left to the file checks. Bad input ends in a UsageError. Printing depends on one
 * thread-local pointer, which RecordOutput sets and restores.
 */
#include "cli/args.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zk::cli {

Args::Args(int argc, char** argv, int first)
{
    for (int i = first; i < argc; ++i)
        items_.emplace_back(argv[i]);
}

namespace {

// Null means print directly. Being per thread, it needs no lock, and one worker's recording leaves
// the other threads' output alone.
thread_local OutputRecord* tRecord = nullptr;

} // namespace

void printMessage(const std::string& file, const std::string& text)
{
    std::string line = "zelvik-cli: " + (file.empty() ? text : file + ": " + text) + "\n";
    if (tRecord)
        tRecord->add(true, std::move(line));
    else
        std::fputs(line.c_str(), stderr);
}

void printOut(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    if (!tRecord) {
        std::vfprintf(stdout, format, args);
        va_end(args);
        return;
    }
    va_list again;
    // The measuring pass below uses up `args`, so the writing pass needs its own copy, taken
    // before it.
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // A negative count (a format error) becomes an empty text instead of a huge size.
    std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    // The extra byte is the terminator, which lands on the string's own: for "3 of 4", size 6,
    // limit 7.
    std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    tRecord->add(false, std::move(text));
}

void OutputRecord::add(bool toStderr, std::string text)
{
    // Neighbouring texts for one stream are merged, so parts alternate between streams and
    // replay() keeps the order across both.
    if (!parts_.empty() && parts_.back().first == toStderr)
        parts_.back().second += text;
    else
        parts_.emplace_back(toStderr, std::move(text));
}

void OutputRecord::replay() const
{
    for (const auto& [toStderr, text] : parts_) {
        // stdout first, so that lines meant for both streams stay in order
        // when they go to one terminal or file.
        if (toStderr)
            std::fflush(stdout);
        std::fputs(text.c_str(), toStderr ? stderr : stdout);
    }
}

// Recordings may nest: the earlier target comes back when this one ends. The record must outlive
// this object, which must end on the thread that made it.
RecordOutput::RecordOutput(OutputRecord& record)
    : previous_(tRecord)
{
    tRecord = &record;
}

RecordOutput::~RecordOutput()
{
    tRecord = previous_;
}

bool outputRecorded()
{
    return tRecord != nullptr;
}

bool endsOptions(const char* word)
{
    return std::strcmp(word, "--") == 0;
}

// Not a pure test: it may step over the "--". Only the first one is dropped; in "a -- --" the last
// word is a file name.
bool Args::done()
{
    if (!optionsEnded_ && pos_ < items_.size() && items_[pos_] == "--") {
        optionsEnded_ = true;
        ++pos_;
    }
    return pos_ >= items_.size();
}

std::string Args::next(const std::string& option)
{
    // done() runs first for its side effect, skipping "--". An option's value bypasses it, so a
    // value may itself be "--".
    if (option.empty() && done())
        throw UsageError("missing argument");
    if (pos_ >= items_.size())
        throw UsageError(option + " needs a value");
    // Reading a value leaves this flag as the last plain word set it.
    if (option.empty())
        literal_ = optionsEnded_;
    return items_[pos_++];
}

void Args::file(const std::string& word, std::string& path) const
{
    // Relies on the flag from the last next(), so check a word before taking another. A lone "-"
    // passes as a file name.
    if (!literal_ && word.size() > 1 && word[0] == '-')
        throw UsageError("unknown option " + word + " (a file whose name starts with '-' goes after --)");
    if (!path.empty())
        throw UsageError("one file at a time");
    path = word;
}

void Args::files(const std::string& word, std::vector<std::string>& paths) const
{
    if (!literal_ && word.size() > 1 && word[0] == '-')
        throw UsageError("unknown option " + word + " (a file whose name starts with '-' goes after --)");
    paths.push_back(word);
}

namespace {

// Words after "--" are consumed here. A word before it is returned even if it is a plain file
// name, so the caller must still hand it to file() or files().
template <class TakeFile> bool nextOptionOf(Args& args, std::string& word, TakeFile takeFile)
{
    while (!args.done()) {
        word = args.next();
        if (!args.literal())
            return true;
        takeFile(word);
    }
    return false;
}

} // namespace

bool Args::nextOption(std::string& word, std::string& path)
{
    return nextOptionOf(*this, word, [&](const std::string& w) { file(w, path); });
}

bool Args::nextOption(std::string& word, std::vector<std::string>& paths)
{
    return nextOptionOf(*this, word, [&](const std::string& w) { files(w, paths); });
}

long long parseNumber(const std::string& text, const std::string& option, long long lo, long long hi)
{
    // strtoll sets errno on overflow but never clears it, so an old ERANGE would refuse a good
    // number.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    // "12x" fails because parsing stops at the x. The empty text needs its own test: it would
    // otherwise read as 0.
    if (text.empty() || *end != '\0' || errno == ERANGE || v < lo || v > hi)
        throw UsageError(option + " takes a whole number from " + std::to_string(lo) + " to "
            + std::to_string(hi) + " (got \"" + text + "\")");
    return v;
}

long long Args::number(const std::string& option, long long lo, long long hi)
{
    return parseNumber(next(option), option, lo, hi);
}

double Args::decimal(const std::string& option, double lo, double hi)
{
    std::string text = next(option);
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // "nan" parses and is neither below lo nor above hi, so only the isfinite test refuses it.
    if (text.empty() || *end != '\0' || !std::isfinite(v) || v < lo || v > hi)
        throw UsageError(option + " takes a number from " + std::to_string(lo) + " to " + std::to_string(hi)
            + " (got \"" + text + "\")");
    return v;
}

// The position in this list is the stored allocation number, so the order matters.
static const char* const kAllocations[] = { "mono", "abc", "acb", "bac", "bca", "cab", "cba" };

// Returns false without moving the cursor, so the caller can offer the word elsewhere.
bool EmulatorOptions::take(const std::string& option, Args& args)
{
    if (option == "--chip") {
        std::string v = args.next(option);
        if (v == "ay")
            chipType = 1;
        else if (v == "ym")
            chipType = 2;
        else
            throw UsageError("--chip takes ay or ym (got \"" + v + "\")");
    } else if (option == "--clock") {
        clock = static_cast<uint32_t>(args.number(option, 1000000, 3546800));
    } else if (option == "--int-freq") {
        intFreq = static_cast<uint32_t>(args.number(option, 1000, 2000000));
    } else if (option == "--rate") {
        rate = static_cast<uint32_t>(args.number(option, 8000, 96000));
    } else if (option == "--bits") {
        std::string v = args.next(option);
        if (v != "8" && v != "16")
            throw UsageError("--bits takes 8 or 16 (got \"" + v + "\")");
        bits = std::stoi(v);
    } else if (option == "--channels") {
        channels = static_cast<int>(args.number(option, 1, 2));
    } else if (option == "--alloc") {
        std::string v = args.next(option);
        for (int i = 0; i < 7; ++i)
            if (v == kAllocations[i])
                allocation = i;
        if (!allocation)
            throw UsageError("--alloc takes mono, abc, acb, bac, bca, cab or cba (got \"" + v + "\")");
    } else if (option == "--mode") {
        std::string v = args.next(option);
        if (v != "quality" && v != "performance")
            throw UsageError("--mode takes quality or performance (got \"" + v + "\")");
        quality = v == "quality";
    } else if (option == "--filter") {
        std::string v = args.next(option);
        if (v == "off") {
            filterOrder = 0;
        } else {
            long long q = parseNumber(v, option, 16, 512);
            // A power of two shares no bit with the number below it: 64 & 63 is 0, while 48 & 47
            // is 32 and is refused.
            if (q & (q - 1))
                throw UsageError("--filter takes off or a power of two from 16 to 512 (got \"" + v + "\")");
            filterOrder = static_cast<int>(q);
        }
    } else if (option == "--volume") {
        volume = static_cast<int>(args.number(option, 0, 64));
    } else {
        return false;
    }
    return true;
}

const char* EmulatorOptions::help()
{
    // Ranges repeat those in take() by hand; change both together.
    return "  --chip ay|ym          chip type (default ym)\n"
           "  --clock HZ            chip clock, 1000000..3546800 (default 1750000)\n"
           "  --int-freq MHZ        player tick rate in thousandths of Hz, 1000..2000000 (default 48828)\n"
           "  --rate HZ             output sample rate, 8000..96000 (default 44100)\n"
           "  --bits 8|16           sample width (default 16)\n"
           "  --channels 1|2        mono or stereo (default 2)\n"
           "  --alloc mono|abc|acb|bac|bca|cab|cba   channel allocation (default abc)\n"
           "  --mode quality|performance             synthesis mode (default quality)\n"
           "  --filter ORDER|off    FIR filter order, a power of two 16..512 (default 64)\n"
           "  --volume 0..64        output volume (default 56)\n";
}

} // namespace zk::cli
