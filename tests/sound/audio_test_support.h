// Helpers for the tests that run the audio engine on SDL's "disk" driver
// (every sample the device plays lands in a file) or "dummy" driver (the
// device consumes samples in real time and keeps nothing).
#pragma once

#include "sound/audio_engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zk::test {

// Records the engine's notices; waits for the end of a playback.
class RecordingListener : public AudioListener {
public:
    void umredrawtracks(uint32_t chip1, uint32_t chip2) override
    {
        std::lock_guard lk(m);
        positions.emplace_back(chip1, chip2);
    }
    void umplayingoff() override
    {
        std::lock_guard lk(m);
        ++playingOff;
    }
    void umfinalizewo() override
    {
        {
            std::lock_guard lk(m);
            ++finalized;
        }
        cv.notify_all();
    }
    void deviceFailed(const std::string& text) override
    {
        std::lock_guard lk(m);
        failures.push_back(text);
    }

    // Waits (generously: the machine may be loaded) for `count` umfinalizewo.
    bool waitFinalized(int count = 1, int seconds = 60)
    {
        std::unique_lock lk(m);
        return cv.wait_for(lk, std::chrono::seconds(seconds), [&] { return finalized >= count; });
    }

    int finalizedCount()
    {
        std::lock_guard lk(m);
        return finalized;
    }

    std::vector<std::pair<uint32_t, uint32_t>> positionsCopy()
    {
        std::lock_guard lk(m);
        return positions;
    }

    std::mutex m;
    std::condition_variable cv;
    std::vector<std::pair<uint32_t, uint32_t>> positions;
    std::vector<std::string> failures;
    int playingOff = 0;
    int finalized = 0;
};

// A private folder for the disk driver's output, removed at exit.
inline std::filesystem::path scratchDir()
{
    struct Dir {
        std::filesystem::path path;
        Dir()
            : path(std::filesystem::temp_directory_path() / ("zk_audio_" + std::to_string(::getpid())))
        {
            std::filesystem::create_directories(path);
        }
        ~Dir()
        {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Dir dir;
    return dir.path;
}

// Routes SDL audio to `file`, as fast as the engine can fill it. The small
// delay per device period keeps the silence written while the engine
// renders (which the checks account for) from growing large.
inline std::string useDiskDriver(const std::string& name)
{
    const std::string file = (scratchDir() / name).string();
    std::filesystem::remove(file);
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    ::setenv("SDL_DISKAUDIODELAY", "1", 1);
    return file;
}

inline void useDummyDriver()
{
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
}

inline std::vector<uint8_t> readFile(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// The device output is the expected PCM with whole frames of silence put
// in where the ring ran dry (before the first buffer, while rendering,
// after the end): `silence` frames, as the engine counted them. SDL itself
// may add whole device periods (`chunk` frames) of silence at the very start,
// before the engine starts the device. Frames are matched greedily, which
// is exact for this shape.
inline ::testing::AssertionResult isPcmWithSilence(const std::vector<uint8_t>& played,
    const std::vector<uint8_t>& expected, int block, uint8_t silenceByte, uint64_t silence, int chunk)
{
    if (played.size() % block != 0)
        return ::testing::AssertionFailure() << "output of " << played.size() << " bytes is not whole frames";
    auto isSilent = [&](size_t at) {
        for (int k = 0; k < block; ++k)
            if (played[at + k] != silenceByte)
                return false;
        return true;
    };
    uint64_t leading = 0;
    while (leading * block < played.size() && isSilent(leading * block))
        ++leading;
    size_t e = 0;
    uint64_t skipped = 0;
    for (size_t p = 0; p < played.size(); p += block) {
        if (e < expected.size()
            && std::equal(played.begin() + p, played.begin() + p + block, expected.begin() + e)) {
            e += block;
        } else if (isSilent(p)) {
            ++skipped;
        } else {
            return ::testing::AssertionFailure()
                << "frame " << p / block << " of the output does not follow frame " << e / block
                << " of the expected PCM";
        }
    }
    if (e != expected.size())
        return ::testing::AssertionFailure()
            << "output ends after " << e / block << " of " << expected.size() / block << " expected frames";
    const uint64_t extra = skipped - silence;
    if (skipped < silence || chunk <= 0 || extra % chunk != 0 || extra > leading)
        return ::testing::AssertionFailure()
            << skipped << " silent frames in the output (" << leading << " leading), the engine played "
            << silence << " (device period " << chunk << ")";
    return ::testing::AssertionSuccess();
}

// Threads of this process (engine threads and SDL's own).
inline int threadCount()
{
    std::ifstream in("/proc/self/status");
    std::string key;
    while (in >> key) {
        if (key == "Threads:") {
            int n = 0;
            in >> n;
            return n;
        }
    }
    return -1;
}

// Whether the process gets back to `count` threads: a thread that has been
// told to end may still be on its way out of the kernel, for long on a
// loaded machine.
inline ::testing::AssertionResult threadsBackTo(int count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int now = threadCount();
    while (now != count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        now = threadCount();
    }
    if (now == count)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << now << " threads, " << count << " expected";
}

} // namespace zk::test
