// The options dialog: filling the controls, applying each one, Cancel and OK.
#include "app/options_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

#include "app/main_window.h"
#include "app/options_dialog_tables.h"
#include "app/playback_link.h"
#include "dialogs/hot_keys.h"
#include "editor/color_themes.h"
#include "editor/editor_globals.h"
#include "sound/audio_engine.h"
#include "sound/ay_emulator.h"

namespace zk {

using namespace options;

namespace {

// Carries the options dialog from filling to closing. prepare() takes a snapshot of the main
// window's settings and loads the controls from it with their signals blocked; it has to run
// before the dialog is used, since restore() relies on that snapshot. While the dialog is open,
// handlers send their edits through change(), which applies them to the main window at once.
// done() ends the cycle, saving on OK and passing the snapshot back through restore() otherwise.
// Playback signals from the main window meanwhile lock and unlock the audio format controls.
QString msText(int ms)
{
    return QString::number(ms) + " ms";
}

} // namespace

// ---- RadioGroup -------------------------------------------------------------

RadioGroup::RadioGroup(
    const QString& objectName, const QString& caption, const QStringList& items, int columns, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    box_ = new QGroupBox(caption, this);
    outer->addWidget(box_);
    auto* grid = new QGridLayout(box_);
    buttons_ = new QButtonGroup(this);
    // Rounded up so that a partly filled last column still fits: 7 items in 2 columns give (7 + 1)
    // / 2 = 4 rows. Items run down each column first, so item 4 lands in row 0 of column 1. An
    // empty list gives 0 rows, but then the loop and its modulo never run.
    const int rows = (static_cast<int>(items.size()) + columns - 1) / columns;
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], box_);
        b->setObjectName(objectName + QString::number(i));
        // The item's index is its button id, which lets checkedId() and idClicked serve as the
        // setting's value without a lookup.
        buttons_->addButton(b, i);
        grid->addWidget(b, i % rows, i / rows);
    }
    // idClicked comes from a click and not from setChecked(), which is why setItemIndex() stays
    // silent.
    connect(buttons_, &QButtonGroup::idClicked, this, &RadioGroup::clicked);
}

// Gives -1 while no button is checked.
int RadioGroup::itemIndex() const
{
    return buttons_->checkedId();
}

// An index without a button leaves the present choice alone; the exclusive group unchecks the old
// button by itself.
void RadioGroup::setItemIndex(int index)
{
    if (QAbstractButton* b = buttons_->button(index))
        b->setChecked(true);
}

// Null when the index has no button.
QAbstractButton* RadioGroup::item(int index) const
{
    return buttons_->button(index);
}

// ---- TForm1 -----------------------------------------------------------------

TForm1::TForm1(TMainForm& form)
    : QDialog(&form)
    , form_(form)
{
    setObjectName("Form1");
    setWindowTitle("Options");
    // A cancelled colour dialog returns an invalid QColor, so the caller has to test the result.
    pickColor = [this](const QColor& c) { return QColorDialog::getColor(c, this); };
    // `text` goes in as the proposed answer and comes back as the typed one. Cancelling overwrites
    // it with a null string, so callers must go by the returned bool.
    askText = [this](const QString& prompt, QString& text) {
        bool ok = false;
        text = QInputDialog::getText(this, MessageCaption, prompt, QLineEdit::Normal, text, &ok);
        return ok;
    };
    askThemeFile = [this](bool save, const QString& proposed) {
        const QString filter = "Zelvikt Tracker Theme (*.zkt)";
        QFileDialog d(this, save ? "Save Color Theme" : "Load Color Theme", proposed, filter);
        d.setDefaultSuffix("zkt");
        d.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        d.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        // An empty path is how a cancelled file dialog is reported.
        if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
            return QString();
        return d.selectedFiles().front();
    };

    auto* v = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    pages_->setObjectName("PageControl1");
    pages_->addTab(buildWindowPage(), "Window");
    pages_->addTab(buildChipPage(), "Chip emulation");
    pages_->addTab(buildCompatibilityPage(), "Compatibility");
    pages_->addTab(buildAudioPage(), "Audio");
    pages_->addTab(buildHotKeysPage(), "HotKeys");
    v->addWidget(pages_);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    ok->setObjectName("OKButton");
    QPushButton* cancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    cancel->setObjectName("CancelButton");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    v->addWidget(buttons);

    connect(&form_, &TMainForm::themeApplied, this, [this] {
        showThemeColors();
        // The row is moved only when the list has one row per theme; with unequal counts the theme
        // index could point at the wrong row. The blocker keeps the move from coming back as a
        // themeListClick().
        if (themeList_->count() == static_cast<int>(form_.themes().size())) {
            const QSignalBlocker b(themeList_);
            themeList_->setCurrentRow(form_.currentThemeIndex());
        }
        setThemeButtons();
    });
    connect(&form_, &TMainForm::playingChanged, this, [this](bool on) { on ? PlayStarts() : PlayStops(); });
}

// ---- Preparing --------------------------------------------------------------

void TForm1::prepare()
{
    form_.redrawSuspended = true;
    // Taken before anything below can call change(), as Button4Click() may, so that Cancel returns
    // to the values from before the dialog.
    snapshot_ = form_.currentSettings();
    const Settings& s = snapshot_;
    // Spin boxes, sliders and lists also signal when set from code. Unblocked, selecting the font
    // in InitFonts() would run ChangeFont() and store whatever size and weight the controls held
    // before they were loaded.
    std::vector<QSignalBlocker> blockers;
    for (QObject* o :
        std::initializer_list<QObject*> { ChanVisAlloc, themeList_, DecNumbersLines, DecNumbersNoise, chkHS,
            chkTF, DisablePatSeparators, AutoSaveBackups, BackupsMinsVal, FontsList, FontSize, FontBold,
            trackLines_, ChipSel, ChanSel, IntSel, Opt, ChFreq, EdIntFrq, EdChipFrq, FiltChk, FiltNK,
            SaveHead, RadioGroup1, DefaultTable, SR, BR, NCh, PriorGrp, TrackBar1, TrackBar2, ComboBox1 })
        blockers.emplace_back(o);

    fillHotKeys();
    InitFonts();
    refillThemes();
    DisablePatSeparators->setChecked(s.DisableSeparators);
    DefaultTable->setValue(std::clamp(s.DefaultTable, 1, 4));
    BackupsMinsVal->setValue(s.AutoBackupsMins);
    AutoSaveBackups->setChecked(s.AutoBackups);
    BackupsMinsVal->setEnabled(s.AutoBackups);
    trackLines_->setValue(s.TrackNumberOfLines);
    DecNumbersLines->setChecked(s.DecBaseLines);
    DecNumbersNoise->setChecked(s.DecBaseNoise);
    FontSize->setValue(s.TrackFontSize);
    FontBold->setChecked(s.TrackFontBold);
    // Chip types count from 1 and items from 0: type 2 checks item 1.
    ChipSel->setItemIndex(s.ChipType - 1);
    ChanSel->setItemIndex(s.StdChannelsAllocation);
    ChanVisAlloc->setItemIndex(s.ChanAllocIndex);
    showThemeColors();
    chkTF->setChecked(s.TestForever);
    chkHS->setChecked(s.HighlightSpeed);

    // A clock found in the table selects the item at the same position; any other value selects
    // the manual item. The text field shows the number in both cases.
    const int* chip = std::find(std::begin(ChipFreqValues), std::end(ChipFreqValues), s.AY_Freq);
    ChFreq->setItemIndex(chip == std::end(ChipFreqValues)
            ? ManualChipItem
            : static_cast<int>(chip - std::begin(ChipFreqValues)));
    EdChipFrq->setText(QString::number(s.AY_Freq));
    const int* intf = std::find(std::begin(IntFreqValues), std::end(IntFreqValues), s.Interrupt_Freq);
    IntSel->setItemIndex(
        intf == std::end(IntFreqValues) ? ManualIntItem : static_cast<int>(intf - std::begin(IntFreqValues)));
    EdIntFrq->setText(QString::number(s.Interrupt_Freq));
    Opt->setItemIndex(s.Optimization ? 0 : 1);
    downsampling_->setVisible(s.Optimization);
    // Detection is tested first because it has an item of its own, 3, whatever level is stored
    // beside it.
    RadioGroup1->setItemIndex(s.DetectFeaturesLevel ? 3 : std::clamp(s.FeaturesLevel, 0, 2));
    // Detection again comes first: choosing "Try detect" also sets ZelvikModuleHeader, which alone
    // would read as item 0.
    SaveHead->setItemIndex(s.DetectModuleHeader ? 2 : s.ZelvikModuleHeader ? 0 : 1);
    const int* rate = std::find(std::begin(SampleRates), std::end(SampleRates), s.SampleRate);
    if (rate != std::end(SampleRates))
        SR->setItemIndex(static_cast<int>(rate - std::begin(SampleRates)));
    BR->setItemIndex(s.SampleBit == 16 ? 1 : 0);
    NCh->setItemIndex(s.NumberOfChannels == 2 ? 1 : 0);
    TrackBar1->setValue(s.BufLen_ms);
    TrackBar2->setValue(s.NumberOfBuffers);
    updateBufferLabels();
    // A stored device number can be shown by name only after the names are fetched, so the list is
    // filled on the first prepare() that needs it. Device -1 is the wave mapper and needs no list.
    if (s.WODevice >= 0 && !deviceListShown_)
        Button4Click();
    else if (!deviceListShown_)
        deviceName_->setText("Wave mapper");
    // Tested anew because Button4Click() may just have set it. Entry 0 is the wave mapper, so
    // device 2 is entry 3.
    if (deviceListShown_) {
        const int entry = form_.playbackLink()->control().Device() + 1;
        ComboBox1->setCurrentIndex(entry);
        deviceName_->setText(ComboBox1->itemText(entry));
    }
    FiltChk->setChecked(s.Filtering);
    // The slider holds the power of two: a FilterQ of 64 gives position 6. The lower bound of 1
    // keeps the logarithm defined for zero or negative values.
    FiltNK->setValue(static_cast<int>(std::lround(std::log2(std::max(s.FilterQ, 1)))));
    PriorGrp->setItemIndex(s.Priority == 32 ? 0 : 1);
    showMidiDevice();
    form_.isPlaying() ? PlayStarts() : PlayStops();
    blockers.clear();
    form_.redrawSuspended = false;
}

void TForm1::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Near the main window's lower right, inside the work area.
    const QRect work = form_.screen() ? form_.screen()->availableGeometry() : QRect(0, 0, 1280, 1024);
    const QRect m = form_.frameGeometry();
    const int w = width(), h = height();
    // The dialog's left edge lies a third of its width inside the main window's right edge. With w
    // = 600 and a main window from 100 to 1100, left is 1100 - 300 + 100 = 900. On a work area
    // 1280 wide that runs over, and the next step gives 1280 - 600 - 100 = 580.
    int left = m.left() + m.width() - w / 2 + w / 6;
    if (left + w > work.right())
        left = work.width() - w - w / 6;
    int top = m.top() + m.height() - h - h / 6;
    if (top + h > work.bottom())
        top = work.height() - h;
    move(left < work.left() ? 100 : left, top < work.top() ? 100 : top);
    pages_->setFocus();
}

// Rows are added in command order, so a row's number is its command's index. The tree owns the
// items.
void TForm1::fillHotKeys()
{
    HotKeyList->clear();
    for (int i = 0; i < HotKeyCount; ++i)
        new QTreeWidgetItem(
            HotKeyList, { HotKeyCommands[static_cast<size_t>(i)].name, form_.hotKeys().key(i) });
}

// Lists the fixed-pitch families except the excluded ones. Clearing and selecting change the
// current row, so the caller must have the list's signals blocked.
void TForm1::InitFonts()
{
    static const QStringList excluded = { "Courier", "Default", "Fixedsys", "Terminal" };
    FontsList->clear();
    const QString current = QString::fromStdString(form_.currentSettings().TrackFontName);
    for (const QString& family : QFontDatabase::families()) {
        if (!QFontDatabase::isFixedPitch(family) || excluded.contains(family))
            continue;
        FontsList->addItem(family);
    }
    const auto found = FontsList->findItems(current, Qt::MatchExactly);
    if (!found.isEmpty())
        FontsList->setCurrentItem(found.front());
}

void TForm1::ChangeFont()
{
    // Without a current row there is no name to store, and size and weight are not applied either.
    QListWidgetItem* item = FontsList->currentItem();
    if (!item)
        return;
    const std::string name = item->text().toStdString();
    const int size = FontSize->value();
    const bool bold = FontBold->isChecked();
    change([&](Settings& s) {
        s.TrackFontName = name;
        s.TrackFontSize = size;
        s.TrackFontBold = bold;
    });
}

// ---- Applying ---------------------------------------------------------------

void TForm1::change(const std::function<void(Settings&)>& edit)
{
    Settings s = form_.currentSettings();
    edit(s);
    form_.applySettings(s, ApplyMode::Dialog);
}

void TForm1::restore()
{
    const Settings now = form_.currentSettings();
    // Compared before the snapshot is applied, while the two sets still differ. Only the line
    // count and the font call for placing the child windows again.
    const bool layout = now.TrackNumberOfLines != snapshot_.TrackNumberOfLines
        || now.TrackFontName != snapshot_.TrackFontName || now.TrackFontSize != snapshot_.TrackFontSize
        || now.TrackFontBold != snapshot_.TrackFontBold;
    form_.redrawSuspended = true;
    form_.applySettings(snapshot_, ApplyMode::Dialog);
    form_.redrawSuspended = false;
    // Everything the restore changed is drawn once, with the old line count and font.
    form_.RedrawChilds();
    if (layout) {
        form_.layoutLock = true;
        form_.SetChildsPosition(form_.GetChildsCount());
        form_.layoutLock = false;
    }
}

// OK, Cancel and closing the window all end here. After a failed save the base class is not
// called, so the dialog is not closed by this path.
void TForm1::done(int result)
{
    if (result == QDialog::Accepted) {
        if (const Status saved = form_.SaveOptions(); !saved.ok()) {
            TMainForm::ReportSettingsFailure(saved);
            return; // the handler ends the program
        }
    } else {
        restore();
    }
    QDialog::done(result);
}

// The name is asked for only when a device exists; an empty name is shown like no device.
void TForm1::showMidiDevice()
{
    const QString name = form_.MidiDeviceCount() > 0 ? form_.MidiDeviceName() : QString();
    midiName_->setText(name.isEmpty() ? QString("No MIDI input") : name);
}

// Format, buffers and device are locked during playback, while the other controls stay usable.
// Calling it twice does no harm, since it only sets states.
void TForm1::PlayStarts()
{
    for (QWidget* w : std::initializer_list<QWidget*> { SR, BR, NCh, buffers_, device_ })
        w->setEnabled(false);
    updateBufferLabels();
    laterNote_->show();
    laterTime_->show();
}

void TForm1::PlayStops()
{
    for (QWidget* w : std::initializer_list<QWidget*> { SR, BR, NCh, buffers_, device_ })
        w->setEnabled(true);
    laterNote_->hide();
    laterTime_->hide();
}

void TForm1::updateBufferLabels()
{
    const int len = TrackBar1->value(), num = TrackBar2->value();
    bufLenLabel_->setText(msText(len));
    bufNumLabel_->setText(QString::number(num));
    // 200 ms in 3 buffers makes 600 ms. The same figure serves as the delay note, because sound
    // already buffered plays before a change is heard.
    totalLabel_->setText(msText(len * num));
    laterTime_->setText(msText(len * num));
}

// Text such as "12a" or a number too large for int also gives -1. "-5" comes back as -5, so
// callers test for v >= 0 and not just for -1.
int TForm1::GetValue(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    return ok ? v : -1;
}

void TForm1::chipFreqClick(int index)
{
    if (index == ManualChipItem) {
        // Focus and selection move only when the user came from the radio button. Selecting all
        // while the user types would make the next character replace the text.
        if (!EdChipFrq->hasFocus()) {
            EdChipFrq->setFocus();
            EdChipFrq->selectAll();
        }
        const int v = GetValue(EdChipFrq->text());
        if (v >= 0 && v != form_.currentSettings().AY_Freq)
            change([v](Settings& s) { s.AY_Freq = v; });
        return;
    }
    change([index](Settings& s) { s.AY_Freq = ChipFreqValues[index]; });
}

// Typing in the field switches the group to manual. setItemIndex() sends no click, so the click
// handler is called directly.
void TForm1::manualChipEdited()
{
    if (ChFreq->itemIndex() != ManualChipItem) {
        ChFreq->setItemIndex(ManualChipItem);
        chipFreqClick(ManualChipItem);
        return;
    }
    const int v = GetValue(EdChipFrq->text());
    // editingFinished brings the same number again after typing; the comparison keeps it from
    // being applied twice.
    if (v >= 0 && v != form_.currentSettings().AY_Freq)
        change([v](Settings& s) { s.AY_Freq = v; });
}

// Works like chipFreqClick(), but the field is in millihertz: 50 Hz is typed as 50000.
void TForm1::intFreqClick(int index)
{
    if (index == ManualIntItem) {
        if (!EdIntFrq->hasFocus()) {
            EdIntFrq->setFocus();
            EdIntFrq->selectAll();
        }
        const int v = GetValue(EdIntFrq->text());
        if (v >= 0 && v != form_.currentSettings().Interrupt_Freq)
            change([v](Settings& s) { s.Interrupt_Freq = v; });
        return;
    }
    change([index](Settings& s) { s.Interrupt_Freq = IntFreqValues[index]; });
}

void TForm1::manualIntEdited()
{
    if (IntSel->itemIndex() != ManualIntItem) {
        IntSel->setItemIndex(ManualIntItem);
        intFreqClick(ManualIntItem);
        return;
    }
    const int v = GetValue(EdIntFrq->text());
    if (v >= 0 && v != form_.currentSettings().Interrupt_Freq)
        change([v](Settings& s) { s.Interrupt_Freq = v; });
}

void TForm1::Button4Click()
{
    const std::vector<std::string> names = AudioDeviceNames();
    int device = form_.playbackLink()->control().Device();
    // With no devices the output falls back to the wave mapper. deviceListShown_ stays false, so a
    // later prepare() or press of the button may look again.
    if (names.empty()) {
        deviceName_->setText("Wave mapper");
        if (device != -1)
            change([](Settings& s) { s.WODevice = -1; });
        return;
    }
    {
        const QSignalBlocker b(ComboBox1);
        ComboBox1->clear();
        ComboBox1->addItem("Wave mapper");
        for (const std::string& n : names)
            ComboBox1->addItem(QString::fromStdString(n));
        // A device number past the end of the new list is replaced by the mapper: with 2 names, 0
        // and 1 are valid and 2 becomes -1, entry 0.
        if (device >= static_cast<int>(names.size())) {
            device = -1;
            change([](Settings& s) { s.WODevice = -1; });
        }
        ComboBox1->setCurrentIndex(device + 1);
    }
    deviceName_->setText(ComboBox1->currentText());
    ComboBox1->show();
    deviceListShown_ = true;
}

} // namespace zk
