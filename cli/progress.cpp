/*
 * Redraws one line on stderr in place, each time from a carriage return. shown_ holds the
 * percentage last drawn and starts at -1, so that 0% is drawn too.
 */
#include "cli/progress.h"

#include <cstdio>
#include <unistd.h>

#include "cli/args.h"

namespace zk::cli {

Progress::Progress(std::string label)
    : label_(std::move(label))
    , enabled_(isatty(fileno(stderr)) == 1 && !outputRecorded())
{
}

Progress::~Progress()
{
    finish();
}

void Progress::update(double fraction)
{
    if (!enabled_)
        return;
    int percent = static_cast<int>(fraction * 100.0);
    if (percent < 0)
        percent = 0;
    if (percent > 100)
        percent = 100;
    if (percent == shown_)
        return;
    shown_ = percent;
    constexpr int width = 40;
    // At 37 percent, 37 * 40 / 100 gives 14 marks and leaves 26 dots.
    int filled = percent * width / 100;
    std::fprintf(stderr, "\r%s [%s%s] %3d%%", label_.c_str(), std::string(filled, '#').c_str(),
        std::string(width - filled, '.').c_str(), percent);
    std::fflush(stderr);
}

// Clears enabled_, so the destructor's call after an explicit finish prints nothing.
void Progress::finish()
{
    if (enabled_ && shown_ >= 0) {
        update(1.0);
        std::fputc('\n', stderr);
    }
    shown_ = -1;
    enabled_ = false;
}

} // namespace zk::cli
