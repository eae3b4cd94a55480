// TTSSel, "Select module for Turbo Sound mode": picks the window that plays on
// the second chip from the window list (entry 0, "2nd soundchip is
// disabled", means no partner). Its client area is the list alone: releasing
// the mouse on an entry or pressing Enter chooses it, Esc cancels.
#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;

namespace zk {

class TSSelectDialog final : public QDialog {
    Q_OBJECT
public:
    TSSelectDialog(QWidget* parent, const QStringList& items, int preselected);
    int selected() const;
    QListWidget* list() const { return list_; }
    // Runs the dialog modally; the chosen entry, or -1 on cancel.
    static int choose(QWidget* parent, const QStringList& items, int preselected);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QListWidget* list_;
};

} // namespace zk
