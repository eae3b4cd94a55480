// TTSSel, "Select module for Turbo Sound mode": picks the window that plays on
// the second chip from the window list (entry 0, "2nd soundchip is
// disabled", means no partner). The main window keeps one for its life and
// adds, renames and removes an entry per editor window. Its client area is
// the list alone: releasing the mouse on an entry or pressing Enter chooses
// it, Esc cancels.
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
    // The window list's entries after the fixed first one.
    void addEntry(const QString& text);
    void removeEntry(int index);
    void setEntryText(int index, const QString& text);
    // Runs the dialog modally with `preselected` chosen; the chosen entry,
    // or -1 on cancel.
    int chooseEntry(int preselected);
    static int choose(QWidget* parent, const QStringList& items, int preselected);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QListWidget* list_;
};

} // namespace zk
