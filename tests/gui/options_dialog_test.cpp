// The options dialog: controls apply at once (also while a pattern plays on
// SDL's disk driver), Cancel puts back what was changed, OK writes the file;
// the colour themes on the Window page and the pattern view's colours; hot-key
// capture on the HotKeys page and the keys after a restart; one picture of
// each page in the build folder.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>

#include <cstdlib>
#include <fstream>

#include "app/application.h"
#include "app/options_dialog.h"
#include "app/playback_link.h"
#include "editor/child_window.h"
#include "editor/editor_globals.h"
#include "editor/tracks_view.h"
#include "formats/module_loader.h"
#include "gui_support.h"
#include "sound/ay_emulator.h"

namespace zk {
namespace {

// Points SDL at its disk driver with /dev/null as the output file, so playback runs without a
// sound card. The last argument 1 overwrites values already in the environment. The variables stay
// set for the rest of the process, and they have to be in place before the audio device is opened.
void useDiskAudio()
{
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
}

// Brings the dialog up in the order it needs: created, filled from the current settings by
// prepare(), then shown, with pending events handled so the caller finds it laid out. Tests call
// it again on the same form after a reject, which starts a fresh round of editing and a fresh
// state for Cancel to return to.
TForm1* openOptions(TMainForm& form)
{
    form.createDialogs();
    TForm1* d = form.optionsDialog();
    d->prepare();
    d->show();
    QApplication::processEvents();
    return d;
}

// Looks a group up by its object name. The check is an EXPECT because the ASSERT macros return
// without a value and cannot stand in a function that returns a pointer. Callers use the result at
// once, so the message with the missing name is recorded here first.
RadioGroup* radios(TForm1* d, const char* name)
{
    auto* r = d->findChild<RadioGroup*>(name);
    EXPECT_NE(r, nullptr) << name;
    return r;
}

// The song is written to the frame's folder first because CreateModuleWindow takes a path and
// loads from there.
TMDIChild* openSong(test::Frame& f)
{
    auto song = test::smallSong();
    const QString path = f.path("song.zk2");
    EXPECT_TRUE(SaveModuleFile(path.toStdString(), *song, nullptr, SaveFormat::Text).ok());
    return f.form->CreateModuleWindow(path);
}

TEST(OptionsDialog, ChipChangesAreHeardWhilePlayingAndCancelRestoresThem)
{
    useDiskAudio();
    test::Frame f;
    TMDIChild* w = openSong(f);
    ASSERT_NE(w, nullptr);
    // With looping on, the pattern cannot run out while the dialog is being worked, so the later
    // isPlaying() checks tell whether a setting stopped the sound and not whether the song simply
    // ended.
    f.form->setLooping(true);
    f.form->PlayPattern();
    ASSERT_TRUE(f.form->isPlaying());
    // A reference to the live settings, not a copy: each check below reads what the emulator holds
    // at that moment, after a click as well as after Cancel.
    const EmulatorSettings& emu = f.form->emulator().Config().Settings();
    // These two starting values are what Cancel must bring back. The clicks below have to choose
    // something else, here chip 2 to 1 and allocation 1 to 3, or the restore would prove nothing.
    ASSERT_EQ(emu.ChipType, 2);
    ASSERT_EQ(emu.StdChannelsAllocation, 1);

    TForm1* d = openOptions(*f.form);
    // Audio format controls are off while sound plays; the note about buffered sound shows.
    EXPECT_FALSE(radios(d, "SR")->isEnabled());
    // isHidden() reports the widget's own hidden state. isVisible() would also depend on which tab
    // page is in front, and no page is chosen here.
    EXPECT_FALSE(d->findChild<QWidget*>("LaterNote")->isHidden());
    // The delay shown is three times the buffer length: 100 ms gives 300 ms here, and the slider's
    // 40 ms gives 120 ms in the stopped part of the test.
    EXPECT_EQ(d->findChild<QLabel*>("LaterTime")->text(), "300 ms");

    radios(d, "ChipSel")->item(0)->click(); // AY-3-8910/12
    // The chip type counts from 1, so item 0 stores 1. The channel allocation below counts from 0,
    // so its item 3 stores 3.
    EXPECT_EQ(emu.ChipType, 1);
    EXPECT_EQ(f.form->action("ToggleChip")->text(), "AY");
    radios(d, "ChanSel")->item(3)->click(); // BAC
    EXPECT_EQ(emu.StdChannelsAllocation, 3);
    EXPECT_EQ(f.form->action("ToggleChanAlloc")->text(), "BAC");
    radios(d, "ChFreq")->item(0)->click();
    EXPECT_EQ(emu.AY_Freq, 1773400);
    radios(d, "IntSel")->item(0)->click();
    // The interrupt frequency is kept in thousandths of a hertz: 50000 is 50 Hz, and the 48828
    // that Cancel restores is 48.828 Hz.
    EXPECT_EQ(emu.Interrupt_Freq, 50000);
    radios(d, "Opt")->item(1)->click();
    EXPECT_EQ(emu.Optimization, OptimizationMode::ForPerformance);
    EXPECT_TRUE(d->findChild<QWidget*>("FiltGrp")->isHidden());
    radios(d, "ChanVisAlloc")->item(5)->click(); // CBA columns
    // Channels are numbered from A as 0, so the order CBA is held as 2, 1, 0 and the restored ABC
    // as 0, 1, 2.
    EXPECT_EQ(editorGlobals().ChanAlloc, (std::array<int, 3> { 2, 1, 0 }));
    EXPECT_TRUE(f.form->isPlaying());

    // Cancel comes while the pattern still plays. It has to undo the settings changed above,
    // including the texts of the toggle actions, without stopping playback.
    d->reject();
    EXPECT_EQ(emu.ChipType, 2);
    EXPECT_EQ(f.form->action("ToggleChip")->text(), "YM");
    EXPECT_EQ(emu.StdChannelsAllocation, 1);
    EXPECT_EQ(f.form->action("ToggleChanAlloc")->text(), "ABC");
    EXPECT_EQ(emu.AY_Freq, 1750000);
    EXPECT_EQ(emu.Interrupt_Freq, 48828);
    EXPECT_EQ(emu.Optimization, OptimizationMode::ForQuality);
    EXPECT_EQ(editorGlobals().ChanAlloc, (std::array<int, 3> { 0, 1, 2 }));
    EXPECT_TRUE(f.form->isPlaying());
    f.form->StopPlayback();

    // Stopped: the audio format can change, and Cancel puts it back too.
    d = openOptions(*f.form);
    EXPECT_TRUE(radios(d, "SR")->isEnabled());
    EXPECT_TRUE(d->findChild<QWidget*>("LaterNote")->isHidden());
    radios(d, "SR")->item(1)->click();
    radios(d, "BR")->item(0)->click();
    d->findChild<QSlider*>("TrackBar1")->setValue(40);
    EXPECT_EQ(emu.SampleRate, 22050);
    EXPECT_EQ(emu.SampleBit, 8);
    EXPECT_EQ(emu.BufLen_ms, 40);
    EXPECT_EQ(d->findChild<QLabel*>("TotalLabel")->text(), "120 ms");
    d->reject();
    EXPECT_EQ(emu.SampleRate, 44100);
    EXPECT_EQ(emu.SampleBit, 16);
    EXPECT_EQ(emu.BufLen_ms, 100);
}

TEST(OptionsDialog, ShowsStoredValuesManualFrequenciesAndOkWritesTheFile)
{
    test::app();
    QTemporaryDir dir;
    const QString cfg = dir.filePath("cfg/config.ini");
    // An ofstream creates the file but not its folder, so the folder comes first. The file must be
    // complete before the form is constructed, because the form takes its settings from it; that
    // is why this test builds its own form instead of using Frame.
    QDir().mkpath(dir.filePath("cfg"));
    // 1234567 matches no listed chip frequency and must land on the manual entry, 50000 matches
    // the first interrupt entry, and 64 is a power of two that the filter slider can show.
    std::ofstream(cfg.toStdString()) << "[ZK]\nAY_Freq=1234567\nFilterQ=64\nInterrupt_Freq=50000\n";
    TMainForm form(cfg);
    TForm1* d = openOptions(form);
    EXPECT_EQ(radios(d, "ChFreq")->itemIndex(), 18); // "Manual (Hz)"
    EXPECT_EQ(d->findChild<QLineEdit*>("EdChipFrq")->text(), "1234567");
    EXPECT_EQ(radios(d, "IntSel")->itemIndex(), 0);
    // The slider holds the exponent of two, not the value: 64 is 2 to the 6th, so it stands at 6.
    // Moving it to 8 further down stores 256.
    EXPECT_EQ(d->findChild<QSlider*>("FiltNK")->value(), 6);
    EXPECT_EQ(radios(d, "RadioGroup1")->itemIndex(), 3); // "Try detect"
    EXPECT_EQ(radios(d, "SaveHead")->itemIndex(), 2);
    // The title is compared as UTF-8 bytes. The literal is split after the last hex escape because
    // the letters that follow, e, a and d, are hex digits and would otherwise be read as part of
    // the escape.
    EXPECT_EQ(radios(d, "SaveHead")->box()->title(),
        QString::fromUtf8("Save with \xd0\xbd"
                          "eader"));

    // Typing into the manual box selects "Manual (mHz)" and applies the number.
    auto* edInt = d->findChild<QLineEdit*>("EdIntFrq");
    // A widget gets the keyboard focus only while its window is the active one, so the test waits
    // for activation before it focuses the box.
    d->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    edInt->setFocus(); // as a click into the box gives it
    edInt->clear();
    QTest::keyClicks(edInt, "55000");
    EXPECT_EQ(radios(d, "IntSel")->itemIndex(), 6);
    EXPECT_EQ(form.emulator().Config().Settings().Interrupt_Freq, 55000);
    QTest::keyClicks(edInt, "x"); // no number: the old value stays
    EXPECT_EQ(form.emulator().Config().Settings().Interrupt_Freq, 55000);
    // Blanks around a number are accepted, a blank inside it is not, and -1 is the answer for text
    // that is no number.
    EXPECT_EQ(TForm1::GetValue(" 42 "), 42);
    EXPECT_EQ(TForm1::GetValue("4 2"), -1);

    d->findChild<QSlider*>("FiltNK")->setValue(8);
    EXPECT_EQ(form.emulator().Config().Settings().FilterQ, 256);
    // Item 3 is already selected from the start, so another item is clicked first to make the
    // second click a real change. The file must then hold detection on, with level 1.
    radios(d, "RadioGroup1")->item(0)->click();
    radios(d, "RadioGroup1")->item(3)->click();
    radios(d, "SaveHead")->item(1)->click();
    radios(d, "PriorGrp")->item(1)->click();
    d->findChild<QSpinBox*>("DefaultTable")->setValue(4);

    // Tab moves nowhere in this dialog.
    auto* bold = d->findChild<QPushButton*>("FontBold");
    bold->setFocus();
    QTest::keyClick(bold, Qt::Key_Tab);
    EXPECT_TRUE(bold->hasFocus() || QApplication::focusWidget() == bold);

    d->accept();
    // The file is read back from disk rather than asking the form, so the checks below cover the
    // writing too. AY_Freq was not touched in the dialog and must come through unchanged as
    // 1234567.
    const Settings s = readSettings(IniFile::load(cfg.toStdString()));
    EXPECT_TRUE(s.DetectFeaturesLevel);
    EXPECT_EQ(s.FeaturesLevel, 1);
    EXPECT_FALSE(s.ZelvikModuleHeader);
    EXPECT_FALSE(s.DetectModuleHeader);
    EXPECT_EQ(s.Interrupt_Freq, 55000);
    EXPECT_EQ(s.FilterQ, 256);
    EXPECT_EQ(s.Priority, 128);
    EXPECT_EQ(s.DefaultTable, 4);
    EXPECT_EQ(s.AY_Freq, 1234567);
}

TEST(OptionsDialog, OkOnASettingsFileThatCannotBeWrittenReachesTheErrorHandler)
{
    // The save's failure travels back to the dialog, which hands it to the
    // last-resort handler: its box carries the system's reason, the program
    // ends, and no other instance is told of settings that were not saved.
    test::app();
    QTemporaryDir dir;
    const QString cfg = dir.filePath("cfg/config.ini");
    ASSERT_TRUE(QDir().mkpath(cfg)); // a folder where the file should be
    TMainForm form(cfg);
    // Saving directly first gives the exact message to expect. The error box reached through the
    // dialog must later carry the same text as its details.
    const Status direct = form.SaveOptions();
    ASSERT_FALSE(direct.ok());
    // Found when the file is read for the keys it holds, before any write.
    EXPECT_EQ(direct.message(), "Cannot read file \"" + cfg.toStdString() + "\": Is a directory");
    EXPECT_EQ(direct.line(), 0);

    std::vector<int> exits;
    // The exit hook is replaced by one that notes the code, since really ending the program would
    // end the test run. The lambda refers to the local vector, so it must be taken out again
    // before this test returns.
    TrackerApplication::exitProgram() = [&exits](int code) { exits.push_back(code); };
    QString text, detail;
    // accept() does not return while the error box is open, so the answer has to come from inside
    // the box's own event loop. The timer looks every 10 ms for an active message box, keeps its
    // texts and answers No, which declines the reset of the settings file.
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            text = box->text();
            detail = box->detailedText();
            box->done(QMessageBox::No);
        }
    });
    answer.start();
    TForm1* d = openOptions(form);
    d->accept();
    answer.stop();
    TrackerApplication::exitProgram() = [](int code) { std::_Exit(code); };

    EXPECT_EQ(exits, std::vector<int> { 1 });
    EXPECT_EQ(text, "Something wrong. I recommend to reset settings file. Do you want?");
    EXPECT_EQ(detail.toStdString(), direct.message());
    // The sync file is how other instances learn of a save, so it must be absent after one that
    // failed.
    EXPECT_FALSE(QFileInfo::exists(form.syncFilePath()));
}

TEST(OptionsDialog, WindowPageSwitchesApplyAndCancelRestoresThem)
{
    test::Frame f;
    TMDIChild* w = f.form->CreateModuleWindow();
    ASSERT_NE(w, nullptr);
    const Settings& g = liveSettings();
    // Taken before the dialog opens, so that the checks compare with the actual starting value and
    // not with an assumed default.
    const int lines = g.TrackNumberOfLines;
    TForm1* d = openOptions(*f.form);
    d->findChild<QCheckBox*>("DecNumbersLines")->click();
    EXPECT_TRUE(g.DecBaseLines);
    // Decimal line numbers take four characters where the other base takes three, and Cancel must
    // bring the width back to 3.
    EXPECT_EQ(lineNumberWidth(g), 4);
    d->findChild<QCheckBox*>("DisablePatSeparators")->click();
    EXPECT_TRUE(g.DisableSeparators);
    d->findChild<QCheckBox*>("chkTF")->click();
    EXPECT_TRUE(f.form->settings.TestForever);
    auto* minutes = d->findChild<QSpinBox*>("BackupsMinsVal");
    // This click switches backups off, as they are on at the start, and the minutes box must be
    // disabled along with them.
    d->findChild<QCheckBox*>("AutoSaveBackups")->click();
    EXPECT_FALSE(f.form->settings.AutoBackups);
    EXPECT_FALSE(minutes->isEnabled());
    d->findChild<QSpinBox*>("Edit1")->stepBy(3);
    EXPECT_EQ(g.TrackNumberOfLines, lines + 3);
    EXPECT_EQ(w->tracks()->MinimumLines, lines + 3);
    d->reject();
    EXPECT_FALSE(g.DecBaseLines);
    EXPECT_EQ(lineNumberWidth(g), 3);
    EXPECT_FALSE(g.DisableSeparators);
    EXPECT_FALSE(f.form->settings.TestForever);
    EXPECT_TRUE(f.form->settings.AutoBackups);
    EXPECT_EQ(g.TrackNumberOfLines, lines);
    EXPECT_EQ(w->tracks()->MinimumLines, lines);
}

TEST(OptionsDialog, ThemesCloneEditSaveDeleteAndLoadBack)
{
    test::Frame f;
    TForm1* d = openOptions(*f.form);
    auto* list = d->findChild<QListWidget*>("ThemesList");
    ASSERT_EQ(list->count(), 15);
    EXPECT_EQ(list->currentItem()->text(), "Default");
    EXPECT_FALSE(d->findChild<QPushButton*>("ThemeDelete")->isEnabled());

    // A built-in theme cannot be edited: the label offers a clone.
    QString text;
    test::answerNextBox(QMessageBox::No, &text);
    d->colorLabelClick(0);
    EXPECT_EQ(text, "Cannot change fixed ZK theme. Do you want to clone it?");
    EXPECT_EQ(list->count(), 15);

    // Clone: names already taken and blank names are asked again.
    std::vector<QString> answers = { "Slate", "  ", "Mine" };
    // Stands in for the modal name prompt and hands out the next prepared answer. "Slate" is taken
    // and the blank name is refused, so "Mine" is reached on the third call. A fourth question
    // would find the list empty, so the number of answers must match the number of prompts.
    d->askText = [&](const QString& prompt, QString& t) {
        EXPECT_EQ(prompt, "Enter new theme name");
        t = answers.front();
        answers.erase(answers.begin());
        return true;
    };
    d->findChild<QPushButton*>("ThemeClone")->click();
    ASSERT_EQ(list->count(), 16);
    // A new user theme goes in at the front, so the built-in ones move down by one and themes()[0]
    // is the clone in the steps that follow.
    EXPECT_EQ(list->item(0)->text(), "Mine");
    EXPECT_EQ(f.form->settings.ColorThemeName, "Mine");
    EXPECT_TRUE(d->findChild<QPushButton*>("ThemeDelete")->isEnabled());

    // Edit the background: the theme, the label and the editors' colours follow.
    d->pickColor = [](const QColor&) { return QColor(200, 10, 20); };
    d->colorLabelClick(0);
    // Themes store colours in the Windows format while the editors use QColor, hence the
    // conversion on this side only.
    EXPECT_EQ(f.form->themes()[0].TrkClBk, toWinColor(QColor(200, 10, 20)));
    EXPECT_EQ(editorGlobals().colors.TrkClBk, QColor(200, 10, 20));
    // The text colour's label also shows the theme's background, so editing the background has to
    // repaint this label as well.
    EXPECT_EQ(d->findChild<QLabel*>("TrkClTxtLabel")->palette().color(QPalette::Window), QColor(200, 10, 20));
    d->pickColor = [](const QColor&) { return QColor(); }; // cancelled: nothing changes
    d->colorLabelClick(1);
    // A copy, because the theme is deleted below and its colours are compared with those loaded
    // back from the file.
    const TColorTheme mine = f.form->themes()[0];
    EXPECT_EQ(mine.TrkClTxt, builtInThemes()[0].TrkClTxt);

    const QString file = f.path("mine.zkt");
    d->askThemeFile = [&](bool, const QString& proposed) {
        EXPECT_EQ(proposed, "Mine.zkt");
        return file;
    };
    d->findChild<QPushButton*>("ThemeSave")->click();
    ASSERT_TRUE(QFile::exists(file));

    test::answerNextBox(QMessageBox::Ok, &text);
    d->findChild<QPushButton*>("ThemeDelete")->click();
    EXPECT_EQ(text, "Are you sure?");
    EXPECT_EQ(list->count(), 15);
    // The deleted theme was the current one, so the choice falls back to "Default".
    EXPECT_EQ(f.form->settings.ColorThemeName, "Default");

    d->askThemeFile = [&](bool, const QString& proposed) {
        EXPECT_EQ(proposed, f.dir.path()); // the folder of the last theme file
        return file;
    };
    d->findChild<QPushButton*>("ThemeLoad")->click();
    ASSERT_EQ(list->count(), 16);
    EXPECT_EQ(f.form->themes()[0].name, "Mine");
    EXPECT_EQ(f.form->themes()[0].colors(), mine.colors());
    EXPECT_EQ(f.form->settings.ColorThemeName, "Mine");
    // Loading the same file again meets the name "Mine" already in the list. The theme is added
    // under a numbered name instead of replacing the first, which brings the list to 17.
    d->findChild<QPushButton*>("ThemeLoad")->click();
    EXPECT_EQ(f.form->themes()[0].name, "Mine 1");

    // Rename: a name already taken is asked again.
    answers = { "Mine", "Renamed" };
    d->askText = [&](const QString& prompt, QString& t) {
        EXPECT_EQ(prompt, "Enter new name");
        t = answers.front();
        answers.erase(answers.begin());
        return true;
    };
    d->findChild<QPushButton*>("ThemeRename")->click();
    EXPECT_EQ(list->item(0)->text(), "Renamed");
    EXPECT_EQ(f.form->settings.ColorThemeName, "Renamed");
    d->askText = [&](const QString&, QString&) { return false; }; // cancelled: nothing changes
    d->findChild<QPushButton*>("ThemeRename")->click();
    EXPECT_EQ(list->item(0)->text(), "Renamed");

    // A damaged file: a message, the list unchanged.
    const QString bad = f.path("bad.zkt");
    std::ofstream(bad.toStdString(), std::ios::binary) << "\x01\x02garbage\xff";
    d->askThemeFile = [&](bool, const QString&) { return bad; };
    test::answerNextBox(QMessageBox::Ok, &text);
    d->findChild<QPushButton*>("ThemeLoad")->click();
    EXPECT_NE(text.indexOf("not a colour theme"), -1) << text.toStdString();
    EXPECT_EQ(list->count(), 17);

    // Cancel restores the choice of theme but keeps the list's changes.
    list->setCurrentRow(findTheme(f.form->themes(), "Slate"));
    EXPECT_EQ(f.form->settings.ColorThemeName, "Slate");
    d->reject();
    EXPECT_EQ(f.form->settings.ColorThemeName, "Default");
    // The 17 are the 15 built-in themes plus "Mine" from the first load and "Renamed", which was
    // "Mine 1" from the second.
    EXPECT_EQ(f.form->themes().size(), 17u);

    // User themes are stored; the restarted frame finds them and the current one.
    f.form->ApplyThemeByName("Renamed");
    ASSERT_TRUE(f.form->SaveOptions().ok());
    TMainForm again(f.path("cfg/config.ini"));
    EXPECT_EQ(again.themes().size(), 17u);
    EXPECT_EQ(again.settings.ColorThemeName, "Renamed");
    EXPECT_EQ(editorGlobals().colors.TrkClBk, QColor(200, 10, 20));
}

TEST(OptionsDialog, PatternViewDrawsWithTheCurrentTheme)
{
    test::Frame f;
    TMDIChild* w = f.form->CreateModuleWindow();
    ASSERT_NE(w, nullptr);
    for (const char* name : { "Brisal Green", "Kitty" }) {
        f.form->ApplyThemeByName(name);
        const TColorTheme& t = f.form->themes()[static_cast<size_t>(f.form->currentThemeIndex())];
        ASSERT_EQ(t.name, name);
        w->setFocus(); // no caret over the sampled rows
        TTracks* tracks = w->tracks();
        tracks->clearFocus();
        // grab() paints the widget into an image at once, without waiting for a screen update. The
        // pixel positions below equal widget coordinates as long as the device pixel ratio is 1.
        const QImage img = tracks->grab().toImage();
        const auto rows = tracks->rows();
        int checked = 0;
        for (size_t i = 0; i < rows.size() && static_cast<int>(i) < tracks->VisibleLines; ++i) {
            const QColor want = rows[i].background;
            EXPECT_TRUE(want == fromWinColor(t.TrkClBk) || want == fromWinColor(t.TrkClHlBk)
                || want == fromWinColor(t.TrkClSelBk) || want == fromWinColor(t.AltTrkClBk)
                || want == fromWinColor(t.AltTrkClHlBk))
                << name << " row " << i;
            // Rows are CharHeight pixels high and start at the top edge, so row 3 begins at three
            // times CharHeight. The first pixel there must be the row's own background.
            const int y = static_cast<int>(i) * tracks->CharHeight;
            EXPECT_EQ(img.pixelColor(0, y), want) << name << " row " << i;
            // Right of the text the background is the theme's own.
            EXPECT_EQ(img.pixelColor(img.width() - 1, y + 1), fromWinColor(t.TrkClBk)) << name;
            ++checked;
        }
        // Makes sure the loop really looked at rows; with an empty view the checks inside it would
        // pass without testing anything.
        EXPECT_GT(checked, 10);
        EXPECT_EQ(rows[static_cast<size_t>(tracks->CentreRow)].background, fromWinColor(t.TrkClSelBk));
    }
}

TEST(OptionsDialog, HotKeysAreCapturedRefusedAndKeptAfterARestart)
{
    useDiskAudio();
    test::app();
    QTemporaryDir dir;
    const QString cfg = dir.filePath("cfg/config.ini");
    {
        TMainForm form(cfg);
        form.show();
        TForm1* d = openOptions(form);
        auto* list = d->findChild<QTreeWidget*>("HotKeyList");
        ASSERT_EQ(list->topLevelItemCount(), 25);
        EXPECT_EQ(list->topLevelItem(0)->text(0), "Play");
        EXPECT_EQ(list->topLevelItem(0)->text(1), "F5");
        // The key list sits on the last page, index 4, and can take the focus only when that page
        // is in front.
        d->findChild<QTabWidget*>("PageControl1")->setCurrentIndex(4);
        list->setFocus();
        list->setCurrentItem(list->topLevelItem(0));
        QTest::keyClick(list, Qt::Key_F9);
        EXPECT_EQ(list->topLevelItem(0)->text(1), "F9");
        EXPECT_EQ(form.action("PlayFromPos1")->shortcut(), QKeySequence(Qt::Key_F9));

        struct Refused {
            int row;
            int key;
            Qt::KeyboardModifiers mods;
            const char* message;
        };
        // Each entry presses one key on one row and expects the exact message. The second shows
        // that a key is refused even on the row that already holds it, and the last that the
        // modifiers are named in the order Shift, Ctrl.
        const Refused refused[] = {
            { 4, Qt::Key_F9, Qt::NoModifier, "Key \"F9\" already assigned to \"Play\" function." },
            { 0, Qt::Key_F9, Qt::NoModifier, "Key \"F9\" already assigned to \"Play\" function." },
            { 4, Qt::Key_S, Qt::ControlModifier, "Error: Key \"Ctrl+S\" is a system key." },
            { 4, Qt::Key_Q, Qt::NoModifier, "Can't assing the \"Q\" key." },
            { 4, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier,
                "Key \"Shift+Ctrl+Z\" already assigned to \"Redo\" function." },
        };
        for (const Refused& r : refused) {
            list->setCurrentItem(list->topLevelItem(r.row));
            QString text;
            // The answer is arranged before the key press because the message box is modal and
            // keyClick() returns only after it is closed.
            test::answerNextBox(QMessageBox::Ok, &text);
            QTest::keyClick(list, static_cast<Qt::Key>(r.key), r.mods);
            EXPECT_EQ(text, r.message);
        }
        EXPECT_EQ(list->topLevelItem(4)->text(1), "Esc");
        // Arrow keys choose rows; Esc on a row is a key to assign, not the dialog's Cancel.
        list->setCurrentItem(list->topLevelItem(10));
        QTest::keyClick(list, Qt::Key_Down);
        EXPECT_EQ(list->currentItem(), list->topLevelItem(11));
        QTest::keyClick(list, Qt::Key_F11, Qt::ControlModifier);
        EXPECT_EQ(list->topLevelItem(11)->text(1), "Ctrl+F11");
        EXPECT_TRUE(d->isVisible());
        d->reject(); // assignments stay in effect after Cancel
        EXPECT_EQ(form.action("PlayFromPos1")->shortcut(), QKeySequence(Qt::Key_F9));
        form.close();
    }
    const Settings s = readSettings(IniFile::load(cfg.toStdString()));
    // rfind with position 0 tests for a prefix. The keys are stored in the order of the rows, so
    // the new F9 comes first and the fifth is still Esc after the refusals on row 4.
    EXPECT_EQ(s.HotKeys.rfind("F9,F6,F7,F8,Esc,", 0), 0u) << s.HotKeys;

    // A second form on the same file plays the part of the restart. The first one was closed and
    // destroyed at the end of the block above, so the keys can come only from what was stored.
    TMainForm form(cfg);
    form.resize(900, 700);
    form.show();
    EXPECT_EQ(form.action("PlayFromPos1")->shortcut(), QKeySequence(Qt::Key_F9));
    EXPECT_EQ(form.action("Tracksmanager1")->shortcut(), QKeySequence("Ctrl+F11"));
    EXPECT_TRUE(form.action("Stop1")->shortcut() == QKeySequence(Qt::Key_Escape));
    auto song = test::smallSong();
    const QString path = dir.filePath("song.zk2");
    ASSERT_TRUE(SaveModuleFile(path.toStdString(), *song, nullptr, SaveFormat::Text).ok());
    TMDIChild* w = form.CreateModuleWindow(path);
    ASSERT_NE(w, nullptr);
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    w->focusTracks();
    // A shortcut works only in the active window and only if its action is enabled, so the actions
    // are brought up to date with the new song window before F9 is pressed.
    form.updateActions();
    QTest::keyClick(w->tracks(), Qt::Key_F9);
    EXPECT_TRUE(form.isPlaying());
    form.StopPlayback();
}

// One picture of each options page in the build folder, for people to look
// at; what it must show is checked: the page chosen is the one in view (a
// control of its own visible, the other pages' hidden), and each picture
// differs from the others.
TEST(Screens, OneScreenshotPerOptionsPage)
{
    test::Frame f;
    TForm1* d = openOptions(*f.form);
    auto* pages = d->findChild<QTabWidget*>("PageControl1");
    ASSERT_NE(pages, nullptr);
    struct Page {
        const char* file;
        const char* control; // an objectName found only on that page
    };
    const Page list[5] = { { "window", "ChanVisAlloc" }, { "chip", "ChipSel" },
        { "compatibility", "SaveHead" }, { "audio", "SR" }, { "hotkeys", "HotKeyList" } };
    ASSERT_EQ(pages->count(), 5);
    std::vector<QImage> shots;
    for (int i = 0; i < 5; ++i) {
        pages->setCurrentIndex(i);
        // Lets the page change take effect, layout included, before visibility is tested and the
        // picture is taken.
        QApplication::processEvents();
        for (int k = 0; k < 5; ++k) {
            auto* w = d->findChild<QWidget*>(list[k].control);
            ASSERT_NE(w, nullptr) << list[k].control;
            // isVisible() is the right test here because it is false for a control whose page is
            // not in front, even if the control itself was never hidden.
            EXPECT_EQ(w->isVisible(), k == i) << list[i].file << ": " << list[k].control;
        }
        const QImage shot = d->grab().toImage();
        // Compares with all earlier pictures and not just the previous one, so the five pages are
        // checked in all ten pairs.
        for (size_t k = 0; k < shots.size(); ++k)
            EXPECT_NE(shots[k], shot) << list[k].file << " and " << list[i].file;
        shots.push_back(shot);
        const QString out = QString(ZK_BINARY_DIR) + "/screenshot-options-" + list[i].file + ".png";
        EXPECT_TRUE(shot.save(out)) << out.toStdString();
    }
    d->reject();
}

} // namespace
} // namespace zk

namespace zk {
namespace {

// Another instance saved: the reload takes its themes, current theme and hot
// keys, and leaves the channel order and the volume as they are.
TEST(OptionsDialog, ReloadAfterAnotherInstanceSavedTakesThemesAndKeys)
{
    test::app();
    QTemporaryDir dir;
    const QString cfg = dir.filePath("cfg/config.ini");
    // Constructed before the other instance saves, so it starts without the new theme and key and
    // can get them only through the reload.
    TMainForm mine(cfg);
    {
        TMainForm other(cfg);
        TColorTheme t = builtInThemes()[3];
        t.name = "Shared";
        other.addTheme(t);
        other.ApplyHotKey(0, "F9");
        // The other instance saves channel order 2 while this one is set to 4 afterwards. With
        // different numbers the last check can tell a kept value from a reloaded one.
        other.SetChannelsAllocationVis(2);
        ASSERT_TRUE(other.SaveOptions().ok());
    }
    mine.SetChannelsAllocationVis(4);
    mine.LoadOptions(true);
    // The 15 built-in themes plus the shared one, which stands in front and so moves "Default"
    // from index 0 to 1.
    EXPECT_EQ(mine.themes().size(), 16u);
    EXPECT_EQ(mine.themes().front().name, "Shared");
    EXPECT_EQ(mine.settings.ColorThemeName, "Shared");
    EXPECT_EQ(findTheme(mine.themes(), "Default"), 1);
    EXPECT_EQ(mine.action("PlayFromPos1")->shortcut(), QKeySequence(Qt::Key_F9));
    EXPECT_EQ(liveSettings().ChanAllocIndex, 4);
}

} // namespace
} // namespace zk
