#include "dialogs/tracks_manager.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/module_edit.h"
#include "editor/child_window.h"
#include "editor/tracks_view.h"

namespace zk {

ChannelSpinBox::ChannelSpinBox(QWidget* parent)
    : QSpinBox(parent)
{
    setRange(0, 2);
    lineEdit()->setReadOnly(true);
    setToolTip("Channel number: 0 - A; 1 - B; 2 - C");
}

QString ChannelSpinBox::textFromValue(int value) const
{
    return QString(QChar('A' + std::clamp(value, 0, 2)));
}

int ChannelSpinBox::valueFromText(const QString& text) const
{
    const QString t = text.trimmed().toUpper();
    return t.isEmpty() ? 0 : std::clamp(t[0].unicode() - 'A', 0, 2);
}

QValidator::State ChannelSpinBox::validate(QString& text, int&) const
{
    const QString t = text.trimmed().toUpper();
    return t == "A" || t == "B" || t == "C" ? QValidator::Acceptable : QValidator::Invalid;
}

void ChannelSpinBox::keyPressEvent(QKeyEvent* e)
{
    const int k = e->key();
    if (k == Qt::Key_Up || k == Qt::Key_Down) {
        stepBy(k == Qt::Key_Up ? 1 : -1);
    } else if (k >= Qt::Key_0 && k <= Qt::Key_2) {
        setValue(k - Qt::Key_0);
    } else if (k >= Qt::Key_A && k <= Qt::Key_C) {
        setValue(k - Qt::Key_A);
    } else if (k == Qt::Key_Tab || k == Qt::Key_Backtab || k == Qt::Key_Escape) {
        QSpinBox::keyPressEvent(e);
        return;
    }
    e->accept(); // no typed text
}

namespace {

QSpinBox* spin(QWidget* parent, const char* name, int lo, int hi, int value, const QString& hint)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(lo, hi);
    s->setValue(value);
    s->setToolTip(hint);
    s->setStatusTip(hint);
    return s;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

} // namespace

TTrMng::TTrMng(QWidget* parent, std::function<TMDIChild*()> window, std::function<int()> lookupTable)
    : QWidget(parent, Qt::Tool) // a tool window stays above its main window
    , window_(std::move(window))
    , lookup_(std::move(lookupTable))
{
    setObjectName("TrMng");
    setWindowTitle("Tracks manager");
    auto* v = new QVBoxLayout(this);

    auto* places = new QHBoxLayout;
    QGroupBox* groups[2];
    for (int i = 0; i < 2; ++i) {
        groups[i] = new QGroupBox(QString("Location %1").arg(i + 1), this);
        groups[i]->setObjectName(QString("Location%1").arg(i + 1));
        auto* g = new QVBoxLayout(groups[i]);
        Location& l = location[i];
        l.pattern = spin(
            groups[i], qPrintable(QString("Pattern%1").arg(i + 1)), 0, MaxPattern, 0, "Pattern number");
        l.line = spin(groups[i], qPrintable(QString("Line%1").arg(i + 1)), 0, 255, 0, "Start pattern line");
        l.channel = new ChannelSpinBox(groups[i]);
        l.channel->setObjectName(QString("Channel%1").arg(i + 1));
        l.channel->setValue(i == 0 ? 0 : 1);
        g->addWidget(l.pattern);
        g->addWidget(l.line);
        g->addWidget(l.channel);
    }
    auto* labels = new QVBoxLayout;
    for (const char* t : { "<--Pattern-->", "<--Line-->", "<--Channel-->" }) {
        auto* lab = new QLabel(t, this);
        lab->setAlignment(Qt::AlignCenter);
        labels->addWidget(lab);
    }
    places->addWidget(groups[0]);
    places->addLayout(labels);
    places->addWidget(groups[1]);
    v->addLayout(places);

    auto* area = new QGroupBox("Area", this);
    area->setObjectName("Area");
    {
        auto* l = new QHBoxLayout(area);
        l->addWidget(new QLabel("Lines", area));
        lines = spin(area, "Lines", 1, 256, 256, "Number of pattern lines for operation");
        envelope = new QCheckBox("Envelope track", area);
        envelope->setObjectName("EnvelopeTrack");
        noise = new QCheckBox("Noise track", area);
        noise->setObjectName("NoiseTrack");
        l->addWidget(lines);
        l->addWidget(envelope);
        l->addWidget(noise);
    }
    v->addWidget(area);

    auto* ops = new QHBoxLayout;
    auto* copy = new QGroupBox("Copy", this);
    copy->setObjectName("CopyGroup");
    {
        auto* l = new QHBoxLayout(copy);
        copyLeft = button(copy, "CopyLeft", "<<");
        copyRight = button(copy, "CopyRight", ">>");
        l->addWidget(copyLeft);
        l->addWidget(copyRight);
    }
    auto* move = new QGroupBox("Move", this);
    move->setObjectName("MoveGroup");
    {
        auto* l = new QHBoxLayout(move);
        moveLeft = button(move, "MoveLeft", "<<");
        moveRight = button(move, "MoveRight", ">>");
        l->addWidget(moveLeft);
        l->addWidget(moveRight);
    }
    auto* swapBox = new QGroupBox("Swap", this);
    swapBox->setObjectName("SwapGroup");
    {
        auto* l = new QHBoxLayout(swapBox);
        swap = button(swapBox, "Swap", "<<>>");
        l->addWidget(swap);
    }
    ops->addWidget(copy);
    ops->addWidget(move);
    ops->addWidget(swapBox);
    v->addLayout(ops);

    auto* trans = new QGroupBox("Transposition", this);
    trans->setObjectName("Transposition");
    {
        auto* l = new QHBoxLayout(trans);
        l->addWidget(new QLabel("Semitones", trans));
        semitones = spin(trans, "Semitones", -95, 95, 0,
            "Number of semitones to transpose: positive - up and negative - down");
        transpose[0] = button(trans, "TransposeLocation1", "Location 1");
        transpose[1] = button(trans, "TransposeLocation2", "Location 2");
        l->addWidget(semitones);
        l->addWidget(transpose[0]);
        l->addWidget(transpose[1]);
    }
    v->addWidget(trans);
    closeButton = button(this, "CloseButton", "Close");
    v->addWidget(closeButton, 0, Qt::AlignRight);

    connect(copyRight, &QPushButton::clicked, this, [this] { TracksOp(0, TrackOp::Copy); });
    connect(copyLeft, &QPushButton::clicked, this, [this] { TracksOp(1, TrackOp::Copy); });
    connect(moveRight, &QPushButton::clicked, this, [this] { TracksOp(0, TrackOp::Move); });
    connect(moveLeft, &QPushButton::clicked, this, [this] { TracksOp(1, TrackOp::Move); });
    connect(swap, &QPushButton::clicked, this, [this] { TracksOp(0, TrackOp::Swap); });
    connect(transpose[0], &QPushButton::clicked, this, [this] { Transp(0); });
    connect(transpose[1], &QPushButton::clicked, this, [this] { Transp(1); });
    connect(closeButton, &QPushButton::clicked, this, &QWidget::hide);
}

namespace {

// The window shows what the operation left in its current pattern.
void refresh(TMDIChild& w)
{
    w.tracks()->ShownPattern = w.module().pattern(w.patternNumber());
    w.tracks()->update();
    w.CalcTotLen();
    w.undoStateChanged();
}

} // namespace

void TTrMng::TracksOp(int source, TrackOp op)
{
    TMDIChild* w = window_ ? window_() : nullptr;
    if (!w)
        return;
    const Location& s = location[source];
    const Location& d = location[1 - source];
    auto confirm = [this] {
        return QMessageBox::question(this, "Zelvik Tracker II",
                   "This operation cannot be undo. Are you sure you want to continue?",
                   QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes;
    };
    changeModule(w->host(), [&] {
        w->editor().TracksOp(s.pattern->value(), { s.line->value(), s.channel->value() }, op,
            d.pattern->value(), { d.line->value(), d.channel->value() }, lines->value(),
            envelope->isChecked(), noise->isChecked(), confirm);
    });
    refresh(*w);
}

void TTrMng::Transp(int which)
{
    TMDIChild* w = window_ ? window_() : nullptr;
    if (!w)
        return;
    const Location& l = location[which];
    ChannelSet channels {};
    channels[static_cast<size_t>(l.channel->value())] = true;
    const int first = l.line->value();
    const int lookup = lookup_ ? lookup_() : -1;
    changeModule(w->host(), [&] {
        w->editor().TransposeColumns(l.pattern->value(), true, semitones->value(), first,
            first + lines->value() - 1, channels, envelope->isChecked(), lookup);
    });
    refresh(*w);
}

void TTrMng::takePattern(int pattern)
{
    for (Location& l : location)
        l.pattern->setValue(pattern);
}

} // namespace zk
