/*
 * Asks for text files and shows page messages through two replaceable function objects, whose
 * defaults open Qt dialogs.
 */
#include "editor/instrument_files.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace zk {

namespace {

QString askTextFile(QWidget* parent, const QString& caption, bool save)
{
    // One folder serves loading and saving for all callers. It starts as the program's folder and
    // moves only when a file is chosen, not on cancel.
    static QString folder = QCoreApplication::applicationDirPath();
    const QString filter = "Text files (*.txt);;All files (*.*)";
    QString file;
    if (save) {
        // A dialog object is used for saving because the static getSaveFileName() cannot set a
        // default suffix.
        QFileDialog d(parent, caption, folder, filter);
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setDefaultSuffix("txt");
        if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty())
            file = d.selectedFiles().front();
    } else {
        file = QFileDialog::getOpenFileName(parent, caption, folder, filter);
    }
    if (!file.isEmpty())
        folder = QFileInfo(file).absolutePath();
    return file;
}

} // namespace

std::function<QString(QWidget*, const QString&, bool)> chooseTextFile = askTextFile;

std::function<void(QWidget*, const QString&)> showPageMessage
    = [](QWidget* parent, const QString& text) { QMessageBox::warning(parent, "Zelvik Tracker II", text); };

} // namespace zk
