// Closing with unsaved changes: every answer to "… is changed. Save it now?"
// with the Save As dialog saving, cancelled or failing, for one window, a
// Turbo Sound pair and an Exit with three windows. No answer may lose a
// change: a window closes only after No or a completed save. Also the Save
// As dialog's typed extension.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>

#include <cerrno>
#include <deque>
#include <functional>

#include "editor/child_window.h"
#include "formats/file_io.h"
#include "gui_support.h"

namespace zk {
namespace {

// One modal window answered in turn: a message box (its button) or the Save
// As dialog (a name typed into it under a filter, or cancelled).
struct Step {
    enum Kind { Box, Dialog } kind;
    QMessageBox::StandardButton button = QMessageBox::NoButton;
    QString file; // Dialog: empty cancels
    QString filter; // Dialog: the filter chosen (empty: as proposed)
};

Step box(QMessageBox::StandardButton b)
{
    return { Step::Box, b, {}, {} };
}

Step dialog(const QString& file, const QString& filter = {})
{
    return { Step::Dialog, QMessageBox::NoButton, file, filter };
}

// Answers the modal windows that come up, as a user would, and records the
// text of every message box. A window of the wrong kind is recorded as a
// mismatch and closed, so that a test fails instead of hanging.
class Answers {
public:
    explicit Answers(std::vector<Step> steps)
        : steps_(steps.begin(), steps.end())
    {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { answer(); });
        timer_.start();
    }
    QStringList texts; // every message box's text, in order
    QStringList mismatches;
    bool done() const { return steps_.empty(); }
    // Further windows are left to the next Answers.
    void stop() { timer_.stop(); }

private:
    void answer()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == last_)
            return;
        last_ = modal;
        auto* b = qobject_cast<QMessageBox*>(modal);
        auto* d = qobject_cast<QFileDialog*>(modal);
        if (b)
            texts << b->text();
        if (steps_.empty() || (b && steps_.front().kind != Step::Box)
            || (d && steps_.front().kind != Step::Dialog) || (!b && !d)) {
            mismatches << modal->metaObject()->className() + QString(": ") + (b ? b->text() : QString());
            if (b)
                b->done(QMessageBox::Cancel);
            else if (auto* dlg = qobject_cast<QDialog*>(modal))
                dlg->reject();
            return;
        }
        const Step s = steps_.front();
        steps_.pop_front();
        if (b) {
            if (QAbstractButton* button = b->button(s.button))
                button->click();
            else
                b->done(s.button);
            return;
        }
        if (!s.filter.isEmpty())
            d->selectNameFilter(s.filter);
        auto* name = d->findChild<QLineEdit*>("fileNameEdit");
        if (s.file.isEmpty() || !name) {
            d->reject();
            return;
        }
        name->setText(s.file);
        static_cast<QDialog*>(d)->accept(); // QFileDialog's own accept is protected
    }

    std::deque<Step> steps_;
    QTimer timer_;
    QPointer<QWidget> last_;
};

// Saves fail as on a full disk while it lives.
class FullDisk {
public:
    FullDisk()
    {
        FileIoCalls calls = SystemFileIoCalls();
        calls.mkstemp = [](char*) {
            errno = ENOSPC;
            return -1;
        };
        old_ = SetFileIoCalls(calls);
    }
    ~FullDisk() { SetFileIoCalls(old_); }

private:
    FileIoCalls old_;
};

// A change typed into the title box, as a user makes it.
void typeTitle(TMDIChild* w, const char* text)
{
    auto* title = test::control<QLineEdit>(w, "Edit3");
    title->setFocus();
    QTest::keyClicks(title, text);
    ASSERT_TRUE(w->isModified());
}

bool isOpen(test::Frame& f, TMDIChild* w)
{
    for (QMdiSubWindow* s : f.form->mdiArea()->subWindowList())
        if (s->widget() == w)
            return true;
    return false;
}

enum class Dialog { None, Saved, Cancelled, Failed };

struct Case {
    const char* name;
    QMessageBox::StandardButton answer;
    Dialog dialog;
    bool closes; // the window (or the frame) goes
};

const Case cases[] = {
    { "Yes, saved", QMessageBox::Yes, Dialog::Saved, true },
    { "Yes, dialog cancelled", QMessageBox::Yes, Dialog::Cancelled, false },
    { "Yes, save failed", QMessageBox::Yes, Dialog::Failed, false },
    { "No", QMessageBox::No, Dialog::None, true },
    { "Cancel", QMessageBox::Cancel, Dialog::None, false },
};

// The steps after the question: the dialog, and the failure's message box.
std::vector<Step> afterQuestion(const Case& c, const QString& file)
{
    std::vector<Step> steps { box(c.answer) };
    if (c.dialog == Dialog::Saved || c.dialog == Dialog::Failed)
        steps.push_back(dialog(file));
    if (c.dialog == Dialog::Cancelled)
        steps.push_back(dialog(QString()));
    if (c.dialog == Dialog::Failed)
        steps.push_back(box(QMessageBox::Ok));
    return steps;
}

void expectFailureShown(const Answers& a, const Case& c)
{
    if (c.dialog != Dialog::Failed)
        return;
    ASSERT_FALSE(a.texts.isEmpty());
    EXPECT_TRUE(a.texts.back().contains("No space left on device")) << a.texts.back().toStdString();
}

// Runs `close` with `steps` answered (on a full disk when the case's save
// fails) and checks what every case shares: the result, each step taken, a
// failure's reason shown. The message boxes' texts, in order.
QStringList closeAnswered(const Case& c, std::vector<Step> steps, const std::function<bool()>& close)
{
    std::unique_ptr<FullDisk> full;
    if (c.dialog == Dialog::Failed)
        full = std::make_unique<FullDisk>();
    Answers a(std::move(steps));
    const bool closed = close();
    full.reset();
    QApplication::processEvents();
    a.stop();
    EXPECT_EQ(closed, c.closes);
    EXPECT_TRUE(a.done());
    EXPECT_TRUE(a.mismatches.isEmpty()) << a.mismatches.join("; ").toStdString();
    expectFailureShown(a, c);
    return a.texts;
}

TEST(CloseSave, OneWindow)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::Frame f;
        TMDIChild* w = f.form->CreateModuleWindow();
        typeTitle(w, "Tune");
        const QString file = f.path("one.zk2");
        const QStringList texts
            = closeAnswered(c, afterQuestion(c, file), [&] { return w->subWindow()->close(); });
        ASSERT_FALSE(texts.isEmpty());
        EXPECT_EQ(texts.front(), "Edition 1: new module is changed. Save it now?");
        EXPECT_EQ(QFile::exists(file), c.dialog == Dialog::Saved);
        if (!c.closes) {
            ASSERT_TRUE(isOpen(f, w));
            EXPECT_TRUE(w->isModified());
            EXPECT_EQ(w->module().Title, "Tune");
            // A failed Save As leaves the window without a file, as it was.
            EXPECT_TRUE(w->fileName().isEmpty());
            EXPECT_EQ(w->caption(), "1: new module");
            // It asks again next time.
            Answers again({ box(QMessageBox::No) });
            EXPECT_TRUE(w->subWindow()->close());
            EXPECT_TRUE(again.done());
        }
    }
}

TEST(CloseSave, APairSavedInOneFile)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::Frame f;
        TMDIChild* a = f.form->CreateModuleWindow();
        TMDIChild* b = f.form->CreateModuleWindow();
        a->pairWith(b);
        typeTitle(a, "First chip");
        typeTitle(b, "Second chip");
        const QString file = f.path("pair.zk2");
        closeAnswered(c, afterQuestion(c, file), [&] { return a->subWindow()->close(); });
        ASSERT_TRUE(isOpen(f, b));
        if (c.dialog == Dialog::Saved) {
            // Both modules went into the one file: the partner has nothing left to save.
            EXPECT_EQ(b->fileName(), file);
            EXPECT_FALSE(b->isModified());
        } else {
            // No: the partner's changes are its own and still unsaved.
            EXPECT_TRUE(b->isModified());
            EXPECT_TRUE(b->fileName().isEmpty());
        }
        if (!c.closes) {
            ASSERT_TRUE(isOpen(f, a));
            EXPECT_TRUE(a->isModified());
            EXPECT_EQ(a->partner(), b);
            EXPECT_EQ(b->partner(), a);
            EXPECT_FALSE(QFile::exists(file));
        }
        Answers rest({ box(QMessageBox::No), box(QMessageBox::No) });
        for (QMdiSubWindow* s : f.form->mdiArea()->subWindowList())
            s->close();
    }
}

// Exit with three modified windows; the second gets the answer of the case,
// the others No. Only when every window may go does the frame close.
TEST(CloseSave, ExitWithThreeModifiedWindows)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::Frame f;
        TMDIChild* w[3];
        for (int i = 0; i < 3; ++i) {
            w[i] = f.form->CreateModuleWindow();
            typeTitle(w[i], "Tune");
        }
        const QString file = f.path("second.zk2");
        std::vector<Step> steps { box(QMessageBox::No) };
        for (const Step& s : afterQuestion(c, file))
            steps.push_back(s);
        if (c.closes)
            steps.push_back(box(QMessageBox::No));
        closeAnswered(c, steps, [&] { return f.form->close(); });
        EXPECT_EQ(QFile::exists(file), c.dialog == Dialog::Saved);
        if (c.closes)
            continue;
        // Nothing closed and nothing was lost; the next Exit asks all three again.
        EXPECT_EQ(f.form->GetChildsCount(), 3);
        for (TMDIChild* x : w) {
            EXPECT_TRUE(isOpen(f, x));
            EXPECT_TRUE(x->isModified());
        }
        Answers again({ box(QMessageBox::No), box(QMessageBox::No), box(QMessageBox::No) });
        EXPECT_TRUE(f.form->close());
        EXPECT_TRUE(again.done());
        EXPECT_EQ(again.texts.size(), 3);
    }
}

TEST(CloseSave, ATypedExtensionChoosesTheFormatOverTheFilter)
{
    const QString zk2 = "Zelvik Tracker internal format (.zk2) (*.zk2)";
    const QString pt3 = "Pro Tracker 3 (*.pt3) (*.pt3)";
    struct Row {
        const char* typed;
        QString filter;
        const char* saved;
        bool asText;
    } rows[] = {
        { "tune1.pt3", zk2, "tune1.pt3", false },
        { "tune2.zk2", pt3, "tune2.zk2", true },
        { "tune3.PT3", zk2, "tune3.pt3", false },
        { "tune4", pt3, "tune4.pt3", false },
        { "tune5", zk2, "tune5.zk2", true },
        { "tune6.txt", zk2, "tune6.zk2", true },
    };
    test::Frame f;
    // Another file of the filter's format: the typed name must not land on it.
    const QString other = f.path("tune1.zk2");
    ASSERT_TRUE(WriteFileAtomically(other.toStdString(), "keep").ok());
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed);
        TMDIChild* w = f.form->CreateModuleWindow();
        typeTitle(w, "Tune");
        Answers a({ dialog(f.path(r.typed), r.filter) });
        EXPECT_TRUE(w->SaveModuleAs());
        EXPECT_TRUE(a.done());
        EXPECT_TRUE(a.mismatches.isEmpty()) << a.mismatches.join("; ").toStdString();
        EXPECT_EQ(w->fileName(), f.path(r.saved));
        EXPECT_EQ(w->savesAsText(), r.asText);
        QFile saved(f.path(r.saved));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QByteArray head = saved.read(64);
        EXPECT_EQ(head.startsWith("["), r.asText)
            << head.toStdString(); // the text format opens with a section
        EXPECT_FALSE(w->isModified());
    }
    QFile kept(other);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "keep");
}

} // namespace
} // namespace zk
