// File, Exports, "Save in SNDH (Atari ST)": the save dialog's filter, name
// and folder, the naming rule, the year box, and a compile failure shown
// before anything is asked or created.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>

#include "editor/child_window.h"
#include "formats/module_loader.h"
#include "gui_support.h"
#include "tests/formats/sized_module.h"

namespace zk {
namespace {

using test::Frame;
using test::openModule;

struct FileDialogSeen {
    QString directory, proposal, filter;
};

// Answers the next modal file dialog with `file` (empty: cancel), typed into
// its name box as a user would. The timer stops itself once it has answered.
QPointer<QTimer> answerFileDialog(const QString& file, FileDialogSeen* seen)
{
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, file, seen] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!d)
            return;
        if (seen) {
            seen->directory = d->directory().absolutePath();
            seen->proposal = d->selectedFiles().value(0);
            seen->filter = d->nameFilters().join(";;");
        }
        timer->stop();
        timer->deleteLater();
        auto* name = d->findChild<QLineEdit*>("fileNameEdit");
        if (file.isEmpty() || !name) {
            d->reject();
            return;
        }
        name->setText(file);
        static_cast<QDialog*>(d)->accept(); // QFileDialog's own accept is protected
    });
    timer->start();
    return timer;
}

struct InputSeen {
    QString title, label;
    bool shown = false;
};

// Answers the next input box with `text`, or cancels it when `accept` is false.
void answerInputBox(const QString& text, bool accept, InputSeen* seen)
{
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, text, accept, seen] {
        auto* d = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!d)
            return;
        seen->shown = true;
        seen->title = d->windowTitle();
        seen->label = d->labelText();
        timer->stop();
        timer->deleteLater();
        d->setTextValue(text);
        if (accept)
            d->accept();
        else
            d->reject();
    });
    timer->start();
}

QByteArray slurp(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(SndhExportCommand, SavesThroughTheDialogWithTheNamingRuleAndTheYear)
{
    Frame f;
    TMDIChild* w = openModule(f, *test::smallSong(), "song.zk2");
    ASSERT_NE(w, nullptr);

    FileDialogSeen dialog;
    InputSeen year;
    answerFileDialog(f.path("tune.snd"), &dialog);
    answerInputBox(" 1999 ", true, &year);
    f.form->action("SaveSNDHMenu")->trigger();

    EXPECT_EQ(dialog.filter, "Atari ST's SNDH files (SND, SNDH) (*.snd *.sndh);;Any file (*.*)");
    EXPECT_EQ(QFileInfo(dialog.proposal).fileName(), "song"); // the module's file name without extension
    EXPECT_TRUE(year.shown);
    EXPECT_EQ(year.title, "SNDHv2 Extra TAG");
    EXPECT_EQ(year.label, "Year of release (empty if no):");
    EXPECT_FALSE(QFile::exists(f.path("tune.snd")));
    const QByteArray file = slurp(f.path("tune.sndh"));
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(file.mid(12, 4), "SNDH");
    static const char want[] = "TITLTest tune\0COMMTester\0CONVZelvik Tracker II v2.0\0YEAR1999\0TC49\0";
    const QByteArray tags(want, sizeof want - 1);
    EXPECT_EQ(file.mid(16, tags.size()), tags);

    // The dialog now starts in that folder; a name of another kind gets ".sndh".
    answerFileDialog(f.path("tune.dat"), &dialog);
    answerInputBox("", false, &year);
    f.form->action("SaveSNDHMenu")->trigger();
    EXPECT_EQ(dialog.directory, QFileInfo(f.path("x")).absolutePath());
    const QByteArray second = slurp(f.path("tune.dat.sndh"));
    ASSERT_FALSE(second.isEmpty());
    EXPECT_EQ(second.indexOf("YEAR"), -1); // the year box was cancelled
}

TEST(SndhExportCommand, CompileFailureIsShownBeforeTheYearBoxAndCreatesNothing)
{
    Frame f;
    auto m = NewModule();
    test::fillTooLargeForPT3(*m);
    TMDIChild* w = openModule(f, *m, "big.zk2");
    ASSERT_NE(w, nullptr);
    const QString out = f.path("big.sndh");
    QString text, title;
    test::answerNextBox(QMessageBox::Ok, &text, &title);
    EXPECT_FALSE(f.form->SaveSNDH(w, out));
    EXPECT_EQ(
        text, "Cannot compile module due 65536 size limit for PT3-modules. You can save it in text yet.");
    EXPECT_EQ(title, out);
    EXPECT_FALSE(QFile::exists(out));
}

TEST(SndhExportCommand, ProposesZKIIModuleAndTheWindowNumberForANewModule)
{
    Frame f;
    FileDialogSeen dialog;
    // Without a window nothing happens; the timer would cancel a dialog that came.
    QPointer<QTimer> answer = answerFileDialog(QString(), &dialog);
    f.form->SaveSNDHMenuClick();
    QTest::qWait(100);
    EXPECT_TRUE(dialog.filter.isEmpty());

    TMDIChild* w = f.form->CreateModuleWindow();
    ASSERT_NE(w, nullptr);
    f.form->action("SaveSNDHMenu")->trigger(); // cancelled
    EXPECT_EQ(QFileInfo(dialog.proposal).fileName(), QString("ZKIIModule%1").arg(w->windowId()));
    delete answer.data();
}

} // namespace
} // namespace zk
