// ZX Spectrum export parameters dialog.
#include "dialogs/exp_dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zk {

namespace {

// Play calls measured per slice: a few milliseconds of the window's time.
constexpr int kCostSlice = 400;

// The dashes stay until ShowZXStat fills the label in.
QLabel* valueLabel(QWidget* parent, const char* name)
{
    auto* l = new QLabel("----", parent);
    l->setObjectName(name);
    return l;
}

} // namespace

// Builds the widgets from top to bottom and connects the signals last, so filling the form
// triggers no handler. The hint values stay as dashes until setSizes, setLoadAddress,
// setExportType or a show event runs ShowZXStat.
TExpDlg::TExpDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("ExpDlg");
    setWindowTitle("ZX Spectrum PT3/TS player parameters");
    auto* v = new QVBoxLayout(this);

    parameters_ = new QGroupBox("Parameters", this);
    parameters_->setObjectName("GroupBox1");
    auto* pg = new QGridLayout(parameters_);
    auto* addressCaption = new QLabel("Compilation address (max", parameters_);
    // ShowZXStat finds the caption by this name and rewrites it with the highest address and the
    // closing bracket, so the two names must match.
    addressCaption->setObjectName("Label1");
    pg->addWidget(addressCaption, 0, 0, 1, 4);
    pg->addWidget(new QLabel("HEX", parameters_), 1, 0);
    hex_ = new QLineEdit(parameters_);
    hex_->setObjectName("Edit1");
    hex_->setMaxLength(4);
    pg->addWidget(hex_, 1, 1);
    pg->addWidget(new QLabel("DEC", parameters_), 1, 2);
    dec_ = new QLineEdit(parameters_);
    dec_->setObjectName("Edit2");
    // Five digits let values above 65535 be typed here, which the four hex digits cannot hold.
    dec_->setMaxLength(5);
    pg->addWidget(dec_, 1, 3);
    noLoop_ = new QCheckBox("Disable loop", parameters_);
    noLoop_->setObjectName("CheckBox1");
    pg->addWidget(noLoop_, 2, 0, 1, 4);
    v->addWidget(parameters_);

    auto* formatBox = new QGroupBox("Format", this);
    formatBox->setObjectName("RadioGroup1");
    auto* fv = new QVBoxLayout(formatBox);
    format_ = new QButtonGroup(this);
    const char* formats[] = { "Hobeta with player", "Hobeta without player", ".AY-file",
        ".SCL-file (player and module separately)", ".TAP-file (player and module separately)" };
    // The button ids are cast straight to ZxExportType and back, so the order of the texts must
    // follow that enum's values.
    for (int i = 0; i < 5; ++i) {
        auto* b = new QRadioButton(formats[i], formatBox);
        b->setObjectName(QString("FormatButton%1").arg(i));
        format_->addButton(b, i);
        fv->addWidget(b);
    }
    format_->button(0)->setChecked(true);
    v->addWidget(formatBox);

    auto* hints = new QGroupBox("Hints", this);
    hints->setObjectName("GroupBox2");
    auto* hg = new QGridLayout(hints);
    int row = 0;
    // A second caption must come with its own value label, as both are added together. Each call
    // moves on to the next grid row.
    auto line = [&](const char* caption, QLabel* value, const char* second = nullptr,
                    QLabel* secondValue = nullptr) {
        hg->addWidget(new QLabel(caption, hints), row, 0);
        hg->addWidget(value, row, 1);
        if (second) {
            hg->addWidget(new QLabel(second, hints), row, 2);
            hg->addWidget(secondValue, row, 3);
        }
        ++row;
    };
    init_ = valueLabel(hints, "InitValue");
    play_ = valueLabel(hints, "PlayValue");
    mute_ = valueLabel(hints, "MuteValue");
    setup_ = valueLabel(hints, "SetupValue");
    position_ = valueLabel(hints, "PositionValue");
    playerLength_ = valueLabel(hints, "PlayerLengthValue");
    varsAddress_ = valueLabel(hints, "VarsAddressValue");
    varsLength_ = valueLabel(hints, "VarsLengthValue");
    moduleAddress_ = valueLabel(hints, "ModuleAddressValue");
    moduleLength_ = valueLabel(hints, "ModuleLengthValue");
    module2Address_ = valueLabel(hints, "Module2AddressValue");
    module2Length_ = valueLabel(hints, "Module2LengthValue");
    line("INIT: CALL", init_);
    line("PLAY: CALL", play_);
    line("MUTE: CALL", mute_);
    // Laid out by hand because the explanation spans two columns and runs on into a second row.
    hg->addWidget(new QLabel("Setup byte:", hints), row, 0);
    hg->addWidget(setup_, row, 1);
    hg->addWidget(new QLabel("set bit 0 to disable loop;", hints), row, 2, 1, 2);
    ++row;
    hg->addWidget(new QLabel("bit 7 is set after each loop.", hints), row, 2, 1, 2);
    ++row;
    line("Current position pointer (word):", position_);
    line("Player codes length:", playerLength_);
    line("Variables address:", varsAddress_, "; length:", varsLength_);
    line("Module address:", moduleAddress_, "; length:", moduleLength_);
    line("Module2 address:", module2Address_, "; length:", module2Length_);
    cost_ = new QLabel("----", hints);
    cost_->setObjectName("PlayerCostValue");
    cost_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    cost_->setWordWrap(true);
    hg->addWidget(cost_, row, 0, 1, 4);
    ++row;
    examples_ = new QPlainTextEdit(examplesText(), hints);
    examples_->setObjectName("Memo1");
    examples_->setReadOnly(true);
    hg->addWidget(examples_, row, 0, 1, 4);
    v->addWidget(hints);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    v->addWidget(buttons);

    // textEdited fires for the user's edits only, so the boxes setting each
    // other never re-trigger.
    connect(hex_, &QLineEdit::textEdited, this, &TExpDlg::Edit1Change);
    connect(dec_, &QLineEdit::textEdited, this, &TExpDlg::Edit2Change);
    // idClicked fires only for clicks by the user, so setExportType has to call ShowZXStat itself.
    // The toggled signal below also fires when code changes the box.
    connect(format_, &QButtonGroup::idClicked, this, [this] { ShowZXStat(); });
    connect(noLoop_, &QCheckBox::toggled, this, [this] { measureCost(); });
    costTimer_ = new QTimer(this);
    // A zero interval fires whenever the event loop has handled its waiting events, so measuring
    // goes on in slices and the window still responds.
    costTimer_->setInterval(0);
    connect(costTimer_, &QTimer::timeout, this, &TExpDlg::measureSlice);
    showAddress();
}

QString TExpDlg::examplesText()
{
    return "Classic example (START is player address):\n"
           "        CALL START      ;init\n"
           "        EI\n"
           "LOOP:   HALT\n"
           "        CALL START+5    ;play one frame\n"
           "        XOR A\n"
           "        IN A,(#FE)\n"
           "        CPL\n"
           "        AND 31\n"
           "        JR Z,LOOP       ;until a key is pressed\n"
           "        JP START+8      ;mute\n"
           "\n"
           "No loop example (play once):\n"
           "        LD A,1\n"
           "        LD (START+10),A ;setup byte: bit 0 = no loop\n"
           "        CALL START\n"
           "        EI\n"
           "LOOP:   HALT\n"
           "        CALL START+5\n"
           "        LD A,(START+10)\n"
           "        RLA             ;bit 7: the song has ended\n"
           "        JR NC,LOOP\n"
           "        JP START+8\n"
           "\n"
           "Pointing module address example:\n"
           "        LD HL,MODULE    ;a module anywhere in memory\n"
           "        CALL START+3\n"
           "        EI\n"
           "LOOP:   HALT\n"
           "        CALL START+5\n"
           "        JR LOOP\n"
           "\n"
           "MUTE (START+8) silences the chip during a pause or after stopping; "
           "after it, START may be called again.\n";
}

void TExpDlg::setSizes(uint32_t playerLength, uint32_t varsLength, uint32_t module1, uint32_t module2)
{
    // The sizes must be stored before ShowZXStat, which passes them to ComputeZxHints.
    codeSize_ = playerLength;
    varsSize_ = varsLength;
    module1_ = module1;
    module2_ = module2;
    // Goes back to the address in use, so showAddress replaces whatever text was left in the
    // boxes.
    entered_ = address_;
    showAddress();
    ShowZXStat();
}

void TExpDlg::setLoadAddress(uint16_t a)
{
    address_ = a;
    // Both fields are set because ShowZXStat computes from entered_ and then overwrites address_;
    // with address_ alone, the new address would be lost.
    entered_ = a;
    showAddress();
    ShowZXStat();
}

ZxExportType TExpDlg::exportType() const
{
    const int id = format_->checkedId();
    // checkedId is -1 when no button is checked; that falls back to the first format.
    return static_cast<ZxExportType>(id >= 0 && id < 5 ? id : 0);
}

void TExpDlg::setExportType(ZxExportType type)
{
    // An id without a button leaves the choice as it was, but the hints are still refreshed.
    if (QAbstractButton* b = format_->button(static_cast<int>(type)))
        b->setChecked(true);
    ShowZXStat();
}

bool TExpDlg::disableLoop() const
{
    return noLoop_->isChecked();
}

void TExpDlg::showEvent(QShowEvent* e)
{
    entered_ = address_;
    showAddress();
    ShowZXStat();
    QDialog::showEvent(e);
    // measureCost starts the timer only while the dialog is visible, so a meter made while it was
    // hidden gets going here.
    if (meter_ && !meter_->done())
        costTimer_->start();
}

void TExpDlg::hideEvent(QHideEvent* e)
{
    costTimer_->stop();
    // Dropping the meter ends a half-done measurement. The next show reaches measureCost through
    // ShowZXStat and, finding no meter, starts afresh.
    meter_.reset();
    QDialog::hideEvent(e);
}

// Takes its own copy of the job and the player, but keeps the modules as plain pointers. They must
// stay alive until clearCost or another call replaces them, since both building the meter and
// showing its result read them.
void TExpDlg::setCostSource(const ZxExportJob& job, const TModule* module1, const TModule* module2)
{
    costJob_ = job;
    if (job.player) {
        costPlayer_ = *job.player;
        // The copied job still points to the caller's player, so it is redirected to the copy held
        // here.
        costJob_.player = &costPlayer_;
    }
    costModule1_ = module1;
    costModule2_ = module2;
    // Without this, an unchanged address and loop setting would make measureCost keep the meter of
    // the previous modules.
    meter_.reset();
    measureCost();
}

// Lets go of the module pointers and the player copy, so call it before the modules are destroyed.
// Later calls to measureCost then show only dashes, as there is no module to measure.
void TExpDlg::clearCost()
{
    costTimer_->stop();
    meter_.reset();
    costJob_ = ZxExportJob {};
    costPlayer_ = ZxPlayer {};
    costModule1_ = costModule2_ = nullptr;
    cost_->setText("----");
}

bool TExpDlg::costShown() const
{
    // No meter counts as shown too, because nothing is left to wait for.
    return !meter_ || meter_->done();
}

// Brings the cost line into step with the current settings: dashes when there is nothing to
// measure, no change when the meter still fits, otherwise a new meter. The work itself is done in
// measureSlice, driven by the timer.
void TExpDlg::measureCost()
{
    if (!costModule1_ || !costJob_.player || exportType() == ZxExportType::HobetaWithoutPlayer) {
        costTimer_->stop();
        meter_.reset();
        cost_->setText("----");
        return;
    }
    // ShowZXStat comes here on every accepted edit, so a running or finished measurement is kept
    // while address and loop setting stay the same. The type is not compared: changing from .AY to
    // .TAP at the same address keeps the figures.
    if (meter_ && costJob_.address == address_ && costJob_.noLoop == disableLoop())
        return;
    // These fields are also what the test above compares next time, so they are updated together
    // with the new meter.
    costJob_.address = address_;
    costJob_.noLoop = disableLoop();
    costJob_.type = exportType();
    meter_ = std::make_unique<ZxCostMeter>(costJob_, ZxCostFrames(*costModule1_, costModule2_));
    // A meter that is done at once needs no timer; showCost then prints its result or its error.
    if (meter_->done()) {
        showCost();
        return;
    }
    cost_->setText("Measuring the player...");
    if (isVisible())
        costTimer_->start();
}

void TExpDlg::measureSlice()
{
    // The null test covers a timeout that arrives after the meter was dropped while the timer ran
    // on, as setCostSource can leave it.
    if (meter_ && meter_->advance(kCostSlice))
        showCost();
}

void TExpDlg::showCost()
{
    // Stopped before anything else, so the timer ends on failure as well as on success.
    costTimer_->stop();
    if (!meter_->status().ok()) {
        cost_->setText(QString::fromStdString(meter_->status().message()));
        return;
    }
    const ZxPlayerCost cost = meter_->result(*costModule1_, costModule2_);
    QStringList lines;
    // Gives one line of text for each chip the result covers.
    for (int chip = 0; chip < cost.chips; ++chip)
        lines << QString::fromStdString(ZxCostLine(cost, chip));
    cost_->setText(lines.join('\n'));
}

void TExpDlg::showAddress()
{
    updating_ = true;
    // Padded to four upper-case digits: 100 shows as 0064.
    hex_->setText(QString("%1").arg(address_, 4, 16, QChar('0')).toUpper());
    dec_->setText(QString::number(address_));
    updating_ = false;
}

// Takes over a typed hex address and copies it to the decimal box only, so the text and caret
// under the user's hands stay put. Empty or unreadable text changes nothing, and entered_ keeps
// the last good value.
void TExpDlg::Edit1Change(const QString& text)
{
    if (updating_)
        return;
    bool ok = false;
    const uint32_t v = text.toUInt(&ok, 16);
    // toUInt accepts surrounding spaces and a plus sign, so these are refused separately.
    if (!ok || text.contains(' ') || text.startsWith('+') || text.startsWith('-'))
        return;
    entered_ = v;
    updating_ = true;
    dec_->setText(QString::number(v));
    updating_ = false;
    ShowZXStat();
}

void TExpDlg::Edit2Change(const QString& text)
{
    if (updating_)
        return;
    bool ok = false;
    const uint32_t v = text.toUInt(&ok, 10);
    if (!ok || text.contains(' ') || text.startsWith('+') || text.startsWith('-'))
        return;
    entered_ = v;
    updating_ = true;
    // Only the text is cut to 16 bits, while entered_ takes the number as typed: 70000 shows as
    // 1170 in the hex box.
    hex_->setText(QString("%1").arg(v & 0xFFFF, 4, 16, QChar('0')).toUpper());
    updating_ = false;
    ShowZXStat();
}

// Recomputes all hints from the chosen format, the typed address and the stored sizes, then lets
// the cost follow. Every change of address or format ends up here.
void TExpDlg::ShowZXStat()
{
    const ZxHints h = ComputeZxHints(exportType(), entered_, codeSize_, varsSize_, module1_, module2_);
    // The address that ComputeZxHints returns is the one in use from now on and may differ from
    // the typed one. The boxes are not rewritten here, so typing is not disturbed; showAddress
    // brings them into line later.
    address_ = h.address;
    if (QLabel* caption = parameters_->findChild<QLabel*>("Label1"))
        caption->setText("Compilation address (max" + QString::fromStdString(h.maxAddress) + "):");
    auto set = [](QLabel* l, const std::string& s) { l->setText(QString::fromStdString(s)); };
    set(init_, h.init);
    set(play_, h.play);
    set(mute_, h.mute);
    set(setup_, h.setup);
    set(position_, h.position);
    set(playerLength_, h.playerLength);
    set(varsAddress_, h.varsAddress);
    set(varsLength_, h.varsLength);
    set(moduleAddress_, h.moduleAddress);
    set(moduleLength_, h.moduleLength);
    set(module2Address_, h.module2Address);
    set(module2Length_, h.module2Length);
    // Comes after address_ is updated, because measureCost compares and measures with that
    // address.
    measureCost();
}

} // namespace zk
