// The import notes window: what the loader cut, clamped or approximated while
// reading a module of another format, shown beside the tracker without
// stopping the work (one window for the whole program, newest file first).
#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QPlainTextEdit;

namespace zk {

class ImportNotesDialog final : public QDialog {
    Q_OBJECT
public:
    explicit ImportNotesDialog(QWidget* parent);

    // Adds the notes of `file` and shows the window, unless the user asked
    // not to see them again in this session.
    void addNotes(const QString& file, const QStringList& notes);
    QString text() const;
    bool suppressed() const;

private:
    QPlainTextEdit* view_;
    QCheckBox* dontShow_;
};

} // namespace zk
