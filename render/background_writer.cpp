/*
 * Passes filled chunks from a producer to one writing thread through a ring of buffers. The
 * producer alternates Buffer and Queue and ends with Finish, while run hands the oldest chunk to
 * the sink; one mutex and condition variable coordinate the two. A failed sink call ends the
 * thread, and the producer's next Buffer or Finish throws the error.
 */
#include "render/background_writer.h"

#include <stdexcept>
#include <string_view>
#include <utility>

namespace zk {

// Three chunks: one being filled, one being written, one spare to absorb
// uneven timing.
constexpr size_t kChunks = 3;
constexpr size_t kWritebackBytes = size_t { 8 } << 20;

BackgroundWriter::BackgroundWriter(AtomicFileWriter& file, size_t chunkBytes)
    : BackgroundWriter(
        [&file, sinceWriteback = size_t { 0 }](const uint8_t* data, size_t bytes) mutable {
            const Status written = file.Write(std::string_view(reinterpret_cast<const char*>(data), bytes));
            sinceWriteback += bytes;
            if (written.ok() && sinceWriteback >= kWritebackBytes) {
                file.StartWriteback();
                sinceWriteback = 0;
            }
            return written;
        },
        chunkBytes)
{
}

BackgroundWriter::BackgroundWriter(Sink sink, size_t chunkBytes)
    : sink_(std::move(sink))
    , chunks_(kChunks)
{
    for (Chunk& c : chunks_)
        c.data.resize(chunkBytes);
    // Started last, once the chunks have their size, because run may use them at once.
    thread_ = std::thread([this] { run(); });
}

BackgroundWriter::~BackgroundWriter()
{
    {
        std::lock_guard lk(m_);
        stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

void BackgroundWriter::throwFailure()
{
    if (!failure_.ok())
        throw std::runtime_error(failure_.message());
}

std::vector<uint8_t>& BackgroundWriter::Buffer()
{
    std::unique_lock lk(m_);
    // The failure is part of the condition because a failed thread no longer lowers `queued_`, and
    // the producer would wait forever.
    cv_.wait(lk, [this] { return queued_ < kChunks || !failure_.ok(); });
    throwFailure();
    return chunks_[next_].data;
}

void BackgroundWriter::Queue(size_t bytes)
{
    {
        std::lock_guard lk(m_);
        chunks_[next_].bytes = bytes;
        next_ = (next_ + 1) % kChunks;
        ++queued_;
    }
    cv_.notify_all();
}

void BackgroundWriter::Finish()
{
    std::unique_lock lk(m_);
    cv_.wait(lk, [this] { return queued_ == 0 || !failure_.ok(); });
    throwFailure();
}

void BackgroundWriter::run()
{
    std::unique_lock lk(m_);
    for (;;) {
        cv_.wait(lk, [this] { return queued_ > 0 || stop_; });
        if (stop_)
            return; // a render that failed: the rest is discarded with the file
        Chunk& c = chunks_[head_];
        lk.unlock();
        // Called unlocked so the producer can fill another chunk; this one still counts in
        // `queued_`, so Buffer cannot hand it out.
        const Status written = sink_(c.data.data(), c.bytes);
        lk.lock();
        if (!written.ok()) {
            failure_ = written;
            cv_.notify_all();
            return;
        }
        head_ = (head_ + 1) % kChunks;
        --queued_;
        cv_.notify_all();
    }
}

} // namespace zk
