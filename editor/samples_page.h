// The "Samples" page of an editor window: the sample test line with its
// "Load" and "Save" buttons, the sample number, length and loop boxes,
// "Copy to:" with "Copy", "Unloop", the information box and the sample list.
// Its operations carry the window's names (ChangeSample, ShowSamStats, ...);
// every change of the module goes through the editing layer.
#pragma once

#include "editor/instrument_page.h"

namespace zk {

class TSamples;

class SamplesPage final : public InstrumentPage {
    Q_OBJECT
public:
    SamplesPage(TMDIChild* owner, QWidget* parent);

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
    // The file operations behind "Save" and "Load"; a failure carries the
    // message shown (with the file's line where one applies).
    Status SaveSample(const QString& file);
    Status LoadSample(const QString& file);
    void SamplesMidiNoteOn(int note);
    void SamplesMidiNoteOff(int note);
    // Fonts, line count or notation settings changed.
    void refreshLook();

    // Controls, named as the window's layout names them (objectName too).
    QSpinBox* UpDown6 = nullptr; // sample 1..31 (Edit5)
    QSpinBox* UpDown7 = nullptr; // length 1..64 (Edit9)
    QSpinBox* UpDown8 = nullptr; // loop (Edit10)
    QSpinBox* UpDown14 = nullptr; // copy destination (Edit16)
    QPushButton* UnloopButton = nullptr;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    int currentNumber() const override;
    void numberChosen(int n) override { ChangeSample(n); }
    void lengthChosen(int n) override { ChangeSampleLength(n); }
    void loopChosen(int n) override { ChangeSampleLoop(n); }
    void saveClicked() override;
    void loadClicked() override;

private:
    void unloopClicked();

    TSamples* list_ = nullptr;
};

} // namespace zk
