// The tracker's QApplication: the title, and the last-resort error handler
// that offers to reset the settings file and then ends the program.
#pragma once

#include <QApplication>

#include <functional>

namespace zk {

class TrackerApplication final : public QApplication {
public:
    TrackerApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
    // Writes the emergency backups, shows the reset offer for an exception no
    // handler took, then quits.
    static void AppException(const QString& what);
    // How the handler ends the program (tests record the call instead).
    static std::function<void(int)>& exitProgram();
};

} // namespace zk
