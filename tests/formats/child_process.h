// A piece of a test that runs in a child process of its own: what it sets
// for itself (a file size limit, an alarm) stays there, and a signal that
// ends it on purpose ends only it.
#pragma once

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zk::test {

// Runs `body` in a forked child, which `body` ends with ::_exit(code) (no
// destructor runs: what it made stays as a process that dies leaves it); a
// success when the child ended normally with code 0.
template <class Body> testing::AssertionResult RunsInChild(Body body)
{
    const pid_t child = ::fork();
    if (child < 0)
        return ::testing::AssertionFailure() << "no child process";
    if (child == 0) {
        body();
        ::_exit(127); // `body` did not end the child
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return ::testing::AssertionFailure() << "the child was not waited for";
    if (!WIFEXITED(status))
        return ::testing::AssertionFailure() << "the child was ended by signal " << WTERMSIG(status);
    if (WEXITSTATUS(status) != 0)
        return ::testing::AssertionFailure() << "the child exited with " << WEXITSTATUS(status);
    return ::testing::AssertionSuccess();
}

// Runs `body` in a forked child that the signal `sig` is to end (without a
// core dump); a success when it did.
template <class Body> testing::AssertionResult EndsBySignal(int sig, Body body)
{
    const pid_t child = ::fork();
    if (child < 0)
        return ::testing::AssertionFailure() << "no child process";
    if (child == 0) {
        const struct rlimit noCore {
            0, 0
        };
        ::setrlimit(RLIMIT_CORE, &noCore);
        body();
        ::_exit(127); // not reached: the signal ends the child
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return ::testing::AssertionFailure() << "the child was not waited for";
    if (!WIFSIGNALED(status) || WTERMSIG(status) != sig)
        return ::testing::AssertionFailure()
            << "the child was not ended by signal " << sig << ": status " << status;
    return ::testing::AssertionSuccess();
}

} // namespace zk::test
