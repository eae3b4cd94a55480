// How the window-free libraries report a failure: a Status is success or a
// failure carrying the message for the user (the system's own text, shown as
// it stands) and, for a text file, the line it arose on; a Result<T> is a
// value or a failed Status. The libraries throw nothing of their own: only
// the sound device and the command line turn failures into exceptions.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace zk {

class [[nodiscard]] Status {
public:
    // Success.
    Status() = default;
    // A failure with its message and the text file's line (from 1; 0 = none).
    static Status Failure(std::string message, int line = 0)
    {
        Status s;
        s.failed_ = true;
        s.message_ = std::move(message);
        s.line_ = line;
        return s;
    }

    bool ok() const { return !failed_; }
    // The message as the system words it; empty on success.
    const std::string& message() const { return message_; }
    // The line of a text file the failure arose on; 0 when none applies.
    int line() const { return line_; }
    // The message as the tracker shows it: "Syntax error (line: 12)" when a
    // line is known, else the message alone.
    std::string text() const
    {
        return line_ > 0 ? message_ + " (line: " + std::to_string(line_) + ")" : message_;
    }

private:
    std::string message_;
    int line_ = 0;
    bool failed_ = false;
};

// A value, or the failure that stands in for it. The value may be read only
// when ok(); reading it from a failure is a fault that ends the program.
template <class T> class [[nodiscard]] Result {
public:
    Result(T value)
        : value_(std::move(value))
    {
    }
    // A failure. A successful Status would leave no value to read, so it is
    // taken as a failure without a message.
    Result(Status failure)
        : status_(failure.ok() ? Status::Failure({}) : std::move(failure))
    {
    }

    bool ok() const { return status_.ok(); }
    const Status& status() const { return status_; }
    // The failure's message (empty on success).
    const std::string& message() const { return status_.message(); }

    T& value()
    {
        if (!value_)
            std::abort();
        return *value_;
    }
    const T& value() const
    {
        if (!value_)
            std::abort();
        return *value_;
    }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }

private:
    std::optional<T> value_;
    Status status_;
};

} // namespace zk
