/*
 * Builds a tool window of transposition settings and applies them to the editor window that is
 * active when the user clicks. The constructor lays out and wires the controls; showing the window
 * presets the pattern number, and Enter or the button runs Button1Click. That reads the controls,
 * edits through the window's editor inside changeModule, then refreshes the track view and the
 * undo state. The target window and lookup table come from callbacks, so no window pointer is held
 * between clicks.
 */
#include "dialogs/global_transposition.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/module_edit.h"
#include "editor/child_window.h"
#include "editor/tracks_view.h"

namespace zk {

TGlbTrans::TGlbTrans(QWidget* parent, std::function<TMDIChild*()> window, std::function<int()> lookupTable)
    : QWidget(parent, Qt::Tool) // a tool window stays above its main window
    , window_(std::move(window))
    , lookup_(std::move(lookupTable))
{
    setObjectName("GlbTrans");
    setWindowTitle("Global Transposition");
    auto* v = new QVBoxLayout(this);
    auto* options = new QGroupBox("Global options", this);
    options->setObjectName("GlobalOptions");
    {
        auto* l = new QVBoxLayout(options);
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel("Number of semitones", options));
        semitones = new QSpinBox(options);
        semitones->setObjectName("Semitones");
        semitones->setRange(-95, 95);
        semitones->setToolTip("Number of semitones to transpose: positive - up and negative - down");
        row->addWidget(semitones);
        l->addLayout(row);
        wholeModule = new QRadioButton("Whole module", options);
        wholeModule->setObjectName("WholeModule");
        // Both radio buttons have the options box as parent, so Qt keeps them exclusive and
        // Button1Click needs to test just onlyPattern.
        wholeModule->setChecked(true);
        l->addWidget(wholeModule);
        auto* only = new QHBoxLayout;
        onlyPattern = new QRadioButton("Only pattern #", options);
        onlyPattern->setObjectName("OnlyPattern");
        pattern = new QSpinBox(options);
        pattern->setObjectName("PatternNumber");
        pattern->setRange(0, MaxPattern);
        pattern->setToolTip("Pattern number to transpose");
        only->addWidget(onlyPattern);
        only->addWidget(pattern);
        l->addLayout(only);
    }
    auto* which = new QGroupBox("Tracks to transpose", this);
    which->setObjectName("TracksToTranspose");
    {
        auto* l = new QVBoxLayout(which);
        const char* names[4] = { "Channel A track", "Channel B track", "Channel C track", "Envelope track" };
        const char* objects[4] = { "ChannelA", "ChannelB", "ChannelC", "Envelope" };
        // The index order matters: Button1Click takes boxes 0 to 2 as the channels and box 3 as
        // the envelope.
        for (int i = 0; i < 4; ++i) {
            tracks[i] = new QCheckBox(names[i], which);
            tracks[i]->setObjectName(objects[i]);
            tracks[i]->setChecked(true);
            l->addWidget(tracks[i]);
        }
    }
    auto* buttons = new QHBoxLayout;
    transposeButton = new QPushButton("Transpose", this);
    transposeButton->setObjectName("Button1");
    transposeButton->setDefault(true);
    closeButton = new QPushButton("Close", this);
    closeButton->setObjectName("Button2");
    buttons->addStretch();
    buttons->addWidget(transposeButton);
    buttons->addWidget(closeButton);
    v->addWidget(options);
    v->addWidget(which);
    v->addLayout(buttons);
    connect(transposeButton, &QPushButton::clicked, this, &TGlbTrans::Button1Click);
    // Close hides the window instead of destroying it, so the semitones, the scope and the track
    // ticks are still there at the next show.
    connect(closeButton, &QPushButton::clicked, this, &QWidget::hide);
    // Leaving a number box rewrites it from its value: the spin boxes' own fix-up.
}

void TGlbTrans::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Without an active window the box keeps its last number.
    if (TMDIChild* w = window_ ? window_() : nullptr)
        pattern->setValue(w->patternNumber());
    semitones->setFocus();
    semitones->selectAll();
}

// A plain QWidget lacks QDialog's handling of Enter and Esc, so keys that the focused child leaves
// unhandled are mapped here.
void TGlbTrans::keyPressEvent(QKeyEvent* e)
{
    // Enter is the default button's, Esc the cancel button's.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        Button1Click();
    else if (e->key() == Qt::Key_Escape)
        hide();
    else
        QWidget::keyPressEvent(e);
}

void TGlbTrans::takePattern(int n)
{
    pattern->setValue(n);
}

void TGlbTrans::Button1Click()
{
    TMDIChild* w = window_ ? window_() : nullptr;
    const ChannelSet channels { tracks[0]->isChecked(), tracks[1]->isChecked(), tracks[2]->isChecked() };
    const bool envelope = tracks[3]->isChecked();
    const int s = semitones->value();
    // A shift of zero or no ticked track leaves nothing to transpose, so the method returns before
    // changeModule is entered.
    if (!w || (!channels[0] && !channels[1] && !channels[2] && !envelope) || s == 0)
        return;
    const int lookup = lookup_ ? lookup_() : -1;
    changeModule(w->host(), [&] {
        if (onlyPattern->isChecked())
            w->editor().TransposeColumns(
                pattern->value(), true, s, 0, MaxPatternLength - 1, channels, envelope, lookup);
        else
            w->editor().TransposeModule(s, channels, envelope, lookup, [this] {
                // Passed as a callback, so the editor decides whether to ask; any answer but Yes
                // gives false.
                return QMessageBox::question(this, "Zelvik Tracker II",
                           "This operation cannot be undo. Are you sure you want to continue?",
                           QMessageBox::Yes | QMessageBox::No)
                    == QMessageBox::Yes;
            });
    });
    // Looks the pattern up by the window's current number, which need not be the one transposed,
    // before requesting the repaint.
    w->tracks()->ShownPattern = w->module().pattern(w->patternNumber());
    w->tracks()->update();
    w->undoStateChanged();
}

} // namespace zk
