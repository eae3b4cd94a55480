// The small dialogs: toggle samples, the Turbo Sound list window and the FXM
// importer's parameters, the last one also answering a real import.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>

#include <fstream>

#include "dialogs/fxm_params.h"
#include "dialogs/select_ts.h"
#include "dialogs/toggle_samples.h"
#include "editor/child_window.h"
#include "formats/module_loader.h"
#include "gui_support.h"

namespace zk {
namespace {

TEST(ToggleSamples, SilencesSamplesOfTheActiveWindowUntilHidden)
{
    test::Frame f;
    auto song = test::smallSong();
    const QString path = f.path("song.zk2");
    ASSERT_TRUE(SaveModuleFile(path.toStdString(), *song, nullptr, SaveFormat::Text).ok());
    TMDIChild* first = f.form->CreateModuleWindow(path);
    ASSERT_NE(first, nullptr);
    f.form->action("Togglesamples1")->trigger();
    TToglSams* t = f.form->toggleSamplesWindow();
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->isVisible());
    EXPECT_EQ(t->windowTitle(), "Toggle samples");
    EXPECT_EQ(t->width(), 164);
    // Four columns of eight, captioned in the one-character notation.
    EXPECT_EQ(t->box(1)->text(), "1");
    EXPECT_EQ(t->box(10)->text(), "A");
    EXPECT_EQ(t->box(31)->text(), "V");
    EXPECT_EQ(t->box(9)->x(), 48);
    EXPECT_EQ(t->box(25)->x(), 128);
    EXPECT_EQ(t->box(2)->y() - t->box(1)->y(), t->box(1)->height() + 8);
    for (int n = 1; n <= 31; ++n)
        EXPECT_TRUE(t->box(n)->isChecked()) << n;

    t->box(1)->click();
    t->box(5)->click(); // not in the module yet: created to hold its switch
    TModule& m1 = test::fixture(first);
    EXPECT_FALSE(m1.sample(1)->Enabled);
    ASSERT_NE(m1.sample(5), nullptr);
    EXPECT_FALSE(m1.sample(5)->Enabled);
    EXPECT_TRUE(m1.sample(2)->Enabled);

    // Another window's module keeps its own switches; the boxes follow the active window.
    TMDIChild* second = f.form->CreateModuleWindow(path);
    ASSERT_NE(second, nullptr);
    f.form->childActivated(second);
    EXPECT_TRUE(t->box(1)->isChecked());
    t->box(2)->click();
    EXPECT_FALSE(second->module().sample(2)->Enabled);
    EXPECT_TRUE(m1.sample(2)->Enabled);
    f.form->childActivated(first);
    EXPECT_FALSE(t->box(1)->isChecked());
    EXPECT_TRUE(t->box(2)->isChecked());

    // Hiding switches every sample on again; the boxes keep their states.
    f.form->action("Togglesamples1")->trigger();
    EXPECT_FALSE(t->isVisible());
    EXPECT_TRUE(m1.sample(1)->Enabled);
    EXPECT_TRUE(m1.sample(5)->Enabled);
    EXPECT_TRUE(second->module().sample(2)->Enabled);
    EXPECT_FALSE(t->box(1)->isChecked());
}

TEST(TurboSoundList, ClickOrEnterChoosesEscCancels)
{
    test::app();
    const QStringList items = { "2nd soundchip is disabled", "1: one", "2: two" };
    {
        TSSelectDialog d(nullptr, items, 2);
        EXPECT_EQ(d.windowTitle(), "Select module for Turbo Sound mode");
        EXPECT_EQ(d.selected(), 2);
        d.show();
        QTest::keyClick(d.list(), Qt::Key_Escape);
        EXPECT_EQ(d.result(), QDialog::Rejected);
        EXPECT_FALSE(d.isVisible());
    }
    {
        TSSelectDialog d(nullptr, items, 0);
        d.show();
        QApplication::processEvents();
        const QRect r = d.list()->visualItemRect(d.list()->item(1));
        QTest::mouseClick(d.list()->viewport(), Qt::LeftButton, {}, r.center());
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.selected(), 1);
    }
    {
        TSSelectDialog d(nullptr, items, 7); // out of range: the first entry
        EXPECT_EQ(d.selected(), 0);
        d.show();
        QTest::keyClick(d.list(), Qt::Key_Down);
        QTest::keyClick(d.list(), Qt::Key_Return);
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.selected(), 1);
    }
}

TEST(TurboSoundList, MirrorsTheOpenWindows)
{
    test::Frame f;
    TMDIChild* a = f.form->CreateModuleWindow();
    f.form->createDialogs(); // after a window: the list starts with it
    TMDIChild* b = f.form->CreateModuleWindow();
    ASSERT_TRUE(a && b);
    QListWidget* list = f.form->turboSoundDialog()->list();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), "2nd soundchip is disabled");
    EXPECT_EQ(list->item(1)->text(), a->caption());
    EXPECT_EQ(list->item(2)->text(), b->caption());
    // A caption that changes (the window given a file name) changes its entry.
    a->SetFileName(f.path("named.zk2"));
    EXPECT_EQ(list->item(1)->text(), a->caption());
    EXPECT_NE(a->caption().indexOf("named"), -1);
    a->subWindow()->close();
    QApplication::processEvents();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), b->caption());
}

TEST(FxmParameters, StartConversionOnlyWithSixValidValues)
{
    test::app();
    TFXMParams d(nullptr);
    EXPECT_EQ(d.windowTitle(), "FXM Importer Parameters");
    struct Case {
        const char* what;
        std::array<const char*, 6> boxes;
        bool valid;
    };
    const Case cases[] = {
        { "proposal", { "24", "0", "4", "64", "-1", "31" }, true },
        { "limits", { "2167500", "2167499", "255", "256", "95", "0" }, true },
        { "low limits", { "1", "0", "1", "1", "-95", "1" }, true },
        { "blanks around", { " 24 ", " 3", "4 ", "64", "0", "7" }, true },
        { "loop equal to the length", { "24", "24", "4", "64", "-1", "31" }, false },
        { "amad_andsix 2", { "24", "0", "4", "64", "-1", "2" }, false },
        { "length 0", { "0", "0", "4", "64", "-1", "31" }, false },
        { "length too long", { "2167501", "0", "4", "64", "-1", "31" }, false },
        { "empty length", { "", "", "4", "64", "-1", "31" }, false },
        { "negative loop", { "24", "-1", "4", "64", "-1", "31" }, false },
        { "tempo 0", { "24", "0", "0", "64", "-1", "31" }, false },
        { "tempo 256", { "24", "0", "256", "64", "-1", "31" }, false },
        { "pattern 257", { "24", "0", "4", "257", "-1", "31" }, false },
        { "transpose -96", { "24", "0", "4", "64", "-96", "31" }, false },
        { "not a number", { "24", "0", "4x", "64", "-1", "31" }, false },
        { "hexadecimal", { "0x18", "0", "4", "64", "-1", "31" }, false },
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 6; ++i)
            d.box(i)->setText(c.boxes[static_cast<size_t>(i)]);
        EXPECT_EQ(d.CheckAll(), c.valid) << c.what;
        // The button follows the user's edits.
        QTest::keyClick(d.box(5), Qt::Key_End);
        QTest::keyClicks(d.box(5), " ");
        EXPECT_EQ(d.startButton()->isEnabled(), c.valid) << c.what;
    }
    // Values read back: numbers that parse, nothing for the rest.
    d.box(0)->setText("100");
    d.box(1)->setText("oops");
    const FxmParameters p = d.values();
    EXPECT_EQ(p.length, 100);
    EXPECT_FALSE(p.loop.has_value());
}

// Answers the next parameter dialog: sets the given boxes, then presses
// "Start conversion" (start) or "Default", or closes the window (neither).
void answerFxm(std::vector<std::pair<int, QString>> edits, int button, bool* startEnabled = nullptr)
{
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [=] {
        auto* d = qobject_cast<TFXMParams*>(QApplication::activeModalWidget());
        if (!d)
            return;
        for (auto& [box, text] : edits) {
            d->box(box)->clear();
            QTest::keyClicks(d->box(box), text);
        }
        if (startEnabled)
            *startEnabled = d->startButton()->isEnabled();
        if (button == 0)
            d->startButton()->click();
        else if (button == 1)
            d->findChild<QPushButton*>("Button2")->click();
        else
            d->reject();
        timer->stop();
        timer->deleteLater();
    });
    timer->start();
}

// A small FXM tune: channel A plays 0x25 for 4 ticks over and over, B and C
// a release of 24 ticks.
void writeFxm(const QString& path)
{
    const uint8_t bytes[] = { 'F', 'X', 'S', 'M', 0x00, 0x80, // magic, load address 0x8000
        0x06, 0x80, 0x0B, 0x80, 0x0B, 0x80, // channel programs
        0x25, 0x04, 0x80, 0x06, 0x80, // A: note, 4 ticks, jump back
        0x00, 0x18, 0x80, 0x0B, 0x80 }; // B, C: release, 24 ticks, jump back
    std::ofstream(path.toStdString(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

TEST(FxmParameters, TheDialogAnswersTheImporter)
{
    test::Frame f;
    const QString path = f.path("tune.fxm");
    writeFxm(path);

    // Closing the window goes on with the values as shown: the importer's proposal.
    answerFxm({}, 2);
    TMDIChild* proposed = f.form->CreateModuleWindow(path);
    ASSERT_NE(proposed, nullptr);
    ASSERT_NE(proposed->module().pattern(0), nullptr);
    const int speed = proposed->module().Speed;
    const int length = proposed->module().pattern(0)->Length;

    // Valid input: the typed values are used.
    bool enabled = false;
    answerFxm({ { 2, QString::number(speed + 1) }, { 3, "2" } }, 0, &enabled);
    TMDIChild* w = f.form->CreateModuleWindow(path);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(w->module().Speed, speed + 1);
    ASSERT_NE(w->module().pattern(0), nullptr);
    EXPECT_LE(w->module().pattern(0)->Length, 2);

    // Invalid input through "Default": the proposal stands in for what fails.
    answerFxm({ { 2, "999" }, { 3, "x" } }, 1, &enabled);
    TMDIChild* v = f.form->CreateModuleWindow(path);
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(enabled);
    EXPECT_EQ(v->module().Speed, speed);
    EXPECT_EQ(v->module().pattern(0)->Length, length);
}

} // namespace
} // namespace zk
