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

class Args {
public:
    Args(int argc, char** argv, int first);

    bool done() const { return pos_ >= items_.size(); }
    // The next item; an option's value when `option` names it (for messages).
    std::string next(const std::string& option = "");
    bool isOption() const { return !done() && items_[pos_].size() > 1 && items_[pos_][0] == '-'; }
    const std::string& peek() const { return items_[pos_]; }

    // The value of `option` as an integer within lo..hi.
    long long number(const std::string& option, long long lo, long long hi);
    double decimal(const std::string& option, double lo, double hi);

private:
    std::vector<std::string> items_;
    size_t pos_ = 0;
};

// A word that is no known option names a file: unknown options are refused,
// and `fileArgument` also refuses a second file.
void fileArgument(const std::string& word, std::string& file);
void fileArguments(const std::string& word, std::vector<std::string>& files);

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
