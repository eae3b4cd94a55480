// Writes a file's chunks on a thread of its own, so that rendering the next
// chunk and handing the last one to the system (or to an encoder) overlap.
// The chunks go to the sink in order; the file's guarantees are its.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "formats/file_io.h"

namespace zk {

class BackgroundWriter {
public:
    // Takes one chunk's bytes, on the writer's thread.
    using Sink = std::function<Status(const uint8_t* data, size_t bytes)>;

    // `file` is open; `chunkBytes` is the most one chunk holds. Disk writes
    // are started as the file grows, so that its final flush has little left.
    BackgroundWriter(AtomicFileWriter& file, size_t chunkBytes);
    BackgroundWriter(Sink sink, size_t chunkBytes);
    ~BackgroundWriter(); // waits for the thread; what is not Finished is discarded
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    // A free buffer of chunkBytes to fill; waits while all are queued.
    // Throws the write's failure once one has happened.
    std::vector<uint8_t>& Buffer();
    // Queues the buffer last handed out with its first `bytes` filled.
    void Queue(size_t bytes);
    // Waits until every queued chunk is written; throws a write's failure.
    void Finish();

private:
    struct Chunk {
        std::vector<uint8_t> data;
        size_t bytes = 0;
    };
    void run();
    void throwFailure();

    Sink sink_;
    std::vector<Chunk> chunks_;
    size_t next_ = 0; // chunk the producer fills next
    size_t queued_ = 0; // chunks waiting to be written
    size_t head_ = 0; // oldest queued chunk
    bool stop_ = false;
    Status failure_; // the first failed write, under m_
    std::mutex m_;
    std::condition_variable cv_;
    std::thread thread_;
};

} // namespace zk
