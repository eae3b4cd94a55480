// The result types of the window-free libraries: what a failure carries, how
// it reads with its line, and a value that may only move.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/status.h"

namespace zk {
namespace {

TEST(Status, SuccessAndFailuresReadAsTheTrackerShowsThem)
{
    const Status success;
    EXPECT_TRUE(success.ok());
    EXPECT_EQ(success.message(), "");
    EXPECT_EQ(success.line(), 0);
    EXPECT_EQ(success.text(), "");

    const struct {
        std::string message;
        int line;
        std::string text;
    } cases[] = {
        { "Syntax error", 12, "Syntax error (line: 12)" }, // a text module's error names its line
        { "Bad file structure", 1, "Bad file structure (line: 1)" },
        { "Cannot read file \"a.pt3\": Is a directory", 0, "Cannot read file \"a.pt3\": Is a directory" },
        { "", 0, "" }, // a failure without words is still a failure
    };
    for (const auto& c : cases) {
        const Status s = Status::Failure(c.message, c.line);
        EXPECT_FALSE(s.ok()) << c.text;
        EXPECT_EQ(s.message(), c.message);
        EXPECT_EQ(s.line(), c.line);
        EXPECT_EQ(s.text(), c.text);
    }
}

Result<std::unique_ptr<int>> parse(bool good)
{
    if (!good)
        return Status::Failure("Bad sample structure", 3);
    return std::make_unique<int>(7);
}

// A failure passed up one level unchanged, as the loaders hand on the text reader's.
Result<std::unique_ptr<int>> passOn(bool good)
{
    Result<std::unique_ptr<int>> r = parse(good);
    if (!r.ok())
        return r.status();
    return r;
}

TEST(Result, HoldsAMoveOnlyValueOrKeepsTheFailureWithItsLine)
{
    Result<std::unique_ptr<int>> good = passOn(true);
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(good.message(), "");
    std::unique_ptr<int> taken = std::move(*good);
    EXPECT_EQ(*taken, 7);

    const Result<std::unique_ptr<int>> bad = passOn(false);
    EXPECT_FALSE(bad.ok());
    EXPECT_EQ(bad.message(), "Bad sample structure");
    EXPECT_EQ(bad.status().line(), 3);
    EXPECT_EQ(bad.status().text(), "Bad sample structure (line: 3)");

    // A success handed where a failure belongs still leaves no value to read.
    const Result<int> confused = Status();
    EXPECT_FALSE(confused.ok());
    EXPECT_DEATH((void)confused.value(), "");
}

} // namespace
} // namespace zk
