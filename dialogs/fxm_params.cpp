// The FXM importer's parameter dialog.
#include "dialogs/fxm_params.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace zk {

namespace {

// The whole text apart from surrounding blanks must be a decimal integer: " 12 " gives 12, while
// "12a" and an empty box give no value.
std::optional<int> parse(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(v) : std::nullopt;
}

QString boxText(const std::optional<int>& v)
{
    return v ? QString::number(*v) : QString();
}

} // namespace

TFXMParams::TFXMParams(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("FXMParams");
    setWindowTitle("FXM Importer Parameters");
    auto* grid = new QGridLayout(this);
    // The row order is a contract: fill(), values() and CheckAll() address the boxes by these
    // indexes, and box i carries the object name "Edit" plus i + 1.
    const char* labels[6] = {
        "Length:", "Loop interrupt:", "Initial tempo:", "Pattern size:", "Global transpose:", "amad_andsix:"
    };
    for (int i = 0; i < 6; ++i) {
        grid->addWidget(new QLabel(labels[i], this), i, 0);
        auto* e = new QLineEdit(this);
        e->setObjectName(QString("Edit%1").arg(i + 1));
        connect(e, &QLineEdit::textEdited, this, &TFXMParams::updateStart); // the user's edits only
        grid->addWidget(e, i, 1);
        boxes_[static_cast<size_t>(i)] = e;
    }
    auto* buttons = new QHBoxLayout;
    start_ = new QPushButton("Start conversion", this);
    start_->setObjectName("Button1");
    start_->setDefault(true);
    connect(start_, &QPushButton::clicked, this, &QDialog::accept);
    auto* def = new QPushButton("Default", this);
    def->setObjectName("Button2");
    // Closing through reject() does not discard the boxes, because ask() ignores the result of
    // exec().
    connect(def, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(start_);
    buttons->addWidget(def);
    grid->addLayout(buttons, 6, 0, 1, 2);
}

void TFXMParams::fill(const FxmParameters& p)
{
    box(0)->setText(boxText(p.length));
    box(1)->setText(boxText(p.loop));
    box(2)->setText(boxText(p.tempo));
    box(3)->setText(boxText(p.patternSize));
    box(4)->setText(boxText(p.transpose));
    box(5)->setText(boxText(p.noiseMask));
}

FxmParameters TFXMParams::values() const
{
    FxmParameters p;
    p.length = parse(box(0)->text());
    p.loop = parse(box(1)->text());
    p.tempo = parse(box(2)->text());
    p.patternSize = parse(box(3)->text());
    p.transpose = parse(box(4)->text());
    p.noiseMask = parse(box(5)->text());
    return p;
}

bool TFXMParams::CheckAll() const
{
    // In box order; the first box that fails decides.
    const FxmParameters p = values();
    if (!p.length || *p.length < 1 || *p.length > FxmParameters::MaxLength)
        return false;
    // The loop point counts from 0, so a length of 100 allows 0 to 99. Length has to be checked
    // first, as it is dereferenced here.
    if (!p.loop || *p.loop < 0 || *p.loop > *p.length - 1)
        return false;
    if (!p.tempo || *p.tempo < 1 || *p.tempo > 255)
        return false;
    if (!p.patternSize || *p.patternSize < 1 || *p.patternSize > 256)
        return false;
    if (!p.transpose || *p.transpose < -95 || *p.transpose > 95)
        return false;
    // Only masks made of consecutive low bits are accepted, from none to five; 5 or 12 would fail
    // although they lie within 0..31.
    static constexpr int masks[] = { 0, 1, 3, 7, 15, 31 };
    return p.noiseMask && std::find(std::begin(masks), std::end(masks), *p.noiseMask) != std::end(masks);
}

void TFXMParams::updateStart()
{
    start_->setEnabled(CheckAll());
}

void TFXMParams::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    updateStart();
}

// fill() uses setText, which does not emit textEdited, so the button state is refreshed by hand.
// Afterwards p is overwritten however the dialog was closed: an unparsable box becomes an empty
// value, and an integer outside its range is passed on unchanged for the caller to judge.
bool TFXMParams::ask(FxmParameters& p)
{
    fill(p);
    updateStart();
    exec();
    p = values();
    return true;
}

} // namespace zk
