// The options dialog against the settings table: every key it shows is
// changed through its controls and taken by the program at once (the live
// settings and the owner that acts on it), Cancel puts every one back, and
// OK writes exactly what is in use.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

#include <fstream>
#include <functional>
#include <set>

#include "app/options_dialog.h"
#include "app/playback_link.h"
#include "app/settings_table.h"
#include "editor/child_window.h"
#include "editor/editor_globals.h"
#include "editor/tracks_view.h"
#include "gui_support.h"
#include "sound/ay_emulator.h"

namespace zk {
namespace {

using St = Settings;

// One key the dialog shows: how a user changes it, and what of the running
// program shows that the change was taken.
struct DialogKey {
    // Held by reference, so a case carries no name or comparison of its own: the loop in
    // changeEveryKey reads c.key.name and c.key.same from the table entry.
    const SettingKey& key;
    // Must leave the key at a value other than the one in use, because changeEveryKey fails a case
    // whose key still compares the same afterwards.
    std::function<void(TForm1&)> change;
    // Runs straight after change, with the dialog still open. It gets the main form, so the effect
    // is looked for outside the dialog's controls.
    std::function<void(TMainForm&)> taken;
};

// Looks a control up by type and object name. findChild gives null when either does not match, and
// the failure then prints the name.
template <class W> W* control(TForm1& d, const char* name)
{
    W* w = d.findChild<W*>(name);
    // An EXPECT, since the ASSERT macros return without a value and so cannot stand in a function
    // that returns one.
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Clicks the button as a user would instead of setting a value. The item is a position in the
// group, not the stored value: item 3 of "SR" gives 48000 and item 0 of "ChipSel" gives chip type
// 1.
void choose(TForm1& d, const char* group, int item)
{
    control<RadioGroup>(d, group)->item(item)->click();
}

// Reads what the emulator itself is configured with, so a change that stopped at the form's
// settings would show here. The result is a reference; a caller that needs the earlier values must
// copy them.
const EmulatorSettings& emu(TMainForm& f)
{
    return f.emulator().Config().Settings();
}

// The cases in dialog order; run from the defaults, each changes its key.
std::vector<DialogKey> dialogKeys()
{
    return {
        { settingKey<&St::AutoBackupsMins>,
            [](TForm1& d) { control<QSpinBox>(d, "BackupsMinsVal")->stepBy(6); },
            [](TMainForm& f) { EXPECT_EQ(f.backupTimer()->interval(), 7 * 60000); } },
        { settingKey<&St::AutoBackups>, [](TForm1& d) { control<QCheckBox>(d, "AutoSaveBackups")->click(); },
            [](TMainForm& f) { EXPECT_FALSE(f.backupTimer()->isActive()); } },
        { settingKey<&St::Priority>, [](TForm1& d) { choose(d, "PriorGrp", 1); },
            [](TMainForm& f) { EXPECT_EQ(f.settings.Priority, 128); } },
        { settingKey<&St::ChanAllocIndex>, [](TForm1& d) { choose(d, "ChanVisAlloc", 2); },
            [](TMainForm&) {
                // Item 2 swaps the first two channels; the starting order is 0, 1, 2, which the
                // Cancel test expects back.
                EXPECT_EQ(editorGlobals().ChanAlloc, (std::array<int, 3> { 1, 0, 2 }));
            } },
        { settingKey<&St::AY_Freq>, [](TForm1& d) { choose(d, "ChFreq", 0); },
            [](TMainForm& f) { EXPECT_EQ(emu(f).AY_Freq, 1773400); } },
        { settingKey<&St::StdChannelsAllocation>, [](TForm1& d) { choose(d, "ChanSel", 3); },
            [](TMainForm& f) {
                EXPECT_EQ(emu(f).StdChannelsAllocation, 3);
                // The expected caption comes from the form's own function, so rewording it does
                // not break this case.
                EXPECT_EQ(f.action("ToggleChanAlloc")->text(), TMainForm::allocationCaption(3));
            } },
        { settingKey<&St::Interrupt_Freq>, [](TForm1& d) { choose(d, "IntSel", 0); },
            [](TMainForm& f) {
                EXPECT_EQ(emu(f).Interrupt_Freq, 50000);
                // The emulator and the live settings each hold this value, so both are checked.
                EXPECT_EQ(liveSettings().Interrupt_Freq, 50000);
            } },
        { settingKey<&St::SampleRate>, [](TForm1& d) { choose(d, "SR", 3); },
            [](TMainForm& f) { EXPECT_EQ(emu(f).SampleRate, 48000); } },
        { settingKey<&St::SampleBit>, [](TForm1& d) { choose(d, "BR", 0); },
            [](TMainForm& f) { EXPECT_EQ(emu(f).SampleBit, 8); } },
        { settingKey<&St::NumberOfChannels>, [](TForm1& d) { choose(d, "NCh", 0); },
            [](TMainForm& f) { EXPECT_EQ(emu(f).NumberOfChannels, 1); } },
        { settingKey<&St::BufLen_ms>, [](TForm1& d) { control<QSlider>(d, "TrackBar1")->setValue(250); },
            [](TMainForm& f) { EXPECT_EQ(emu(f).BufLen_ms, 250); } },
        { settingKey<&St::NumberOfBuffers>, [](TForm1& d) { control<QSlider>(d, "TrackBar2")->setValue(5); },
            [](TMainForm& f) { EXPECT_EQ(emu(f).NumberOfBuffers, 5); } },
        { settingKey<&St::WODevice>,
            [](TForm1& d) {
                // The full list, then its first entry, "Wave mapper"; with no
                // device listed the mapper is taken at once.
                control<QPushButton>(d, "Button4")->click();
                // isHidden() is true only for a widget that was itself hidden. A list that merely
                // sits on a tab page not in front still counts as present here.
                auto* list = control<QComboBox>(d, "ComboBox1");
                if (!list->isHidden()) {
                    // The page has to be in front first, as a widget on a hidden page cannot take
                    // the keyboard focus.
                    control<QTabWidget>(d, "PageControl1")->setCurrentIndex(3); // "Audio"
                    list->setFocus();
                    // A key press goes through the combo box as user input and emits activated(),
                    // which setCurrentIndex() would not do.
                    QTest::keyClick(list, Qt::Key_Home);
                }
            },
            [](TMainForm& f) { EXPECT_EQ(f.playbackLink()->control().Device(), -1); } },
        { settingKey<&St::ChipType>, [](TForm1& d) { choose(d, "ChipSel", 0); },
            [](TMainForm& f) {
                EXPECT_EQ(emu(f).ChipType, 1);
                EXPECT_EQ(f.action("ToggleChip")->text(), "AY");
            } },
        { settingKey<&St::Filtering>, [](TForm1& d) { control<QCheckBox>(d, "FiltChk")->click(); },
            [](TMainForm& f) { EXPECT_FALSE(emu(f).Filtering); } },
        { settingKey<&St::FilterQ>, [](TForm1& d) { control<QSlider>(d, "FiltNK")->setValue(8); },
            [](TMainForm& f) { EXPECT_EQ(emu(f).FilterQ, 256); } },
        { settingKey<&St::Optimization>, [](TForm1& d) { choose(d, "Opt", 1); },
            [](TMainForm& f) { EXPECT_EQ(emu(f).Optimization, OptimizationMode::ForPerformance); } },
        { settingKey<&St::FeaturesLevel>, [](TForm1& d) { choose(d, "RadioGroup1", 0); },
            [](TMainForm& f) { EXPECT_EQ(f.CreateModuleWindow()->module().FeaturesLevel, 0); } },
        { settingKey<&St::DetectFeaturesLevel>, [](TForm1& d) { choose(d, "RadioGroup1", 3); },
            [](TMainForm&) { EXPECT_TRUE(liveSettings().DetectFeaturesLevel); } },
        { settingKey<&St::ZelvikModuleHeader>, [](TForm1& d) { choose(d, "SaveHead", 1); },
            [](TMainForm& f) { EXPECT_FALSE(f.CreateModuleWindow()->module().ZelvikTrackerII); } },
        { settingKey<&St::DetectModuleHeader>, [](TForm1& d) { choose(d, "SaveHead", 2); },
            [](TMainForm&) { EXPECT_TRUE(liveSettings().DetectModuleHeader); } },
        { settingKey<&St::DefaultTable>, [](TForm1& d) { control<QSpinBox>(d, "DefaultTable")->stepBy(2); },
            [](TMainForm& f) { EXPECT_EQ(f.CreateModuleWindow()->module().NoteTable, 4); } },
        { settingKey<&St::TrackNumberOfLines>, [](TForm1& d) { control<QSpinBox>(d, "Edit1")->stepBy(3); },
            [](TMainForm& f) { EXPECT_EQ(f.children().front()->tracks()->MinimumLines, 35); } },
        { settingKey<&St::TrackFontName>,
            [](TForm1& d) {
                auto* list = control<QListWidget>(d, "FontsList");
                // In a lambda this ASSERT leaves only the lambda. The key then stays unchanged and
                // changeEveryKey reports it as not taken.
                ASSERT_GT(list->count(), 0) << "no fixed-pitch font to choose";
                // The installed fonts differ between machines, so the case takes the first family
                // that is not the current one instead of a fixed name.
                const QString now = QString::fromStdString(liveSettings().TrackFontName);
                for (int row = 0; row < list->count(); ++row)
                    if (list->item(row)->text() != now) {
                        list->setCurrentRow(row);
                        break;
                    }
            },
            [](TMainForm& f) {
                // The chosen family is not known beforehand, so the font in use is compared with
                // the name that reached the settings.
                EXPECT_EQ(
                    editorGlobals().patternFont.family(), QString::fromStdString(f.settings.TrackFontName));
            } },
        { settingKey<&St::TrackFontSize>, [](TForm1& d) { control<QSpinBox>(d, "FontSize")->stepBy(2); },
            [](TMainForm&) { EXPECT_EQ(editorGlobals().patternFont.pointSize(), 14); } },
        { settingKey<&St::TrackFontBold>, [](TForm1& d) { control<QPushButton>(d, "FontBold")->click(); },
            [](TMainForm&) { EXPECT_TRUE(editorGlobals().patternFont.bold()); } },
        { settingKey<&St::ColorThemeName>,
            [](TForm1& d) { control<QListWidget>(d, "ThemesList")->setCurrentRow(3); },
            [](TMainForm& f) {
                EXPECT_EQ(f.currentThemeIndex(), 3);
                // The index alone would not prove that the colours were applied, so one colour is
                // compared with the theme's own.
                EXPECT_EQ(editorGlobals().colors.TrkClBk, f.themes()[3].trackColors().TrkClBk);
            } },
        { settingKey<&St::DecBaseLines>, [](TForm1& d) { control<QCheckBox>(d, "DecNumbersLines")->click(); },
            [](TMainForm&) { EXPECT_EQ(lineNumberWidth(liveSettings()), 4); } },
        { settingKey<&St::DecBaseNoise>, [](TForm1& d) { control<QCheckBox>(d, "DecNumbersNoise")->click(); },
            [](TMainForm&) { EXPECT_TRUE(liveSettings().DecBaseNoise); } },
        { settingKey<&St::HighlightSpeed>, [](TForm1& d) { control<QCheckBox>(d, "chkHS")->click(); },
            [](TMainForm& f) { EXPECT_TRUE(f.highlightSpeed()); } },
        { settingKey<&St::TestForever>, [](TForm1& d) { control<QCheckBox>(d, "chkTF")->click(); },
            [](TMainForm& f) { EXPECT_TRUE(f.testForever()); } },
        { settingKey<&St::DisableSeparators>,
            [](TForm1& d) { control<QCheckBox>(d, "DisablePatSeparators")->click(); },
            [](TMainForm&) { EXPECT_TRUE(liveSettings().DisableSeparators); } },
    };
}

// createDialogs() comes before optionsDialog(), whose pointer is used at once. The events are
// processed so that the shown dialog has settled before a case drives its controls.
TForm1& openOptions(TMainForm& form)
{
    form.createDialogs();
    TForm1* d = form.optionsDialog();
    d->prepare();
    d->show();
    QApplication::processEvents();
    return *d;
}

// Changes every key through the dialog, checking each as it is taken.
void changeEveryKey(TMainForm& form, TForm1& d)
{
    // Nothing is reset between cases, so the changes pile up and the dialog is left with each
    // case's key changed, ready for Cancel or OK.
    for (const DialogKey& c : dialogKeys()) {
        SCOPED_TRACE(c.key.name);
        // A copy from just before the change, so each case is measured against the previous one's
        // result and not against the defaults.
        const Settings before = form.currentSettings();
        c.change(d);
        // Compares this key alone; a change to some other key does not count as taking it.
        EXPECT_FALSE(c.key.same(form.currentSettings(), before)) << "not taken";
        c.taken(form);
    }
}

// Keeps dialogKeys() in step with the table: a key flagged Dialog without a case fails, and so
// does a case for a key without the flag.
TEST(OptionsKeys, EveryKeyTheDialogShowsHasACase)
{
    std::set<std::string_view> shown, cases;
    for (const SettingKey& k : settingKeys())
        if (k.flags & SettingKey::Dialog)
            shown.insert(k.name);
    // A set would swallow a repeated key and the comparison below would still pass, so the result
    // of insert is checked too.
    for (const DialogKey& c : dialogKeys())
        EXPECT_TRUE(cases.insert(c.key.name).second) << c.key.name << " twice";
    EXPECT_EQ(cases, shown);
}

TEST(OptionsKeys, EachIsTakenAtOnceAndCancelRestoresEveryOne)
{
    test::Frame f;
    // The line count is checked on children().front(), so a module window must exist before the
    // dialog changes anything.
    ASSERT_NE(f.form->CreateModuleWindow(), nullptr);
    const Settings start = f.form->currentSettings();
    // A copy, because emu() returns a reference and the cases change what it refers to.
    const EmulatorSettings startEmu = emu(*f.form);
    const QFont startFont = editorGlobals().patternFont;
    TForm1& d = openOptions(*f.form);
    changeEveryKey(*f.form, d);

    d.reject();
    const Settings back = f.form->currentSettings();
    // Goes through the whole table, not only the keys the dialog shows, so a hidden key altered by
    // the way is caught as well.
    for (const SettingKey& k : settingKeys())
        EXPECT_EQ(k.text(back), k.text(start)) << k.name;
    const EmulatorSettings& e = emu(*f.form);
    // The fields are listed by hand. A new one has to go into both lists at the same place, or it
    // is compared with the wrong partner or not at all.
    EXPECT_EQ(std::tie(e.ChipType, e.AY_Freq, e.Interrupt_Freq, e.SampleRate, e.SampleBit, e.NumberOfChannels,
                  e.Filtering, e.FilterQ, e.StdChannelsAllocation, e.BufLen_ms, e.NumberOfBuffers),
        std::tie(startEmu.ChipType, startEmu.AY_Freq, startEmu.Interrupt_Freq, startEmu.SampleRate,
            startEmu.SampleBit, startEmu.NumberOfChannels, startEmu.Filtering, startEmu.FilterQ,
            startEmu.StdChannelsAllocation, startEmu.BufLen_ms, startEmu.NumberOfBuffers));
    EXPECT_EQ(e.Optimization, startEmu.Optimization);
    // The device is asked of the playback control, where its case looked for it, not of the
    // emulator settings.
    EXPECT_EQ(f.form->playbackLink()->control().Device(), start.WODevice);
    EXPECT_EQ(editorGlobals().ChanAlloc, (std::array<int, 3> { 0, 1, 2 }));
    EXPECT_EQ(editorGlobals().patternFont, startFont);
    // The AutoBackups case stopped this timer, so Cancel has to start it again as well as put the
    // interval back from 7 minutes.
    EXPECT_TRUE(f.form->backupTimer()->isActive());
    EXPECT_EQ(f.form->backupTimer()->interval(), start.AutoBackupsMins * 60000);
    EXPECT_EQ(f.form->children().front()->tracks()->MinimumLines, start.TrackNumberOfLines);
}

TEST(OptionsKeys, OkWritesWhatIsInUse)
{
    test::Frame f;
    ASSERT_NE(f.form->CreateModuleWindow(), nullptr);
    TForm1& d = openOptions(*f.form);
    changeEveryKey(*f.form, d);
    // Taken before accept(), so the file is held against what was in use when OK came.
    const Settings used = f.form->currentSettings();
    d.accept();
    const QString path = f.form->configPath();
    // Binary mode reads the bytes as they are, without newline translation, for an exact
    // comparison.
    std::ifstream in(path.toStdString(), std::ios::binary);
    const std::string written { std::istreambuf_iterator<char>(in), {} };
    IniFile expected;
    // The expected text comes from the same writeSettings, so this checks which values are written
    // and not the file format. The last argument follows the window's present state.
    writeSettings(expected, used, !f.form->isMaximized());
    // Compares the whole file, so a missing, extra or reordered line fails too.
    EXPECT_EQ(written, expected.text());
}

} // namespace
} // namespace zk
