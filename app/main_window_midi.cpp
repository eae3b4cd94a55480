// Main window: the MIDI keyboard. Notes go to the editors of the active
// window that hold the keyboard focus.
#include <QMessageBox>
#include <QTimer>

#include "app/main_window.h"
#include "app/midi_input.h"
#include "editor/child_window.h"
#include "editor/midi_note_sink.h"

namespace zk {

namespace {
// Messages handled per notification; the rest follow after the events that
// arrived meanwhile, so a flood of messages leaves the window responsive.
constexpr int MessagesPerTurn = 512;
} // namespace

// Creates the input and starts it if there is a device. The signal is connected before the start,
// so no early notification is lost. midi_ stays set with no device or after a failed start, so the
// queries and device switching still work on it.
void TMainForm::OpenMidiInput()
{
    midi_ = std::make_unique<TMidiInput>(makeMidiBackend());
    connect(midi_.get(), &TMidiInput::MidiInput, this, &TMainForm::midiin1MidiInput);
    if (midi_->NumDevs() <= 0)
        return;
    try {
        midi_->OpenAndStart();
    } catch (const EMidiError&) {
        QMessageBox box(QMessageBox::Warning, "Zelvik Tracker II",
            "Sorry, MIDI keyboard busy or... something else :)", QMessageBox::Ok);
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        box.exec();
    }
}

int TMainForm::MidiDeviceCount() const
{
    return midi_ ? midi_->NumDevs() : 0;
}

int TMainForm::MidiDevice() const
{
    return midi_ ? midi_->DeviceID() : 0;
}

QString TMainForm::MidiDeviceName() const
{
    return midi_ ? midi_->ProductName() : QString();
}

// Stops at the last device, and a device that cannot be opened is passed over silently.
// MidiPreviousDevice reports such a failure with false, while being at the first device already
// counts as success.
void TMainForm::MidiNextDevice()
{
    if (!midi_ || midi_->DeviceID() + 1 >= midi_->NumDevs())
        return;
    try {
        midi_->ChangeDevice(midi_->DeviceID() + 1, true);
    } catch (const EMidiError&) {
    }
}

bool TMainForm::MidiPreviousDevice()
{
    if (!midi_ || midi_->DeviceID() <= 0)
        return true;
    try {
        midi_->ChangeDevice(midi_->DeviceID() - 1, true);
    } catch (const EMidiError&) {
        return false;
    }
    return true;
}

void TMainForm::MidiStop()
{
    if (midi_)
        midi_->StopAndClose();
}

void TMainForm::midiin1MidiInput()
{
    if (!midi_)
        return;
    MidiMessage m;
    for (int handled = 0; midi_->MessageCount() > 0; ++handled) {
        // The queue is not empty here, so the handler calls itself again from the event loop
        // without needing a new notification.
        if (handled == MessagesPerTurn) {
            QTimer::singleShot(0, this, &TMainForm::midiin1MidiInput);
            return;
        }
        if (!midi_->GetMidiEvent(m))
            return;
        // The low four bits carry the channel, which is ignored: 0x93 is handled as 0x90, note on.
        int status = m.status & 0xF0;
        // By the MIDI standard a note on with velocity 0 is a note off; many keyboards release
        // keys that way.
        if (status == 0x90 && m.data2 == 0)
            status = 0x80;
        const int note = trackerNoteOfMidi(m.data1);
        TMDIChild* w = activeChild();
        if (!w)
            return; // dropped; the rest wait for the next notification
        if (status != 0x90 && status != 0x80)
            continue;
        // Every focused editor of the active window gets the note, not just the first one found.
        for (int slot = 0; slot < static_cast<int>(MidiSinkSlot::Count); ++slot) {
            MidiNoteSink* sink = w->midiSink(static_cast<MidiSinkSlot>(slot));
            if (!sink || !sink->midiFocused())
                continue;
            if (status == 0x90)
                sink->midiNoteOn(note);
            else
                sink->midiNoteOff(note);
        }
    }
}

} // namespace zk
