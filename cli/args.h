// Small argument parsing shared by the commands: options with values,
// numeric ranges with clear messages, and the emulator options of render/play.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zk::cli {

// A message for the user; main prints it and exits non-zero.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A failure that concerns one file: printed as "zelvik-cli: FILE: message".
struct FileError : std::runtime_error {
    FileError(std::string path, const std::string& message)
        : std::runtime_error(message)
        , file(std::move(path))
    {
    }
    std::string file;
};

// Every message of the commands goes out in one form: "zelvik-cli: FILE:
// text", or "zelvik-cli: text" when `file` is empty.
void printMessage(const std::string& file, const std::string& text);
// What a command reports on stdout, printf-style.
void printOut(const char* format, ...) __attribute__((format(printf, 1, 2)));

// What a thread prints (printMessage, printOut) while it runs one file of a
// batch: kept, so that the batch prints each file's lines together and in
// the order of the files, whatever the number of jobs.
class OutputRecord {
public:
    void add(bool toStderr, std::string text);
    // Prints what was kept, each line to the stream it was meant for.
    void replay() const;

private:
    std::vector<std::pair<bool, std::string>> parts_;
};

// While it lives, its thread's output goes into `record`.
class RecordOutput {
public:
    explicit RecordOutput(OutputRecord& record);
    ~RecordOutput();
    RecordOutput(const RecordOutput&) = delete;
    RecordOutput& operator=(const RecordOutput&) = delete;

private:
    OutputRecord* previous_;
};

// Whether this thread's output is being recorded (no progress bar then).
bool outputRecorded();

class Args {
public:
    Args(int argc, char** argv, int first);

    // Whether every word is taken; a "--" that ends the options is skipped.
    bool done();
    // The next word, or the value of `option` when that names one (then
    // taken as it is, also "--" or a word starting with '-').
    std::string next(const std::string& option = "");
    // Whether the word last taken by next() came after "--": a file name,
    // whatever it looks like.
    bool literal() const { return literal_; }

    // The value of `option` as an integer within lo..hi.
    long long number(const std::string& option, long long lo, long long hi);
    double decimal(const std::string& option, double lo, double hi);

    // A word that is no known option names a file: unknown options are
    // refused (unless after "--"), and `file` also refuses a second file.
    void file(const std::string& word, std::string& path) const;
    void files(const std::string& word, std::vector<std::string>& paths) const;

    // The next word that may be an option, into `word`; the words after
    // "--" on the way are files (see file() and files()). False when every
    // word is taken.
    bool nextOption(std::string& word, std::string& path);
    bool nextOption(std::string& word, std::vector<std::string>& paths);
    // Whether `word` asks for a command's help.
    static bool asksHelp(const std::string& word) { return word == "--help" || word == "-h"; }

private:
    std::vector<std::string> items_;
    size_t pos_ = 0;
    bool optionsEnded_ = false;
    bool literal_ = false;
};

// Whether `argv[i]` of a command's arguments is "--", the end of its options.
bool endsOptions(const char* word);

long long parseNumber(const std::string& text, const std::string& option, long long lo, long long hi);

// Emulator settings a command line may give; unset fields keep the defaults.
struct EmulatorOptions {
    std::optional<int> chipType; // 1 AY, 2 YM
    std::optional<uint32_t> clock; // Hz
    std::optional<uint32_t> intFreq; // thousandths of Hz
    std::optional<uint32_t> rate;
    std::optional<int> bits;
    std::optional<int> channels;
    std::optional<int> allocation; // 0..6
    std::optional<bool> quality;
    std::optional<int> filterOrder; // 0 = off
    std::optional<int> volume; // 0..64

    // Takes the option at the cursor if it is an emulator option.
    bool take(const std::string& option, Args& args);
    static const char* help();
};

} // namespace zk::cli
