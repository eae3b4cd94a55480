// TGlbTrans, the global transposition window: a tool window above the main
// window that transposes chosen tracks (chip channels A, B, C and the
// envelope) of one pattern, or of every pattern of the active editor
// window's module.
#pragma once

#include <QWidget>

#include <functional>

class QCheckBox;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace zk {

class TMDIChild;

class TGlbTrans final : public QWidget {
    Q_OBJECT
public:
    // `window` gives the active editor window (null: none); `lookupTable` the
    // note table envelope periods are matched in (-1 none).
    TGlbTrans(QWidget* parent, std::function<TMDIChild*()> window, std::function<int()> lookupTable);

    QSpinBox* semitones = nullptr; // "Number of semitones" -95..95
    QRadioButton* wholeModule = nullptr; // "Whole module"
    QRadioButton* onlyPattern = nullptr; // "Only pattern #"
    QSpinBox* pattern = nullptr; // 0..84
    QCheckBox* tracks[4] = {}; // channels A, B, C, envelope
    QPushButton* transposeButton = nullptr; // "Transpose", the default button
    QPushButton* closeButton = nullptr; // "Close", the cancel button

    // Button1Click: transposes as the controls say.
    void Button1Click();
    // SetToolsPattern writes the active window's current pattern here.
    void takePattern(int n);

protected:
    void showEvent(QShowEvent* e) override; // FormShow
    void keyPressEvent(QKeyEvent* e) override;

private:
    std::function<TMDIChild*()> window_;
    std::function<int()> lookup_;
};

} // namespace zk
