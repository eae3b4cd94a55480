// The real program started over a settings folder whose config.ini cannot be
// read as a file: it names the file, goes on with the defaults and shows its
// window (saved as a picture through ZK_SCREENSHOT), instead of waiting on a
// pipe for ever or reading a device until memory runs out.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <string>
#include <sys/stat.h>

#include "tests/cli/run_cli.h"

namespace zk {
namespace {

test::CliRun startTracker(const QString& configHome, const QString& shot)
{
    // A program that reads the device without end is stopped by the memory
    // limit (not under a sanitizer, whose shadow memory needs more) or by the
    // time limit, and fails the test either way.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const std::string limit;
#else
    const std::string limit = "ulimit -v 4000000; ";
#endif
    return test::runCommand(limit + "env QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='"
        + configHome.toStdString() + "' ZK_SCREENSHOT='" + shot.toStdString() + "' timeout 60 "
        + std::string(ZK_BINARY_DIR) + "/zelvik 2>&1 </dev/null");
}

TEST(StartUpFiles, AConfigFileThatIsAPipeOrADeviceGivesDefaultsAndTheWindow)
{
    struct Case {
        const char* what;
        const char* reason;
    } cases[]
        = { { "pipe", "not a regular file (a named pipe)" }, { "device", "not a regular file (a device)" } };
    for (const Case& c : cases) {
        QTemporaryDir home;
        const QString folder = home.filePath("Zelvik Tracker II 2.0");
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString config = folder + "/config.ini";
        if (std::string(c.what) == "pipe")
            ASSERT_EQ(::mkfifo(config.toLocal8Bit().constData(), 0600), 0);
        else
            ASSERT_TRUE(QFile::link("/dev/zero", config));
        const QString shot = home.filePath("window.png");
        const test::CliRun r = startTracker(home.path(), shot);
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.out;
        EXPECT_TRUE(QFileInfo(shot).size() > 0) << c.what << ": the window was not shown\n" << r.out;
        EXPECT_NE(r.out.find("zelvik: Cannot read file \"" + config.toStdString() + "\": " + c.reason
                      + "; the default settings are used"),
            std::string::npos)
            << r.out;
        EXPECT_FALSE(QFileInfo(config).isFile()) << c.what << " left in place";
    }
}

} // namespace
} // namespace zk
