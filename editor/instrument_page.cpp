/*
 * Builds the controls around an instrument editor and carries values both ways between them and
 * the derived page. The order is fixed: the constructor makes the test line, makeControls the
 * buttons and boxes, and layOut places them all and connects the signals. A box changed by the
 * user reaches the page through numberChosen, lengthChosen or loopChosen, and showStats writes the
 * module's values back. The flag showing_ separates the two directions, so a refill isn't taken
 * for an edit. Load and Save pass the chosen file to a function of the page and show the text of a
 * failed Status.
 */
#include "editor/instrument_page.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "editor/child_window.h"
#include "editor/instrument_files.h"
#include "editor/instrument_view.h"
#include "editor/test_line.h"

namespace zk {

namespace {

QSpinBox* spin(QWidget* parent, const char* name, const char* editName, int lo, int hi, const QString& hint)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(lo, hi);
    if (!hint.isEmpty()) {
        s->setToolTip(hint);
        s->setStatusTip(hint);
    }
    // The line edit is made by QSpinBox itself, so it is looked up by type among the children to
    // be given a name.
    if (auto* e = s->findChild<QLineEdit*>())
        e->setObjectName(editName);
    return s;
}

QString hex(int v)
{
    return QString::number(v, 16).toUpper();
}

} // namespace

// The struct is copied, but its strings are still the caller's: kind and the box names are read
// again in makeControls and layOut, so the text must live at least that long.
InstrumentPage::InstrumentPage(TMDIChild* owner, const Names& names, QWidget* parent)
    : QWidget(parent)
    , owner_(owner)
    , names_(names)
{
    const QString kind = names_.kind;
    setObjectName(kind + "sPage");
    testLine_ = new TTestLine(owner, names_.testLine, this);
    testLine_->setObjectName(kind + "TestLine");
}

void InstrumentPage::makeControls()
{
    const QString kind = names_.kind;
    LoadButton = new QToolButton(this);
    LoadButton->setObjectName(kind + "LoadButton");
    LoadButton->setText("Load");
    SaveButton = new QToolButton(this);
    SaveButton->setObjectName(kind + "SaveButton");
    SaveButton->setText("Save");
    const Names& n = names_;
    numberBox_ = spin(this, n.number.name, n.number.edit, 1, n.count, n.number.hint);
    lengthBox_ = spin(this, n.length.name, n.length.edit, 1, n.maxLength, n.length.hint);
    // Loops count from 0, so the highest one is a step below the greatest length; showStats
    // narrows this to the length shown.
    loopBox_ = spin(this, n.loop.name, n.loop.edit, 0, n.maxLength - 1, n.loop.hint);
    copyToBox_ = spin(this, n.copyTo.name, n.copyTo.edit, 1, n.count, n.copyTo.hint);
    // A typed length or loop applies when complete, not digit by digit.
    lengthBox_->setKeyboardTracking(false);
    loopBox_->setKeyboardTracking(false);
    CopyButton = new QPushButton("Copy", this);
    CopyButton->setObjectName(kind + "CopyButton");
}

// Needs the controls of makeControls, since it places and connects them without checking for null.
// Call it once, as it installs the page's layout and a second call would double the connections.
void InstrumentPage::layOut(InstrumentView* editor, QPushButton* extra, bool fillHeight)
{
    editor_ = editor;
    const QString kind = names_.kind;
    auto* top = new QHBoxLayout;
    top->addWidget(testLine_);
    top->addWidget(LoadButton);
    top->addWidget(SaveButton);
    top->addStretch();

    auto* side = new QVBoxLayout;
    auto* boxes = new QGridLayout;
    boxes->addWidget(new QLabel(kind, this), 0, 0);
    boxes->addWidget(numberBox_, 0, 1);
    boxes->addWidget(new QLabel("Length", this), 1, 0);
    boxes->addWidget(lengthBox_, 1, 1);
    boxes->addWidget(new QLabel("Loop", this), 2, 0);
    boxes->addWidget(loopBox_, 2, 1);
    boxes->addWidget(new QLabel("Copy to:", this), 3, 0);
    boxes->addWidget(copyToBox_, 3, 1);
    boxes->addWidget(CopyButton, 4, 1);
    boxes->addWidget(extra, 5, 1);
    side->addLayout(boxes);
    auto* info = new QGroupBox(this);
    info->setObjectName(kind + "InfoBox");
    auto* g = new QGridLayout(info);
    // The label pointer is taken by reference, so each call also fills in the public member that
    // showStats writes to later.
    auto infoRow = [&](int r, const QString& caption, QLabel*& value, const QString& name) {
        g->addWidget(new QLabel(caption, info), r, 0);
        value = new QLabel(info);
        value->setObjectName(name);
        g->addWidget(value, r, 1);
    };
    infoRow(0, kind + " in tracks:", InTracksLabel, kind + "InTracks");
    infoRow(1, "Loop at (hex):", LoopLabel, kind + "LoopHex");
    infoRow(2, "Length (hex):", LengthLabel, kind + "LengthHex");
    infoRow(3, "Max offset (hex):", MaxOffsetLabel, kind + "MaxOffsetHex");
    side->addWidget(info);
    side->addStretch();

    auto* body = new QHBoxLayout;
    body->addWidget(editor, 0, fillHeight ? Qt::Alignment() : Qt::AlignTop);
    body->addLayout(side);
    body->addStretch();
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    v->addLayout(top);
    v->addLayout(body);
    if (!fillHeight)
        v->addStretch();

    // Besides refills, this drops a number that is already current, so the page isn't asked to
    // switch to where it stands.
    connect(numberBox_, &QSpinBox::valueChanged, this, [this](int n) {
        if (!showing_ && n != currentNumber())
            numberChosen(n);
    });
    connect(lengthBox_, &QSpinBox::valueChanged, this, [this](int n) {
        if (!showing_)
            lengthChosen(n);
    });
    connect(loopBox_, &QSpinBox::valueChanged, this, [this](int n) {
        if (!showing_)
            loopChosen(n);
    });
    connect(SaveButton, &QToolButton::clicked, this, [this] { saveClicked(); });
    connect(LoadButton, &QToolButton::clicked, this, [this] { loadClicked(); });
    // The step goes through the box, so its valueChanged runs numberChosen just as typing would. A
    // step off either end is dropped: with a count of 31, +1 at 31 gives 32 and nothing happens.
    connect(editor, &InstrumentView::neighbourRequested, this, [this](int d) {
        const int n = currentNumber() + d;
        if (n >= 1 && n <= names_.count)
            numberBox_->setValue(n);
    });
    // Signal to signal: the test line's request is emitted again by the editor, and the connection
    // above serves both.
    connect(testLine_, &TTestLine::neighbourRequested, editor, &InstrumentView::neighbourRequested);
    connect(editor, &InstrumentView::testLineFocusRequested, this, [this] { testLine_->setFocus(); });
    connect(testLine_, &TTestLine::editorFocusRequested, this, [this] { editor_->setFocus(); });
}

void InstrumentPage::entered()
{
    testLine_->CaretColumn = names_.enterColumn;
    testLine_->setFocus(Qt::OtherFocusReason);
    testLine_->update();
}

void InstrumentPage::showStats(int n, int length, int loop, QChar inTracks)
{
    // setValue and setMaximum emit valueChanged at once, so the flag must cover all four calls;
    // without it, filling the boxes would call the page's edit functions.
    showing_ = true;
    numberBox_->setValue(n);
    lengthBox_->setValue(length);
    // The maximum goes first, because setValue clamps to the range in force. After a length of 4
    // the limit is 3, and a loop of 6 in a sample of length 8 would be cut to 3 if the limit
    // weren't raised to 7 beforehand.
    loopBox_->setMaximum(length - 1);
    loopBox_->setValue(loop);
    showing_ = false;
    InTracksLabel->setText(QString(inTracks));
    LoopLabel->setText(hex(loop));
    LengthLabel->setText(hex(length));
    MaxOffsetLabel->setText(hex(length - 1));
    editor_->update();
}

void InstrumentPage::saveThroughDialog(
    const QString& caption, const std::function<Status(const QString&)>& save)
{
    const QString file = chooseTextFile(this, caption, true);
    if (file.isEmpty())
        return;
    if (const Status saved = save(file); !saved.ok())
        showPageMessage(this, QString::fromStdString(saved.text()));
}

void InstrumentPage::loadThroughDialog(
    const QString& whilePlaying, const QString& caption, const std::function<Status(const QString&)>& load)
{
    // Checked before the file question, so the user isn't asked for a file that would then be
    // refused.
    if (owner_->playsSongOrPattern()) {
        showPageMessage(this, whilePlaying);
        return;
    }
    const QString file = chooseTextFile(this, caption, false);
    if (file.isEmpty())
        return;
    if (const Status loaded = load(file); !loaded.ok())
        showPageMessage(this, QString::fromStdString(loaded.text()));
    // Reached after a failed load too; a refusal or a cancel returns earlier and leaves the focus
    // alone.
    editor_->setFocus();
}

} // namespace zk
