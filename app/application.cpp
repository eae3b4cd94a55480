// Application object and its error handler.
#include "app/application.h"

#include <QMessageBox>

#include <cstdlib>
#include <exception>

#include "app/main_window.h"

namespace zk {

TrackerApplication::TrackerApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    // The name only: a display name would be appended by the platform to every
    // dialog's caption ("Text module loader error — Zelvik Tracker II").
    setApplicationName("Zelvik Tracker II");
}

bool TrackerApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        AppException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        AppException(QString());
    }
    return false;
}

std::function<void(int)>& TrackerApplication::exitProgram()
{
    static std::function<void(int)> f = [](int code) { std::_Exit(code); };
    return f;
}

void TrackerApplication::AppException(const QString& what)
{
    static bool inside = false;
    if (inside)
        std::_Exit(1);
    inside = true;
    // The work first: nothing after this point may cost the user a module.
    const QStringList saved = TMainForm::WriteEmergencyBackups();
    QMessageBox box(QMessageBox::Critical, "Zelvik Tracker II",
        "Something wrong. I recommend to reset settings file. Do you want?",
        QMessageBox::Yes | QMessageBox::No);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    if (!saved.isEmpty())
        box.setInformativeText("Unsaved modules were saved to:\n" + saved.join("\n"));
    if (!what.isEmpty())
        box.setDetailedText(what);
    if (box.exec() == QMessageBox::Yes) {
        const Status reset = TMainForm::ResetOptions(QString());
        QMessageBox done(reset.ok() ? QMessageBox::Information : QMessageBox::Warning, "Zelvik Tracker II",
            reset.ok() ? QString("Settings file reseted successfully. Try to restart Zelvik again.")
                       : QString::fromStdString(reset.message()),
            QMessageBox::Ok);
        done.setWindowFlag(Qt::WindowStaysOnTopHint);
        done.exec();
    }
    exitProgram()(1);
    inside = false;
}

} // namespace zk
