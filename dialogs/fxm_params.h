// TFXMParams, "FXM Importer Parameters": the six values the FXM importer
// proposes, each in a box the user may change. "Start conversion" is enabled
// only while all six are valid; "Default" closes the dialog as it stands.
// Either way the importer reads the boxes back, and falls back to its own
// proposal for a box that is empty, does not parse or is out of range.
#pragma once

#include <QDialog>

#include <array>

#include "formats/load_context.h"

class QLineEdit;
class QPushButton;

namespace zk {

class TFXMParams final : public QDialog {
    Q_OBJECT
public:
    explicit TFXMParams(QWidget* parent);

    // Fills the boxes (an empty value leaves its box empty).
    void fill(const FxmParameters& p);
    // The boxes as integers; a box that does not parse gives no value.
    FxmParameters values() const;
    // True when every box holds a valid value (box 2 below box 1's length).
    bool CheckAll() const;
    // Fills, shows modally and reads back; always true: both buttons go on
    // with the conversion.
    bool ask(FxmParameters& p);

    QLineEdit* box(int i) const { return boxes_[static_cast<size_t>(i)]; }
    QPushButton* startButton() const { return start_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void updateStart();
    std::array<QLineEdit*, 6> boxes_ {};
    QPushButton* start_ = nullptr;
};

} // namespace zk
