// A one-line progress bar on a terminal; silent when stderr is not a
// terminal and on the threads of a batch, which has its own line.
#pragma once

#include <string>

namespace zk::cli {

class Progress {
public:
    explicit Progress(std::string label);
    ~Progress();
    void update(double fraction); // 0..1; redraws only when the bar changes
    void finish();

private:
    std::string label_;
    bool enabled_;
    int shown_ = -1;
};

} // namespace zk::cli
