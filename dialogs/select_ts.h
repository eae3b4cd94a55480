// The Turbo Sound selection dialog: picks the window that plays on the
// second chip from the window list (entry 0 = no partner).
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
    // Runs the dialog modally; the chosen entry, or -1 on cancel.
    static int choose(QWidget* parent, const QStringList& items, int preselected);

private:
    QListWidget* list_;
};

} // namespace zk
