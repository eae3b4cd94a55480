// The one lock between the window thread, which edits modules, and the
// playback thread, which reads them tick by tick. The playback thread holds
// it while the player computes one tick; every change the editing layer
// makes holds it while it writes (a cell, a toggle, the position list, a
// sample, an ornament, a test line, or a swap of such a record). Both hold it
// for microseconds, so neither the sound nor the window waits noticeably, and
// no read sees half of a write.
//
// Never call out (listeners, the audio engine, dialogs) while holding it: the
// playback thread takes it while it holds the engine's own pause lock.
#pragma once

#include <mutex>

namespace zk {

std::mutex& moduleDataMutex();

class ModuleDataLock {
public:
    ModuleDataLock()
        : lock_(moduleDataMutex())
    {
    }

private:
    std::lock_guard<std::mutex> lock_;
};

} // namespace zk
