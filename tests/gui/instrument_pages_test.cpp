// The Samples and Ornaments pages through key events and clicks: typed ticks
// and steps, lengths, loops, copies and undo with the editor's view, text
// files of one sample or ornament, the test lines' held notes on the test
// channel, and the external generator's protocol with our own generator and
// with stand-ins that fail, hang or answer garbage.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

#include <cmath>
#include <functional>
#include <sys/stat.h>

#include "app/playback_link.h"
#include "core/note_tables.h"
#include "editor/child_window.h"
#include "editor/color_themes.h"
#include "editor/editor_globals.h"
#include "editor/instrument_files.h"
#include "editor/ornament_editor.h"
#include "editor/ornaments_page.h"
#include "editor/pattern_commands.h"
#include "editor/sample_editor.h"
#include "editor/samples_page.h"
#include "editor/test_line.h"
#include "editor/text_rows.h"
#include "editor/tracks_view.h"
#include "formats/file_io.h"
#include "formats/load_context.h"
#include "formats/module_loader.h"
#include "formats/text_module.h"
#include "gui_support.h"

namespace zk {
namespace {

using Keys = std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>;

// Each key is a full press and release sent straight to w, so the whole sequence reaches that
// widget even if one of the keys moves the focus elsewhere.
void press(QWidget* w, const Keys& keys)
{
    for (auto [k, m] : keys)
        QTest::keyClick(w, k, m);
}

// Collects the pages' messages instead of showing boxes.
struct Messages {
    QStringList texts;
    // Initialised before the constructor body replaces the handler, so it holds the one that was
    // active before.
    std::function<void(QWidget*, const QString&)> was = showPageMessage;
    Messages()
    {
        // The handler keeps a pointer to this object, so a Messages must stay where it was built
        // until its destructor puts the old handler back.
        showPageMessage = [this](QWidget*, const QString& t) { texts << t; };
    }
    ~Messages() { showPageMessage = was; }
};

struct PageFrame : test::Frame {
    TMDIChild* w = nullptr;
    SamplesPage* samples = nullptr;
    OrnamentsPage* ornaments = nullptr;
    Messages messages;
    PageFrame()
    {
        w = form->CreateModuleWindow();
        samples = w->samplesPage();
        ornaments = w->ornamentsPage();
    }
    TSamples* list() const { return samples->list(); }
    TOrnaments* grid() const { return ornaments->grid(); }
    const TSample& sample(int n = 1) const { return *w->module().sample(n); }
    TSampleTick tick(int row) const
    {
        const TSample* s = w->module().sample(w->sampleNumber());
        return s ? s->Ticks[static_cast<size_t>(row)] : TSampleTick {};
    }
    void showSamples()
    {
        test::control<QTabWidget>(w, "PageControl1")->setCurrentIndex(1);
        list()->setFocus();
        QApplication::processEvents();
    }
    void showOrnaments()
    {
        test::control<QTabWidget>(w, "PageControl1")->setCurrentIndex(2);
        grid()->setFocus();
        QApplication::processEvents();
    }
    // Makes sample 1 a 16-tick sample, so that rows 0..15 take keys.
    void longSample() { samples->UpDown7->setValue(16); }
};

TEST(SamplesPage, ControlsCarryTheirNamesAndTexts)
{
    PageFrame f;
    for (const char* name :
        { "UpDown6", "UpDown7", "UpDown8", "UpDown14", "Edit5", "Edit9", "Edit10", "Edit16", "UpDown9",
            "UpDown10", "UpDown11", "UpDown13", "Edit11", "Edit12", "Edit13", "Edit15", "OrGen" })
        EXPECT_NE(f.w->findChild<QWidget*>(name), nullptr) << name;
    EXPECT_EQ(f.samples->UpDown6->toolTip(), "Current sample");
    EXPECT_EQ(f.samples->UpDown14->toolTip(), "Destination sample");
    EXPECT_EQ(f.ornaments->UpDown9->toolTip(), "Current ornament");
    EXPECT_EQ(f.ornaments->OrGen->toolTip(), "External ornament generator plug-in");
    QStringList captions;
    for (QLabel* l : f.w->findChildren<QLabel*>())
        captions << l->text();
    for (const char* c : { "Sample in tracks:", "Loop at (hex):", "Length (hex):", "Max offset (hex):",
             "Ornament in tracks:", "Copy to:" })
        EXPECT_TRUE(captions.contains(c)) << c;
    // Entering a page focuses its test line on the sample / ornament column.
    test::control<QTabWidget>(f.w, "PageControl1")->setCurrentIndex(1);
    EXPECT_TRUE(f.samples->testLine()->hasFocus() || !f.w->isActiveWindow());
    EXPECT_EQ(f.samples->testLine()->CaretColumn, 12);
    test::control<QTabWidget>(f.w, "PageControl1")->setCurrentIndex(2);
    EXPECT_EQ(f.ornaments->testLine()->CaretColumn, 14);
}

// The sample list takes the page's height and shows the rows it holds,
// more than it asks for when the window is sized by a taller pattern page.
TEST(SamplesPage, TheListShowsTheRowsThePageHolds)
{
    PageFrame f;
    f.showSamples();
    TSamples* list = f.list();
    const int rowHeight = static_cast<QWidget*>(list)->sizeHint().height() / list->PreferredRows;
    ASSERT_GT(rowHeight, 0);
    EXPECT_LE(f.samples->height() - (list->y() + list->height()), 8); // the page's margin
    EXPECT_EQ(list->VisibleRows, std::min(64, list->height() / rowHeight));
    EXPECT_GT(list->VisibleRows, list->PreferredRows);
}

// Key sequences typed into the sample list, from a fresh 16-tick sample 1.
TEST(SamplesPage, KeySequencesGiveTheirTicks)
{
    struct Case {
        const char* name;
        Keys keys;
        int row;
        std::function<bool(const TSampleTick&)> check;
    } cases[] = {
        { "T toggles the tone", { { Qt::Key_T, {} } }, 0, [](auto& t) { return t.ToneOn; } },
        { "N and M", { { Qt::Key_N, {} }, { Qt::Key_M, {} } }, 0,
            [](auto& t) { return t.NoiseOn && t.EnvelopeOn; } },
        { "space on the noise mask", { { Qt::Key_Right, {} }, { Qt::Key_Space, {} } }, 0,
            [](auto& t) { return t.NoiseOn; } },
        { "tone digits",
            { { Qt::Key_Right, {} }, { Qt::Key_Right, {} }, { Qt::Key_Right, {} }, { Qt::Key_Right, {} },
                { Qt::Key_1, {} }, { Qt::Key_2, {} }, { Qt::Key_3, {} } },
            0, [](auto& t) { return t.ToneOffset == 0x123; } },
        { "a fourth digit starts again",
            { { Qt::Key_Right, {} }, { Qt::Key_Right, {} }, { Qt::Key_Right, {} }, { Qt::Key_Right, {} },
                { Qt::Key_1, {} }, { Qt::Key_2, {} }, { Qt::Key_3, {} }, { Qt::Key_4, {} } },
            0, [](auto& t) { return t.ToneOffset == 4; } },
        { "minus then digits on the next row",
            { { Qt::Key_Down, {} }, { Qt::Key_Right, {} }, { Qt::Key_Right, {} }, { Qt::Key_Right, {} },
                { Qt::Key_Right, {} }, { Qt::Key_5, {} }, { Qt::Key_Minus, {} } },
            1, [](auto& t) { return t.ToneOffset == -5; } },
        { "accumulation with shift+6",
            { { Qt::Key_Right, {} }, { Qt::Key_Right, {} }, { Qt::Key_Right, {} },
                { Qt::Key_6, Qt::ShiftModifier } },
            0, [](auto& t) { return t.ToneAccumulate; } },
        { "volume from End", { { Qt::Key_End, {} }, { Qt::Key_Left, {} }, { Qt::Key_F, {} } }, 0,
            [](auto& t) { return t.Amplitude == 15; } },
        { "volume slide by space", { { Qt::Key_End, {} }, { Qt::Key_Space, {} }, { Qt::Key_Space, {} } }, 0,
            [](auto& t) { return t.AmplitudeSlide && t.AmplitudeSlideUp; } },
        { "numpad plus slides up", { { Qt::Key_End, {} }, { Qt::Key_Plus, Qt::KeypadModifier } }, 0,
            [](auto& t) { return t.AmplitudeSlide && t.AmplitudeSlideUp; } },
        { "noise offset digits",
            { { Qt::Key_Home, {} }, { Qt::Key_Right, Qt::ControlModifier },
                { Qt::Key_Right, Qt::ControlModifier }, { Qt::Key_Right, {} }, { Qt::Key_1, {} },
                { Qt::Key_0, {} } },
            0, [](auto& t) { return t.ExtraOffset == 15; } },
        { "a negative noise offset takes -16",
            { { Qt::Key_Home, {} }, { Qt::Key_Right, Qt::ControlModifier },
                { Qt::Key_Right, Qt::ControlModifier }, { Qt::Key_Right, {} }, { Qt::Key_3, {} },
                { Qt::Key_Minus, {} }, { Qt::Key_1, {} }, { Qt::Key_0, {} } },
            0, [](auto& t) { return t.ExtraOffset == -16; } },
    };
    for (const auto& c : cases) {
        PageFrame f;
        f.showSamples();
        f.longSample();
        f.list()->setFocus();
        press(f.list(), c.keys);
        EXPECT_TRUE(c.check(f.tick(c.row))) << c.name;
        EXPECT_TRUE(f.w->isModified()) << c.name;
    }
}

// +16 does not fit the 5-bit shift: it stays positive and the status bar says so.
TEST(SamplesPage, APositiveSixteenShiftIsClampedAndReported)
{
    PageFrame f;
    f.form->show();
    f.showSamples();
    f.longSample();
    f.list()->setFocus();
    press(f.list(),
        { { Qt::Key_Home, {} }, { Qt::Key_Right, Qt::ControlModifier },
            { Qt::Key_Right, Qt::ControlModifier }, { Qt::Key_Right, {} }, { Qt::Key_1, {} } });
    EXPECT_FALSE(f.form->statusBar()->currentMessage().contains("+15"));
    press(f.list(), { { Qt::Key_0, {} } });
    EXPECT_EQ(f.tick(0).ExtraOffset, 15);
    EXPECT_TRUE(f.form->statusBar()->currentMessage().contains("+16 is stored as +15"))
        << f.form->statusBar()->currentMessage().toStdString();
}

TEST(SamplesPage, ShiftCtrlNoteKeysSetOffsetsFromPeriods)
{
    PageFrame f;
    f.showSamples();
    f.longSample();
    // The test line plays C-4; Q is the C an octave up.
    press(f.list(),
        { { Qt::Key_Right, {} }, { Qt::Key_Right, {} }, { Qt::Key_Right, {} }, { Qt::Key_Right, {} },
            { Qt::Key_Q, Qt::ShiftModifier | Qt::ControlModifier } });
    const int difference = NotePeriod(f.w->module().NoteTable, 48) - NotePeriod(f.w->module().NoteTable, 36);
    EXPECT_EQ(f.tick(0).ToneOffset, difference);
    // In the noise offset columns: the difference / 16, or 0 outside -15..15.
    press(f.list(),
        { { Qt::Key_Down, {} }, { Qt::Key_Right, Qt::ControlModifier },
            { Qt::Key_X, Qt::ShiftModifier | Qt::ControlModifier } });
    const int small = NotePeriod(f.w->module().NoteTable, 38) - NotePeriod(f.w->module().NoteTable, 36);
    const int expected = static_cast<int>(std::nearbyint(small / 16.0));
    EXPECT_EQ(f.tick(1).ExtraOffset, expected >= -15 && expected <= 15 ? expected : 0);
}

TEST(SamplesPage, LengthLoopSelectionCopyAndGreyRows)
{
    PageFrame f;
    f.showSamples();
    TSamples* l = f.list();
    // Rows beyond the length take no edits.
    press(l, { { Qt::Key_Down, {} }, { Qt::Key_T, {} } });
    // A new sample has length 1, so row 1 is already outside it.
    EXPECT_FALSE(f.tick(1).ToneOn);
    // A refused key must leave no undo step either, or an undo would appear to do nothing.
    EXPECT_EQ(f.w->editor().undo.count(), 0u);
    // Shift+End sets the length to the caret row + 1, Shift+Home the loop.
    press(l, { { Qt::Key_Down, {} }, { Qt::Key_Down, {} }, { Qt::Key_End, Qt::ShiftModifier } });
    // The caret was on row 1, two more Downs bring it to row 3, and 3 + 1 = 4.
    EXPECT_EQ(f.sample().Length, 4);
    EXPECT_EQ(f.samples->UpDown7->value(), 4);
    press(l, { { Qt::Key_Up, {} }, { Qt::Key_Home, Qt::ShiftModifier } });
    // Up moved the caret to row 2, and the loop takes the row number as it is.
    EXPECT_EQ(f.sample().Loop, 2);
    EXPECT_EQ(f.samples->LoopLabel->text(), "2");
    // The greatest offset is the length less one: 4 - 1 = 3.
    EXPECT_EQ(f.samples->MaxOffsetLabel->text(), "3");
    // Select rows 0..1, copy, paste at row 3: the length grows to cover them.
    press(l,
        { { Qt::Key_Home, Qt::ControlModifier }, { Qt::Key_T, {} }, { Qt::Key_Right, Qt::ShiftModifier },
            { Qt::Key_Down, Qt::ShiftModifier }, { Qt::Key_Insert, Qt::ControlModifier } });
    // The buffer is reached through the class, not through this list. The paste below depends on
    // its two ticks, so a wrong size ends the test here.
    ASSERT_EQ(TSamples::copyBuffer().size(), 2u);
    press(l, { { Qt::Key_Down, {} }, { Qt::Key_Down, {} }, { Qt::Key_Insert, Qt::ShiftModifier } });
    // The selection left the caret on row 1, so two Downs reach row 3. Two ticks pasted there fill
    // rows 3 and 4, and the length goes from 4 to 5.
    EXPECT_EQ(f.sample().Length, 5);
    // Row 3 received the copy of row 0, whose tone was switched on just before the copy.
    EXPECT_TRUE(f.tick(3).ToneOn);
    // Insert and delete a tick.
    press(l, { { Qt::Key_Home, Qt::ControlModifier }, { Qt::Key_Insert, {} } });
    EXPECT_EQ(f.sample().Length, 6);
    press(l, { { Qt::Key_Delete, {} }, { Qt::Key_Delete, {} } });
    // One insert made 6 out of 5, and two deletes bring it down to 4.
    EXPECT_EQ(f.sample().Length, 4);
    // Every step undoes back to the empty sample.
    while (f.w->canUndo())
        f.w->DoUndo(1, true);
    // Undoing edits leaves sample 1 in place with default contents, so the dereference in sample()
    // holds. Undoing a copy or a load into an empty slot gives a null pointer instead, as the copy
    // and file tests check.
    EXPECT_EQ(f.sample(), TSample {});
    EXPECT_EQ(f.samples->UpDown7->value(), 1);
}

TEST(SamplesPage, UndoBringsBackTheSampleAndItsView)
{
    PageFrame f;
    f.showSamples();
    f.longSample();
    f.samples->UpDown6->setValue(3);
    f.samples->UpDown7->setValue(20);
    TSamples* l = f.list();
    press(l,
        { { Qt::Key_Down, {} }, { Qt::Key_Down, {} }, { Qt::Key_End, {} }, { Qt::Key_Left, {} },
            { Qt::Key_9, {} } });
    EXPECT_EQ(f.w->module().sample(3)->Ticks[2].Amplitude, 9);
    // Elsewhere: another sample, another row.
    f.samples->UpDown6->setValue(1);
    EXPECT_EQ(l->CaretRow, 0);
    f.w->DoUndo(1, true);
    EXPECT_EQ(f.w->module().sample(3)->Ticks[2].Amplitude, 0);
    EXPECT_EQ(f.w->sampleNumber(), 3);
    EXPECT_EQ(f.samples->UpDown6->value(), 3);
    EXPECT_EQ(l->CaretRow, 2);
    EXPECT_EQ(l->CaretColumn, 19);
    EXPECT_EQ(test::control<QTabWidget>(f.w, "PageControl1")->currentIndex(), 1);
    f.w->DoUndo(1, false);
    EXPECT_EQ(f.w->module().sample(3)->Ticks[2].Amplitude, 9);
    // The length change undoes with its box.
    f.w->DoUndo(2, true);
    EXPECT_EQ(f.w->module().sample(3)->Length, 1);
    EXPECT_EQ(f.samples->UpDown7->value(), 1);
}

TEST(SamplesPage, MouseSetsVolumesTogglesAndLoopRanges)
{
    PageFrame f;
    f.showSamples();
    TSamples* l = f.list();
    const CharCell cell = measureCell(l->font());
    // Gives the centre of a character cell, counted from the first column after the three that
    // precede the text. Column 0 of row 1 lies 3.5 cells across and 1.5 cells down. Aiming at the
    // centre keeps the hit clear of the cell borders.
    auto at = [&](int textColumn, int row) {
        return QPoint((3 + textColumn) * cell.width + cell.width / 2, row * cell.height + cell.height / 2);
    };
    // A right click on the volume bar of a grey row extends the sample to it.
    QTest::mouseClick(l, Qt::RightButton, {}, at(21 + 11, 3));
    // The volume bar starts at text column 21 and each further column stands for one more, so 21 +
    // 11 means volume 11. Row 3 needs a length of 4.
    EXPECT_EQ(f.sample().Length, 4);
    EXPECT_EQ(f.tick(3).Amplitude, 11);
    // On the tone mask it toggles; on a grey row it changes nothing.
    QTest::mouseClick(l, Qt::RightButton, {}, at(0, 1));
    // Row 1 is inside the sample now that the first click has made it 4 ticks long.
    EXPECT_TRUE(f.tick(1).ToneOn);
    QTest::mouseClick(l, Qt::RightButton, {}, at(0, 9));
    EXPECT_FALSE(f.tick(9).ToneOn);
    // Unlike the volume bar, the mask does not extend the sample when a row beyond it is clicked.
    EXPECT_EQ(f.sample().Length, 4);
    // A left click on a tone digit puts the caret on the tone field.
    QTest::mouseClick(l, Qt::LeftButton, {}, at(6, 2));
    EXPECT_EQ(l->CaretRow, 2);
    // The click was on column 6, but the caret goes to column 5, the one position shared by the
    // digits of the field.
    EXPECT_EQ(l->CaretColumn, 5);
    // A right drag upwards over the text marks the loop range.
    QTest::mousePress(l, Qt::RightButton, {}, at(11 + 1, 6));
    // QTest::mouseMove takes no button argument, so the event is built by hand. A move has
    // NoButton as its cause and lists the right button among those held down, which is what makes
    // it a drag.
    QMouseEvent move(QEvent::MouseMove, at(12, 2), l->mapToGlobal(at(12, 2)), Qt::NoButton, Qt::RightButton,
        Qt::NoModifier);
    QApplication::sendEvent(l, &move);
    QTest::mouseRelease(l, Qt::RightButton, {}, at(12, 2));
    // The drag runs from row 6 up to row 2. The lower row sets the length, 6 + 1 = 7, and the
    // upper one the loop, 2, although the drag began at the end of the range.
    EXPECT_EQ(f.sample().Length, 7);
    EXPECT_EQ(f.sample().Loop, 2);
    EXPECT_EQ(f.samples->UpDown8->value(), 2);
    EXPECT_EQ(f.samples->UpDown7->value(), 7);
}

TEST(SamplesPage, WindowKeysFocusTheEditors)
{
    PageFrame f;
    f.w->focusTracks();
    QTest::keyClick(f.w->tracks(), Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(test::control<QTabWidget>(f.w, "PageControl1")->currentIndex(), 1);
    EXPECT_TRUE(f.list()->hasFocus() || !f.w->isActiveWindow());
    QTest::keyClick(f.list(), Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(test::control<QTabWidget>(f.w, "PageControl1")->currentIndex(), 2);
    // Ctrl+Numpad + and - choose the next and previous sample.
    test::control<QTabWidget>(f.w, "PageControl1")->setCurrentIndex(1);
    QTest::keyClick(f.list(), Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(f.w->sampleNumber(), 2);
    QTest::keyClick(f.list(), Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(f.w->sampleNumber(), 1);
    // The column help reaches the status bar and the hint.
    QTest::keyClick(f.list(), Qt::Key_End);
    EXPECT_EQ(f.list()->toolTip(), "+ Volume up, - Volume down, _ without volume shift.");
    EXPECT_EQ(f.form->statusBar()->currentMessage(), f.list()->toolTip());
}

TEST(SamplesPage, CopyToAndUnloop)
{
    PageFrame f;
    f.showSamples();
    f.samples->UpDown7->setValue(4);
    f.samples->UpDown8->setValue(2);
    press(f.list(), { { Qt::Key_Down, {} }, { Qt::Key_Down, {} }, { Qt::Key_T, {} } });
    f.samples->UpDown14->setValue(5);
    f.samples->CopyButton->click();
    EXPECT_EQ(f.w->sampleNumber(), 5);
    EXPECT_EQ(f.sample(5), f.sample(1));
    f.samples->Unloop(1);
    EXPECT_EQ(f.sample(5).Length, 6);
    EXPECT_EQ(f.sample(5).Loop, 4);
    EXPECT_TRUE(f.sample(5).Ticks[4].ToneOn);
    f.w->DoUndo(1, true); // unloop
    f.w->DoUndo(1, true); // copy
    EXPECT_EQ(f.w->module().sample(5), nullptr);
    // A right click on "Copy to:" takes the test line's sample.
    f.samples->UpDown6->setValue(7);
    QContextMenuEvent menu(
        QContextMenuEvent::Mouse, QPoint(2, 2), f.samples->UpDown14->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(f.samples->UpDown14, &menu);
    EXPECT_EQ(f.samples->UpDown14->value(), 7);
}

// Answers the next input dialogs with `answers` in turn; an empty answer cancels.
void answerInputs(QStringList answers, QStringList* labels)
{
    // The dialog runs its own event loop inside the click that opens it, so the click does not
    // return until the dialog is closed. The timer has to be started before that click, and it
    // fires within the dialog's loop.
    auto* timer = new QTimer;
    timer->setInterval(20);
    // Remembers the dialog answered last, shared between the timer's calls. The pointer turns null
    // when that dialog is destroyed, so a later dialog at the same address is still seen as a new
    // one.
    auto last = std::make_shared<QPointer<QInputDialog>>();
    // The lambda is mutable because it uses up its own copy of answers. labels is held as a plain
    // pointer, so the caller's list must live until the last answer has been given.
    QObject::connect(timer, &QTimer::timeout, [timer, answers, labels, last]() mutable {
        auto* d = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        // Waits for another tick while no input dialog is open, or while the one already answered
        // is still the active modal widget.
        if (!d || d == *last)
            return;
        *last = d;
        labels->append(d->labelText());
        const QString a = answers.takeFirst();
        if (a.isEmpty()) {
            d->reject();
        } else {
            d->setTextValue(a);
            d->accept();
        }
        // Stopping after the last answer keeps takeFirst from being called on an empty list. The
        // timer is deleted later because this code is running from its own signal.
        if (answers.isEmpty()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

TEST(SamplesPage, UnloopAsksUntilItGetsANumber)
{
    PageFrame f;
    f.showSamples();
    f.samples->UpDown7->setValue(4);
    f.samples->UpDown8->setValue(2);
    QStringList labels;
    // "two" is not a number, so the page has to open a second dialog, which gets the 1.
    answerInputs({ "two", "1" }, &labels);
    f.samples->UnloopButton->click();
    // Two labels prove that the question came twice, and the next line needs at least one of them.
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[0], "Enter unloop count. 0 for unloop til the end of the sample.");
    EXPECT_EQ(f.sample().Length, 6);
    EXPECT_EQ(f.sample().Loop, 4);
    labels.clear();
    answerInputs({ "" }, &labels); // cancelled: nothing happens
    f.samples->UnloopButton->click();
    // One dialog was shown and rejected. A cancel ends the question at once, where a wrong number
    // repeats it.
    EXPECT_EQ(labels.size(), 1);
    EXPECT_EQ(f.sample().Length, 6);
}

TEST(InstrumentFiles, SampleAndOrnamentRoundTripThroughTextFiles)
{
    PageFrame f;
    f.showSamples();
    f.longSample();
    press(f.list(),
        { { Qt::Key_T, {} }, { Qt::Key_End, {} }, { Qt::Key_Left, {} }, { Qt::Key_C, {} },
            { Qt::Key_Down, {} }, { Qt::Key_N, {} } });
    const TSample written = f.sample();
    const QString sampleFile = f.path("one.txt");
    EXPECT_TRUE(f.samples->SaveSample(sampleFile).ok());
    // The file is what the text format writes for the sample.
    const Result<std::string> bytes = ReadWholeFile(sampleFile.toStdString());
    EXPECT_EQ(bytes.value(), SampleFileText(&written, false));
    f.samples->UpDown6->setValue(2);
    EXPECT_TRUE(f.samples->LoadSample(sampleFile).ok());
    EXPECT_EQ(f.sample(2), written);
    f.w->DoUndo(1, true);
    EXPECT_EQ(f.w->module().sample(2), nullptr);
    // A file without a sample changes nothing and says so.
    ASSERT_TRUE(WriteFileAtomically(f.path("bad.txt").toStdString(), "nothing here\r\n").ok());
    EXPECT_EQ(f.samples->LoadSample(f.path("bad.txt")).text(), "Sample data not found");
    EXPECT_EQ(f.w->module().sample(2), nullptr);
    ASSERT_TRUE(
        WriteFileAtomically(f.path("empty.txt").toStdString(), "\r\n[Sample]\r\n[Ornament]\r\n").ok());
    EXPECT_EQ(f.samples->LoadSample(f.path("empty.txt")).text(), "Bad sample structure (line: 3)");
    EXPECT_EQ(f.w->module().sample(2), nullptr);

    f.showOrnaments();
    f.ornaments->UpDown11->setValue(3);
    press(f.grid(),
        { { Qt::Key_Down, {} }, { Qt::Key_1, {} }, { Qt::Key_2, {} }, { Qt::Key_Down, {} }, { Qt::Key_7, {} },
            { Qt::Key_Space, {} } });
    const TOrnament orn = *f.w->module().ornament(1);
    EXPECT_EQ(orn.Steps[1], 12);
    EXPECT_EQ(orn.Steps[2], -7);
    const QString ornFile = f.path("orn.txt");
    EXPECT_TRUE(f.ornaments->SaveOrnament(ornFile).ok());
    EXPECT_EQ(ReadWholeFile(ornFile.toStdString()).value(), OrnamentFileText(&orn));
    f.ornaments->UpDown9->setValue(4);
    EXPECT_TRUE(f.ornaments->LoadOrnament(ornFile).ok());
    EXPECT_EQ(*f.w->module().ornament(4), orn);
    ASSERT_TRUE(WriteFileAtomically(f.path("badorn.txt").toStdString(), "[Ornament]\r\n[Sample]\r\n").ok());
    EXPECT_EQ(f.ornaments->LoadOrnament(f.path("badorn.txt")).text(), "Bad file structure");
    EXPECT_EQ(*f.w->module().ornament(4), orn);
}

TEST(InstrumentFiles, APipeOrADeviceIsRefusedAtOnceAndChangesNothing)
{
    // Sample, ornament, pattern and theme files are read through the
    // regular-file check: no wait on a pipe, no reading a device without end.
    PageFrame f;
    const QString pipe = f.path("pipe.txt"), device = f.path("device.txt");
    ASSERT_EQ(::mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", device));
    const TColorTheme current;
    for (const QString& file : { pipe, device }) {
        const std::string says = "Cannot read file \"" + file.toStdString() + "\": not a regular file";
        TColorTheme out;
        for (const std::string& got :
            { f.samples->LoadSample(file).message(), f.ornaments->LoadOrnament(file).message(),
                PatternCommands::LoadPatternFile(*f.w, file).message(), readThemeFile(file, current, out) })
            EXPECT_EQ(got.rfind(says, 0), 0u) << got;
    }
    EXPECT_EQ(f.w->module().sample(2), nullptr);
    EXPECT_FALSE(f.w->isModified());
}

// The keys both editors read alike: Ctrl+A selects every row or step, and
// Shift+Home sets the loop only inside the length.
TEST(InstrumentEditors, SelectAllAndLoopInsideTheLength)
{
    PageFrame f;
    // What the loop needs from either page. Both editors are reached through their common
    // InstrumentView type, so the same keys and checks serve samples and ornaments.
    struct Case {
        const char* name;
        std::function<void()> show;
        InstrumentView* editor;
        QSpinBox* length;
        QSpinBox* loop;
        int count;
    };
    const Case cases[] = {
        { "samples", [&] { f.showSamples(); }, f.list(), f.samples->UpDown7, f.samples->UpDown8,
            MaxSampleLength },
        { "ornaments", [&] { f.showOrnaments(); }, f.grid(), f.ornaments->UpDown11, f.ornaments->UpDown10,
            MaxOrnamentLength },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.show();
        c.length->setValue(3);
        press(c.editor, { { Qt::Key_Down, {} }, { Qt::Key_Home, Qt::ShiftModifier } });
        // With length 3 the rows 0 to 2 are inside, and one Down has put the caret on row 1.
        EXPECT_EQ(c.loop->value(), 1);
        press(c.editor, { { Qt::Key_Down, {} }, { Qt::Key_Down, {} }, { Qt::Key_Home, Qt::ShiftModifier } });
        // Two more Downs reach row 3, the first one outside the length, so the loop stays at 1.
        EXPECT_EQ(c.loop->value(), 1);
        press(c.editor, { { Qt::Key_A, Qt::ControlModifier } });
        EXPECT_TRUE(c.editor->Selected);
        // Either end of the selection may hold the smaller number, so both are compared through
        // min and max.
        EXPECT_EQ(std::min(c.editor->SelFirst, c.editor->SelLast), 0);
        // The selection covers the full capacity, not just the 3 rows in use.
        EXPECT_EQ(std::max(c.editor->SelFirst, c.editor->SelLast), c.count - 1);
    }
}

TEST(OrnamentsPage, GridKeysMoveScrollAndEdit)
{
    PageFrame f;
    f.showOrnaments();
    TOrnaments* g = f.grid();
    f.ornaments->UpDown11->setValue(255);
    // Up from row 0 of the first column scrolls nowhere; Right moves a column.
    press(g, { { Qt::Key_Up, {} }, { Qt::Key_Right, {} }, { Qt::Key_Up, {} } });
    EXPECT_EQ(g->CaretStep, 15);
    EXPECT_EQ(g->caretColumn(), 0);
    EXPECT_EQ(g->caretRow(), 15);
    // Ctrl+End: the last step with the grid scrolled to its end.
    press(g, { { Qt::Key_End, Qt::ControlModifier } });
    EXPECT_EQ(g->CaretStep, 254);
    EXPECT_EQ(g->FirstStep, TOrnaments::LastFirstStep);
    press(g, { { Qt::Key_Down, {} } });
    EXPECT_EQ(g->CaretStep, 254);
    press(g, { { Qt::Key_9, {} }, { Qt::Key_Minus, {} } });
    EXPECT_EQ(f.w->module().ornament(1)->Steps[254], -9);
    // Digits stop at 96; Shift+End and Shift+Home set length and loop.
    press(g, { { Qt::Key_Home, Qt::ControlModifier }, { Qt::Key_9, {} }, { Qt::Key_7, {} } });
    EXPECT_EQ(f.w->module().ornament(1)->Steps[0], 7);
    press(g,
        { { Qt::Key_Down, {} }, { Qt::Key_Down, {} }, { Qt::Key_End, Qt::ShiftModifier }, { Qt::Key_Up, {} },
            { Qt::Key_Home, Qt::ShiftModifier } });
    EXPECT_EQ(f.w->module().ornament(1)->Length, 3);
    EXPECT_EQ(f.w->module().ornament(1)->Loop, 1);
    EXPECT_EQ(f.ornaments->LengthLabel->text(), "3");
    EXPECT_EQ(g->cellText(1), "01]+00 ");
    EXPECT_EQ(g->cellText(0), "00|+07 ");
    // Steps from the length on take no digits.
    press(g, { { Qt::Key_Down, {} }, { Qt::Key_Down, {} }, { Qt::Key_5, {} } });
    EXPECT_EQ(f.w->module().ornament(1)->Steps[3], 0);
    // Undo walks back with the caret cell.
    f.w->DoUndo(1, true);
    f.w->DoUndo(1, true);
    EXPECT_EQ(f.w->module().ornament(1)->Length, 255);
    f.w->DoUndo(1, true);
    EXPECT_EQ(f.w->module().ornament(1)->Steps[0], 9);
    EXPECT_EQ(g->CaretStep, 0);
}

TEST(OrnamentsPage, NoteKeysInsertDeleteAndTheCopyBuffer)
{
    PageFrame f;
    f.showOrnaments();
    TOrnaments* g = f.grid();
    f.ornaments->UpDown11->setValue(4);
    // A note key gives its semitone number (V is F, 5), undoably.
    press(g, { { Qt::Key_V, {} }, { Qt::Key_Down, {} }, { Qt::Key_B, {} } });
    const TOrnament& o = *f.w->module().ornament(1);
    EXPECT_EQ(o.Steps[0], 5);
    EXPECT_EQ(o.Steps[1], 7);
    // Copy steps 0..1, paste them at step 3: the length grows to 5.
    press(g,
        { { Qt::Key_Up, {} }, { Qt::Key_Down, Qt::ShiftModifier }, { Qt::Key_Insert, Qt::ControlModifier },
            { Qt::Key_Down, {} }, { Qt::Key_Down, {} }, { Qt::Key_Insert, Qt::ShiftModifier } });
    EXPECT_EQ(f.w->module().ornament(1)->Length, 5);
    EXPECT_EQ(f.w->module().ornament(1)->Steps[3], 5);
    EXPECT_EQ(f.w->module().ornament(1)->Steps[4], 7);
    // Insert at step 0 keeps a copy; Delete takes it out again.
    press(g, { { Qt::Key_Home, Qt::ControlModifier }, { Qt::Key_Insert, {} } });
    EXPECT_EQ(f.w->module().ornament(1)->Length, 6);
    EXPECT_EQ(f.w->module().ornament(1)->Steps[1], 5);
    press(g, { { Qt::Key_Delete, {} } });
    EXPECT_EQ(f.w->module().ornament(1)->Length, 5);
    EXPECT_EQ(f.w->module().ornament(1)->Steps[1], 7);
    // Ctrl+Numpad + and - choose the neighbour ornaments.
    press(g, { { Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier } });
    EXPECT_EQ(f.w->ornamentNumber(), 2);
    EXPECT_EQ(f.ornaments->testLine()->text().mid(14, 1), "2");
    // Everything undoes back to no ornament.
    while (f.w->canUndo())
        f.w->DoUndo(1, true);
    EXPECT_EQ(f.w->ornamentNumber(), 1);
    EXPECT_EQ(f.w->module().ornament(1)->Length, 1);
    EXPECT_EQ(f.w->module().ornament(1)->Steps[0], 0);
}

TEST(OrnamentsPage, MidiChordBecomesTheOrnament)
{
    PageFrame f;
    f.showOrnaments();
    for (int n : { 36, 40, 43 })
        f.ornaments->OrnamentsMidiNoteOn(n);
    for (int n : { 40, 36 })
        f.ornaments->OrnamentsMidiNoteOff(n);
    EXPECT_EQ(f.w->module().ornament(1), nullptr); // one note still held
    f.ornaments->OrnamentsMidiNoteOff(43);
    const TOrnament* o = f.w->module().ornament(1);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->Length, 3);
    EXPECT_EQ(o->Loop, 0);
    EXPECT_EQ(o->Steps[0], 0);
    EXPECT_EQ(o->Steps[1], 4);
    EXPECT_EQ(o->Steps[2], 7);
    // Two notes are not a chord.
    f.ornaments->UpDown9->setValue(2);
    f.ornaments->OrnamentsMidiNoteOn(30);
    f.ornaments->OrnamentsMidiNoteOn(33);
    f.ornaments->OrnamentsMidiNoteOff(30);
    f.ornaments->OrnamentsMidiNoteOff(33);
    EXPECT_EQ(f.w->module().ornament(2), nullptr);
}

TEST(TestLines, HeldKeyPlaysOnTheTestChannelAndItsReleasePauses)
{
    PageFrame f;
    f.showSamples();
    PlaybackLink* link = f.form->playbackLink();
    TTestLine* line = f.samples->testLine();
    // Z is the octave's C: passed from the sample list to the test line.
    QTest::keyPress(f.list(), Qt::Key_Z);
    ASSERT_TRUE(link->playing());
    EXPECT_EQ(link->mode(), PlayMode::Line);
    EXPECT_FALSE(link->wave().Paused());
    EXPECT_EQ(f.w->module().pattern(TestPattern)->Lines[1].Channel[0].Note, 36); // C-4
    EXPECT_NE(line->HeldKey, 0);
    // Auto-repeat of the held key does not restart the note.
    const int held = line->HeldKey;
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, "z", true);
    QApplication::sendEvent(f.list(), &repeat);
    EXPECT_EQ(line->HeldKey, held);
    QTest::keyRelease(f.list(), Qt::Key_Z);
    EXPECT_EQ(line->HeldKey, 0);
    EXPECT_TRUE(link->playing()); // the device stays open
    EXPECT_TRUE(link->wave().Paused()); // the sound stopped at once
    // The next note (Shift: an octave up) plays again without reopening.
    QTest::keyPress(line, Qt::Key_Z, Qt::ShiftModifier);
    line->CaretColumn = 8;
    QTest::keyRelease(line, Qt::Key_Z, Qt::ShiftModifier);
    line->setFocus();
    QTest::keyPress(line, Qt::Key_Z, Qt::ShiftModifier);
    EXPECT_FALSE(link->wave().Paused());
    EXPECT_EQ(f.w->module().pattern(TestPattern)->Lines[1].Channel[0].Note, 48);
    QTest::keyRelease(line, Qt::Key_Z, Qt::ShiftModifier);
    f.form->StopPlayback();
    // Typing a sample on the test line makes it the page's sample.
    line->CaretColumn = 12;
    QTest::keyClick(line, Qt::Key_5);
    EXPECT_EQ(f.w->sampleNumber(), 5);
    EXPECT_EQ(f.samples->UpDown6->value(), 5);
    f.form->StopPlayback();
    EXPECT_FALSE(f.w->isModified()); // test lines are saved nowhere
}

TEST(TestLines, EditingKeysStopTheNoteUnlessTestForever)
{
    for (const bool always : { false, true }) {
        PageFrame f;
        f.form->settings.TestForever = always;
        f.showSamples();
        f.longSample();
        PlaybackLink* link = f.form->playbackLink();
        QTest::keyPress(f.list(), Qt::Key_Z);
        ASSERT_TRUE(link->playing());
        QTest::keyClick(f.list(), Qt::Key_T); // an editing key without Shift
        EXPECT_TRUE(f.tick(0).ToneOn);
        EXPECT_EQ(link->wave().Paused(), !always) << always;
        QTest::keyRelease(f.list(), Qt::Key_Z);
        f.form->StopPlayback();
    }
}

TEST(TestLines, ASongPlayIsNeverInterrupted)
{
    PageFrame f;
    auto song = test::smallSong();
    const QString path = f.path("song.zk2");
    ASSERT_TRUE(SaveModuleFile(path.toStdString(), *song, nullptr, SaveFormat::Text).ok());
    TMDIChild* w = f.form->CreateModuleWindow(path);
    ASSERT_NE(w, nullptr);
    f.form->PlayFromStart();
    ASSERT_TRUE(f.form->isPlaying());
    test::control<QTabWidget>(w, "PageControl1")->setCurrentIndex(2);
    TTestLine* line = w->ornamentsPage()->testLine();
    line->CaretColumn = 8;
    const uint8_t before = w->module().pattern(TestPattern)->Lines[0].Channel[0].Note;
    QTest::keyPress(line, Qt::Key_M);
    EXPECT_EQ(f.form->playbackLink()->mode(), PlayMode::Song);
    EXPECT_EQ(w->module().pattern(TestPattern)->Lines[0].Channel[0].Note, before);
    QTest::keyRelease(line, Qt::Key_M);
    EXPECT_FALSE(f.form->playbackLink()->wave().Paused());
    // Editing a sample while the song plays goes on (the player reads it whole).
    test::control<QTabWidget>(w, "PageControl1")->setCurrentIndex(1);
    w->samplesPage()->UpDown7->setValue(8);
    press(w->samplesPage()->list(),
        { { Qt::Key_T, {} }, { Qt::Key_End, {} }, { Qt::Key_Left, {} }, { Qt::Key_F, {} } });
    EXPECT_EQ(w->module().sample(1)->Ticks[0].Amplitude, 15);
    EXPECT_TRUE(f.form->isPlaying());
    f.form->StopPlayback();
}

// A stand-in generator: a shell script in the test's folder.
QString standIn(const test::Frame& f, const char* name, const QString& body)
{
    const QString path = f.path(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(("#!/bin/sh\n" + body + "\n").toUtf8());
    // The script must be closed before it is started, because Unix systems refuse to run a file
    // that is still open for writing.
    file.close();
    // setPermissions replaces the whole set, so reading and writing are listed along with the
    // right to execute.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

TEST(OrnamentGenerator, ProtocolWithOurGeneratorAndBrokenStandIns)
{
    PageFrame f;
    f.showOrnaments();
    OrnamentsPage* page = f.ornaments;
    struct Restore {
        ~Restore()
        {
            OrnamentsPage::GeneratorProgram.clear();
            OrnamentsPage::GeneratorTimeLimitMs = 5 * 60 * 1000;
        }
    } restore;
    auto run = [&] {
        page->OrGen->click();
        page->OrGen->click(); // a second click during the run does nothing
        return test::waitFor([&] { return !page->generatorRunning(); });
    };

    OrnamentsPage::GeneratorProgram = QString(ZK_BINARY_DIR) + "/zelvik-orgen";
    ASSERT_TRUE(QFile::exists(OrnamentsPage::GeneratorProgram));
    QString exchange;
    page->OrGen->click();
    EXPECT_TRUE(f.w->pluginRunning());
    EXPECT_FALSE(page->OrGen->isEnabled());
    EXPECT_FALSE(f.w->FormCloseQuery()); // the window stays while it runs
    ASSERT_TRUE(test::waitFor([&] { return !page->generatorRunning(); }));
    EXPECT_TRUE(page->OrGen->isEnabled());
    EXPECT_FALSE(f.w->pluginRunning());
    const TOrnament* o = f.w->module().ornament(1);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->Length, 3);
    EXPECT_EQ(o->Steps[1], 4);
    EXPECT_EQ(o->Steps[2], 7);
    EXPECT_TRUE(f.messages.texts.isEmpty()) << f.messages.texts.join("; ").toStdString();
    ASSERT_GT(f.w->editor().undo.count(), 0u);
    EXPECT_EQ(f.w->editor().undo.entry(f.w->editor().undo.count() - 1).Kind, UndoKind::GeneratedOrnament);
    f.w->DoUndo(1, true);
    EXPECT_EQ(f.w->module().ornament(1), nullptr);
    const auto undoCount = f.w->editor().undo.count();

    struct Case {
        const char* name;
        QString program;
        QString message; // empty: any system text
        int limitMs = 60000; // for a loaded machine: only the hanging one reaches it
    } cases[] = {
        { "missing", f.path("no-such-orgen"), QString() },
        { "fails without an answer", standIn(f, "fails.sh", "exit 3"),
            "Plug-in communication error: no answer." },
        { "ends without an answer", standIn(f, "quiet.sh", "exit 0"), QString() },
        { "crashes", standIn(f, "crash.sh", "kill -SEGV $$"), "Plug-in communication error: no answer." },
        { "hangs past its limit", standIn(f, "hang.sh", "exec sleep 30"),
            "Plug-in communication error: no answer.", 300 },
        { "answers garbage", standIn(f, "garbage.sh", "printf '[Ornament]\\r\\n[Pattern]\\r\\n' > \"$1\""),
            "Bad file structure" },
    };
    for (const auto& c : cases) {
        f.messages.texts.clear();
        OrnamentsPage::GeneratorProgram = c.program;
        OrnamentsPage::GeneratorTimeLimitMs = c.limitMs;
        ASSERT_TRUE(run()) << c.name;
        EXPECT_EQ(f.w->module().ornament(1), nullptr) << c.name; // nothing changed
        EXPECT_EQ(f.w->editor().undo.count(), undoCount) << c.name;
        EXPECT_TRUE(page->OrGen->isEnabled()) << c.name;
        EXPECT_FALSE(f.w->pluginRunning()) << c.name;
        if (std::string(c.name) == "ends without an answer")
            EXPECT_TRUE(f.messages.texts.isEmpty()) << c.name; // no file: nothing to load
        else if (c.message.isEmpty())
            EXPECT_EQ(f.messages.texts.size(), 1) << c.name;
        else
            EXPECT_EQ(f.messages.texts, QStringList { c.message }) << c.name;
    }
}

} // namespace
} // namespace zk
