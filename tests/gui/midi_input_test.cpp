// MIDI keyboard input: the note mapping, the message queue between the
// backend's thread and the window thread, the routing of notes to the
// focused editors of the active window, the device operations, and the
// system backend where a sequencer exists.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <QFileInfo>
#include <QSignalSpy>

#include <thread>

#include "app/midi_input.h"
#include "app/options_dialog.h"
#include "editor/child_window.h"
#include "editor/midi_note_sink.h"
#include "editor/ornaments_page.h"
#include "editor/position_list.h"
#include "editor/samples_page.h"
#include "editor/test_line.h"
#include "editor/tracks_view.h"
#include "gui_support.h"

namespace zk {
namespace {

using test::fakeMidi;
using test::Frame;

// Names devices for the main windows created while it lives.
struct MidiDevices {
    // Must be made before the frame, which looks for its devices while it is being built.
    // "failing" holds the indices of devices that refuse to open.
    explicit MidiDevices(std::vector<std::string> names, std::set<int> failing = {})
    {
        test::app(); // the answering timers need the application
        // The fake's state is shared by the tests, so counters left by an earlier one are cleared
        // before the names are filled in.
        fakeMidi() = {};
        fakeMidi().names = std::move(names);
        fakeMidi().failing = std::move(failing);
    }
    // A frame declared after this object is destroyed before it, so the devices do not vanish
    // under a live window.
    ~MidiDevices() { fakeMidi() = {}; }
};

// An editor that records what reaches it; focused as the test says.
struct RecordingSink final : MidiNoteSink {
    // Stands in for the real keyboard focus. Several recorders can claim it at once, which real
    // widgets cannot.
    bool focused = false;
    // Shared by the recorders of a test, so the order of notes between editors can be read from
    // it. It has to be set before the first note, as it is used without a check.
    std::vector<std::string>* log = nullptr;
    std::string name;
    bool midiFocused() const override { return focused; }
    void midiNoteOn(int note) override { log->push_back(name + " on " + std::to_string(note)); }
    void midiNoteOff(int note) override { log->push_back(name + " off " + std::to_string(note)); }
};

// Takes messages, oldest first, until none is left. The queue is empty afterwards.
std::vector<MidiMessage> drain(TMidiInput& in)
{
    std::vector<MidiMessage> out;
    MidiMessage m;
    while (in.GetMidiEvent(m))
        out.push_back(m);
    return out;
}

TEST(MidiInput, NoteMapping)
{
    // The mapping subtracts 24 and limits the result to 0..95: 60 gives 36, 10 would give -14 and
    // becomes 0, 120 would give 96 and becomes 95.
    const std::pair<int, int> table[] = { { 0, 0 }, { 10, 0 }, { 24, 0 }, { 25, 1 }, { 60, 36 }, { 118, 94 },
        { 119, 95 }, { 120, 95 }, { 127, 95 } };
    for (auto [midi, note] : table)
        EXPECT_EQ(trackerNoteOfMidi(midi), note) << "MIDI note " << midi;
}

TEST(MidiInput, QueueParsesFiltersAndKeepsArrivalOrder)
{
    test::app();
    TMidiInput in(std::make_unique<test::FakeMidiBackend>());
    // Counts how often the window side is notified, which is less often than messages arrive.
    QSignalSpy spy(&in, &TMidiInput::MidiInput);
    in.receive({ 0x90, 60, 100 });
    in.receive({ 0xFE }); // active sensing
    in.receive({ 0xF8 }); // timing clock
    in.receive({ 0xF1, 0x23 }); // time code
    // A system exclusive block as long as the buffer, framed by 0xF0 and 0xF7. It yields no
    // message and also ends the running status, so the bytes after it have nothing to belong to.
    std::vector<uint8_t> sysex(TMidiInput::SysexBufferSize, 0x11);
    sysex.front() = 0xF0;
    sysex.back() = 0xF7;
    in.receive(sysex);
    in.receive({ 0x45, 0x45 }); // data without a status after the sysex: dropped
    // Stays a note-on with velocity 0 in the queue; reading it as a release is left to the
    // routing. Its status also serves the next call.
    in.receive({ 0x93, 61, 0 });
    in.receive({ 62, 50, 63, 40 }); // running status
    // The length depends on the status: 0xB0 takes two data bytes, 0xC2 just one, so its second
    // value is 0. The final 0x80 lacks its second byte and gives no message.
    in.receive({ 0xB0, 7, 100, 0xC2, 5, 0x80, 61 }); // several in one, the last cut short
    in.receive({ 0x80, 64, 0 });
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 1) << "one notification for the burst";
    // One from the first call, one and two from the 0x93 pair, two from the mixed block and the
    // last note-off make seven.
    EXPECT_EQ(in.MessageCount(), 7u);

    const std::vector<std::array<int, 3>> want = { { 0x90, 60, 100 }, { 0x93, 61, 0 }, { 0x93, 62, 50 },
        { 0x93, 63, 40 }, { 0xB0, 7, 100 }, { 0xC2, 5, 0 }, { 0x80, 64, 0 } };
    const auto got = drain(in);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ((std::array<int, 3> { got[i].status, got[i].data1, got[i].data2 }), want[i])
            << "message " << i;

    // After a take, new messages are signalled again.
    in.receive({ 0x90, 70, 1 });
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 2);
}

TEST(MidiInput, AFloodFromAnotherThreadArrivesWholeAndInOrder)
{
    test::app();
    TMidiInput in(std::make_unique<test::FakeMidiBackend>());
    // receive() is called from a second thread, as a backend would. Status and note follow from
    // the index, so a lost or swapped message shows up: message 130 must carry note 2.
    std::thread sender([&in] {
        for (int i = 0; i < 10000; ++i)
            in.receive({ static_cast<uint8_t>(0x90 | (i & 15)), static_cast<uint8_t>(i % 128), 64 });
    });
    // After the join nothing is written any more, so the drain sees the complete queue.
    sender.join();
    const auto got = drain(in);
    ASSERT_EQ(got.size(), 10000u);
    for (int i = 0; i < 10000; ++i)
        ASSERT_EQ(got[static_cast<size_t>(i)].data1, i % 128) << "message " << i;
}

// A frame with one window whose sample and ornament editors and test lines are replaced by
// recorders. The pattern editor stays real and gets the focus.
struct MidiFrame : Frame {
    TMDIChild* w = nullptr;
    std::vector<std::string> log;
    RecordingSink sample, sampleTest, ornament, ornamentTest;
    MidiFrame()
    {
        w = form->CreateModuleWindow();
        const std::pair<MidiSinkSlot, RecordingSink*> places[]
            = { { MidiSinkSlot::Sample, &sample }, { MidiSinkSlot::SampleTestLine, &sampleTest },
                  { MidiSinkSlot::Ornament, &ornament }, { MidiSinkSlot::OrnamentTestLine, &ornamentTest } };
        for (auto [slot, sink] : places) {
            sink->log = &log;
            w->setMidiSink(slot, sink);
        }
        sample.name = "sample";
        sampleTest.name = "sample test";
        ornament.name = "ornament";
        ornamentTest.name = "ornament test";
        w->tracks()->setFocus();
        QApplication::processEvents();
    }
    ~MidiFrame()
    {
        // The recorders are members and die before the frame in the base class, so the window must
        // let go of them here. Slot 0 is left as it is.
        for (int s = 1; s < static_cast<int>(MidiSinkSlot::Count); ++s)
            w->setMidiSink(static_cast<MidiSinkSlot>(s), nullptr);
    }
    // Feeds the bytes in as the device would and then lets the window thread route them. A long
    // burst may need more than one turn of the event loop.
    void send(std::vector<uint8_t> bytes)
    {
        form->midiInput()->receive(bytes);
        QApplication::processEvents();
    }
    int note(int line) const
    {
        return w->module().pattern(w->patternNumber())->Lines[static_cast<size_t>(line)].Channel[0].Note;
    }
};

TEST(MidiInput, NotesReachThePatternEditorOnlyWithTheFocus)
{
    MidiFrame f;
    f.w->tracks()->CursorColumn = 8; // note of channel A
    // The low half of the status byte is the channel, here 5, and plays no part. Note 60 is
    // entered as 36.
    f.send({ 0x95, 60, 100 }); // any channel
    EXPECT_EQ(f.note(0), 36);
    f.send({ 0x90, 60, 0 }); // velocity 0: a release, no entry
    EXPECT_EQ(f.note(0), 36);

    f.w->positionList()->setFocus();
    QApplication::processEvents();
    const int before = f.note(0);
    f.send({ 0x90, 72, 100 });
    EXPECT_EQ(f.note(0), before) << "the position list takes no MIDI notes";
    // None of the recorders claims the focus, so the note must not turn up there either.
    EXPECT_TRUE(f.log.empty());
}

TEST(MidiInput, EachFocusedEditorGetsTheNoteInTheDesignedOrder)
{
    MidiFrame f;
    f.w->positionList()->setFocus();
    QApplication::processEvents();
    // Set before the sample's flag on purpose of the check below: the order of delivery comes from
    // the routing and not from who was focused first.
    f.ornamentTest.focused = true;
    f.sample.focused = true;
    // Five messages in one go: 24 is note 0 on; 119 with velocity 0 is note 95 off; 30 is note 6
    // off; the controller message reaches nobody; 127 is limited to note 95 on. Each note goes to
    // both editors before the next one is handled.
    f.send({ 0x90, 24, 90, 0x90, 119, 0, 0x80, 30, 64, 0xB0, 1, 2, 0x90, 127, 1 });
    const std::vector<std::string> want
        = { "sample on 0", "ornament test on 0", "sample off 95", "ornament test off 95", "sample off 6",
              "ornament test off 6", "sample on 95", "ornament test on 95" };
    EXPECT_EQ(f.log, want);
}

TEST(MidiInput, TheRealPagesTakeNotesAndAChordBecomesTheOrnament)
{
    Frame f;
    TMDIChild* w = f.form->CreateModuleWindow();
    auto send = [&](std::vector<uint8_t> bytes) {
        f.form->midiInput()->receive(bytes);
        QApplication::processEvents();
    };
    test::control<QTabWidget>(w, "PageControl1")
        ->setCurrentIndex(2); // the ornaments page: its test line has the focus
    QApplication::processEvents();
    ASSERT_TRUE(w->ornamentsPage()->testLine()->hasFocus());
    // The steps are distances from the first note: 60, 64 and 67 become 0, 4 and 7.
    send({ 0x90, 60, 100, 0x90, 64, 100, 0x90, 67, 100 }); // C E G held together
    send({ 0x80, 60, 0, 0x80, 64, 0, 0x80, 67, 0 });
    const TOrnament* o = w->module().ornament(w->ornamentNumber());
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->Length, 3);
    EXPECT_EQ(o->Steps[0], 0);
    EXPECT_EQ(o->Steps[1], 4);
    EXPECT_EQ(o->Steps[2], 7);

    test::control<QTabWidget>(w, "PageControl1")
        ->setCurrentIndex(1); // the samples page's test line plays the note
    QApplication::processEvents();
    ASSERT_TRUE(w->samplesPage()->testLine()->hasFocus());
    send({ 0x90, 62, 100 });
    EXPECT_EQ(w->module().pattern(TestPattern)->Lines[1].Channel[0].Note, 38);
    send({ 0x80, 62, 0 });
}

TEST(MidiInput, TheOptionsDialogMovesBetweenDevices)
{
    MidiDevices devices({ "Keys A", "Keys B" });
    Frame f;
    f.form->createDialogs();
    TForm1* d = f.form->optionsDialog();
    ASSERT_NE(d, nullptr);
    // Called before the dialog is shown, so that the name box is filled from the device the frame
    // has opened.
    d->prepare();
    d->show();
    auto* name = d->findChild<QLineEdit*>("MidiDeviceName");
    EXPECT_EQ(name->text(), "Keys A");
    d->findChild<QPushButton*>("midibtn2")->click();
    EXPECT_EQ(name->text(), "Keys B");
    d->findChild<QPushButton*>("midibtn1")->click();
    EXPECT_EQ(name->text(), "Keys A");
    d->findChild<QPushButton*>("midibtn3")->click(); // stopped: the name stays, the device is closed
    d->reject();
}

TEST(MidiInput, ALongBurstIsHandledInTurnsAndInOrder)
{
    MidiFrame f;
    f.w->positionList()->setFocus();
    f.sample.focused = true;
    std::vector<uint8_t> bytes;
    // Notes 24 to 119 map to 0 to 95 without being limited, so entry i of the log must read i %
    // 96.
    for (int i = 0; i < 2000; ++i)
        bytes.insert(bytes.end(), { 0x90, static_cast<uint8_t>(24 + i % 96), 100 });
    f.form->midiInput()->receive(bytes);
    QApplication::processEvents();
    // One turn of the event loop handles part of the burst and leaves the rest waiting, so
    // painting and keys are not held up by it.
    EXPECT_GT(f.form->midiInput()->MessageCount(), 0u) << "the window gets its turn in between";
    // The number of turns is limited, so a queue that stops moving fails the test instead of
    // hanging it.
    for (int turns = 0; turns < 100 && f.form->midiInput()->MessageCount() > 0; ++turns)
        QApplication::processEvents();
    ASSERT_EQ(f.log.size(), 2000u);
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(f.log[static_cast<size_t>(i)], "sample on " + std::to_string(i % 96)) << i;

    // Beyond the queue's limit the newest are dropped, the waiting ones kept.
    TMidiInput in(std::make_unique<test::FakeMidiBackend>());
    for (size_t i = 0; i < TMidiInput::QueueLimit + 100; ++i)
        in.receive({ 0x90, static_cast<uint8_t>(i % 128), 1 });
    EXPECT_EQ(in.MessageCount(), TMidiInput::QueueLimit);
    MidiMessage m;
    ASSERT_TRUE(in.GetMidiEvent(m));
    // The first message sent carried 0. Had the oldest been pushed out to make room, a different
    // note would normally stand here.
    EXPECT_EQ(m.data1, 0);
}

TEST(MidiInput, WithoutAWindowAMessageIsDroppedAndTheRestWait)
{
    Frame f;
    f.form->midiInput()->receive({ 0x90, 60, 100, 0x90, 62, 100 });
    QApplication::processEvents();
    EXPECT_EQ(f.form->midiInput()->MessageCount(), 1u) << "one taken and dropped, one waits";
    TMDIChild* w = f.form->CreateModuleWindow();
    std::vector<std::string> log;
    RecordingSink sink;
    sink.focused = true;
    sink.log = &log;
    sink.name = "sample";
    w->setMidiSink(MidiSinkSlot::Sample, &sink);
    // The new message sets the handling going again. The one left over comes first, so 62 and 64
    // arrive as 38 and 40.
    f.form->midiInput()->receive({ 0x90, 64, 100 });
    QApplication::processEvents();
    EXPECT_EQ(log, (std::vector<std::string> { "sample on 38", "sample on 40" }));
    // The recorder is a local that is destroyed before the frame, so the window is told to forget
    // it.
    w->setMidiSink(MidiSinkSlot::Sample, nullptr);
}

TEST(MidiInput, DeviceOperations)
{
    MidiDevices devices({ "Port A", "Port B", "Port C" }, { 0 });
    // Prepared before the frame exists, because the failing device shows its message while the
    // frame is being built.
    test::answerNextBox(QMessageBox::Ok);
    Frame f;
    TMainForm& m = *f.form;
    // Device 0 fails at start-up: the message once, then the program goes on.
    EXPECT_EQ(m.MidiDeviceCount(), 3);
    EXPECT_EQ(m.MidiDevice(), 0);
    EXPECT_EQ(m.MidiDeviceName(), "Port A");
    EXPECT_FALSE(m.midiInput()->isOpen());

    // A device that failed to open does not block the way: the step goes on from its index to the
    // next one.
    m.MidiNextDevice();
    EXPECT_EQ(m.MidiDevice(), 1);
    EXPECT_EQ(fakeMidi().opened, 1);
    EXPECT_EQ(m.MidiDeviceName(), "Port B");
    m.MidiNextDevice();
    m.MidiNextDevice(); // none after the last
    EXPECT_EQ(m.MidiDevice(), 2);
    EXPECT_TRUE(m.MidiPreviousDevice());
    EXPECT_EQ(m.MidiDevice(), 1);
    // The move itself takes place, but opening fails, so the result is false and no device is
    // open.
    EXPECT_FALSE(m.MidiPreviousDevice()) << "device 0 is busy";
    EXPECT_FALSE(m.midiInput()->isOpen());
    // True means that nothing went wrong, not that the device changed.
    EXPECT_TRUE(m.MidiPreviousDevice()) << "nothing before the first";
    fakeMidi().failing.clear();
    m.MidiNextDevice();
    EXPECT_TRUE(m.midiInput()->isOpen());
    m.MidiStop();
    EXPECT_FALSE(m.midiInput()->isOpen());
    // The fake reports -1 when none of its devices is open.
    EXPECT_EQ(fakeMidi().opened, -1);
    m.MidiStop(); // stopping a stopped device is no error
}

TEST(MidiInput, ABusyDeviceAtStartUpShowsTheMessageOnce)
{
    MidiDevices devices({ "Busy" }, { 0 });
    QString text, title;
    test::answerNextBox(QMessageBox::Ok, &text, &title);
    Frame f;
    EXPECT_EQ(text, "Sorry, MIDI keyboard busy or... something else :)");
    EXPECT_EQ(title, "Zelvik Tracker II");
    // A single attempt: the failure is reported and not retried.
    EXPECT_EQ(fakeMidi().opens, 1);
}

TEST(MidiInput, NoDevicesOpensNothingAndAsksNothing)
{
    MidiDevices devices({});
    Frame f;
    // With an empty list opening is not even tried. No answer is prepared either, so an unexpected
    // message box would go unanswered.
    EXPECT_EQ(fakeMidi().opens, 0);
    EXPECT_EQ(f.form->MidiDeviceCount(), 0);
}

TEST(MidiInput, SystemBackend)
{
    auto backend = makeSystemMidiBackend();
    if (!QFileInfo::exists("/dev/snd/seq")) {
        // No sequencer: no devices, opening fails cleanly, and a main window
        // built on it starts without a message.
        EXPECT_EQ(backend->deviceCount(), 0);
        EXPECT_THROW(backend->open(0, [](const std::vector<uint8_t>&) {}), EMidiError);
        // Without a factory of its own the frame below uses the system backend.
        setMidiBackendFactory(nullptr);
        {
            // Lives in its own block so that it is gone before the factory is changed again.
            Frame f;
            EXPECT_EQ(f.form->MidiDeviceCount(), 0);
            EXPECT_FALSE(f.form->midiInput()->isOpen());
        }
        // Puts the fake back for the tests that run later in the same program.
        setMidiBackendFactory([] { return std::make_unique<test::FakeMidiBackend>(); });
        GTEST_SKIP() << "no ALSA sequencer (/dev/snd/seq): the device path was not exercised";
    }
    const int n = backend->deviceCount();
    for (int i = 0; i < n; ++i)
        EXPECT_FALSE(backend->deviceName(i).empty()) << "device " << i;
    // Valid indices end at n - 1, so n is the first that must be refused, also when there are no
    // devices and n is 0.
    EXPECT_THROW(backend->open(n, [](const std::vector<uint8_t>&) {}), EMidiError);
    if (n > 0) {
        try {
            backend->open(0, [](const std::vector<uint8_t>&) {});
        } catch (const EMidiError& e) {
            // Caught here so that the report names the device, and so that close() below is
            // reached after a failed open as well.
            ADD_FAILURE() << "opening " << backend->deviceName(0) << ": " << e.what();
        }
        backend->close();
    }
}

} // namespace
} // namespace zk
