// Audio output engine: streams PCM from a source to the sound card through a
// ring of NumberOfBuffers buffers of BufLen_ms each, filled by a playback
// thread, and reports what is being heard through a position thread.
//
// The device is an SDL audio device. SDL pulls samples on its own callback
// thread; that callback plays the queued buffers of the ring in order and
// returns each one, fully played, as "done" (free), signalling the buffer
// event, exactly as a sound card returns its buffers. The played position is
// the count of ring samples the callback has consumed since the device was
// opened or last reset. Every call that touches the queue outside the
// callback holds SDL's device lock (the critical section).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <semaphore>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zk {

// A sound-device error; the message is SDL's own text for it.
class EMultiMediaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Device format and ring size, from the settings. OpenAndPlay refuses a
// format outside the ranges below with EMultiMediaError.
struct AudioConfig {
    int SampleRate = 44100; // Hz, at least 1
    int SampleBit = 16; // 8 (unsigned) or 16 (signed, native order)
    int NumberOfChannels = 2; // 1 or 2
    int BufLen_ms = 100; // length of one buffer, at least 1
    int NumberOfBuffers = 3; // ring size, at least 1 (2 or more to play without gaps)
    int WODevice = -1; // index into AudioDeviceNames(), -1 = default device
};

// Samples in one buffer: round(BufLen_ms * SampleRate / 1000), ties to even,
// as the emulator derives SamplesPerBuffer.
int BufferSamples(const AudioConfig& c);

// Bytes per sample frame: channels * bits / 8.
int BlockSize(const AudioConfig& c);

// What the playback thread plays. Called on the playback thread, except
// ResetMarks (window thread, while paused) and PositionsAt (position thread).
class AudioSource {
public:
    virtual ~AudioSource() = default;
    // Renders up to `samples` sample frames into `data` (BlockSize bytes
    // each) and returns the count produced; 0 when nothing is left.
    virtual int FillBuffer(uint8_t* data, int samples) = 0;
    // Every chip has reached the end of what it plays.
    virtual bool AllFinished() const = 0;
    // True in song and pattern play, where positions are reported.
    virtual bool ReportsPositions() const = 0;
    // Packed positions of chips 1 and 2 for output sample `played`, counted
    // from the last ResetMarks. `played` lags the render by at most the ring.
    virtual void PositionsAt(uint64_t played, uint32_t& chip1, uint32_t& chip2) const = 0;
    // The device position restarts at 0: restart the mark counters too.
    virtual void ResetMarks() = 0;
};

// The three notices the engine sends. They arrive on the engine's threads
// and must return promptly, neither waiting for the window thread nor
// calling the engine; a GUI forwards them as queued signals.
class AudioListener {
public:
    virtual ~AudioListener() = default;
    // Position thread, every 20 ms in song or pattern play: packed positions
    // (bits 0..8 position, 9..16 pattern, 17 and up the player's CurrentLine)
    // of the mark being heard, chip 1 and chip 2.
    virtual void umredrawtracks(uint32_t chip1, uint32_t chip2) = 0;
    // Window thread: opening the device failed; OpenAndPlay then throws.
    virtual void umplayingoff() = 0;
    // Playback thread, as it ends for any reason. The receiver acts only
    // when AudioEngine::TakeFinalize() returns true: a playback stopped by
    // StopPlaying has had its notice removed.
    virtual void umfinalizewo() = 0;
    // Playback thread, just before umfinalizewo, when the device failed
    // during play; `text` is SDL's reason.
    virtual void deviceFailed(const std::string& text) { (void)text; }
};

// Names of the output devices, in WODevice order. Empty when SDL audio
// cannot start (no driver); never throws.
std::vector<std::string> AudioDeviceNames();

// The process-wide owner of the sound device. All methods except the
// accessors marked otherwise are called from one (window) thread.
class AudioEngine {
public:
    AudioEngine();
    ~AudioEngine(); // stops and closes in every state
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    void SetListener(AudioListener* listener) { listener_ = listener; }
    void SetSource(AudioSource* source) { source_ = source; }

    // Opens the device with `config`, allocates the ring, starts the position
    // thread and the playback thread. Nothing when the playback thread is
    // alive. The source must be prepared. On failure: umplayingoff, the
    // device is left closed, EMultiMediaError is thrown.
    void OpenAndPlay(const AudioConfig& config);

    // Ends the playback thread (if alive), removes its umfinalizewo and
    // closes the device. Afterwards no engine thread runs and no device is
    // open. Safe in every state.
    void StopPlaying();

    // Stops the position thread, returns every buffer, closes the device
    // and frees the ring. Clears Playing and Paused. Safe in every state.
    void CloseDevice();

    // For a seek: holds the playback thread between rounds, discards all
    // queued sound and restarts the played position at 0. Nothing when
    // paused already. Must be ended by Resume on the same thread.
    void Pause();
    void Resume();

    // True while the playback thread is alive.
    bool IsPlaying();

    // Claims the umfinalizewo of the playback that ended; true once per
    // playback that StopPlaying did not end.
    bool TakeFinalize();

    // Any thread.
    bool Playing() const { return playing_.load(); }
    bool Paused() const { return paused_.load(); }
    bool DeviceOpen() const { return device_ != 0; }
    // Samples of the ring played since the last open or Pause.
    uint64_t PlayedSamples() const { return played_.load(); }
    // Times the device found the ring empty while the song still had sound.
    uint64_t Underruns() const { return underruns_.load(); }
    // Sample frames of silence the device played instead of ring samples
    // since the open (before the first buffer, in underruns, after the end).
    uint64_t SilenceSamples() const { return silence_.load(); }
    // Sample frames SDL asks for at a time (its own buffer), of the last open.
    int DeviceChunk() const { return deviceChunk_; }
    // SDL's text for the failure that ended the last playback, or empty.
    std::string LastError() const;

private:
    struct Buffer {
        std::vector<uint8_t> data;
        int length = 0; // bytes queued
        std::atomic<bool> done { true };
    };

    // Auto-reset event: set() wakes one wait; a set without a waiter is kept.
    class Event {
    public:
        void set();
        bool waitFor(int ms); // true when set, false on time-out

    private:
        std::mutex m_;
        std::condition_variable cv_;
        bool signalled_ = false;
    };

    static void deviceCallback(void* self, uint8_t* stream, int len);
    void consume(uint8_t* stream, int len);
    void queueBuffer(int index, int samples);
    void resetDevice();
    bool allDone() const;
    void checkDevice();
    void playbackThread();
    bool playbackRound(); // true: the song has ended and been heard
    void positionThread();
    void stopPositionThread();
    void releaseAudio();

    AudioListener* listener_ = nullptr;
    AudioSource* source_ = nullptr;
    AudioConfig config_;
    int bufferSamples_ = 0;
    int blockSize_ = 0;

    uint32_t device_ = 0; // SDL_AudioDeviceID, 0 = closed
    bool audioInit_ = false;
    uint8_t silenceByte_ = 0;
    int deviceChunk_ = 0;
    std::vector<std::unique_ptr<Buffer>> buffers_;
    // Ring of buffer indices in play order; touched under the device lock.
    std::vector<int> queue_;
    size_t queueHead_ = 0; // slot of the buffer playing now
    size_t queueCount_ = 0; // buffers queued
    int readOffset_ = 0; // bytes of the head buffer already played

    std::atomic<bool> playing_ { false };
    std::atomic<bool> paused_ { false };
    std::atomic<bool> threadAlive_ { false };
    std::atomic<bool> stopRequested_ { false };
    std::atomic<bool> finalizePending_ { false };
    std::atomic<bool> everPlayed_ { false }; // a ring sample was played since the last reset
    std::atomic<uint64_t> played_ { 0 };
    std::atomic<uint64_t> underruns_ { 0 };
    std::atomic<uint64_t> silence_ { 0 };

    // Held by the playback thread while it fills buffers and by a seek.
    std::binary_semaphore resetMutex_ { 1 };
    bool pauseHeld_ = false;
    Event bufferEvent_;
    std::thread playback_;

    std::thread position_;
    std::mutex positionStopM_;
    std::condition_variable positionStopCv_;
    bool positionStop_ = false;

    mutable std::mutex errorM_;
    std::string error_;
};

} // namespace zk
