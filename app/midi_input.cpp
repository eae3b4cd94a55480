// MIDI input: the queue between the backend's thread and the user-interface
// thread, and the RtMidi backend.
#include "app/midi_input.h"

#include <QMetaObject>

#include <RtMidi.h>

#include <algorithm>
#include <cstdio>

namespace zk {

namespace {

// Takes MIDI bytes from the backend's thread and hands them to the user-interface thread as
// complete messages. RtMidiBackend passes the raw bytes to TMidiInput::receive, which splits and
// queues them and posts MidiInput once; it posts again only after GetMidiEvent has been called.
// The queue, the running status and the signalled flag are shared between the threads under
// mutex_. A factory given to setMidiBackendFactory takes the place of the system backend for those
// made afterwards.
MidiBackendFactory& backendFactory()
{
    static MidiBackendFactory f;
    return f;
}

// Data bytes that follow a status byte.
int dataLength(uint8_t status)
{
    // The low four bits are the channel and are masked off: 0xC5 (program change) has one data
    // byte, 0x93 (note on) has two.
    if (status < 0xF0)
        return (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
    switch (status) {
    case 0xF1:
    case 0xF3:
        return 1;
    case 0xF2:
        return 2;
    default:
        return 0;
    }
}

class RtMidiBackend final : public MidiBackend {
public:
    RtMidiBackend()
    {
        // Without a sequencer (no /dev/snd/seq) the constructor throws; the
        // tracker then runs without MIDI and lists no devices.
        try {
            in_ = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, "Zelvik Tracker II", 100);
            in_->setErrorCallback(&RtMidiBackend::onError, this);
        } catch (const RtMidiError& e) {
            // Static, so the message is printed once per run however many backends are made.
            static bool told = false;
            if (!told)
                std::fprintf(stderr, "zelvik: no MIDI input: %s\n", e.what());
            told = true;
            // A null in_ marks the missing subsystem, and the other methods test for it.
            in_.reset();
        }
    }
    ~RtMidiBackend() override { close(); }

    int deviceCount() override { return in_ ? static_cast<int>(in_->getPortCount()) : 0; }

    std::string deviceName(int device) override
    {
        if (!in_ || device < 0 || device >= deviceCount())
            return {};
        return in_->getPortName(static_cast<unsigned>(device));
    }

    void open(int device, Receiver receiver) override
    {
        if (!in_)
            throw EMidiError("No MIDI subsystem");
        // The old device is closed before the new number is checked, so a failed open leaves
        // nothing open.
        close();
        if (device < 0 || device >= deviceCount())
            throw EMidiError("Invalid device ID");
        // The receiver and callback are in place before the port opens, since messages can arrive
        // from that moment.
        receiver_ = std::move(receiver);
        // An error left from an earlier call would make the check after openPort fail.
        lastError_.clear();
        in_->setBufferSize(static_cast<unsigned>(TMidiInput::SysexBufferSize), 4);
        // System exclusive is let through and dropped later in receive; timing and active sensing
        // are filtered out here.
        in_->ignoreTypes(false, true, true);
        in_->setCallback(&RtMidiBackend::onMessage, this);
        // The port carries the program's name, so other MIDI programs see it
        // and can connect to it as well.
        in_->openPort(static_cast<unsigned>(device), "Zelvik Tracker II input");
        // With an error callback set, RtMidi reports through onError instead of throwing, so
        // failure has to be looked for here.
        if (!in_->isPortOpen() || !lastError_.empty()) {
            const std::string why = lastError_.empty() ? std::string("Cannot open MIDI device") : lastError_;
            close();
            throw EMidiError(why);
        }
    }

    void close() override
    {
        if (!in_)
            return;
        if (in_->isPortOpen())
            in_->closePort();
        in_->cancelCallback();
        // Dropped last, after the port and the callback that lead to it.
        receiver_ = nullptr;
    }

private:
    static void onMessage(double, std::vector<unsigned char>* bytes, void* self)
    {
        auto* b = static_cast<RtMidiBackend*>(self);
        if (bytes && b->receiver_)
            b->receiver_(*bytes);
    }
    static void onError(RtMidiError::Type type, const std::string& text, void* self)
    {
        // Warnings are not kept, otherwise a harmless one would make open fail.
        if (type != RtMidiError::WARNING && type != RtMidiError::DEBUG_WARNING)
            static_cast<RtMidiBackend*>(self)->lastError_ = text;
    }

    std::unique_ptr<RtMidiIn> in_;
    Receiver receiver_;
    std::string lastError_;
};

} // namespace

std::unique_ptr<MidiBackend> makeSystemMidiBackend()
{
    return std::make_unique<RtMidiBackend>();
}

void setMidiBackendFactory(MidiBackendFactory factory)
{
    backendFactory() = std::move(factory);
}

std::unique_ptr<MidiBackend> makeMidiBackend()
{
    if (backendFactory())
        return backendFactory()();
    return makeSystemMidiBackend();
}

int trackerNoteOfMidi(int midiNote)
{
    // MIDI 24 becomes 0, 60 becomes 36 and 119 becomes 95. Lower notes are held at 0 and higher
    // ones at 95.
    return midiNote >= 120 ? 95 : std::max(0, midiNote - 24);
}

TMidiInput::TMidiInput(std::unique_ptr<MidiBackend> backend, QObject* parent)
    : QObject(parent)
    , backend_(std::move(backend))
{
}

TMidiInput::~TMidiInput()
{
    // The receiver given to the backend captures this object, so the device must be closed before
    // the queue and mutex are destroyed.
    StopAndClose();
}

QString TMidiInput::ProductName() const
{
    return QString::fromStdString(backend_->deviceName(device_));
}

void TMidiInput::OpenAndStart()
{
    if (open_)
        return;
    {
        std::lock_guard lock(mutex_);
        // A new stream must not have its first data bytes read under the status of the previous
        // one.
        runningStatus_ = 0;
    }
    // If this throws, open_ stays false and a later call tries again.
    backend_->open(device_, [this](const std::vector<uint8_t>& bytes) { receive(bytes); });
    open_ = true;
}

void TMidiInput::StopAndClose()
{
    backend_->close();
    open_ = false;
}

void TMidiInput::ChangeDevice(int device, bool reopen)
{
    StopAndClose();
    // The new number is stored before reopening, so it stays selected even when the open throws.
    device_ = device;
    if (reopen)
        OpenAndStart();
}

size_t TMidiInput::MessageCount() const
{
    std::lock_guard lock(mutex_);
    return queue_.size();
}

bool TMidiInput::GetMidiEvent(MidiMessage& m)
{
    std::lock_guard lock(mutex_);
    // Messages that arrive after a take are signalled again, also when the
    // handler leaves some waiting.
    signalled_ = false;
    // On an empty queue m is left untouched.
    if (queue_.empty())
        return false;
    m = queue_.front();
    queue_.pop_front();
    return true;
}

void TMidiInput::receive(const std::vector<uint8_t>& bytes)
{
    bool notify = false;
    {
        std::lock_guard lock(mutex_);
        size_t i = 0;
        while (i < bytes.size()) {
            uint8_t status = bytes[i];
            if (status >= 0xF8) { // real-time: clock, start, stop, active sensing
                ++i;
                // Real-time bytes leave the running status as it is.
                continue;
            }
            if (status == 0xF0) { // system exclusive up to its end, dropped whole
                runningStatus_ = 0;
                while (i < bytes.size() && bytes[i] != 0xF7)
                    ++i;
                // Steps over the end byte, or past the end of the buffer if there was none.
                ++i;
                continue;
            }
            if (status < 0x80) {
                if (runningStatus_ == 0) { // data without a status: nothing to go by
                    ++i;
                    continue;
                }
                // Running status: 90 3C 40 3E 40 gives two messages, 90 3C 40 and 90 3E 40.
                status = runningStatus_;
            } else {
                ++i;
                // A system common status cancels the running status, so data bytes after its
                // message are skipped.
                runningStatus_ = status < 0xF0 ? status : 0;
            }
            MidiMessage m;
            m.status = status;
            const int n = dataLength(status);
            uint8_t data[2] = { 0, 0 };
            int got = 0;
            while (got < n && i < bytes.size() && bytes[i] < 0x80)
                data[got++] = bytes[i++];
            if (got < n)
                continue; // cut short by the next status or the end
            if (status == 0xF1)
                continue; // time code
            m.data1 = data[0];
            m.data2 = data[1];
            // When the queue is full the new message is lost and the waiting ones are kept.
            if (queue_.size() < QueueLimit)
                queue_.push_back(m);
        }
        // One signal stands for the whole backlog, so a burst of notes does not flood the event
        // queue.
        if (!queue_.empty() && !signalled_) {
            signalled_ = true;
            notify = true;
        }
    }
    // Posted after the lock is released, and queued so that the handler runs in this object's
    // thread, not the backend's.
    if (notify)
        QMetaObject::invokeMethod(this, &TMidiInput::MidiInput, Qt::QueuedConnection);
}

} // namespace zk
