// The editor window: opening and saving modules, the header controls, the
// pattern view's rows, the position list, Turbo Sound pairs, and what the
// window's picture shows.
#include <gtest/gtest.h>

#include "editor/speed_spin.h"
#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "core/note_tables.h"
#include "dialogs/select_ts.h"
#include "editor/child_window.h"
#include "editor/editor_globals.h"
#include "editor/position_list.h"
#include "editor/tracks_view.h"
#include "formats/file_io.h"
#include "formats/module_loader.h"
#include "formats/pt3_writer.h"
#include "formats/text_notation.h"
#include "gui_support.h"
#include <QListWidget>
#include <sys/stat.h>

#include "tests/formats/sized_module.h"

namespace zk {
namespace {

using test::Frame;

// The ending of the name picks the format, and a partner makes the file a Turbo Sound pair. A
// failed save is only recorded: the fatal gtest assertions cannot be used in a function that
// returns a value, so the path comes back either way.
QString saveFixture(const Frame& f, const QString& name, const TModule& m, const TModule* partner = nullptr)
{
    const QString path = f.path(name);
    const Status r = SaveModuleFile(path.toStdString(), m, partner, SaveFormatForPath(name.toStdString()));
    EXPECT_TRUE(r.ok()) << r.message();
    return path;
}

// Rows count from the top of the view, not from the pattern's first line. An index outside the
// view throws from at() instead of reading past the end.
std::string row(const TTracks* t, int r)
{
    return t->rows().at(static_cast<size_t>(r)).text.toStdString();
}

TEST(EditorWindow, OpenShowsHeaderAndPatternRows)
{
    Frame f;
    const auto song = test::smallSong();
    const QString path = saveFixture(f, "song.zk2", *song);
    TMDIChild* w = f.form->CreateModuleWindow(path);
    ASSERT_NE(w, nullptr);
    // A caption is made of the window's number, the file name and the folder with a closing slash.
    EXPECT_EQ(w->caption(), QString("1: song.zk2 (%1/)").arg(f.dir.path()));
    EXPECT_EQ(f.form->windowTitle(), w->caption() + " - Zelvik Tracker II");
    EXPECT_EQ(QString::fromStdString(f.form->settings.Recent[0]), path);
    EXPECT_FALSE(w->isModified());
    EXPECT_TRUE(w->savesAsText());
    auto edit = [&](const char* n) { return w->findChild<QLineEdit*>(n); };
    EXPECT_EQ(edit("Edit3")->text(), "Test tune");
    EXPECT_EQ(edit("Edit4")->text(), "Tester");
    EXPECT_EQ(edit("Edit2")->text(), "0");
    EXPECT_EQ(edit("Edit8")->text(), "16");
    EXPECT_EQ(edit("Edit7")->text(), "2");
    EXPECT_EQ(edit("Edit6")->text(), "4 / 183"); // 48.828 Hz: round(48828 * 60 / 16 / 1000)
    // The cells show the loop mark "L" in front of the pattern number at position 1, and dots in
    // the first free cell after the last position.
    EXPECT_EQ(w->positionList()->cellText(0), "0");
    EXPECT_EQ(w->positionList()->cellText(1), "L1");
    EXPECT_EQ(w->positionList()->cellText(2), "...");
    // Each line lasts as many ticks as the speed, 4, so 16 and 12 lines make 64 + 48 = 112. The
    // closing bracket belongs to this label and the opening one to CurrentTick.
    EXPECT_EQ(w->findChild<QLabel*>("TotalTicks")->text(), QString::number(16 * 4 + 12 * 4) + ")");

    // The rows: line 0 on the centre row, blanks above it at the first
    // position, the next position's pattern greyed in below the last line.
    // At its own size (not maximised into a small frame) the view shows the
    // setting's number of lines.
    w->subWindow()->showNormal();
    // The view needs its final size before CentreRow is read below, because the row checks count
    // from that value.
    w->AutoResizeForm();
    const TTracks* t = w->tracks();
    const int C = t->CentreRow;
    EXPECT_EQ(t->VisibleLines, liveSettings().TrackNumberOfLines);
    const NotationSettings ns;
    const TPattern* p0 = w->module().pattern(0);
    const TPattern* p1 = w->module().pattern(1);
    EXPECT_EQ(row(t, C), PatternLineText(p0, 0, { 0, 1, 2 }, 2, ns));
    EXPECT_EQ(row(t, C + 8), PatternLineText(p0, 8, { 0, 1, 2 }, 2, ns));
    EXPECT_EQ(row(t, 0), OutsideRowText(ns));
    EXPECT_EQ(row(t, C - 1), OutsideRowText(ns));
    // Without this check a small view would have no row C + 16, and the lookup on the next line
    // would throw.
    ASSERT_LE(C + 16, t->VisibleLines);
    EXPECT_EQ(row(t, C + 16), PatternLineText(p1, 0, { 0, 1, 2 }, 2, ns));
    const auto rows = t->rows();
    // The view hands out one row more than VisibleLines.
    EXPECT_EQ(rows.size(), static_cast<size_t>(t->VisibleLines + 1));
    const TrackColors& col = editorGlobals().colors;
    EXPECT_EQ(rows[static_cast<size_t>(C)].background, col.TrkClSelBk);
    EXPECT_EQ(rows[static_cast<size_t>(C + 4)].background, col.TrkClHlBk); // 16 lines: "Auto" gives step 4
    EXPECT_EQ(rows[static_cast<size_t>(C + 1)].background, col.TrkClBk);
    ASSERT_GT(rows.size(), static_cast<size_t>(C + 16));
    EXPECT_EQ(rows[static_cast<size_t>(C + 16)].background, col.AltTrkClHlBk);
    EXPECT_EQ(rows[static_cast<size_t>(C + 16)].foreground, col.AltTrkClTxt);
    EXPECT_EQ(rows[static_cast<size_t>(C + 15)].foreground, col.TrkClTxt);
}

TEST(EditorWindow, PreviousPatternIsHighlightedByDistanceFromItsEnd)
{
    Frame f;
    auto m = test::smallSong();
    // 62 is not a multiple of 4, so counting from the start and counting from the end highlight
    // different lines.
    m->pattern(0)->Length = 62;
    const QString path = saveFixture(f, "prev.zk2", *m);
    TMDIChild* w = f.form->CreateModuleWindow(path);
    ASSERT_NE(w, nullptr);
    w->positionList()->setFocus();
    w->SelectPosition(1); // pattern 1 (12 lines, step 3 with "Auto")
    ASSERT_EQ(w->patternNumber(), 1);
    TTracks* t = w->tracks();
    // Set by hand after the position is chosen, replacing the 3 that "Auto" gave for the 12-line
    // pattern.
    t->HighlightStep = 4;
    const int C = t->CentreRow;
    const auto rows = t->rows();
    const NotationSettings ns;
    // Row C - d shows line 62 - d of the previous pattern; d = 4 is highlighted (line 58).
    EXPECT_EQ(rows[static_cast<size_t>(C - 4)].text.toStdString(),
        PatternLineText(w->module().pattern(0), 58, { 0, 1, 2 }, 2, ns));
    EXPECT_EQ(rows[static_cast<size_t>(C - 4)].background, editorGlobals().colors.AltTrkClHlBk);
    EXPECT_EQ(rows[static_cast<size_t>(C - 2)].background, editorGlobals().colors.AltTrkClBk);
}

TEST(EditorWindow, SavesAsTextAndPt3AndReopens)
{
    Frame f;
    TMDIChild* w = f.form->CreateModuleWindow();
    // Typed into the title box, so a box that stopped reaching the module fails here.
    QLineEdit* title = test::control<QLineEdit>(w, "Edit3");
    title->setFocus();
    QTest::keyClicks(title, "Saved");
    // Only the first five characters are compared, and the reopened title is trimmed, so blanks
    // after the text make no difference.
    EXPECT_EQ(w->module().Title.substr(0, 5), "Saved");
    test::control<QSpinBox>(w, "UpDown3")->setValue(6);
    ASSERT_TRUE(w->isModified());
    EXPECT_EQ(w->module().Speed, 6);
    // Both formats go through the same steps, each read back into a new window while the first one
    // stays open.
    for (const char* name : { "out.zk2", "out.pt3" }) {
        const QString path = f.path(name);
        const bool text = QString(name).endsWith("zk2");
        ASSERT_TRUE(f.form->SavePT3(w, path, text)) << name;
        EXPECT_FALSE(w->isModified());
        EXPECT_EQ(w->savesAsText(), text);
        TMDIChild* back = f.form->CreateModuleWindow(path);
        ASSERT_NE(back, nullptr) << name;
        EXPECT_EQ(back->module().Speed, 6) << name;
        EXPECT_EQ(back->module().Positions.Length, 1) << name;
        EXPECT_EQ(back->savesAsText(), text) << name;
        EXPECT_EQ(back->findChild<QLineEdit*>("Edit3")->text().trimmed(), "Saved") << name;
        // Marks the window again, so that the next round can see the save clear the flag, and so
        // that it is set for the failing save after the loop.
        w->setModified(true);
    }
    // An unwritable place: the message names the file, the module stays modified.
    QFile blocker(f.path("nodir"));
    // A plain file named "nodir" stands where the path needs a folder, so the save fails even for
    // a user whom permissions would not stop.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString text;
    // The answer has to be arranged before the save: the box opens inside SavePT3, which does not
    // return until it is closed.
    test::answerNextBox(QMessageBox::Ok, &text);
    EXPECT_FALSE(f.form->SavePT3(w, f.path("nodir/x.zk2"), true));
    EXPECT_TRUE(w->isModified());
    EXPECT_TRUE(text.contains("x.zk2")) << text.toStdString();
}

TEST(EditorWindow, SavesFollowLinksAndRefuseWhatTheyCannotWriteWhole)
{
    Frame f;
    // A pair whose first image is the full 65536 bytes: the trailer cannot
    // describe it, so the PT3 save is refused and the old file stays.
    auto full = test::moduleOfImageSize(PT3MaxImageSize);
    auto small = test::smallSong();
    TMDIChild* first = f.form->CreateModuleWindow(saveFixture(f, "big.zk2", *full, small.get()));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->partner(), nullptr);
    const QString pt3 = f.path("big.pt3");
    // An existing file with known content shows whether the refused save touched it.
    ASSERT_TRUE(WriteFileAtomically(pt3.toStdString(), "old pair").ok());
    first->setModified(true);
    QString text, title;
    test::answerNextBox(QMessageBox::Ok, &text, &title);
    // The refusal shows in four ways: the limit's own message, the target path as the box title,
    // the old bytes still in the file, and the module still marked as modified.
    EXPECT_FALSE(f.form->SavePT3(first, pt3, false));
    EXPECT_EQ(text.toStdString(), PT3SizeLimitMessage);
    EXPECT_EQ(title, pt3);
    EXPECT_EQ(ReadWholeFile(pt3.toStdString()).value(), "old pair");
    EXPECT_TRUE(first->isModified());

    // Saving through a link whose target does not exist yet writes the
    // target and keeps the link.
    TMDIChild* w = f.form->CreateModuleWindow();
    // The title goes straight into the module here. The flag is set on its own afterwards, so that
    // the save has something to clear.
    test::fixture(w).Title = "Linked";
    w->setModified(true);
    const QString link = f.path("link.zk2");
    // The target is relative, so it resolves in the link's own folder, and at this point it does
    // not exist.
    ASSERT_TRUE(QFile::link("saved.zk2", link));
    ASSERT_TRUE(f.form->SavePT3(w, link, true));
    // A save that renamed a new file over the path would turn the link into a plain file; both the
    // link and its target are checked for that reason.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo(f.path("saved.zk2")).isFile());
    EXPECT_FALSE(w->isModified());

    // A named pipe is not replaced; the message names it.
    const QString pipe = f.path("pipe.zk2");
    // Mode 0600 lets the test's own user read and write the pipe, so the refusal must come from
    // the kind of file and not from its permissions.
    ASSERT_EQ(::mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
    w->setModified(true);
    test::answerNextBox(QMessageBox::Ok, &text);
    EXPECT_FALSE(f.form->SavePT3(w, pipe, true));
    EXPECT_TRUE(text.contains("pipe.zk2") && text.contains("not a regular file")) << text.toStdString();
    // The path still exists and still is not a plain file, so the pipe was left in place.
    EXPECT_TRUE(QFileInfo(pipe).exists() && !QFileInfo(pipe).isFile());
    EXPECT_TRUE(w->isModified());
}

TEST(EditorWindow, TurboSoundFileOpensTwoPairedWindows)
{
    Frame f;
    auto a = test::smallSong();
    auto b = test::smallSong();
    b->Title = "Second chip";
    for (const char* name : { "pair.zk2", "pair.pt3" }) {
        const QString path = saveFixture(f, name, *a, b.get());
        // The windows of the first round stay open, so the second round counts from here: 0
        // becomes 2, then 2 becomes 4.
        const int before = f.form->GetChildsCount();
        TMDIChild* first = f.form->CreateModuleWindow(path);
        ASSERT_NE(first, nullptr);
        ASSERT_EQ(f.form->GetChildsCount(), before + 2) << name;
        // The window list counts from 1, so before + 2 is the second window of the new pair.
        TMDIChild* second = f.form->windowListWindow(before + 2);
        EXPECT_EQ(first->partner(), second);
        EXPECT_EQ(second->partner(), first);
        EXPECT_EQ(second->module().Title.substr(0, 11), "Second chip");
        // The button may show a shortened caption; its fullText property keeps the whole one,
        // which can be compared whatever the button's width.
        EXPECT_EQ(
            test::control<QPushButton>(first, "TSBut")->property("fullText").toString(), second->caption());
        EXPECT_EQ(f.form->activeChild(), second); // the window created last
        EXPECT_EQ(f.form->windowTitle(), second->caption() + " - Zelvik Tracker II");
        const bool pt3 = QString(name).endsWith("pt3");
        EXPECT_EQ(first->savesAsText(), !pt3);
        EXPECT_EQ(second->savesAsText(), !pt3);
    }
    // Left from column 0 jumps into the partner's last column and makes it the active window.
    TMDIChild* second = f.form->activeChild();
    TMDIChild* first = second->partner();
    ASSERT_NE(first, nullptr);
    second->tracks()->setFocus();
    QTest::keyClick(second->tracks(), Qt::Key_Left);
    EXPECT_EQ(f.form->activeChild(), first);
    // Column 48 is the last one, so the cursor enters the partner from its right edge.
    EXPECT_EQ(first->tracks()->CursorColumn, 48);
}

TEST(EditorWindow, TextLoaderErrorShowsItsBoxAndClosesTheWindow)
{
    Frame f;
    const QString path = f.path("bad.zk2");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a module at all\n");
    file.close();
    QString text, title, informative;
    int width = 0;
    // This test has its own timer because it needs the box's informative text and width as well as
    // its text and title, and these must be read while the box is still open.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [&, timer] {
        // Until the box is up there is no modal widget of that type, the cast gives null, and the
        // timer tries again 20 ms later.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            text = box->text();
            title = box->windowTitle();
            informative = box->informativeText();
            width = box->width();
            box->done(QMessageBox::Ok);
            timer->stop();
            // The timer is running this very handler, so it is stopped and deleted later from the
            // event loop, not on the spot.
            timer->deleteLater();
        }
    });
    timer->start(20);
    // This call blocks in the error box until the timer closes it, which is why the timer is
    // started first.
    EXPECT_EQ(f.form->CreateModuleWindow(path), nullptr);
    // Lets events still waiting run before the windows are counted.
    QApplication::processEvents();
    EXPECT_EQ(title, "Text module loader error");
    EXPECT_TRUE(text.contains("(line: ")) << text.toStdString();
    EXPECT_TRUE(informative.endsWith("bad.zk2")) << informative.toStdString(); // the box names the file
    EXPECT_GT(
        width, QFontMetrics(QApplication::font()).horizontalAdvance(title)); // and shows its whole caption
    EXPECT_EQ(f.form->GetChildsCount(), 0);
    // With no module window left, the main title is the bare program name again.
    EXPECT_EQ(f.form->windowTitle(), "Zelvik Tracker II");
}

TEST(EditorWindow, FilesThatCannotBeReadAsModulesSayWhy)
{
    // A pipe is refused before it is opened (reading it would wait for ever),
    // and a binary file under a text name is not sent to the text box.
    Frame f;
    const QString pipe = f.path("pipe.pt3");
    ASSERT_EQ(::mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
    QFile binary(f.path("binary.zk2"));
    ASSERT_TRUE(binary.open(QIODevice::WriteOnly));
    // The length is passed because the data has a zero byte after "PT3", at which a plain C string
    // would end.
    binary.write(QByteArray("PT3\0\1\2\xFF", 7));
    binary.close();
    struct Case {
        QString path;
        QString says;
    } cases[] = {
        { pipe, "Cannot read file \"" + pipe + "\": not a regular file (a named pipe)" },
        { f.path("binary.zk2"), "Not a text module: the file holds binary data" },
    };
    for (const auto& c : cases) {
        QString text, title;
        test::answerNextBox(QMessageBox::Ok, &text, &title);
        EXPECT_EQ(f.form->CreateModuleWindow(c.path), nullptr);
        QApplication::processEvents();
        // The loader's error box has the title "Text module loader error"; the program's name here
        // shows that neither file reached that box.
        EXPECT_EQ(title, "Zelvik Tracker II");
        EXPECT_EQ(text, c.says);
        EXPECT_EQ(f.form->GetChildsCount(), 0);
    }
}

TEST(PositionList, TypedDigitsFormPatternNumbers)
{
    Frame f;
    TMDIChild* w = f.form->CreateModuleWindow();
    TPositionGrid* g = w->positionList();
    struct Case {
        const char* keys;
        int want;
    };
    // A digit joins the number before it only if the result is a valid pattern: 3 then 0 gives 30,
    // but 85 is too high, so the 5 starts afresh and replaces the 8.
    const Case cases[] = { { "30", 30 }, { "85", 5 }, { "99", 9 }, { "12", 12 } };
    for (const Case& c : cases) {
        // Ends the number typed in the case before, or the first digit of this one could be joined
        // to it.
        w->endTypedPosition();
        g->setSelection(1, 1); // the first free cell appends
        for (const char* k = c.keys; *k; ++k)
            w->StringGrid1KeyPress(*k - '0');
        // The first case takes the list from one position to two. The later ones overwrite cell 1,
        // so the length stays 2.
        EXPECT_EQ(w->module().Positions.Length, 2) << c.keys;
        EXPECT_EQ(w->module().Positions.Pattern[1], c.want) << c.keys;
        EXPECT_EQ(w->patternNumber(), c.want) << c.keys;
        // Typing a number also creates its pattern if the module does not have it yet.
        EXPECT_NE(w->module().pattern(c.want), nullptr) << c.keys;
    }
    EXPECT_TRUE(w->isModified());
}

TEST(PositionList, DraggingBlocksMovesAndCopies)
{
    Frame f;
    TMDIChild* w = f.form->CreateModuleWindow();
    // Writes the list directly and sets only its first entries; whatever stood behind the new end
    // stays in the array.
    auto setList = [&](std::vector<int> v) {
        test::fixture(w).Positions.Length = static_cast<int>(v.size());
        for (size_t i = 0; i < v.size(); ++i)
            test::fixture(w).Positions.Pattern[i] = v[i];
    };
    auto list = [&] {
        std::vector<int> v;
        for (int i = 0; i < w->module().Positions.Length; ++i)
            v.push_back(w->module().Positions.Pattern[static_cast<size_t>(i)]);
        return v;
    };
    setList({ 0, 1, 2, 3, 4, 5 });
    test::fixture(w).Positions.Loop = 2;
    // The arguments are the first and last position of the block, the cell it is dropped on, and
    // the Ctrl and Shift states. Dropped on a later cell, the block lands after it: 2, 3 onto
    // index 5 leaves 0, 1, 4, 5 and then 2, 3.
    w->StringGrid1DragDrop(2, 3, 5, false, false);
    EXPECT_EQ(list(), (std::vector<int> { 0, 1, 4, 5, 2, 3 }));
    // The selection follows the block to its new place.
    EXPECT_EQ(w->positionList()->selLeft(), 4);
    EXPECT_EQ(w->positionList()->selRight(), 5);
    EXPECT_EQ(w->module().Positions.Loop, 2); // the loop stays on its index

    setList({ 0, 1, 2, 3 });
    // With Ctrl the block stays where it is and a copy goes in after index 3, which here lengthens
    // the list from 4 to 6.
    w->StringGrid1DragDrop(0, 1, 3, true, false);
    EXPECT_EQ(list(), (std::vector<int> { 0, 1, 2, 3, 0, 1 }));
    EXPECT_EQ(w->positionList()->selLeft(), 4);

    // Copies into the middle shift the tail right by the block's size.
    struct Copy {
        std::vector<int> before;
        int S, R, T;
        std::vector<int> after;
        int selLeft;
    };
    const Copy copies[] = {
        { { 0, 1, 2, 3, 4 }, 0, 1, 2, { 0, 1, 2, 0, 1, 3, 4 }, 3 }, // after T
        { { 0, 1, 2, 3 }, 2, 3, 1, { 0, 2, 3, 1, 2, 3 }, 1 }, // before T
    };
    for (const Copy& c : copies) {
        setList(c.before);
        w->StringGrid1DragDrop(c.S, c.R, c.T, true, false);
        // In the first case the copy of 0, 1 goes in at index 3 and pushes 3, 4 to the right; in
        // the second the copy of 2, 3 goes in at index 1 and pushes the old 1, 2, 3.
        EXPECT_EQ(list(), c.after) << c.S << ".." << c.R << " onto " << c.T;
        EXPECT_EQ(w->positionList()->selLeft(), c.selLeft);
    }

    setList({ 0, 1, 2, 3 });
    w->StringGrid1DragDrop(2, 3, 0, false, false); // onto the first cell: nothing
    EXPECT_EQ(list(), (std::vector<int> { 0, 1, 2, 3 }));
    w->StringGrid1DragDrop(1, 1, 3, true, true); // Ctrl and Shift: nothing
    EXPECT_EQ(list(), (std::vector<int> { 0, 1, 2, 3 }));

    test::fixture(w).Positions.Pattern.fill(0); // duplicates number past every entry, also past the end
    setList({ 0, 1, 2, 3 });
    // The highest number in the list is 3, so the new pattern gets 4. A plain copy would have
    // repeated the 1 here.
    w->StringGrid1DragDrop(1, 1, 2, false, true); // duplicate after 2: new pattern 4 copies 1
    EXPECT_EQ(list(), (std::vector<int> { 0, 1, 2, 4, 3 }));
    ASSERT_NE(w->module().pattern(4), nullptr);

    // A two-position duplicate before T: fresh patterns 5 and 6, the tail shifted.
    setList({ 0, 1, 2, 3, 4 });
    // 48 differs from the 64 lines of a new pattern, so the length check below can tell a real
    // copy from a fresh pattern.
    test::fixture(w).ensurePattern(3).Length = 48;
    w->StringGrid1DragDrop(3, 4, 1, false, true);
    // The highest entry is 4, so the copies of 3 and 4 become 5 and 6, and they stand before the
    // old index 1 because the block was dropped on an earlier cell.
    EXPECT_EQ(list(), (std::vector<int> { 0, 5, 6, 1, 2, 3, 4 }));
    ASSERT_NE(w->module().pattern(5), nullptr);
    EXPECT_EQ(w->module().pattern(5)->Length, 48);
}

TEST(EditorWindow, HighlightStepFollowsLengthAndSpeedTextSwitchesSeparator)
{
    Frame f;
    TMDIChild* w = f.form->CreateModuleWindow();
    struct Case {
        int length, step;
    };
    // 60 and 48 divide by 4 as well, yet get 5 and 3, so the automatic step is not simply 4
    // wherever it fits.
    for (const Case c : { Case { 60, 5 }, Case { 48, 3 }, Case { 64, 4 }, Case { 30, 5 } }) {
        test::control<QSpinBox>(w, "UpDown5")->setValue(c.length);
        EXPECT_EQ(w->tracks()->HighlightStep, c.step) << c.length;
    }
    test::control<QSpinBox>(w, "UpDown15")->setValue(0); // typed 0 means 256 and releases "Auto"
    EXPECT_EQ(w->tracks()->HighlightStep, 256);
    EXPECT_FALSE(test::control<QAbstractButton>(w, "AutoHL")->isChecked());
    // The frequency is in thousandths of a hertz, so this is 50 Hz: 50000 * 60 / (3 * 4) / 1000
    // gives the 250 expected at speed 3.
    liveSettings().Interrupt_Freq = 50000;
    EXPECT_EQ(w->GetSpeedBPMString(3), "3 / 250");
    liveSettings().Interrupt_Freq = 100000;
    // 100 Hz at speed 1 gives 6000 / 4 = 1500, and with four digits the blanks around the slash
    // are gone.
    EXPECT_EQ(w->GetSpeedBPMString(1), "1/1500");
    // Puts back the 48.828 Hz that the tempo and time checks of the other tests count with.
    liveSettings().Interrupt_Freq = 48828;
}

TEST(EditorWindow, NoteTableChangeConvertsEnvelopePeriods)
{
    Frame f;
    TMDIChild* w = f.form->CreateModuleWindow();
    // The reference is to the module's own pattern, so the converted values can be read through it
    // after the change.
    TPattern& p = test::fixture(w).ensurePattern(0);
    p.Length = 4;
    // An envelope period is a sixteenth of the tone period, rounded. This is the exact value for
    // note 40 in table 2, the table that a new module starts with.
    const uint16_t ofNote = static_cast<uint16_t>(std::nearbyint(NotePeriod(2, 40) / 16.0));
    p.Lines[0].Envelope = ofNote;
    p.Lines[1].Envelope = 1000;
    p.Lines[5].Envelope = 1000; // beyond the length: untouched
    // Setting the box runs the same conversion as a change by the user.
    test::control<QSpinBox>(w, "UpDown4")->setValue(0);
    EXPECT_EQ(w->module().NoteTable, 0);
    // A period that matches a note becomes the period of that same note in the new table, so it
    // stays in tune without a scaling error.
    EXPECT_EQ(p.Lines[0].Envelope, static_cast<uint16_t>(std::nearbyint(NotePeriod(0, 40) / 16.0)));
    // Another period is scaled by the ratio of the two tables, taken from their note 0, and
    // rounded.
    EXPECT_EQ(p.Lines[1].Envelope,
        static_cast<uint16_t>(std::nearbyint(1000 / (double(NotePeriod(2, 0)) / NotePeriod(0, 0)))));
    EXPECT_EQ(p.Lines[5].Envelope, 1000);
}

TEST(PatternView, CursorKeysMoveAroundTheCentreRow)
{
    Frame f;
    TMDIChild* w = f.form->CreateModuleWindow();
    // Sixteen lines make 15 the last line in the checks below.
    test::control<QSpinBox>(w, "UpDown5")->setValue(16);
    TTracks* t = w->tracks();
    t->setFocus();
    const int C = t->CentreRow;
    QTest::keyClick(t, Qt::Key_Down);
    // The pattern scrolls under the cursor: the centre line goes from 0 to 1 while the cursor
    // stays on the centre row.
    EXPECT_EQ(t->CentreLine, 1);
    EXPECT_EQ(t->CursorRow, C);
    QTest::keyClick(t, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(t->cursorLine(), 15);
    QTest::keyClick(t, Qt::Key_Down); // last line without "Move between patterns": back to line 0
    EXPECT_EQ(t->CentreLine, 0);
    QTest::keyClick(t, Qt::Key_Right);
    EXPECT_EQ(t->CursorColumn, 1);
    QTest::keyClick(t, Qt::Key_Tab);
    // Tab jumps from column 1 to column 8, where the first channel's note begins.
    EXPECT_EQ(t->CursorColumn, 8);
    QTest::keyClick(t, Qt::Key_Right);
    EXPECT_EQ(t->CursorColumn, 12); // past the note's inner characters
    QTest::keyClick(t, Qt::Key_Left);
    EXPECT_EQ(t->CursorColumn, 8);
    QTest::keyClick(t, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(t->AnchorLine, 0);
    EXPECT_EQ(t->cursorLine(), 1);
    QTest::keyClick(t, Qt::Key_A, Qt::ControlModifier);
    // Selecting everything puts the anchor at the far corner, last column and last line.
    EXPECT_EQ(t->AnchorColumn, 48);
    EXPECT_EQ(t->AnchorLine, 15);
    // A click on a row moves the cursor off the centre row; the note's inner characters select the note.
    const int pw = lineNumberWidth(liveSettings());
    // The line numbers take up pw characters before column 0. The extra pixel puts the point
    // inside the cell, and column 23, the second character of a note, must lead to column 22.
    QTest::mouseClick(
        t, Qt::LeftButton, {}, QPoint((pw + 23) * t->CharWidth + 1, (C + 3) * t->CharHeight + 1));
    EXPECT_EQ(t->CursorColumn, 22);
    EXPECT_EQ(t->CursorRow, C + 3);
    EXPECT_TRUE(t->columnHelp().startsWith("Note from C-1 to B-8."));
}

TEST(PatternView, NumpadKeysBackquoteAndTheLengthBox)
{
    Frame f;
    TMDIChild* w = f.form->CreateModuleWindow();
    // Each round appends at the current end, so the list becomes 0, 3, 7.
    for (int v : { 3, 7 })
        w->ChangePositionValueNoUndo(w->module().Positions.Length, v);
    // The cases below start from position 0 and pattern 0, so both are set back after the list was
    // filled.
    w->SelectPosition2(0);
    w->ChangePattern(0);
    TTracks* t = w->tracks();
    t->setFocus();
    const auto pad = Qt::KeypadModifier;
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int pattern, position;
    };
    // The cases build on each other, each starting where the one before ended. Without Ctrl only
    // the pattern changes and the position stays 0; with Ctrl the position moves and brings its
    // own pattern along.
    const Case cases[] = {
        { Qt::Key_Plus, pad, 1, 0 }, // next pattern
        { Qt::Key_Minus, pad, 0, 0 }, // previous pattern
        { Qt::Key_Minus, pad, 0, 0 }, // not below 0
        { Qt::Key_Plus, pad | Qt::ControlModifier, 3, 1 }, // next position, its pattern
        { Qt::Key_Plus, pad | Qt::ControlModifier, 7, 2 },
        { Qt::Key_Minus, pad | Qt::ControlModifier, 3, 1 },
    };
    for (const Case& c : cases) {
        QTest::keyClick(t, c.key, c.mods);
        EXPECT_EQ(w->patternNumber(), c.pattern) << c.key << " " << c.mods;
        // The number box, the list's selection and the window's own position have to agree with
        // the pattern after every key.
        EXPECT_EQ(test::control<QSpinBox>(w, "UpDown1")->value(), c.pattern);
        EXPECT_EQ(w->positionList()->selLeft(), c.position);
        EXPECT_EQ(w->positionNumber(), c.position);
    }
    // The key toggles the box, so the check compares with the state before it and does not depend
    // on the starting value.
    const bool envelopeAsNote = test::control<QCheckBox>(w, "chk1")->isChecked();
    QTest::keyClick(t, Qt::Key_Slash, pad);
    EXPECT_NE(test::control<QCheckBox>(w, "chk1")->isChecked(), envelopeAsNote);
    QTest::keyClick(t, Qt::Key_QuoteLeft);
    // Asks which widget holds the focus within the window, which gives an answer even if the
    // window is not the active one on the desktop.
    EXPECT_EQ(w->window()->focusWidget(), w->positionList());

    // The length box: typed digits apply on leaving it; Page Up/Down step by the highlight step.
    QLineEdit* edit8 = w->findChild<QLineEdit*>("Edit8");
    ASSERT_NE(edit8, nullptr);
    // The last case left position 1 selected, so the length box now edits pattern 3.
    const int before = w->module().pattern(3)->Length;
    test::control<QSpinBox>(w, "UpDown5")->setFocus();
    edit8->selectAll();
    QTest::keyClicks(edit8, "32");
    EXPECT_EQ(w->module().pattern(3)->Length, before);
    // Return applies the typed digits; up to here the pattern kept its old length.
    QTest::keyClick(edit8, Qt::Key_Return);
    EXPECT_EQ(w->module().pattern(3)->Length, 32);
    // Read only now, because the new length may have changed the automatic step.
    const int step = t->HighlightStep;
    QTest::keyClick(edit8, Qt::Key_PageUp);
    EXPECT_EQ(w->module().pattern(3)->Length, 32 + step);
}

TEST(EditorWindow, WindowKeysReachTheSwitchesAndTabsFromAnyControl)
{
    Frame f;
    TMDIChild* w = f.form->CreateModuleWindow();
    TTracks* t = w->tracks();
    const auto ctrl = Qt::ControlModifier;
    // The key goes to the title box on purpose: the window has to catch it there, not just in the
    // pattern view.
    QTest::keyClick(test::control<QLineEdit>(w, "Edit3"), Qt::Key_R, ctrl);
    EXPECT_TRUE(w->autoStep());
    EXPECT_TRUE(test::control<QAbstractButton>(w, "SpeedButton22")->isChecked());
    QTest::keyClick(t, Qt::Key_E, ctrl);
    EXPECT_TRUE(w->autoEnv());
    // Ctrl with the keypad's 0 switches AutoEnv back off, so the next key has to turn it on
    // itself.
    QTest::keyClick(t, Qt::Key_0, ctrl | Qt::KeypadModifier);
    EXPECT_FALSE(w->autoEnv());
    QTest::keyClick(t, Qt::Key_E, ctrl | Qt::AltModifier); // the next standard ratio, AutoEnv on
    EXPECT_TRUE(w->autoEnv());
    EXPECT_EQ(w->ratioPreset(), 1);
    // Entry 1 of the ratio table is 3 to 4.
    EXPECT_EQ(std::make_pair(w->toneRatio(), w->envelopeRatio()), std::make_pair(3, 4));
    test::control<QAbstractButton>(w, "SpeedButton16")->click(); // a ratio button leaves the table
    // -1 means that the ratio no longer comes from the table. The click raised the tone part from
    // 3 to 4, and the button shows the new number.
    EXPECT_EQ(w->ratioPreset(), -1);
    EXPECT_EQ(w->toneRatio(), 4);
    EXPECT_EQ(test::control<QAbstractButton>(w, "SpeedButton16")->text(), "4");
    // Ctrl+R above left AutoStep on, so Space, pressed in the pattern view, turns it off.
    QTest::keyClick(t, Qt::Key_Space); // the pattern view's own switches
    EXPECT_FALSE(w->autoStep());
    QTest::keyClick(t, Qt::Key_0, Qt::KeypadModifier);
    EXPECT_FALSE(w->autoEnv());
    QTest::keyClick(t, Qt::Key_2, ctrl);
    EXPECT_EQ(test::control<QTabWidget>(w, "PageControl1")->currentIndex(), 2);
    // Ctrl with the back quote leads to the first page, and works from the tab control as well.
    QTest::keyClick(test::control<QTabWidget>(w, "PageControl1"), Qt::Key_QuoteLeft, ctrl);
    EXPECT_EQ(test::control<QTabWidget>(w, "PageControl1")->currentIndex(), 0);
}

TEST(PatternView, MovingBetweenPatternsSelectsTheNeighbouringPosition)
{
    Frame f;
    TMDIChild* w = f.form->CreateModuleWindow();
    // Index 1 is the first free position, so this appends pattern 5.
    w->ChangePositionValueNoUndo(1, 5);
    test::fixture(w).ensurePattern(5).Length = 8;
    w->SelectPosition2(0);
    w->ChangePattern(0);
    const bool was = liveSettings().MoveBetweenPatterns;
    liveSettings().MoveBetweenPatterns = true;
    TTracks* t = w->tracks();
    t->setFocus();
    QTest::keyClick(t, Qt::Key_Down, Qt::ControlModifier); // last line of pattern 0
    QTest::keyClick(t, Qt::Key_Down);
    EXPECT_EQ(w->positionNumber(), 1);
    EXPECT_EQ(w->patternNumber(), 5);
    EXPECT_EQ(t->cursorLine(), 0);
    // Position 1 starts after the 64 lines of pattern 0, each lasting Speed ticks.
    EXPECT_EQ(w->findChild<QLabel*>("CurrentTick")->text(), QString("(%1").arg(64 * w->module().Speed));
    QTest::keyClick(t, Qt::Key_Up);
    EXPECT_EQ(w->positionNumber(), 0);
    EXPECT_EQ(w->patternNumber(), 0);
    // Going up enters the previous pattern at its last line, 63, and not at the line the cursor
    // had before.
    EXPECT_EQ(t->cursorLine(), 63);
    liveSettings().MoveBetweenPatterns = was;
}

// What the window's picture shows: with the demo song open, the pattern
// view in the grabbed main window draws the cursor row in the theme's
// selection colours with its text in them, the next row in the text
// colour, and each main tab shows its own page. (Pictures for people:
// scripts/screens.sh and scripts/screenshot.sh.)
TEST(Screens, PictureShowsThePatternViewWithItsCursorRow)
{
    Frame f;
    // A fixed size gives the view room for the rows that are sampled below.
    f.form->resize(1100, 900);
    TMDIChild* w = f.form->CreateModuleWindow(QString(ZK_SOURCE_DIR) + "/resources/demo.zk2");
    ASSERT_NE(w, nullptr);
    // Stops here if another song was loaded, since the text looked for further down is the demo's
    // own.
    ASSERT_EQ(w->module().Title, "Shell Game");
    test::control<QTabWidget>(w, "PageControl1")->setCurrentIndex(0);
    TTracks* t = w->tracks();
    t->clearFocus(); // no caret over the sampled row
    // Pending layout and paint events must run before the window is grabbed.
    QApplication::processEvents();
    const QImage shot = f.form->grab().toImage();
    // The picture covers the whole main window, so the view's corner is needed as an offset for
    // each pixel.
    const QPoint at = t->mapTo(f.form.get(), QPoint(0, 0));
    const TrackColors& colors = editorGlobals().colors;
    const auto rows = t->rows();
    // Counts the pixels of `colour` in row `row` of the view as the picture shows it.
    auto pixelsOf = [&](int row, const QColor& colour) {
        int n = 0;
        // Only the width of the row's text is scanned, which leaves out the empty part to its
        // right.
        const int width = static_cast<int>(rows[static_cast<size_t>(row)].text.size()) * t->CharWidth;
        for (int y = row * t->CharHeight; y < (row + 1) * t->CharHeight; ++y)
            for (int x = 0; x < width; ++x)
                n += shot.pixelColor(at.x() + x, at.y() + y) == colour;
        return n;
    };
    const int cursor = t->CursorRow;
    ASSERT_EQ(t->cursorLine(), 0);
    EXPECT_TRUE(rows[static_cast<size_t>(cursor)].text.contains("A-3 3F1C")) << "the demo's first line";
    EXPECT_EQ(rows[static_cast<size_t>(cursor)].background, colors.TrkClSelBk);
    // Only pixels of exactly this colour count. Smoothed letter edges can have mixed colours, so
    // the checks ask for some pixels and not for a certain number.
    EXPECT_GT(pixelsOf(cursor, colors.TrkClSelBk), 0);
    EXPECT_GT(pixelsOf(cursor, colors.TrkClSelTxt), 0) << "no text drawn on the cursor row";
    EXPECT_GT(pixelsOf(cursor + 1, colors.TrkClTxt), 0) << "no text drawn below the cursor row";
    EXPECT_EQ(pixelsOf(cursor + 1, colors.TrkClSelBk), 0) << "the selection colour on a plain row";

    // Each main tab shows its own page, and the picture changes with it.
    const char* pages[3] = { "patterns", "samples", "ornaments" };
    std::vector<QImage> shots;
    for (int i = 0; i < 3; ++i) {
        test::control<QTabWidget>(w, "PageControl1")->setCurrentIndex(i);
        QApplication::processEvents();
        QWidget* page = test::control<QTabWidget>(w, "PageControl1")->currentWidget();
        ASSERT_NE(page, nullptr) << pages[i];
        EXPECT_TRUE(page->isVisible()) << pages[i];
        EXPECT_EQ(t->isVisible(), i == 0) << pages[i];
        shots.push_back(f.form->grab().toImage());
        // Each picture is compared with every earlier one, so a page that looks like the first is
        // found as well as one like its neighbour.
        for (int k = 0; k < i; ++k)
            EXPECT_NE(shots[static_cast<size_t>(k)], shots.back()) << pages[k] << " and " << pages[i];
    }
}

} // namespace
} // namespace zk

namespace zk {
namespace {

// Picks `row` in the next Turbo Sound selection dialog (or cancels with -1).
void chooseInNextDialog(int row)
{
    // The function returns at once and has to be called before the click: the dialog then runs its
    // own event loop inside TSButClick, and only a timer can reach it there.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, row] {
        if (auto* d = qobject_cast<TSSelectDialog*>(QApplication::activeModalWidget())) {
            if (row < 0) {
                d->reject();
            } else {
                // The row must be current before the dialog is accepted, since the choice is read
                // from the list.
                d->findChild<QListWidget*>("ListBox1")->setCurrentRow(row);
                d->accept();
            }
            // One timer serves one dialog. Left running, it would answer the next one too.
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

TEST(TurboSound, PairingMovesFromOneWindowToAnother)
{
    test::Frame f;
    TMDIChild* a = f.form->CreateModuleWindow();
    TMDIChild* b = f.form->CreateModuleWindow();
    TMDIChild* c = f.form->CreateModuleWindow();
    // Entry 0 stands for no partner and the windows follow in the order they were opened, so a, b
    // and c are entries 1, 2 and 3.
    chooseInNextDialog(2); // entry 2 = window b
    a->TSButClick();
    EXPECT_EQ(a->partner(), b);
    EXPECT_EQ(b->partner(), a);
    EXPECT_EQ(test::control<QPushButton>(b, "TSBut")->property("fullText").toString(), a->caption());
    EXPECT_EQ(test::control<QPushButton>(a, "TSBut")->property("fullText").toString(), b->caption());

    chooseInNextDialog(1); // c picks a: a's old partner b is unpaired
    c->TSButClick();
    EXPECT_EQ(c->partner(), a);
    EXPECT_EQ(a->partner(), c);
    // Pairs are mutual, so when a goes over to c, b must lose its link and its button must say so.
    EXPECT_EQ(b->partner(), nullptr);
    EXPECT_EQ(
        test::control<QPushButton>(b, "TSBut")->property("fullText").toString(), "2nd soundchip is disabled");

    chooseInNextDialog(3); // a window choosing itself changes nothing
    c->TSButClick();
    EXPECT_EQ(c->partner(), a);
    // Cancelling is tried while a pair exists, so that a dialog which wrongly cleared it would be
    // noticed.
    chooseInNextDialog(-1);
    c->TSButClick();
    EXPECT_EQ(c->partner(), a);
    chooseInNextDialog(0); // entry 0 unpairs both
    c->TSButClick();
    EXPECT_EQ(c->partner(), nullptr);
    EXPECT_EQ(a->partner(), nullptr);
    EXPECT_EQ(
        test::control<QPushButton>(a, "TSBut")->property("fullText").toString(), "2nd soundchip is disabled");
}

TEST(TurboSound, ShortenedButtonTextEndsInDots)
{
    test::Frame f;
    TMDIChild* a = f.form->CreateModuleWindow();
    QPushButton button;
    // At 120 pixels the button is too narrow for the long text but wide enough for "1: x".
    button.resize(120, 24);
    const QString longText = QString("9: a rather long file name of a module.pt3 (/some/folder/)");
    const QString shown = a->PrepareTSString(&button, longText);
    EXPECT_LT(shown.size(), longText.size());
    EXPECT_TRUE(shown.endsWith("...")) << shown.toStdString();
    // Without its three dots, the shown text must be the beginning of the full one.
    EXPECT_TRUE(longText.startsWith(shown.left(shown.size() - 3)));
    EXPECT_EQ(a->PrepareTSString(&button, "1: x"), "1: x");
}

} // namespace
} // namespace zk

namespace zk {
namespace {

TEST(TimeDisplay, FollowsPositionCursorAndEndOfSong)
{
    test::Frame f;
    const auto song = test::smallSong(); // speed 4: 16 + 12 lines
    const QString path = f.path("times.zk2");
    ASSERT_TRUE(SaveModuleFile(path.toStdString(), *song, nullptr, SaveFormat::Text).ok());
    TMDIChild* w = f.form->CreateModuleWindow(path);
    ASSERT_NE(w, nullptr);
    auto label = [&](const char* n) { return w->findChild<QLabel*>(n)->text(); };
    EXPECT_EQ(label("CurrentTick"), "(0");
    EXPECT_EQ(label("TotalTicks"), "112)");
    // 112 / 48.828 is about 2.29 seconds, shown as 0:02.
    EXPECT_EQ(label("TotalTime"), "0:02"); // 112 ticks at 48.828 Hz
    w->tracks()->setFocus();
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(w->tracks(), Qt::Key_Down);
    // Five lines down at speed 4 make 20 ticks.
    EXPECT_EQ(label("CurrentTick"), "(20");
    w->SelectPosition(1);
    // Position 1 begins after 16 lines of 4 ticks.
    EXPECT_EQ(label("CurrentTick"), "(64");
    w->SelectPosition(7); // past the end: the song's total
    EXPECT_EQ(label("CurrentTick"), "(112");
    EXPECT_EQ(label("CurrentTime"), label("TotalTime"));
    // A tick-rate change rewrites that time from the cache alike.
    const int freq = liveSettings().Interrupt_Freq;
    // At 25 Hz the 112 ticks last about 4.5 seconds instead of 2.3, so a label that was not
    // rewritten would differ from the other.
    liveSettings().Interrupt_Freq = 25000;
    w->ReCalcTimes();
    EXPECT_EQ(label("CurrentTime"), label("TotalTime"));
    liveSettings().Interrupt_Freq = freq;
    w->GoToTime(10000); // beyond the song: the view stays
    // Pattern 1 was chosen by SelectPosition(1) above, and neither the position past the end nor
    // the time beyond the song has changed it.
    EXPECT_EQ(w->patternNumber(), 1);
    // Following the play position, the highlight follows each pattern's length.
    w->RedrawPlWindow(0, 0, 3);
    // The 16-line pattern gives step 4 and the 12-line one step 3, so the second call must work
    // the step out again.
    EXPECT_EQ(w->tracks()->HighlightStep, 4);
    w->RedrawPlWindow(1, 1, 0);
    EXPECT_EQ(w->tracks()->HighlightStep, 3);
}

} // namespace
} // namespace zk
