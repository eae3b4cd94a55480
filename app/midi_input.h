// TMidiInput: the tracker's MIDI input device. A MidiBackend lists the
// system's input devices and delivers their messages from its own thread;
// TMidiInput queues them and signals the user-interface thread, which takes
// them in arrival order. Tests put a backend of their own in place.
#pragma once

#include <QObject>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace zk {

struct MidiMessage {
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;
};

// A device operation that failed: the backend's reason.
class EMidiError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class MidiBackend {
public:
    using Receiver = std::function<void(const std::vector<uint8_t>& bytes)>;
    virtual ~MidiBackend() = default;
    virtual int deviceCount() = 0;
    virtual std::string deviceName(int device) = 0;
    // Opens the device and starts delivering its messages to `receiver`,
    // possibly from another thread; throws EMidiError.
    virtual void open(int device, Receiver receiver) = 0;
    // Stops delivering and closes the device; a closed device is no error.
    virtual void close() = 0;
};

// The system's MIDI through RtMidi (the ALSA sequencer on Linux). With no MIDI
// subsystem the backend exists but lists no devices.
std::unique_ptr<MidiBackend> makeSystemMidiBackend();

// The backend the main window's MIDI input is built with; null: the system's.
using MidiBackendFactory = std::function<std::unique_ptr<MidiBackend>()>;
void setMidiBackendFactory(MidiBackendFactory factory);
std::unique_ptr<MidiBackend> makeMidiBackend();

// Tracker note of a MIDI note number: number - 24 below 120, else 95, and
// never below 0.
int trackerNoteOfMidi(int midiNote);

class TMidiInput final : public QObject {
    Q_OBJECT
public:
    static constexpr size_t SysexBufferSize = 4096;
    // Messages beyond this many waiting are dropped, the oldest kept: a flood
    // faster than the editors can take it does not grow without end.
    static constexpr size_t QueueLimit = 65536;

    explicit TMidiInput(std::unique_ptr<MidiBackend> backend, QObject* parent = nullptr);
    ~TMidiInput() override;

    int NumDevs() const { return backend_->deviceCount(); }
    int DeviceID() const { return device_; }
    QString ProductName() const;
    bool isOpen() const { return open_; }
    // Open and start the current device; throws EMidiError.
    void OpenAndStart();
    // Stop and close; never fails.
    void StopAndClose();
    // Makes `device` current, closing the old one; with `reopen` the new one
    // is opened and started (throws EMidiError).
    void ChangeDevice(int device, bool reopen);

    // Messages waiting, and the next of them (false when none).
    size_t MessageCount() const;
    bool GetMidiEvent(MidiMessage& m);

    // Thread-safe: what the backend delivers. One message of bytes is queued
    // as status and two data bytes; active sensing, timing and time code are
    // filtered, a system-exclusive message is dropped whole (up to the buffer
    // size), running status takes the last status.
    void receive(const std::vector<uint8_t>& bytes);

signals:
    // Queued to the user-interface thread once per burst of messages.
    void MidiInput();

private:
    std::unique_ptr<MidiBackend> backend_;
    int device_ = 0;
    bool open_ = false;
    mutable std::mutex mutex_;
    std::deque<MidiMessage> queue_;
    bool signalled_ = false;
    uint8_t runningStatus_ = 0;
};

} // namespace zk
