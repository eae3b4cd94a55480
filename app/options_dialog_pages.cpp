// The options dialog: building its five pages and connecting their controls.
#include "app/options_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/main_window.h"
#include "app/options_dialog_tables.h"
#include "sound/level_tables.h"

namespace zk {

using namespace options;

namespace {

// Builds the dialog's five pages and ties their controls to the settings. The constructor runs the
// builders once, and the controls needed later are kept in members, so all pages must exist before
// prepare() fills them. Most handlers turn a control's value into one or two settings fields and
// pass that edit to change(), while theme, font, frequency and hot-key controls go to methods of
// the dialog. Clicked, activated and textEdited report the user's actions, but valueChanged and
// currentRowChanged also fire when code sets a control, so code that fills those controls has to
// block their signals.
class ClickLabel final : public QLabel {
public:
    ClickLabel(const QString& text, std::function<void()> onClick, QWidget* parent)
        : QLabel(text, parent)
        , onClick_(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
        // A label leaves its background unpainted by default; without this a background colour set
        // in its palette would not show.
        setAutoFillBackground(true);
        setMargin(3);
    }

protected:
    // Reacts to the press itself, with whichever mouse button, and does not pass the event to
    // QLabel. onClick_ must hold a function, as calling an empty one throws.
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
    // Only the four arrow keys reach the tree. All other keys, a lone Shift or Ctrl included, go
    // to the handler, which has to cope with them.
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
            // Accepting stops the event from travelling on to the dialog, where Escape would
            // cancel and Enter could press a button instead of being offered as a hot key.
            e->accept(); // typed characters are discarded
        }
    }
    // Qt offers Tab to focus movement first; refusing it here lets Tab arrive in keyPressEvent()
    // like other keys.
    bool focusNextPrevChild(bool) override { return false; }

private:
    std::function<void(QKeyEvent*)> onKey_;
};

// The standard allocations' captions, "Mono" first.
QStringList allocationCaptions()
{
    QStringList names;
    for (int i = 0; i < StandardAllocations; ++i)
        names << TMainForm::allocationCaption(i);
    return names;
}

} // namespace

// The page is made without a parent; the tab widget takes ownership when the constructor adds it.
// The same holds for the other builders.
QWidget* TForm1::buildWindowPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);

    // "Mono" is cut off, so item 0 here is standard allocation 1. ChanAllocIndex counts in this
    // shorter list, whereas StdChannelsAllocation on the chip page counts in the full one; the two
    // numbers must not be exchanged.
    ChanVisAlloc
        = new RadioGroup("ChanVisAlloc", "Channels allocation", allocationCaptions().mid(1), 1, page);
    connect(ChanVisAlloc, &RadioGroup::clicked, this,
        [this](int i) { change([i](Settings& s) { s.ChanAllocIndex = i; }); });
    grid->addWidget(ChanVisAlloc, 0, 0, 2, 1);

    auto* colors = new QGroupBox("Pattern Editor Colors", page);
    colors->setObjectName("ColorsGrp");
    auto* cl = new QVBoxLayout(colors);
    // The index is captured by value, so each label reports its own number, which is also its
    // place in colorLabels_ and ColorLabels.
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
        // Row -1 means the list has no current row, as after clearing it, and selects no theme.
        if (row >= 0)
            themeListClick(row);
    });
    tl->addWidget(themeList_);
    auto* tb = new QGridLayout;
    // The helper captures locals by reference, which is fine because it is called only while the
    // page is being built. What outlives the builder is the connection to `slot`, a member of the
    // dialog.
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
        // `apply` is copied into the connection, since the helper's argument is gone by the time
        // the box is clicked. The inner lambda may use references because change() runs it before
        // returning.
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
    // Built by hand instead of with check(), because this box also enables the minutes field and
    // stores two settings.
    AutoSaveBackups = new QCheckBox("Autosave Backups", opts);
    AutoSaveBackups->setObjectName("AutoSaveBackups");
    ol->addWidget(AutoSaveBackups, 5, 0);
    ol->addWidget(new QLabel("Every:", opts), 5, 1);
    BackupsMinsVal = new QSpinBox(opts);
    BackupsMinsVal->setObjectName("BackupsMinsVal");
    // The spin box limits what it is given: a stored 45 shows as 30. As prepare() blocks the
    // signals, the stored 45 remains until the user changes the minutes or clicks the box, which
    // then writes 30.
    BackupsMinsVal->setRange(1, 30);
    ol->addWidget(BackupsMinsVal, 5, 2);
    ol->addWidget(new QLabel("minutes", opts), 5, 3);
    ol->addWidget(new QLabel("Backup file: <filename>.bak", opts), 6, 0, 1, 4);
    connect(AutoSaveBackups, &QCheckBox::clicked, this, [this](bool on) {
        BackupsMinsVal->setEnabled(on);
        // The minutes are stored along with the switch, so the interval in force is the one on
        // display.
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
    // All three font controls share ChangeFont(), which reads family, size and weight together.
    // Any code that sets the list or the size must block their signals first, or it would apply a
    // half-loaded font.
    connect(FontsList, &QListWidget::currentRowChanged, this, [this] { ChangeFont(); });
    connect(FontSize, &QSpinBox::valueChanged, this, [this] { ChangeFont(); });
    connect(FontBold, &QPushButton::clicked, this, [this] { ChangeFont(); });

    ol->addWidget(new QLabel("Number of Track Lines:", opts), 10, 0, 1, 2);
    trackLines_ = new QSpinBox(opts);
    trackLines_->setObjectName("Edit1");
    trackLines_->setRange(3, 64);
    // With typing off, the count changes only in steps. Otherwise entering 64 would first apply 6
    // and lay the windows out for it.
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
    // The setting counts chips from 1: item 0 is stored as 1 and item 1 as 2, the reverse of the
    // step in prepare().
    connect(ChipSel, &RadioGroup::clicked, this,
        [this](int i) { change([i](Settings& s) { s.ChipType = i + 1; }); });
    grid->addWidget(ChipSel, 0, 0);
    ChanSel = new RadioGroup("ChanSel", "Channels allocation", allocationCaptions(), 1, page);
    // This group uses the full caption list, so item 0 is "Mono" and the index is stored
    // unchanged.
    connect(ChanSel, &RadioGroup::clicked, this,
        [this](int i) { change([i](Settings& s) { s.StdChannelsAllocation = i; }); });
    grid->addWidget(ChanSel, 1, 0, 2, 1);

    // The captions must stay in the order of IntFreqValues, as intFreqClick() uses the item's
    // index in that table. The manual caption comes last and has to sit at ManualIntItem.
    IntSel = new RadioGroup("IntSel", "Interrupt frequency",
        { "50 Hz (ZX Spectrum)", "48.828 Hz (Pentagon 128K)", "60 Hz (Atari ST)", "100 Hz (Twice per INT)",
            "200 Hz (Atari ST)", "48 Hz (NonFractional BPM)", "Manual (mHz)" },
        1, page);
    EdIntFrq = new QLineEdit(IntSel->box());
    EdIntFrq->setObjectName("EdIntFrq");
    // The field joins the layout of the group's own box, so it appears inside the frame with its
    // radio buttons.
    IntSel->box()->layout()->addWidget(EdIntFrq);
    connect(IntSel, &RadioGroup::clicked, this, &TForm1::intFreqClick);
    // textEdited reports typing but not setText(), so filling the field in prepare() does not
    // switch the group to manual.
    connect(EdIntFrq, &QLineEdit::textEdited, this, &TForm1::manualIntEdited);
    // This signal also arrives when the field merely loses focus. Without the check, leaving the
    // field while a preset is selected would turn the choice back to manual.
    connect(EdIntFrq, &QLineEdit::editingFinished, this, [this] {
        if (IntSel->itemIndex() == ManualIntItem)
            manualIntEdited();
    });
    grid->addWidget(IntSel, 0, 1, 2, 1);

    Opt = new RadioGroup("Opt", "Optimization", { "for quality", "for perfomance" }, 1, page);
    // downsampling_ is created further down; the lambda reads the member only when clicked, after
    // the page is complete. The group is shown just for item 0, matching what prepare() does with
    // the stored flag.
    connect(Opt, &RadioGroup::clicked, this, [this](int i) {
        downsampling_->setVisible(i == 0);
        change([i](Settings& s) { s.Optimization = i == 0; });
    });
    grid->addWidget(Opt, 2, 1);

    // Five fixed captions take items 0 to 4, matching the first five entries of ChipFreqValues.
    QStringList clocks = { "1,7734 MHz (ZX Spectrum)", "1,75 MHz (Pentagon 128K)", "2 MHz (Atari ST)",
        "1 MHz (Amstard CPC)", "3,5 MHz" };
    const char* keys[] = { "C/Am", "C#/A#m", "D/Bm", "D#/Cm", "E/C#m", "F/Dm", "F#/D#m", "G/Em", "G#/Fm",
        "A/F#m", "A#/Gm", "B/G#m", "C/Am" };
    // The 13 note clocks follow at items 5 to 17: i = 0 reads ChipFreqValues[5] and i = 12 reads
    // ChipFreqValues[17]. "Manual (Hz)" is thereby item 18, which ManualChipItem has to equal.
    // Adding a clock means changing the captions, the table and that constant together.
    for (int i = 0; i < 13; ++i)
        clocks << QString("%1 MHz (Natural %2 for 4th table)").arg(ChipFreqValues[5 + i]).arg(keys[i]);
    clocks << "Manual (Hz)";
    ChFreq = new RadioGroup("ChFreq", "Chip frequency", clocks, 1, page);
    EdChipFrq = new QLineEdit(ChFreq->box());
    EdChipFrq->setObjectName("EdChipFrq");
    ChFreq->box()->layout()->addWidget(EdChipFrq);
    connect(ChFreq, &RadioGroup::clicked, this, &TForm1::chipFreqClick);
    connect(EdChipFrq, &QLineEdit::textEdited, this, &TForm1::manualChipEdited);
    // Guarded like the interrupt field: a preset stays selected when the focus just passes through
    // here.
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
    // The position is an exponent, so the range 4 to 9 stands for 16 to 512.
    FiltNK->setRange(4, 9);
    FiltNK->setPageStep(1);
    dl->addWidget(FiltNK, 1, 1);
    dl->addWidget(new QLabel("Hi", downsampling_), 1, 2);
    connect(FiltChk, &QCheckBox::clicked, this,
        [this](bool on) { change([on](Settings& s) { s.Filtering = on; }); });
    // Position 6 stores 1 << 6 = 64; prepare() gets the 6 back with a base-2 logarithm.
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
    // Hidden explicitly so that showing the page does not reveal them. PlayStarts() shows both
    // labels and PlayStops() hides them again.
    laterNote_->hide();
    laterTime_->hide();
    return page;
}

QWidget* TForm1::buildCompatibilityPage()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    // The string is split because a hex escape swallows every hex digit after it: the "e" that
    // follows would otherwise be read as part of the escape.
    SaveHead = new RadioGroup("SaveHead",
        QString::fromUtf8("Save with \xd0\xbd"
                          "eader"),
        { "\"Zelvik Tracker II 2.0 module:\" where possible", "\"ProTracker 3.x compilation of\" always",
            "Try detect" },
        1, page);
    // The three items map to two flags, header and detect: item 0 gives true and false, item 1
    // false and false, item 2 true and true. Since items 0 and 2 share the first flag, readers
    // must look at the detect flag first.
    connect(SaveHead, &RadioGroup::clicked, this, [this](int i) {
        change([i](Settings& s) {
            s.ZelvikModuleHeader = i != 1;
            s.DetectModuleHeader = i == 2;
        });
    });
    v->addWidget(SaveHead);
    RadioGroup1 = new RadioGroup("RadioGroup1", "Features level",
        { "Pro Tracker 3.5", "Zelvik Tracker II (PT 3.6)", "Pro Tracker 3.7", "Try detect" }, 1, page);
    // Items 0 to 2 are stored as the level itself with detection off. Item 3 turns detection on
    // and sets the level to 1, so the stored level stays within 0 to 2.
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
    // Only the arrows and keys that step the value change it, so each change is a whole step
    // between 1 and 4.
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
    // The captions are made from SampleRates in order, which is what lets the click handler use
    // the item's index to read the rate from the same table.
    QStringList rates;
    for (int r : SampleRates)
        rates << QString("%1 Hz").arg(r);
    SR = new RadioGroup("SR", "Sample Rate  ", rates, 1, page);
    connect(SR, &RadioGroup::clicked, this,
        [this](int i) { change([i](Settings& s) { s.SampleRate = SampleRates[i]; }); });
    grid->addWidget(SR, 0, 0, 2, 1);
    BR = new RadioGroup("BR", "Bit Rate  ", { "8 bit", "16 bit" }, 1, page);
    // Item 0 stores 8 and item 1 stores 16; prepare() shows any value other than 16 as 8 bit.
    connect(BR, &RadioGroup::clicked, this,
        [this](int i) { change([i](Settings& s) { s.SampleBit = i ? 16 : 8; }); });
    grid->addWidget(BR, 0, 1);
    NCh = new RadioGroup("NCh", "Channels", { "Mono", "Stereo" }, 1, page);
    // The channel count is the index plus one: "Mono" stores 1, "Stereo" stores 2.
    connect(NCh, &RadioGroup::clicked, this,
        [this](int i) { change([i](Settings& s) { s.NumberOfChannels = i + 1; }); });
    grid->addWidget(NCh, 1, 1);
    PriorGrp = new RadioGroup("PriorGrp", "Application Priority  ", { "Normal", "High" }, 1, page);
    // prepare() recognises only 32 as "Normal" and shows every other value as "High", so the two
    // places must agree on that number.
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
    // Together with the length of 5 to 2000 ms, 2 to 10 buffers allow totals from 10 ms to 20000
    // ms.
    TrackBar2->setRange(2, 10);
    bl->addWidget(TrackBar2, 1, 1);
    bufNumLabel_ = new QLabel(buffers_);
    bufNumLabel_->setObjectName("BufNumLabel");
    bl->addWidget(bufNumLabel_, 1, 2);
    bl->addWidget(new QLabel("Total Length:", buffers_), 2, 0);
    totalLabel_ = new QLabel(buffers_);
    totalLabel_->setObjectName("TotalLabel");
    bl->addWidget(totalLabel_, 2, 2);
    // One handler serves both sliders and stores both values, so it need not know which one moved.
    // It runs at each step of a drag, so the sound settings are applied repeatedly while the
    // slider moves. It captures only the dialog, which makes it fit to be copied into two
    // connections.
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
    // Stays out of sight until Button4Click() has filled it with device names.
    ComboBox1->hide();
    // activated reports only a choice by the user, so refilling the box or setting its index from
    // code does not change the device. Entry 0 is the wave mapper and becomes -1; entry 3 becomes
    // device 2.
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
    // The main window owns the MIDI input; the buttons move it between devices.
    const char* midiButtons[3][2] = { { "< Previous Device", "midibtn1" }, { "Next Device >", "midibtn2" },
        { "Stop MIDI", "midibtn3" } };
    // The position in this array fixes each button's role: 0 goes back, 1 goes forward and 2
    // stops. Captions and connections must keep the same order.
    QPushButton* buttons[3] = {};
    for (int i = 0; i < 3; ++i) {
        buttons[i] = new QPushButton(midiButtons[i][0], midi);
        buttons[i]->setObjectName(midiButtons[i][1]);
        ml->addWidget(buttons[i]);
    }
    connect(buttons[0], &QPushButton::clicked, this, [this] {
        // A false result brings up the warning. The name is refreshed either way, after the modal
        // box has been closed.
        if (!form_.MidiPreviousDevice()) {
            QMessageBox box(
                QMessageBox::Warning, "Zelvik Tracker II", "Invalid device ID", QMessageBox::Ok, this);
            // Set before the box is shown, because changing window flags on a visible window hides
            // it.
            box.setWindowFlag(Qt::WindowStaysOnTopHint);
            box.exec();
        }
        showMidiDevice();
    });
    connect(buttons[1], &QPushButton::clicked, this, [this] {
        form_.MidiNextDevice();
        showMidiDevice();
    });
    connect(buttons[2], &QPushButton::clicked, this, [this] {
        form_.MidiStop();
        showMidiDevice();
    });
    grid->addWidget(midi, 4, 0, 1, 3);

    auto* stop = new QPushButton("Stop", page);
    stop->setObjectName("StopButton");
    connect(stop, &QPushButton::clicked, this, [this] {
        // Goes through the main window's own action, so the button stops playback just as that
        // action does. When the action is not found or is disabled, the click does nothing. The
        // locked audio controls are not released here but in PlayStops(), when the main window
        // reports that playback has ended.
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
    // The list hands its keys back to the dialog through this function; the page, and the list
    // with it, belongs to the dialog, so the captured pointer remains valid while keys arrive.
    HotKeyList = new HotKeyListView([this](QKeyEvent* e) { HotKeyListKeyDown(e); }, page);
    HotKeyList->setObjectName("HotKeyList");
    // Two columns, matching the name and key texts that fillHotKeys() puts in each row.
    HotKeyList->setColumnCount(2);
    HotKeyList->setHeaderLabels({ "Name", "HotKey" });
    // The rows have no children, so the space for expand arrows is dropped.
    HotKeyList->setRootIsDecorated(false);
    // The name column takes the spare width, so long command names have the most room.
    HotKeyList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    v->addWidget(HotKeyList);
    return page;
}

} // namespace zk
