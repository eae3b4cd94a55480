// The options dialog: its pages, filling them, and applying each control.
#include "app/options_dialog.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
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
#include "app/playback_link.h"
#include "dialogs/hot_keys.h"
#include "editor/color_themes.h"
#include "editor/editor_globals.h"
#include "sound/ay_emulator.h"
#include "sound/wave_out.h"

namespace zk {

namespace {

const int IntFreqValues[] = { 50000, 48828, 60000, 100000, 200000, 48000 };
const int ChipFreqValues[] = { 1773400, 1750000, 2000000, 1000000, 3500000, 1520640, 1611062, 1706861,
    1808356, 1915886, 2029811, 2150510, 2278386, 2413866, 2557401, 2709472, 2870586, 3041280 };
const int SampleRates[] = { 11025, 22050, 44100, 48000, 88200, 96000 };
constexpr int ManualIntItem = 6;
constexpr int ManualChipItem = 18;

// The eight colour labels: caption, object name, the colour each edits, and
// the colours it is drawn with (background, text).
struct ColorLabelDef {
    const char* caption;
    const char* name;
    int edits, background, text;
};
const ColorLabelDef ColorLabels[8] = {
    { "Background", "TrkClBkLabel", 0, 0, 1 },
    { "Text", "TrkClTxtLabel", 1, 0, 1 },
    { "Sel Backgr.", "TrkClSelBkLabel", 2, 2, 3 },
    { "Sel. Text", "TrkClSelTxtLabel", 3, 2, 3 },
    { "Highlight Background", "TrkClHlBkLabel", 4, 4, 1 },
    { "Outside bg", "AltTrkClBkLabel", 5, 5, 6 },
    { "Outside text", "AltTrkClTxtLabel", 6, 5, 6 },
    { "Outside highlight", "AltTrkClHlBkLabel", 7, 7, 6 },
};

const char* const MessageCaption = "Zelvik Tracker II";

// A label that reports clicks.
class ClickLabel final : public QLabel {
public:
    ClickLabel(const QString& text, std::function<void()> onClick, QWidget* parent)
        : QLabel(text, parent)
        , onClick_(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
        setAutoFillBackground(true);
        setMargin(3);
    }

protected:
    void mousePressEvent(QMouseEvent*) override { onClick_(); }

private:
    std::function<void()> onClick_;
};

// The hot-key list: every key press goes to the dialog's handler, except the
// arrow keys and lone modifiers, which choose rows as usual.
class HotKeyListView final : public QTreeWidget {
public:
    HotKeyListView(std::function<void(QKeyEvent*)> onKey, QWidget* parent)
        : QTreeWidget(parent)
        , onKey_(std::move(onKey))
    {
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        switch (e->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
            QTreeWidget::keyPressEvent(e);
            return;
        default:
            onKey_(e);
            e->accept(); // typed characters are discarded
        }
    }
    bool focusNextPrevChild(bool) override { return false; }

private:
    std::function<void(QKeyEvent*)> onKey_;
};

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
    const int rows = (static_cast<int>(items.size()) + columns - 1) / columns;
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], box_);
        b->setObjectName(objectName + QString::number(i));
        buttons_->addButton(b, i);
        grid->addWidget(b, i % rows, i / rows);
    }
    connect(buttons_, &QButtonGroup::idClicked, this, &RadioGroup::clicked);
}

int RadioGroup::itemIndex() const
{
    return buttons_->checkedId();
}

void RadioGroup::setItemIndex(int index)
{
    if (QAbstractButton* b = buttons_->button(index))
        b->setChecked(true);
}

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
    pickColor = [this](const QColor& c) { return QColorDialog::getColor(c, this); };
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
        if (themeList_->count() == static_cast<int>(form_.themes().size())) {
            const QSignalBlocker b(themeList_);
            themeList_->setCurrentRow(form_.currentThemeIndex());
        }
        setThemeButtons();
    });
    connect(&form_, &TMainForm::playingChanged, this, [this](bool on) { on ? PlayStarts() : PlayStops(); });
}

QWidget* TForm1::buildWindowPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);

    ChanVisAlloc = new RadioGroup(
        "ChanVisAlloc", "Channels allocation", { "ABC", "ACB", "BAC", "BCA", "CAB", "CBA" }, 1, page);
    connect(ChanVisAlloc, &RadioGroup::clicked, this,
        [this](int i) { change([i](Settings& s) { s.ChanAllocIndex = i; }); });
    grid->addWidget(ChanVisAlloc, 0, 0, 2, 1);

    auto* colors = new QGroupBox("Pattern Editor Colors", page);
    colors->setObjectName("ColorsGrp");
    auto* cl = new QVBoxLayout(colors);
    for (int i = 0; i < 8; ++i) {
        auto* l = new ClickLabel(
            ColorLabels[i].caption, [this, i] { colorLabelClick(i); }, colors);
        l->setObjectName(ColorLabels[i].name);
        colorLabels_[static_cast<size_t>(i)] = l;
        cl->addWidget(l);
    }
    grid->addWidget(colors, 0, 1, 2, 1);

    auto* themes = new QGroupBox("Pattern Editor Color Theme", page);
    themes->setObjectName("ThemesGrp");
    auto* tl = new QVBoxLayout(themes);
    themeList_ = new QListWidget(themes);
    themeList_->setObjectName("ThemesList");
    connect(themeList_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            themeListClick(row);
    });
    tl->addWidget(themeList_);
    auto* tb = new QGridLayout;
    auto button = [&](const char* caption, const char* name, int r, int c, void (TForm1::*slot)()) {
        auto* b = new QPushButton(caption, themes);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, slot);
        tb->addWidget(b, r, c);
        return b;
    };
    themeLoad_ = button("Load", "ThemeLoad", 0, 0, &TForm1::themeLoad);
    themeSave_ = button("Save", "ThemeSave", 0, 1, &TForm1::themeSave);
    themeRename_ = button("Rename", "ThemeRename", 1, 0, &TForm1::themeRename);
    themeClone_ = button("Clone", "ThemeClone", 1, 1, &TForm1::themeClone);
    themeDelete_ = button("Delete", "ThemeDelete", 2, 0, &TForm1::themeDelete);
    tl->addLayout(tb);
    grid->addWidget(themes, 0, 2, 2, 1);

    auto* opts = new QGroupBox("Tracker Options", page);
    opts->setObjectName("TrackerOptions");
    auto* ol = new QGridLayout(opts);
    auto check = [&](const char* caption, const char* name, int row, auto apply) {
        auto* c = new QCheckBox(caption, opts);
        c->setObjectName(name);
        connect(c, &QCheckBox::clicked, this,
            [this, apply](bool on) { change([&](Settings& s) { apply(s, on); }); });
        ol->addWidget(c, row, 0, 1, 4);
        return c;
    };
    DecNumbersLines = check("Decimal for Line Numbers in pattern, sample, ornament", "DecNumbersLines", 0,
        [](Settings& s, bool on) { s.DecBaseLines = on; });
    DecNumbersNoise = check("Decimal for Noise Level in pattern and sample ", "DecNumbersNoise", 1,
        [](Settings& s, bool on) { s.DecBaseNoise = on; });
    chkHS = check("Highlight Speed-rel positions for sample and ornament", "chkHS", 2,
        [](Settings& s, bool on) { s.HighlightSpeed = on; });
    chkTF = check(
        "Test Forever (Sample/Ornament)", "chkTF", 3, [](Settings& s, bool on) { s.TestForever = on; });
    DisablePatSeparators = check("Disable vertical pattern separators", "DisablePatSeparators", 4,
        [](Settings& s, bool on) { s.DisableSeparators = on; });
    AutoSaveBackups = new QCheckBox("Autosave Backups", opts);
    AutoSaveBackups->setObjectName("AutoSaveBackups");
    ol->addWidget(AutoSaveBackups, 5, 0);
    ol->addWidget(new QLabel("Every:", opts), 5, 1);
    BackupsMinsVal = new QSpinBox(opts);
    BackupsMinsVal->setObjectName("BackupsMinsVal");
    BackupsMinsVal->setRange(1, 30);
    ol->addWidget(BackupsMinsVal, 5, 2);
    ol->addWidget(new QLabel("minutes", opts), 5, 3);
    ol->addWidget(new QLabel("Backup file: <filename>.bak", opts), 6, 0, 1, 4);
    connect(AutoSaveBackups, &QCheckBox::clicked, this, [this](bool on) {
        BackupsMinsVal->setEnabled(on);
        const int mins = BackupsMinsVal->value();
        change([&](Settings& s) {
            s.AutoBackups = on;
            s.AutoBackupsMins = mins;
        });
    });
    connect(BackupsMinsVal, &QSpinBox::valueChanged, this,
        [this](int m) { change([m](Settings& s) { s.AutoBackupsMins = m; }); });

    ol->addWidget(new QLabel("Pattern Editor Font:", opts), 7, 0, 1, 4);
    FontsList = new QListWidget(opts);
    FontsList->setObjectName("FontsList");
    FontsList->setMaximumHeight(90);
    ol->addWidget(FontsList, 8, 0, 2, 2);
    FontSize = new QSpinBox(opts);
    FontSize->setObjectName("FontSize");
    FontSize->setRange(10, 30);
    ol->addWidget(FontSize, 8, 2);
    FontBold = new QPushButton("Bold", opts);
    FontBold->setObjectName("FontBold");
    FontBold->setCheckable(true);
    ol->addWidget(FontBold, 8, 3);
    connect(FontsList, &QListWidget::currentRowChanged, this, [this] { ChangeFont(); });
    connect(FontSize, &QSpinBox::valueChanged, this, [this] { ChangeFont(); });
    connect(FontBold, &QPushButton::clicked, this, [this] { ChangeFont(); });

    ol->addWidget(new QLabel("Number of Track Lines:", opts), 10, 0, 1, 2);
    trackLines_ = new QSpinBox(opts);
    trackLines_->setObjectName("Edit1");
    trackLines_->setRange(3, 64);
    trackLines_->findChild<QLineEdit*>()->setReadOnly(true);
    connect(trackLines_, &QSpinBox::valueChanged, this,
        [this](int n) { change([n](Settings& s) { s.TrackNumberOfLines = n; }); });
    ol->addWidget(trackLines_, 10, 2);
    grid->addWidget(opts, 2, 0, 1, 3);
    return page;
}

QWidget* TForm1::buildChipPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    ChipSel = new RadioGroup("ChipSel", "Sound chip", { "AY-3-8910/12", "YM2149F" }, 1, page);
    connect(ChipSel, &RadioGroup::clicked, this,
        [this](int i) { change([i](Settings& s) { s.ChipType = i + 1; }); });
    grid->addWidget(ChipSel, 0, 0);
    ChanSel = new RadioGroup(
        "ChanSel", "Channels allocation", { "Mono", "ABC", "ACB", "BAC", "BCA", "CAB", "CBA" }, 1, page);
    connect(ChanSel, &RadioGroup::clicked, this,
        [this](int i) { change([i](Settings& s) { s.StdChannelsAllocation = i; }); });
    grid->addWidget(ChanSel, 1, 0, 2, 1);

    IntSel = new RadioGroup("IntSel", "Interrupt frequency",
        { "50 Hz (ZX Spectrum)", "48.828 Hz (Pentagon 128K)", "60 Hz (Atari ST)", "100 Hz (Twice per INT)",
            "200 Hz (Atari ST)", "48 Hz (NonFractional BPM)", "Manual (mHz)" },
        1, page);
    EdIntFrq = new QLineEdit(IntSel->box());
    EdIntFrq->setObjectName("EdIntFrq");
    IntSel->box()->layout()->addWidget(EdIntFrq);
    connect(IntSel, &RadioGroup::clicked, this, &TForm1::intFreqClick);
    connect(EdIntFrq, &QLineEdit::textEdited, this, &TForm1::manualIntEdited);
    connect(EdIntFrq, &QLineEdit::editingFinished, this, [this] {
        if (IntSel->itemIndex() == ManualIntItem)
            manualIntEdited();
    });
    grid->addWidget(IntSel, 0, 1, 2, 1);

    Opt = new RadioGroup("Opt", "Optimization", { "for quality", "for perfomance" }, 1, page);
    connect(Opt, &RadioGroup::clicked, this, [this](int i) {
        downsampling_->setVisible(i == 0);
        change([i](Settings& s) { s.Optimization = i == 0; });
    });
    grid->addWidget(Opt, 2, 1);

    QStringList clocks = { "1,7734 MHz (ZX Spectrum)", "1,75 MHz (Pentagon 128K)", "2 MHz (Atari ST)",
        "1 MHz (Amstard CPC)", "3,5 MHz" };
    const char* keys[] = { "C/Am", "C#/A#m", "D/Bm", "D#/Cm", "E/C#m", "F/Dm", "F#/D#m", "G/Em", "G#/Fm",
        "A/F#m", "A#/Gm", "B/G#m", "C/Am" };
    for (int i = 0; i < 13; ++i)
        clocks << QString("%1 MHz (Natural %2 for 4th table)").arg(ChipFreqValues[5 + i]).arg(keys[i]);
    clocks << "Manual (Hz)";
    ChFreq = new RadioGroup("ChFreq", "Chip frequency", clocks, 1, page);
    EdChipFrq = new QLineEdit(ChFreq->box());
    EdChipFrq->setObjectName("EdChipFrq");
    ChFreq->box()->layout()->addWidget(EdChipFrq);
    connect(ChFreq, &RadioGroup::clicked, this, &TForm1::chipFreqClick);
    connect(EdChipFrq, &QLineEdit::textEdited, this, &TForm1::manualChipEdited);
    connect(EdChipFrq, &QLineEdit::editingFinished, this, [this] {
        if (ChFreq->itemIndex() == ManualChipItem)
            manualChipEdited();
    });
    grid->addWidget(ChFreq, 0, 2, 4, 1);

    downsampling_ = new QGroupBox("Downsampling", page);
    downsampling_->setObjectName("FiltGrp");
    auto* dl = new QGridLayout(downsampling_);
    FiltChk = new QCheckBox("FIR-filter", downsampling_);
    FiltChk->setObjectName("FiltChk");
    dl->addWidget(FiltChk, 0, 0, 1, 3);
    dl->addWidget(new QLabel("Lo", downsampling_), 1, 0);
    FiltNK = new QSlider(Qt::Horizontal, downsampling_);
    FiltNK->setObjectName("FiltNK");
    FiltNK->setRange(4, 9);
    FiltNK->setPageStep(1);
    dl->addWidget(FiltNK, 1, 1);
    dl->addWidget(new QLabel("Hi", downsampling_), 1, 2);
    connect(FiltChk, &QCheckBox::clicked, this,
        [this](bool on) { change([on](Settings& s) { s.Filtering = on; }); });
    connect(FiltNK, &QSlider::valueChanged, this,
        [this](int p) { change([p](Settings& s) { s.FilterQ = 1 << p; }); });
    grid->addWidget(downsampling_, 3, 0, 1, 2);

    laterNote_ = new QLabel("Some changes will be heared after:", page);
    laterNote_->setObjectName("LaterNote");
    laterTime_ = new QLabel(page);
    laterTime_->setObjectName("LaterTime");
    auto* later = new QHBoxLayout;
    later->addWidget(laterNote_);
    later->addWidget(laterTime_);
    later->addStretch();
    grid->addLayout(later, 4, 0, 1, 3);
    laterNote_->hide();
    laterTime_->hide();
    return page;
}

QWidget* TForm1::buildCompatibilityPage()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    SaveHead = new RadioGroup("SaveHead",
        QString::fromUtf8("Save with \xd0\xbd"
                          "eader"),
        { "\"Zelvik Tracker II 2.0 module:\" where possible", "\"ProTracker 3.x compilation of\" always",
            "Try detect" },
        1, page);
    connect(SaveHead, &RadioGroup::clicked, this, [this](int i) {
        change([i](Settings& s) {
            s.ZelvikModuleHeader = i != 1;
            s.DetectModuleHeader = i == 2;
        });
    });
    v->addWidget(SaveHead);
    RadioGroup1 = new RadioGroup("RadioGroup1", "Features level",
        { "Pro Tracker 3.5", "Zelvik Tracker II (PT 3.6)", "Pro Tracker 3.7", "Try detect" }, 1, page);
    connect(RadioGroup1, &RadioGroup::clicked, this, [this](int i) {
        change([i](Settings& s) {
            s.DetectFeaturesLevel = i == 3;
            s.FeaturesLevel = i == 3 ? 1 : i;
        });
    });
    v->addWidget(RadioGroup1);
    auto* h = new QHBoxLayout;
    h->addWidget(new QLabel("Default Frequency Table:", page));
    DefaultTable = new QSpinBox(page);
    DefaultTable->setObjectName("DefaultTable");
    DefaultTable->setRange(1, 4);
    DefaultTable->findChild<QLineEdit*>()->setReadOnly(true);
    DefaultTable->setToolTip("Default Frequency Table for new tracks");
    connect(DefaultTable, &QSpinBox::valueChanged, this,
        [this](int t) { change([t](Settings& s) { s.DefaultTable = t; }); });
    h->addWidget(DefaultTable);
    h->addStretch();
    v->addLayout(h);
    v->addStretch();
    return page;
}

QWidget* TForm1::buildAudioPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    QStringList rates;
    for (int r : SampleRates)
        rates << QString("%1 Hz").arg(r);
    SR = new RadioGroup("SR", "Sample Rate  ", rates, 1, page);
    connect(SR, &RadioGroup::clicked, this,
        [this](int i) { change([i](Settings& s) { s.SampleRate = SampleRates[i]; }); });
    grid->addWidget(SR, 0, 0, 2, 1);
    BR = new RadioGroup("BR", "Bit Rate  ", { "8 bit", "16 bit" }, 1, page);
    connect(BR, &RadioGroup::clicked, this,
        [this](int i) { change([i](Settings& s) { s.SampleBit = i ? 16 : 8; }); });
    grid->addWidget(BR, 0, 1);
    NCh = new RadioGroup("NCh", "Channels", { "Mono", "Stereo" }, 1, page);
    connect(NCh, &RadioGroup::clicked, this,
        [this](int i) { change([i](Settings& s) { s.NumberOfChannels = i + 1; }); });
    grid->addWidget(NCh, 1, 1);
    PriorGrp = new RadioGroup("PriorGrp", "Application Priority  ", { "Normal", "High" }, 1, page);
    connect(PriorGrp, &RadioGroup::clicked, this,
        [this](int i) { change([i](Settings& s) { s.Priority = i ? 128 : 32; }); });
    grid->addWidget(PriorGrp, 0, 2);

    buffers_ = new QGroupBox("Buffers", page);
    buffers_->setObjectName("BuffersGrp");
    auto* bl = new QGridLayout(buffers_);
    bl->addWidget(new QLabel("Buffer Length:", buffers_), 0, 0);
    TrackBar1 = new QSlider(Qt::Horizontal, buffers_);
    TrackBar1->setObjectName("TrackBar1");
    TrackBar1->setRange(5, 2000);
    bl->addWidget(TrackBar1, 0, 1);
    bufLenLabel_ = new QLabel(buffers_);
    bufLenLabel_->setObjectName("BufLenLabel");
    bl->addWidget(bufLenLabel_, 0, 2);
    bl->addWidget(new QLabel("Number of buffers:", buffers_), 1, 0);
    TrackBar2 = new QSlider(Qt::Horizontal, buffers_);
    TrackBar2->setObjectName("TrackBar2");
    TrackBar2->setRange(2, 10);
    bl->addWidget(TrackBar2, 1, 1);
    bufNumLabel_ = new QLabel(buffers_);
    bufNumLabel_->setObjectName("BufNumLabel");
    bl->addWidget(bufNumLabel_, 1, 2);
    bl->addWidget(new QLabel("Total Length:", buffers_), 2, 0);
    totalLabel_ = new QLabel(buffers_);
    totalLabel_->setObjectName("TotalLabel");
    bl->addWidget(totalLabel_, 2, 2);
    auto buffersMoved = [this] {
        const int len = TrackBar1->value(), num = TrackBar2->value();
        change([&](Settings& s) {
            s.BufLen_ms = len;
            s.NumberOfBuffers = num;
        });
        updateBufferLabels();
    };
    connect(TrackBar1, &QSlider::valueChanged, this, buffersMoved);
    connect(TrackBar2, &QSlider::valueChanged, this, buffersMoved);
    grid->addWidget(buffers_, 2, 0, 1, 3);

    device_ = new QGroupBox("Wave Out Device  ", page);
    device_->setObjectName("DeviceGrp");
    auto* dl = new QHBoxLayout(device_);
    deviceName_ = new QLineEdit(device_);
    deviceName_->setObjectName("WODeviceName");
    deviceName_->setReadOnly(true);
    dl->addWidget(deviceName_, 1);
    Button4 = new QPushButton("Get full list", device_);
    Button4->setObjectName("Button4");
    connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    dl->addWidget(Button4);
    ComboBox1 = new QComboBox(device_);
    ComboBox1->setObjectName("ComboBox1");
    ComboBox1->hide();
    connect(ComboBox1, &QComboBox::activated, this, [this](int i) {
        deviceName_->setText(ComboBox1->itemText(i));
        change([i](Settings& s) { s.WODevice = i - 1; });
    });
    dl->addWidget(ComboBox1, 1);
    grid->addWidget(device_, 3, 0, 1, 3);

    auto* midi = new QGroupBox("MIDI Keyboard  ", page);
    midi->setObjectName("MidiGrp");
    auto* ml = new QHBoxLayout(midi);
    midiName_ = new QLineEdit(midi);
    midiName_->setObjectName("MidiDeviceName");
    midiName_->setReadOnly(true);
    ml->addWidget(midiName_, 1);
    // No MIDI input is opened by the tracker yet: the buttons have no device to move between.
    const char* midiButtons[3][2] = { { "< Previous Device", "midibtn1" }, { "Next Device >", "midibtn2" },
        { "Stop MIDI", "midibtn3" } };
    for (auto [caption, name] : midiButtons) {
        auto* b = new QPushButton(caption, midi);
        b->setObjectName(name);
        b->setEnabled(false);
        ml->addWidget(b);
    }
    grid->addWidget(midi, 4, 0, 1, 3);

    auto* stop = new QPushButton("Stop", page);
    stop->setObjectName("StopButton");
    connect(stop, &QPushButton::clicked, this, [this] {
        if (QAction* a = form_.action("Stop1"); a && a->isEnabled())
            a->trigger();
    });
    grid->addWidget(stop, 1, 2);
    return page;
}

QWidget* TForm1::buildHotKeysPage()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    HotKeyList = new HotKeyListView([this](QKeyEvent* e) { HotKeyListKeyDown(e); }, page);
    HotKeyList->setObjectName("HotKeyList");
    HotKeyList->setColumnCount(2);
    HotKeyList->setHeaderLabels({ "Name", "HotKey" });
    HotKeyList->setRootIsDecorated(false);
    HotKeyList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    v->addWidget(HotKeyList);
    return page;
}

// ---- Preparing --------------------------------------------------------------

void TForm1::prepare()
{
    form_.redrawSuspended = true;
    snapshot_ = form_.currentSettings();
    const Settings& s = snapshot_;
    const EditorGlobals& g = editorGlobals();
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
    FontSize->setValue(g.patternFont.pointSize());
    FontBold->setChecked(g.patternFont.bold());
    ChipSel->setItemIndex(s.ChipType - 1);
    ChanSel->setItemIndex(s.StdChannelsAllocation);
    ChanVisAlloc->setItemIndex(s.ChanAllocIndex);
    showThemeColors();
    chkTF->setChecked(s.TestForever);
    chkHS->setChecked(s.HighlightSpeed);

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
    RadioGroup1->setItemIndex(s.DetectFeaturesLevel ? 3 : std::clamp(s.FeaturesLevel, 0, 2));
    SaveHead->setItemIndex(s.DetectModuleHeader ? 2 : s.ZelvikModuleHeader ? 0 : 1);
    const int* rate = std::find(std::begin(SampleRates), std::end(SampleRates), s.SampleRate);
    if (rate != std::end(SampleRates))
        SR->setItemIndex(static_cast<int>(rate - std::begin(SampleRates)));
    BR->setItemIndex(s.SampleBit == 16 ? 1 : 0);
    NCh->setItemIndex(s.NumberOfChannels == 2 ? 1 : 0);
    TrackBar1->setValue(s.BufLen_ms);
    TrackBar2->setValue(s.NumberOfBuffers);
    updateBufferLabels();
    if (s.WODevice >= 0 && !deviceListShown_)
        Button4Click();
    else if (!deviceListShown_)
        deviceName_->setText("Wave mapper");
    if (deviceListShown_) {
        const int entry = form_.playbackLink()->control().Device() + 1;
        ComboBox1->setCurrentIndex(entry);
        deviceName_->setText(ComboBox1->itemText(entry));
    }
    FiltChk->setChecked(s.Filtering);
    FiltNK->setValue(static_cast<int>(std::lround(std::log2(std::max(s.FilterQ, 1)))));
    PriorGrp->setItemIndex(s.Priority == 32 ? 0 : 1);
    midiName_->setText("No MIDI input");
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
    int left = m.left() + m.width() - w / 2 + w / 6;
    if (left + w > work.right())
        left = work.width() - w - w / 6;
    int top = m.top() + m.height() - h - h / 6;
    if (top + h > work.bottom())
        top = work.height() - h;
    move(left < work.left() ? 100 : left, top < work.top() ? 100 : top);
    pages_->setFocus();
}

void TForm1::fillHotKeys()
{
    HotKeyList->clear();
    for (int i = 0; i < HotKeyCount; ++i)
        new QTreeWidgetItem(
            HotKeyList, { HotKeyCommands[static_cast<size_t>(i)].name, form_.hotKeys().key(i) });
}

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

void TForm1::done(int result)
{
    if (result == QDialog::Accepted)
        form_.SaveOptions();
    else
        restore();
    QDialog::done(result);
}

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
    totalLabel_->setText(msText(len * num));
    laterTime_->setText(msText(len * num));
}

int TForm1::GetValue(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    return ok ? v : -1;
}

void TForm1::chipFreqClick(int index)
{
    if (index == ManualChipItem) {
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

void TForm1::manualChipEdited()
{
    if (ChFreq->itemIndex() != ManualChipItem) {
        ChFreq->setItemIndex(ManualChipItem);
        chipFreqClick(ManualChipItem);
        return;
    }
    const int v = GetValue(EdChipFrq->text());
    if (v >= 0 && v != form_.currentSettings().AY_Freq)
        change([v](Settings& s) { s.AY_Freq = v; });
}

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
    const std::vector<std::string> names = WaveOutDeviceNames();
    int device = form_.playbackLink()->control().Device();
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

// ---- Colour themes ----------------------------------------------------------

void TForm1::refillThemes()
{
    const QSignalBlocker b(themeList_);
    themeList_->clear();
    for (const TColorTheme& t : form_.themes())
        themeList_->addItem(t.name);
    if (form_.currentThemeIndex() < 0)
        form_.ApplyTheme(0);
    themeList_->setCurrentRow(form_.currentThemeIndex());
    setThemeButtons();
    showThemeColors();
}

void TForm1::setThemeButtons()
{
    const int row = themeList_->currentRow();
    const bool user = row >= 0 && row < static_cast<int>(form_.themes().size())
        && !form_.themes()[static_cast<size_t>(row)].fixed;
    themeSave_->setEnabled(user);
    themeRename_->setEnabled(user);
    themeDelete_->setEnabled(user);
}

void TForm1::showThemeColors()
{
    const int i = form_.currentThemeIndex();
    if (i < 0)
        return;
    const auto c = form_.themes()[static_cast<size_t>(i)].colors();
    std::copy(c.begin(), c.end(), colors_.begin());
    for (int k = 0; k < 8; ++k) {
        QLabel* l = colorLabels_[static_cast<size_t>(k)];
        QPalette p = l->palette();
        p.setColor(QPalette::Window, fromWinColor(colors_[static_cast<size_t>(ColorLabels[k].background)]));
        p.setColor(QPalette::WindowText, fromWinColor(colors_[static_cast<size_t>(ColorLabels[k].text)]));
        l->setPalette(p);
    }
}

void TForm1::themeListClick(int row)
{
    if (row < 0 || row >= static_cast<int>(form_.themes().size()))
        return;
    {
        const QSignalBlocker b(themeList_);
        themeList_->setCurrentRow(row);
    }
    setThemeButtons();
    form_.ApplyTheme(row);
}

bool TForm1::askThemeName(const QString& prompt, QString& name)
{
    for (;;) {
        if (!askText(prompt, name))
            return false;
        if (!name.trimmed().isEmpty() && findTheme(form_.themes(), name) < 0)
            return true;
    }
}

void TForm1::themeClone()
{
    const int row = themeList_->currentRow();
    if (row < 0 || row >= static_cast<int>(form_.themes().size()))
        return;
    TColorTheme copy = form_.themes()[static_cast<size_t>(row)];
    QString name = copy.name;
    if (!askThemeName("Enter new theme name", name))
        return;
    copy.name = name;
    form_.addTheme(copy);
    refillThemes();
}

void TForm1::themeRename()
{
    const int row = themeList_->currentRow();
    if (row < 0 || row >= static_cast<int>(form_.themes().size())
        || form_.themes()[static_cast<size_t>(row)].fixed)
        return;
    QString name = form_.themes()[static_cast<size_t>(row)].name;
    if (!askThemeName("Enter new name", name))
        return;
    form_.renameTheme(row, name);
    refillThemes();
}

void TForm1::themeDelete()
{
    const int row = themeList_->currentRow();
    if (row < 0 || row >= static_cast<int>(form_.themes().size())
        || form_.themes()[static_cast<size_t>(row)].fixed)
        return;
    if (QMessageBox::warning(this, MessageCaption, "Are you sure?", QMessageBox::Ok | QMessageBox::Cancel)
        != QMessageBox::Ok)
        return;
    form_.deleteTheme(row);
    refillThemes();
}

void TForm1::themeSave()
{
    const int row = themeList_->currentRow();
    if (row < 0 || row >= static_cast<int>(form_.themes().size())
        || form_.themes()[static_cast<size_t>(row)].fixed)
        return;
    const TColorTheme& t = form_.themes()[static_cast<size_t>(row)];
    const QString proposed = t.name + ".zkt";
    const QString path
        = askThemeFile(true, themeFolder_.isEmpty() ? proposed : themeFolder_ + "/" + proposed);
    if (path.isEmpty())
        return;
    themeFolder_ = QFileInfo(path).absolutePath();
    const std::string error = writeThemeFile(path, t);
    if (!error.empty())
        QMessageBox::warning(this, MessageCaption, QString::fromStdString(error));
}

void TForm1::themeLoad()
{
    const QString path = askThemeFile(false, themeFolder_);
    if (path.isEmpty())
        return;
    themeFolder_ = QFileInfo(path).absolutePath();
    const int cur = form_.currentThemeIndex();
    const TColorTheme current = cur >= 0 ? form_.themes()[static_cast<size_t>(cur)] : builtInThemes().front();
    TColorTheme t;
    const std::string error = readThemeFile(path, current, t);
    if (!error.empty()) {
        QMessageBox::warning(this, MessageCaption, QString::fromStdString(error));
        return;
    }
    t.name = uniqueThemeName(form_.themes(), t.name);
    form_.addTheme(t);
    refillThemes();
}

void TForm1::colorLabelClick(int label)
{
    const int cur = form_.currentThemeIndex();
    if (cur < 0)
        return;
    if (form_.themes()[static_cast<size_t>(cur)].fixed) {
        if (QMessageBox::question(this, MessageCaption,
                "Cannot change fixed ZK theme. Do you want to clone it?", QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes) {
            const QSignalBlocker b(themeList_);
            themeList_->setCurrentRow(cur);
            themeClone();
        }
        return;
    }
    const size_t k = static_cast<size_t>(ColorLabels[label].edits);
    const QColor picked = pickColor(fromWinColor(colors_[k]));
    if (picked.isValid())
        colors_[k] = toWinColor(picked);
    // The labels' colours (changed or not) become the theme's.
    TColorTheme t;
    std::array<WinColor, 8> c {};
    std::copy(colors_.begin(), colors_.end(), c.begin());
    t.setColors(c);
    form_.setThemeColors(cur, t);
    showThemeColors();
}

// ---- Hot keys ---------------------------------------------------------------

void TForm1::HotKeyListKeyDown(QKeyEvent* e)
{
    QTreeWidgetItem* item = HotKeyList->currentItem();
    if (!item)
        return;
    const int row = HotKeyList->indexOfTopLevelItem(item);
    const QString text = hotKeyText(*e);
    if (text.isEmpty())
        return;
    if (text.size() == 1) {
        QMessageBox::information(this, MessageCaption, "Can't assing the \"" + text + "\" key.");
        return;
    }
    if (isSystemKey(text)) {
        QMessageBox::information(this, MessageCaption, "Error: Key \"" + text + "\" is a system key.");
        return;
    }
    if (const int other = form_.hotKeys().assignedTo(text); other >= 0) {
        QMessageBox::information(this, MessageCaption,
            "Key \"" + text + "\" already assigned to \"" + HotKeyCommands[static_cast<size_t>(other)].name
                + "\" function.");
        return;
    }
    form_.ApplyHotKey(row, text);
    item->setText(1, text);
}

} // namespace zk
