// A child process that a test ends with a signal on purpose: it leaves no
// core dump behind.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

namespace zk::test {

// fork(), and in the child no core dumps.
inline pid_t ForkSignalledChild()
{
    const pid_t child = ::fork();
    if (child == 0) {
        const struct rlimit noCore {
            0, 0
        };
        ::setrlimit(RLIMIT_CORE, &noCore);
    }
    return child;
}

} // namespace zk::test
