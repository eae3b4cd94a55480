// zelvik: the tracker. Files named on the command line open, the last first.
// With ZK_SCREENSHOT=FILE set, the window is saved as a picture to FILE once
// it has been shown, and the program ends (scripts/screenshot.sh); with
// ZK_SCREENSHOT_PAGE=1 or 2 the active editor window shows its samples or
// ornaments page in it (scripts/screens.sh).
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>
#include <exception>

#include "app/application.h"
#include "app/main_window.h"

int main(int argc, char** argv)
{
    // Without a display Qt ends with an error about its platform plugins;
    // say instead what works without one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fprintf(stderr,
            "zelvik: no display to open a window on (DISPLAY and WAYLAND_DISPLAY are unset); "
            "zelvik-cli renders, plays, converts and exports without one (zelvik-cli --help)\n");
        return 1;
    }
    zk::TrackerApplication app(argc, argv);
    QStringList files = app.arguments();
    files.removeFirst();
    // Start-up runs outside the event loop: an exception there (settings that
    // cannot be applied, say) still reaches the handler that offers the reset.
    zk::TMainForm* form = nullptr;
    try {
        form = zk::createMainForm(files);
    } catch (const std::exception& e) {
        zk::TrackerApplication::AppException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        zk::TrackerApplication::AppException(QString());
    }
    const QString shot = qEnvironmentVariable("ZK_SCREENSHOT");
    if (!shot.isEmpty()) {
        const int page = qEnvironmentVariableIntValue("ZK_SCREENSHOT_PAGE");
        QTimer::singleShot(1000, form, [form, page] {
            const auto* area = form->findChild<QMdiArea*>();
            QMdiSubWindow* active = area ? area->activeSubWindow() : nullptr;
            if (auto* tabs = active ? active->findChild<QTabWidget*>("PageControl1") : nullptr)
                tabs->setCurrentIndex(page);
        });
        // With ZK_SCREENSHOT_SCREEN=1 the picture is the whole screen, the
        // window manager's frame included, and the frame's place is printed.
        const bool whole = qEnvironmentVariable("ZK_SCREENSHOT_SCREEN") == "1";
        QTimer::singleShot(1500, form, [form, shot, whole] {
            QScreen* screen = form->screen();
            if (whole && screen) {
                const QRect f = form->frameGeometry(), a = screen->availableGeometry();
                std::printf("frame %d,%d %dx%d in available %d,%d %dx%d\n", f.x(), f.y(), f.width(),
                    f.height(), a.x(), a.y(), a.width(), a.height());
                std::fflush(stdout);
            }
            const bool ok = (whole && screen ? screen->grabWindow(0) : form->grab()).save(shot);
            QCoreApplication::exit(ok ? 0 : 1);
        });
    }
    const int rc = app.exec();
    delete form;
    return rc;
}
