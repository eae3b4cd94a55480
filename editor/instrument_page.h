// InstrumentPage: what the "Samples" and "Ornaments" pages share. Both put
// a test line with "Load" and "Save" above their editor, and beside it the
// number, length and loop boxes, "Copy to:" with "Copy", one button of their
// own and the information box. Each page gives the names and captions of its
// controls and keeps its own operations; the shared part builds, lays out
// and fills the controls and runs the file questions.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

#include "core/status.h"

class QLabel;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace zk {

class InstrumentView;
class TMDIChild;
class TTestLine;

class InstrumentPage : public QWidget {
    Q_OBJECT
public:
    // A spin box of the page: its objectName and its line edit's.
    struct BoxNames {
        const char* name;
        const char* edit;
        const char* hint; // tool and status tip, empty for none
    };
    // The names and captions that tell the two pages apart.
    struct Names {
        const char* kind; // "Sample" or "Ornament": caption and objectName prefix
        int testLine; // the test pattern's line shown
        int enterColumn; // the test line's caret column on entering the page
        int count; // numbers 1..count
        int maxLength; // lengths 1..maxLength
        BoxNames number, length, loop, copyTo;
    };

    TTestLine* testLine() const { return testLine_; }
    // Entering the page: the test line takes the focus on the page's column.
    void entered();

    QPushButton* CopyButton = nullptr;
    QToolButton* LoadButton = nullptr;
    QToolButton* SaveButton = nullptr;
    QLabel* InTracksLabel = nullptr;
    QLabel* LoopLabel = nullptr;
    QLabel* LengthLabel = nullptr;
    QLabel* MaxOffsetLabel = nullptr;

protected:
    // Makes the test line; the page then makes its editor and calls makeControls.
    InstrumentPage(TMDIChild* owner, const Names& names, QWidget* parent);
    // Makes "Load", "Save", the four boxes and "Copy".
    void makeControls();
    // Lays the page out around `editor` with `extra` under "Copy", and routes
    // the boxes, the neighbour keys and the focus keys between the editor and
    // the test line. `fillHeight`: the editor takes the page's height (the
    // sample list shows as many rows as it holds); otherwise the page's rows
    // keep to the top.
    void layOut(InstrumentView* editor, QPushButton* extra, bool fillHeight);

    // The current number, and the page's reactions to its boxes.
    virtual int currentNumber() const = 0;
    virtual void numberChosen(int n) = 0;
    virtual void lengthChosen(int n) = 0;
    virtual void loopChosen(int n) = 0;
    // "Save" and "Load" clicked.
    virtual void saveClicked() = 0;
    virtual void loadClicked() = 0;

    // The boxes and the information box show number n, its length and loop;
    // `inTracks` is the character the tracks show for it.
    void showStats(int n, int length, int loop, QChar inTracks);
    // "Save": asks for a file with `caption` and shows the failure `save` returns.
    void saveThroughDialog(const QString& caption, const std::function<Status(const QString&)>& save);
    // "Load": refused with `whilePlaying` during playback, otherwise asks for a
    // file with `caption`, shows the failure `load` returns and focuses the editor.
    void loadThroughDialog(const QString& whilePlaying, const QString& caption,
        const std::function<Status(const QString&)>& load);

    TMDIChild* owner_;
    TTestLine* testLine_ = nullptr;
    InstrumentView* editor_ = nullptr;
    QSpinBox* numberBox_ = nullptr;
    QSpinBox* lengthBox_ = nullptr;
    QSpinBox* loopBox_ = nullptr;
    QSpinBox* copyToBox_ = nullptr;
    bool showing_ = false; // the boxes are being set from the module

private:
    Names names_;
};

} // namespace zk
