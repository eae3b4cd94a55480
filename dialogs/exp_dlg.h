// TExpDlg, "ZX Spectrum PT3/TS player parameters": the load address in two
// linked boxes (HEX and DEC), "Disable loop", the five container formats and
// the hints that show where the player, its variables and the modules go.
// The address and format stay between exports of one run. Below the hints
// stands what the player costs, measured on the Z80 machine in slices
// between the window's events, so that the dialog answers at once.
#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <memory>

#include "formats/zx_cost.h"
#include "formats/zx_export.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTimer;

namespace zk {

class TExpDlg final : public QDialog {
    Q_OBJECT
public:
    explicit TExpDlg(QWidget* parent = nullptr);

    // The sizes the hints are computed from: player code L and variables V
    // (of the image that will be used), compiled modules M1 and M2 (0
    // without a partner). Shows the current address in both boxes.
    void setSizes(uint32_t playerLength, uint32_t varsLength, uint32_t module1, uint32_t module2);

    // The load address after clamping, the format and "Disable loop".
    uint16_t loadAddress() const { return address_; }
    void setLoadAddress(uint16_t a);
    ZxExportType exportType() const;
    void setExportType(ZxExportType type);
    bool disableLoop() const;

    // Recomputes the hints (and clamps the address); runs when the dialog
    // is shown, an address box is edited or the format changes.
    void ShowZXStat();

    // The export whose player's cost is shown: `job` with its player (the
    // dialog keeps a copy) and compiled modules (the dialog sets address,
    // format and play-once), and
    // the modules it was compiled from (`module2` for a pair), which must
    // stay unchanged until clearCost. Measured while the dialog is shown,
    // again when the address, the format or "Disable loop" change.
    void setCostSource(const ZxExportJob& job, const TModule* module1, const TModule* module2);
    void clearCost();
    // Whether the cost shown is complete (or refused).
    bool costShown() const;

    // The examples shown in the hints box.
    static QString examplesText();

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void Edit1Change(const QString& text); // HEX
    void Edit2Change(const QString& text); // DEC
    void showAddress();
    void measureCost(); // starts again when what the cost depends on changed
    void measureSlice();
    void showCost(); // the measured lines, or why there are none

    QGroupBox* parameters_ = nullptr;
    QLineEdit* hex_ = nullptr;
    QLineEdit* dec_ = nullptr;
    QCheckBox* noLoop_ = nullptr;
    QButtonGroup* format_ = nullptr;
    QLabel *init_ = nullptr, *play_ = nullptr, *mute_ = nullptr, *setup_ = nullptr, *position_ = nullptr;
    QLabel *playerLength_ = nullptr, *varsAddress_ = nullptr, *varsLength_ = nullptr;
    QLabel *moduleAddress_ = nullptr, *moduleLength_ = nullptr, *module2Address_ = nullptr,
           *module2Length_ = nullptr;
    QPlainTextEdit* examples_ = nullptr;
    QLabel* cost_ = nullptr;
    QTimer* costTimer_ = nullptr;

    uint32_t entered_ = 0xC000; // the last value the user entered
    uint16_t address_ = 0xC000;
    uint32_t codeSize_ = 0, varsSize_ = 0, module1_ = 0, module2_ = 0;
    bool updating_ = false; // the boxes updating each other

    ZxPlayer costPlayer_;
    ZxExportJob costJob_; // costPlayer_ and the modules; the rest as measured
    const TModule* costModule1_ = nullptr;
    const TModule* costModule2_ = nullptr;
    std::unique_ptr<ZxCostMeter> meter_;
};

} // namespace zk
