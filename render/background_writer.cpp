#include "render/background_writer.h"

#include <stdexcept>
#include <string_view>

namespace zk {

// Three chunks: one being filled, one being written, one spare to absorb
// uneven timing.
constexpr size_t kChunks = 3;
constexpr size_t kWritebackBytes = size_t { 8 } << 20;

BackgroundWriter::BackgroundWriter(AtomicFileWriter& file, size_t chunkBytes)
    : file_(file)
    , chunks_(kChunks)
{
    for (Chunk& c : chunks_)
        c.data.resize(chunkBytes);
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
        const Status written
            = file_.Write(std::string_view(reinterpret_cast<const char*>(c.data.data()), c.bytes));
        lk.lock();
        if (!written.ok()) {
            failure_ = written;
            cv_.notify_all();
            return;
        }
        // Disk writes start early, so that the final flush has little left.
        sinceWriteback_ += c.bytes;
        if (sinceWriteback_ >= kWritebackBytes) {
            file_.StartWriteback();
            sinceWriteback_ = 0;
        }
        head_ = (head_ + 1) % kChunks;
        --queued_;
        cv_.notify_all();
    }
}

} // namespace zk
