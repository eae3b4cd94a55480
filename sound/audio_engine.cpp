// Audio output engine on an SDL audio device; see audio_engine.h.
#include "sound/audio_engine.h"

#include "sound/fixed_point.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace zk {

namespace {

// SDL audio is reference-counted; every user pairs one start with one stop.
bool startAudio()
{
    // Hints must be set before the subsystem starts; the first keeps SDL from installing its own
    // signal handlers.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Zelvik Tracker II");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Zelvik Tracker II");
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

std::string sdlError(const char* fallback)
{
    const char* e = SDL_GetError();
    return e && *e ? std::string(e) : std::string(fallback);
}

// SDL's own request size: a power of two at most half a ring buffer, so
// that every buffer is played in at least two device periods.
int deviceChunk(int bufferSamples)
{
    // For the default 4410-sample buffer, half is 2205, so doubling stops at 2048. 64 is the floor
    // even for very short buffers, and 4096 the cap.
    int chunk = 64;
    while (chunk * 2 <= bufferSamples / 2 && chunk < 4096)
        chunk *= 2;
    return chunk;
}

} // namespace

int BufferSamples(const AudioConfig& c)
{
    // The product is taken in 64 bits so that long buffers at high rates do not overflow; 100 ms
    // at 44100 Hz gives 4410.
    return static_cast<int>(std::max<int64_t>(1, roundDivide(int64_t(c.BufLen_ms) * c.SampleRate, 1000)));
}

int BlockSize(const AudioConfig& c)
{
    return c.NumberOfChannels * c.SampleBit / 8;
}

std::vector<std::string> AudioDeviceNames()
{
    std::vector<std::string> names;
    if (!startAudio())
        return names;
    const int n = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < n; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 0);
        // A device without a name still takes an entry, so that the list index stays equal to
        // WODevice.
        names.emplace_back(name ? name : "");
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return names;
}

void AudioEngine::Event::set()
{
    {
        // The flag changes under the mutex, so a waiter between its test and its sleep cannot miss
        // the notice.
        std::lock_guard lk(m_);
        signalled_ = true;
    }
    cv_.notify_one();
}

bool AudioEngine::Event::waitFor(int ms)
{
    std::unique_lock lk(m_);
    const bool got = cv_.wait_for(lk, std::chrono::milliseconds(ms), [this] { return signalled_; });
    signalled_ = false;
    return got;
}

AudioEngine::AudioEngine() = default;

AudioEngine::~AudioEngine()
{
    StopPlaying();
}

std::string AudioEngine::LastError() const
{
    std::lock_guard lk(errorM_);
    return error_;
}

void AudioEngine::deviceCallback(void* self, uint8_t* stream, int len)
{
    static_cast<AudioEngine*>(self)->consume(stream, len);
}

// SDL's callback thread, device lock held: plays queued buffers in order.
void AudioEngine::consume(uint8_t* stream, int len)
{
    int pos = 0;
    bool returned = false;
    // One request may span several buffers. With 17640-byte buffers and 8192-byte requests, the
    // third request takes the last 1256 bytes of one buffer and 6936 of the next.
    while (pos < len && queueCount_ > 0) {
        Buffer& b = *buffers_[static_cast<size_t>(queue_[queueHead_])];
        const int n = std::min(len - pos, b.length - readOffset_);
        std::memcpy(stream + pos, b.data.data() + readOffset_, static_cast<size_t>(n));
        pos += n;
        readOffset_ += n;
        played_.fetch_add(static_cast<uint64_t>(n / blockSize_));
        if (readOffset_ >= b.length) {
            // From here the playback thread may refill this buffer, so nothing below touches b.
            b.done.store(true);
            queueHead_ = (queueHead_ + 1) % queue_.size();
            --queueCount_;
            readOffset_ = 0;
            returned = true;
        }
    }
    if (pos > 0)
        everPlayed_.store(true);
    if (pos < len) {
        std::memset(stream + pos, silenceByte_, static_cast<size_t>(len - pos));
        silence_.fetch_add(static_cast<uint64_t>((len - pos) / blockSize_));
        // Counts once per short request, not per gap. The wait for the first buffer, a seek and
        // the tail after the song's end are not underruns.
        if (everPlayed_.load() && playing_.load() && !paused_.load() && !source_->AllFinished())
            underruns_.fetch_add(1);
    }
    if (returned)
        bufferEvent_.set();
}

void AudioEngine::queueBuffer(int index, int samples)
{
    Buffer& b = *buffers_[static_cast<size_t>(index)];
    // Length and done are set before the index is queued: once it is visible, the callback may
    // play the buffer out, and a later done = false would lose its return.
    b.length = samples * blockSize_;
    b.done.store(false);
    SDL_LockAudioDevice(device_);
    // The ring cannot overflow, since it has one slot per buffer and only returned buffers are
    // queued. With 3 slots, head 2 and 2 queued, the next slot is (2 + 2) % 3 = 1.
    queue_[(queueHead_ + queueCount_) % queue_.size()] = index;
    ++queueCount_;
    SDL_UnlockAudioDevice(device_);
}

// Returns every queued buffer unplayed; the played position restarts at 0.
void AudioEngine::resetDevice()
{
    if (device_ == 0)
        return;
    // The lock keeps the callback out while the queue, the offset and the played count change
    // together. The head may stay where it is, as an empty ring can start at any slot.
    SDL_LockAudioDevice(device_);
    for (size_t k = 0; k < queueCount_; ++k)
        buffers_[static_cast<size_t>(queue_[(queueHead_ + k) % queue_.size()])]->done.store(true);
    queueCount_ = 0;
    readOffset_ = 0;
    played_.store(0);
    everPlayed_.store(false);
    SDL_UnlockAudioDevice(device_);
}

bool AudioEngine::allDone() const
{
    return std::all_of(buffers_.begin(), buffers_.end(), [](const auto& b) { return b->done.load(); });
}

void AudioEngine::checkDevice()
{
    // SDL also reports a lost device as stopped. The exception is caught in playbackThread, which
    // passes its text to the listener.
    if (SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED)
        throw EMultiMediaError(sdlError("The sound device stopped working"));
}

void AudioEngine::OpenAndPlay(const AudioConfig& config)
{
    if (playback_.joinable()) {
        // A joinable thread that is no longer alive has ended by itself; it must be joined before
        // playback_ can be assigned again.
        if (threadAlive_.load())
            return;
        playback_.join();
    }
    // A playback that ended by itself and was never closed: close it now.
    if (device_ != 0 || audioInit_)
        CloseDevice();
    finalizePending_.store(false);

    try {
        if (!source_)
            throw EMultiMediaError("No sound to play");
        if (config.SampleRate < 1 || (config.SampleBit != 8 && config.SampleBit != 16)
            || (config.NumberOfChannels != 1 && config.NumberOfChannels != 2) || config.BufLen_ms < 1
            || config.NumberOfBuffers < 1)
            throw EMultiMediaError("The sound format is not supported");
        config_ = config;
        bufferSamples_ = BufferSamples(config_);
        blockSize_ = BlockSize(config_);

        if (!startAudio())
            throw EMultiMediaError(sdlError("No sound device"));
        audioInit_ = true;

        const char* name = nullptr;
        if (config_.WODevice >= 0) {
            const int n = SDL_GetNumAudioDevices(0);
            if (config_.WODevice >= n)
                throw EMultiMediaError("Sound device " + std::to_string(config_.WODevice)
                    + " does not exist (" + std::to_string(std::max(n, 0)) + " devices)");
            name = SDL_GetAudioDeviceName(config_.WODevice, 0);
        }

        // New buffers start as done, so the first round fills the whole ring. All of this must be
        // in place before the device opens, because the callback reads it without checking.
        buffers_.clear();
        for (int i = 0; i < config_.NumberOfBuffers; ++i) {
            auto b = std::make_unique<Buffer>();
            b->data.resize(static_cast<size_t>(bufferSamples_) * static_cast<size_t>(blockSize_));
            buffers_.push_back(std::move(b));
        }
        queue_.assign(static_cast<size_t>(config_.NumberOfBuffers), 0);
        queueHead_ = 0;
        queueCount_ = 0;
        readOffset_ = 0;

        SDL_AudioSpec want {};
        want.freq = config_.SampleRate;
        want.format = config_.SampleBit == 8 ? AUDIO_U8 : AUDIO_S16SYS;
        want.channels = static_cast<Uint8>(config_.NumberOfChannels);
        want.samples = static_cast<Uint16>(deviceChunk(bufferSamples_));
        want.callback = &AudioEngine::deviceCallback;
        want.userdata = this;
        SDL_AudioSpec have {};
        // With no changes allowed, SDL converts to the hardware's format itself, so the callback
        // keeps getting frames of blockSize_ bytes.
        device_ = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
        if (device_ == 0)
            throw EMultiMediaError(sdlError("The sound device cannot be opened"));
        silenceByte_ = have.silence;
        deviceChunk_ = have.samples;
        // Runs at once: until the first buffer comes the callback plays (and
        // counts) silence, where a paused SDL device would play uncounted.
        SDL_PauseAudioDevice(device_, 0);
    } catch (const std::bad_alloc&) {
        // Works from any point of the failed opening: releaseAudio undoes only what device_ and
        // audioInit_ say was reached.
        releaseAudio();
        if (listener_)
            listener_->umplayingoff();
        throw EMultiMediaError("Not enough memory for the sound buffers");
    } catch (...) {
        releaseAudio();
        if (listener_)
            listener_->umplayingoff();
        throw;
    }

    {
        std::lock_guard lk(errorM_);
        error_.clear();
    }
    stopRequested_.store(false);
    played_.store(0);
    underruns_.store(0);
    silence_.store(0);
    everPlayed_.store(false);
    positionStop_ = false;
    position_ = std::thread([this] { positionThread(); });
    // Both flags must be set before the playback thread starts. With playing_ false it would leave
    // after one round, and setting threadAlive_ later could overwrite the false of a thread that
    // had already ended.
    playing_.store(true);
    paused_.store(false);
    threadAlive_.store(true);
    playback_ = std::thread([this] { playbackThread(); });
}

// One round of the playback thread, ring mutex held.
bool AudioEngine::playbackRound()
{
    if (!source_->AllFinished()) {
        // Free buffers are filled in index order, but queue_ records the order they were queued
        // in, and that is the order they are played in.
        for (size_t i = 0; i < buffers_.size(); ++i) {
            if (paused_.load() || !playing_.load())
                break;
            Buffer& b = *buffers_[i];
            if (!b.done.load())
                continue;
            const int n = source_->FillBuffer(b.data.data(), bufferSamples_);
            // Tested again because a seek or stop may have come during the render. The samples are
            // then dropped: the buffer was not queued, stays done and is filled anew later.
            if (paused_.load() || !playing_.load())
                break;
            if (n > 0)
                queueBuffer(static_cast<int>(i), n);
            else if (allDone())
                break;
        }
    }
    // Runs in rounds that fill nothing too, so a device that dies while the last buffers drain
    // cannot keep the thread waiting for them forever.
    checkDevice();
    // The end of the source is not enough: the callback must have returned the last buffer. A
    // pause also returns buffers, so it must not count as the end.
    return source_->AllFinished() && !paused_.load() && allDone();
}

void AudioEngine::playbackThread()
{
    // Tells the code after the loop whether the semaphore is still owned, as it is after a song's
    // end or an exception.
    bool held = false;
    std::string failure;
    try {
        for (;;) {
            resetMutex_.acquire();
            held = true;
            if (playbackRound())
                break;
            held = false;
            resetMutex_.release();
            if (!playing_.load())
                break;
            // The semaphore is free during this wait, which is when a seek can take it. The
            // time-out of one buffer length keeps the rounds going even if the callback no longer
            // signals.
            bufferEvent_.waitFor(config_.BufLen_ms);
            if (!playing_.load())
                break;
        }
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (held)
        resetMutex_.release();
    if (!failure.empty()) {
        {
            std::lock_guard lk(errorM_);
            error_ = failure;
        }
        if (listener_)
            listener_->deviceFailed(failure);
    }
    // Set before the notice, so that a receiver reacting at once already finds it in TakeFinalize.
    finalizePending_.store(true);
    if (!stopRequested_.load() && listener_)
        listener_->umfinalizewo();
    // SDL keeps per-thread error text; free it, this thread is not SDL's own.
    SDL_TLSCleanup();
    // Comes last, so whoever sees false can join with almost no wait.
    threadAlive_.store(false);
}

void AudioEngine::positionThread()
{
    using clock = std::chrono::steady_clock;
    constexpr auto period = std::chrono::milliseconds(20);
    std::unique_lock lk(positionStopM_);
    while (!positionStop_) {
        const auto start = clock::now();
        if (playing_.load() && device_ != 0 && source_->ReportsPositions()) {
            const uint64_t pos = played_.load();
            if (pos > 0) {
                uint32_t chip1 = 0, chip2 = 0;
                source_->PositionsAt(pos, chip1, chip2);
                // The listener is called without the lock, so a stop request can be recorded
                // meanwhile; the predicate of the wait below then sees it at once.
                lk.unlock();
                if (listener_)
                    listener_->umredrawtracks(chip1, chip2);
                lk.lock();
            }
        }
        // The time spent counts towards the period: 5 ms of work leaves a 15 ms wait, and more
        // than 20 ms leaves none.
        const auto left = std::max<clock::duration>(clock::duration::zero(), period - (clock::now() - start));
        positionStopCv_.wait_for(lk, left, [this] { return positionStop_; });
    }
}

void AudioEngine::stopPositionThread()
{
    if (!position_.joinable())
        return;
    {
        std::lock_guard lk(positionStopM_);
        positionStop_ = true;
    }
    positionStopCv_.notify_all();
    position_.join();
}

// Closes the device and frees the ring; the threads are gone.
void AudioEngine::releaseAudio()
{
    if (device_ != 0) {
        // The order matters: the queue is emptied, the device closed so that no callback can run,
        // and only then are the buffers it reads freed.
        resetDevice();
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    buffers_.clear();
    queue_.clear();
    queueCount_ = 0;
    if (audioInit_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audioInit_ = false;
    }
}

void AudioEngine::Pause()
{
    if (paused_.load())
        return;
    // Set before the semaphore is requested, so that a running round stops after the buffer it is
    // rendering. The semaphore stays held on return, which keeps the playback thread from filling
    // until Resume.
    paused_.store(true);
    resetMutex_.acquire();
    pauseHeld_ = true;
    resetDevice();
    // Done while no round can run, so that the source's marks and the played count restart from 0
    // together.
    if (source_)
        source_->ResetMarks();
}

void AudioEngine::Resume()
{
    if (!paused_.load())
        return;
    bufferEvent_.set();
    // Cleared before the semaphore is released; otherwise the next round could still see the pause
    // and fill nothing.
    paused_.store(false);
    if (pauseHeld_) {
        pauseHeld_ = false;
        resetMutex_.release();
    }
}

void AudioEngine::StopPlaying()
{
    if (playback_.joinable()) {
        // Both flags are set before the thread can move on, so it ends without a notice. Pause
        // then waits out the current round and discards the queue; if already paused, it does
        // nothing and Resume frees the thread.
        stopRequested_.store(true);
        playing_.store(false);
        Pause();
        Resume();
        bufferEvent_.set();
        playback_.join();
    }
    // The notice of the thread that just ended (or had ended) is removed.
    finalizePending_.store(false);
    CloseDevice();
}

void AudioEngine::CloseDevice()
{
    if (playback_.joinable()) {
        // Closing under a running thread: it is a stop, not a song end.
        if (threadAlive_.load()) {
            stopRequested_.store(true);
            playing_.store(false);
            // A paused playback thread may be blocked on the semaphore held here, and joining it
            // without Resume would never return.
            if (paused_.load())
                Resume();
            bufferEvent_.set();
            playback_.join();
            finalizePending_.store(false);
        } else {
            // finalizePending_ is left alone here, so the end of a song can still be claimed after
            // closing.
            playback_.join();
        }
    }
    stopPositionThread();
    releaseAudio();
    // Covers a pause made after the thread had ended. Without the release, the next playback would
    // block in its first round.
    if (pauseHeld_) {
        pauseHeld_ = false;
        resetMutex_.release();
    }
    playing_.store(false);
    paused_.store(false);
}

bool AudioEngine::IsPlaying()
{
    // Joins a thread that has ended, after which joinable() alone gives the answer.
    if (playback_.joinable() && !threadAlive_.load())
        playback_.join();
    return playback_.joinable();
}

bool AudioEngine::TakeFinalize()
{
    // Reads and clears in one step, so one notice cannot be claimed twice.
    return finalizePending_.exchange(false);
}

} // namespace zk
