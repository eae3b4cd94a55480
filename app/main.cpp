// zelvik: the tracker. Files named on the command line open, the last first.
#include "app/application.h"
#include "app/main_window.h"

int main(int argc, char** argv)
{
    zk::TrackerApplication app(argc, argv);
    QStringList files = app.arguments();
    files.removeFirst();
    zk::TMainForm* form = zk::createMainForm(files);
    const int rc = app.exec();
    delete form;
    return rc;
}
