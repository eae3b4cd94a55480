/*
 * Builds a tool window that copies, moves, swaps or transposes stretches of tracks between two
 * locations, each a pattern, a start line and a channel. The buttons differ only in the location
 * index and operation they pass to TracksOp or Transp, which read the shared line count and track
 * ticks at the click. Both fetch the active window anew, do nothing without one, edit through its
 * editor inside changeModule and end in refresh. ChannelSpinBox keeps channels as 0 to 2 but shows
 * them as letters.
 */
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
    // The text cannot be typed into; keyPressEvent turns keys into values instead.
    lineEdit()->setReadOnly(true);
    setToolTip("Channel number: 0 - A; 1 - B; 2 - C");
}

QString ChannelSpinBox::textFromValue(int value) const
{
    return QString(QChar('A' + std::clamp(value, 0, 2)));
}

// The inverse of textFromValue, tolerant of case and blanks: "c" gives 67 - 65 = 2, empty text
// gives 0, and a character outside A to C is clamped to the nearer end.
int ChannelSpinBox::valueFromText(const QString& text) const
{
    const QString t = text.trimmed().toUpper();
    return t.isEmpty() ? 0 : std::clamp(t[0].unicode() - 'A', 0, 2);
}

// No text counts as intermediate: it is one of the three letters, in either case, or it is
// refused.
QValidator::State ChannelSpinBox::validate(QString& text, int&) const
{
    const QString t = text.trimmed().toUpper();
    return t == "A" || t == "B" || t == "C" ? QValidator::Acceptable : QValidator::Invalid;
}

// Digits 0 to 2 and letters A to C select a channel directly, and Up and Down step without
// wrapping. Tab, Backtab and Escape go to the base class; any other key is accepted without
// effect, so it reaches neither the text nor the parent window.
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
    // The range must come before the value, because setValue clamps to the range in force: a new
    // spin box ends at 99, so the line count of 256 would be cut to 99.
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

// A titled box named `name` that holds `widgets` side by side.
QGroupBox* rowBox(
    QWidget* parent, const QString& title, const char* name, std::initializer_list<QWidget*> widgets)
{
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(name);
    auto* l = new QHBoxLayout(box);
    // Adding a widget to the layout makes the group box its parent, so widgets created as children
    // of the window end up owned by the box.
    for (QWidget* w : widgets)
        l->addWidget(w);
    return box;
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
        // The locations start on channels A and B; with pattern and line both 0, they would
        // otherwise name the same place.
        l.channel->setValue(i == 0 ? 0 : 1);
        g->addWidget(l.pattern);
        g->addWidget(l.line);
        g->addWidget(l.channel);
    }
    auto* labels = new QVBoxLayout;
    // The captions follow the order in which each location box stacks its controls, as they stand
    // between the two boxes and serve both.
    for (const char* t : { "<--Pattern-->", "<--Line-->", "<--Channel-->" }) {
        auto* lab = new QLabel(t, this);
        lab->setAlignment(Qt::AlignCenter);
        labels->addWidget(lab);
    }
    places->addWidget(groups[0]);
    places->addLayout(labels);
    places->addWidget(groups[1]);
    v->addLayout(places);

    lines = spin(this, "Lines", 1, 256, 256, "Number of pattern lines for operation");
    envelope = new QCheckBox("Envelope track", this);
    envelope->setObjectName("EnvelopeTrack");
    noise = new QCheckBox("Noise track", this);
    noise->setObjectName("NoiseTrack");
    v->addWidget(rowBox(this, "Area", "Area", { new QLabel("Lines", this), lines, envelope, noise }));

    copyLeft = button(this, "CopyLeft", "<<");
    copyRight = button(this, "CopyRight", ">>");
    moveLeft = button(this, "MoveLeft", "<<");
    moveRight = button(this, "MoveRight", ">>");
    swap = button(this, "Swap", "<<>>");
    auto* ops = new QHBoxLayout;
    ops->addWidget(rowBox(this, "Copy", "CopyGroup", { copyLeft, copyRight }));
    ops->addWidget(rowBox(this, "Move", "MoveGroup", { moveLeft, moveRight }));
    ops->addWidget(rowBox(this, "Swap", "SwapGroup", { swap }));
    v->addLayout(ops);

    semitones = spin(
        this, "Semitones", -95, 95, 0, "Number of semitones to transpose: positive - up and negative - down");
    transpose[0] = button(this, "TransposeLocation1", "Location 1");
    transpose[1] = button(this, "TransposeLocation2", "Location 2");
    v->addWidget(rowBox(this, "Transposition", "Transposition",
        { new QLabel("Semitones", this), semitones, transpose[0], transpose[1] }));
    closeButton = button(this, "CloseButton", "Close");
    v->addWidget(closeButton, 0, Qt::AlignRight);

    // The number is the source location's index: ">>" reads from location 1 (index 0) and "<<"
    // from location 2 (index 1). Swap has a single button and passes index 0.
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
    // Fetches the pattern again by number, so the view shows what the module holds there now, even
    // if the edit touched other patterns. This also runs when the user has declined the question.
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
    // With two locations, 1 - source is the other one: source 1 gives destination 0.
    const Location& d = location[1 - source];
    // The editor receives this as a callback and decides whether to ask; only Yes lets it return
    // true.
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
    // Exactly one channel is switched on; the spin box range of 0 to 2 keeps the index within the
    // set.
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
    // Both locations move to the same pattern; their lines and channels stay as the user set them.
    for (Location& l : location)
        l.pattern->setValue(pattern);
}

} // namespace zk
