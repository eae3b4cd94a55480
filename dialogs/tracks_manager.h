// TTrMng, the tracks manager: a tool window above the main window that
// copies, moves or swaps one channel's track (with the lines' envelope and
// noise when asked) between two locations of the active editor window's
// module, and transposes the track of either location.
#pragma once

#include <QSpinBox>
#include <QWidget>

#include <functional>

class QCheckBox;
class QPushButton;

namespace zk {

class TMDIChild;
enum class TrackOp;

// A channel box: shows "A", "B" or "C" for 0..2 and takes no typed text;
// Up and Down step, the digits 0..2 and the letters A..C choose.
class ChannelSpinBox final : public QSpinBox {
    Q_OBJECT
public:
    explicit ChannelSpinBox(QWidget* parent);

protected:
    QString textFromValue(int value) const override;
    int valueFromText(const QString& text) const override;
    QValidator::State validate(QString& text, int& pos) const override;
    void keyPressEvent(QKeyEvent* e) override;
};

class TTrMng final : public QWidget {
    Q_OBJECT
public:
    // `window` gives the active editor window (null: none); `lookupTable` the
    // note table envelope periods are matched in (-1 none).
    TTrMng(QWidget* parent, std::function<TMDIChild*()> window, std::function<int()> lookupTable);

    // One location's controls.
    struct Location {
        QSpinBox* pattern = nullptr; // 0..84
        QSpinBox* line = nullptr; // 0..255
        ChannelSpinBox* channel = nullptr; // 0..2
    };
    Location location[2];
    QSpinBox* lines = nullptr; // "Lines" 1..256
    QCheckBox* envelope = nullptr; // "Envelope track"
    QCheckBox* noise = nullptr; // "Noise track"
    QSpinBox* semitones = nullptr; // -95..95
    QPushButton* copyLeft = nullptr; // "<<": Location 2 to 1
    QPushButton* copyRight = nullptr; // ">>": Location 1 to 2
    QPushButton* moveLeft = nullptr;
    QPushButton* moveRight = nullptr;
    QPushButton* swap = nullptr; // "<<>>"
    QPushButton* transpose[2] = {}; // "Location 1", "Location 2"
    QPushButton* closeButton = nullptr;

    // TracksOp: the engine of the five buttons, from location `source` to the other.
    void TracksOp(int source, TrackOp op);
    // Transp: transposes the track of location 0 or 1.
    void Transp(int which);
    // The current pattern of the active window becomes both locations' pattern.
    void takePattern(int pattern);

private:
    std::function<TMDIChild*()> window_;
    std::function<int()> lookup_;
};

} // namespace zk
