/*
 * Hands out one process-wide mutex, constructed thread-safely on first call.
 */
#include "core/module_lock.h"

namespace zk {

std::mutex& moduleDataMutex()
{
    static std::mutex m;
    return m;
}

} // namespace zk
