// Shared helpers of the GUI tests: one QApplication for the process, a main
// window with its own temporary config.ini, answering message boxes, and
// building small modules.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/midi_input.h"
#include "core/module.h"
#include "editor/child_window.h"
#include "formats/module_loader.h"

namespace zk::test {

// The MIDI devices the main windows of the tests see: none unless a test
// names some. Messages are put in through TMidiInput::receive, the path the
// backend's callback takes.
struct FakeMidiDevices {
    std::vector<std::string> names;
    std::set<int> failing; // devices whose opening fails
    int opened = -1;
    int opens = 0;
};

inline FakeMidiDevices& fakeMidi()
{
    static FakeMidiDevices d;
    return d;
}

class FakeMidiBackend final : public MidiBackend {
public:
    int deviceCount() override { return static_cast<int>(fakeMidi().names.size()); }
    std::string deviceName(int device) override
    {
        return device >= 0 && device < deviceCount() ? fakeMidi().names[static_cast<size_t>(device)] : "";
    }
    void open(int device, Receiver) override
    {
        ++fakeMidi().opens;
        if (device < 0 || device >= deviceCount() || fakeMidi().failing.count(device))
            throw EMidiError("Invalid device ID");
        fakeMidi().opened = device;
    }
    void close() override { fakeMidi().opened = -1; }
};

inline QApplication& app()
{
    static int argc = 1;
    static char name[] = "test_gui";
    static char* argv[] = { name, nullptr };
    static QApplication* a = [] {
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // Qt keeps state of its own in the user's config folder (the file
        // dialog's history): the tests, many at once, use one of their own.
        static QTemporaryDir config;
        setenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()).constData(), 1);
        // The application takes the locale from the environment: the system's
        // texts the tests compare (strerror) and the numbers it formats stay
        // those of the C locale, whatever language the machine speaks.
        setenv("LC_ALL", "C.UTF-8", 1);
        // Entries sound their line: a sound device that needs no hardware.
        setenv("SDL_AUDIODRIVER", "disk", 0);
        setenv("SDL_DISKAUDIOFILE", "/dev/null", 0);
        // No test depends on the machine's MIDI devices.
        setMidiBackendFactory([] { return std::make_unique<FakeMidiBackend>(); });
        return new QApplication(argc, argv);
    }();
    return *a;
}

// A window's module as a test sets up its fixture in it before driving the
// window (the window itself changes it only through its editing layer).
inline TModule& fixture(const TMDIChild* w)
{
    return const_cast<TModule&>(w->module());
}

// A window's control by its objectName (null where it has none).
template <class T = QWidget> T* control(const QObject* window, const char* name)
{
    return window->findChild<T*>(QString::fromLatin1(name));
}

// An editor window's toggle of channel `c` (0..2): tone, noise or envelope (`k` 0..2).
inline QAbstractButton* channelToggle(const QObject* window, int c, int k)
{
    return window->findChild<QAbstractButton*>(QString("SpeedButton%1").arg(4 * c + 2 + k));
}

// Runs the event loop until `done` holds or `ms` milliseconds have passed;
// whether it holds. The bound is for a loaded machine, not a measure.
inline bool waitFor(const std::function<bool()>& done, int ms = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Clicks `button` on the next modal message box and records its text.
inline void answerNextBox(
    QMessageBox::StandardButton button, QString* text = nullptr, QString* title = nullptr)
{
    app(); // a timer made before the application would never fire
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, button, text, title] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            if (text)
                *text = box->text();
            if (title)
                *title = box->windowTitle();
            if (QAbstractButton* b = box->button(button))
                b->click();
            else
                box->done(button);
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

// Answers the next message boxes in turn with `buttons`.
inline void answerBoxes(std::vector<QMessageBox::StandardButton> buttons)
{
    auto* timer = new QTimer;
    timer->setInterval(20);
    auto left = std::make_shared<std::vector<QMessageBox::StandardButton>>(std::move(buttons));
    auto last = std::make_shared<QPointer<QMessageBox>>(); // null again once that box is gone
    QObject::connect(timer, &QTimer::timeout, [timer, left, last] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box == *last)
            return;
        *last = box;
        const auto button = left->front();
        left->erase(left->begin());
        if (QAbstractButton* b = box->button(button))
            b->click();
        if (left->empty()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

struct Frame {
    QTemporaryDir dir;
    std::unique_ptr<TMainForm> form;
    Frame()
    {
        app();
        form = std::make_unique<TMainForm>(dir.filePath("cfg/config.ini"));
        form->resize(900, 700);
        form->show();
        // The frame is kept on the screen a moment after it shows: here at
        // once, so a slow run and a fast one see the same frame.
        QApplication::processEvents();
        form->checkFrameNow();
        EXPECT_FALSE(form->frameCheckPending());
    }
    QString path(const QString& name) const { return dir.filePath(name); }
};

// A window holding `m`, opened from a text module file as a user would.
inline TMDIChild* openModule(Frame& f, const TModule& m, const QString& name)
{
    const QString path = f.path(name);
    const Status r = SaveModuleFile(path.toStdString(), m, nullptr, SaveFormat::Text);
    EXPECT_TRUE(r.ok()) << r.message();
    return f.form->CreateModuleWindow(path);
}

// A song of two positions over patterns 0 and 1 with a few notes.
inline std::unique_ptr<TModule> smallSong()
{
    auto m = NewModule();
    m->Title = "Test tune";
    m->Author = "Tester";
    m->Speed = 4;
    TPattern& p0 = m->ensurePattern(0);
    p0.Length = 16;
    p0.Lines[0].Channel[0].Note = 36; // C-4
    p0.Lines[0].Channel[0].Sample = 1;
    p0.Lines[0].Channel[0].Volume = 15;
    p0.Lines[4].Channel[1].Note = 40;
    p0.Lines[4].Channel[1].Sample = 2;
    p0.Lines[8].Noise = 5;
    p0.Lines[8].Envelope = 0x1A0;
    p0.Lines[8].Channel[2].EnvelopeType = 8;
    TPattern& p1 = m->ensurePattern(1);
    p1.Length = 12;
    p1.Lines[2].Channel[2].Note = NoteRelease;
    m->Positions.Length = 2;
    m->Positions.Pattern[0] = 0;
    m->Positions.Pattern[1] = 1;
    m->Positions.Loop = 1;
    TSample& s1 = m->ensureSample(1);
    s1.Length = 1;
    s1.Ticks[0].Amplitude = 15;
    s1.Ticks[0].ToneOn = true;
    m->ensureSample(2) = s1;
    m->ensureOrnament(0);
    return m;
}

} // namespace zk::test
