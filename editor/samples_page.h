// The "Samples" page of an editor window: the sample test line with its
// "Load" and "Save" buttons, the sample number, length and loop boxes,
// "Copy to:" with "Copy", "Unloop", the information box and the sample list.
// Its operations carry the window's names (ChangeSample, ShowSamStats, ...);
// every change of the module goes through the editing layer.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace zk {

class TMDIChild;
class TSamples;
class TTestLine;

class SamplesPage final : public QWidget {
    Q_OBJECT
public:
    SamplesPage(TMDIChild* owner, QWidget* parent);

    TTestLine* testLine() const { return testLine_; }
    TSamples* list() const { return list_; }

    // ChangeSample: the current sample, shown from row 0 (`resetView` false during undo).
    void ChangeSample(int n, bool resetView = true);
    void ChangeSampleLength(int n);
    void ChangeSampleLoop(int n);
    // ValidateSample2: creates sample n when absent and shows it when current.
    void ValidateSample2(int n);
    // The boxes and the information box follow the current sample.
    void ShowSamStats();
    // "Copy": to the "Copy to:" sample, which becomes the current one.
    void CopySample();
    // "Unloop" with a count (0: until the sample is full).
    void Unloop(int count);
    // The file operations behind "Save" and "Load"; the message shown is
    // returned (empty on success).
    QString SaveSample(const QString& file);
    QString LoadSample(const QString& file);
    void SamplesMidiNoteOn(int note);
    void SamplesMidiNoteOff(int note);
    // Entering the page: the test line takes the focus on its sample column.
    void entered();
    // Fonts, line count or notation settings changed.
    void refreshLook();

    // Controls, named as the window's layout names them (objectName too).
    QSpinBox* UpDown6 = nullptr; // sample 1..31 (Edit5)
    QSpinBox* UpDown7 = nullptr; // length 1..64 (Edit9)
    QSpinBox* UpDown8 = nullptr; // loop (Edit10)
    QSpinBox* UpDown14 = nullptr; // copy destination (Edit16)
    QPushButton* CopyButton = nullptr;
    QPushButton* UnloopButton = nullptr;
    QToolButton* LoadButton = nullptr;
    QToolButton* SaveButton = nullptr;
    QLabel* InTracksLabel = nullptr;
    QLabel* LoopLabel = nullptr;
    QLabel* LengthLabel = nullptr;
    QLabel* MaxOffsetLabel = nullptr;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void unloopClicked();
    void saveClicked();
    void loadClicked();

    TMDIChild* owner_;
    TTestLine* testLine_ = nullptr;
    TSamples* list_ = nullptr;
    bool showing_ = false; // the boxes are being set from the module
};

} // namespace zk
