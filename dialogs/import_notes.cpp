/*
 * Gathers the notes of each loaded file in one read-only text box, newest block on top, and brings
 * the window forward without blocking. Closing only hides the window, so the text and the check
 * box last as long as the object does.
 */
#include "dialogs/import_notes.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zk {

ImportNotesDialog::ImportNotesDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("ImportNotes");
    setWindowTitle("Import notes");
    setModal(false);
    auto* v = new QVBoxLayout(this);
    view_ = new QPlainTextEdit(this);
    view_->setObjectName("ImportNotesText");
    view_->setReadOnly(true);
    view_->setMinimumSize(460, 160);
    dontShow_ = new QCheckBox("Do not show import notes again", this);
    dontShow_->setObjectName("ImportNotesOff");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
    v->addWidget(view_);
    v->addWidget(dontShow_);
    v->addWidget(buttons);
}

void ImportNotesDialog::addNotes(const QString& file, const QStringList& notes)
{
    // While the box is ticked, new notes are dropped, not kept for later.
    if (notes.isEmpty() || suppressed())
        return;
    QString block = QDir::toNativeSeparators(file) + ":\n";
    for (const QString& n : notes)
        block += "  " + n + "\n";
    // A blank line parts the new block from older text; the first block gets none.
    view_->setPlainText(block + (view_->toPlainText().isEmpty() ? QString() : "\n" + view_->toPlainText()));
    show();
    raise();
}

QString ImportNotesDialog::text() const
{
    return view_->toPlainText();
}

bool ImportNotesDialog::suppressed() const
{
    return dontShow_->isChecked();
}

} // namespace zk
