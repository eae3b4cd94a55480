// ExportZX: "Save with ZX Spectrum player" (File, Exports). Compiles the
// active window's module (and its Turbo Sound partner's), asks for the
// parameters (TExpDlg) and a file name, and writes the chosen container with
// the one-chip or two-chip Z80 player. The dialog's address and format and
// the file dialog's folder are kept between exports.
#pragma once

#include <QPointer>
#include <QString>

#include <functional>

class QFileDialog;

namespace zk {

class TExpDlg;
class TMainForm;

class ExportZX final {
public:
    explicit ExportZX(TMainForm& main);
    ~ExportZX();

    void SaveforZXMenuClick();

    TExpDlg& dialog();
    // Seams for the tests; by default the dialogs run modally.
    std::function<bool(TExpDlg&)> runParameters;
    std::function<bool(QFileDialog&)> runFileDialog;

    // The default extension for file dialog type `filterIndex` (0..5; 5 =
    // "Any file", which follows the parameters dialog's format).
    QString SetDialogZXAYExt(int filterIndex) const;

private:
    TMainForm& main_;
    QPointer<TExpDlg> dialog_;
    QString folder_;
};

} // namespace zk
