/*
 * Checks how the program behaves when it can't start: whether it may show a dialog, and what it
 * leaves on standard error, in its log and as its exit code. The first test runs a table of
 * environments and arguments through CanShowDialog. The second is built only when TAVLIN_PROGRAM
 * is defined; for each way of spoiling the database it prepares a temporary data folder, runs the
 * program on it and reads the traces back.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <map>

#include "desktop/app/StartFailureReport.h"

namespace tavlin::testing {
namespace {

TEST(StartFailureReportTest, ADialogIsShownOnlyWhereThereIsAScreenToCloseItOn) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> environment;
        QStringList arguments;
        bool dialog;
    };
    // The plain offscreen and minimal rows set DISPLAY as well, so that the refusal comes from the
    // platform and not from a missing display. A -platform argument overrides QT_QPA_PLATFORM, and
    // an empty DISPLAY counts as none.
    const Case cases[] = {
        {"offscreen", {{"QT_QPA_PLATFORM", "offscreen"}, {"DISPLAY", ":0"}}, {}, false},
        {"offscreen with options", {{"QT_QPA_PLATFORM", "offscreen:fontengine=freetype"}}, {}, false},
        {"minimal", {{"QT_QPA_PLATFORM", "minimal"}, {"DISPLAY", ":0"}}, {}, false},
        {"minimal as an argument", {{"DISPLAY", ":0"}}, {"tavlin", "-platform", "minimal"}, false},
        {"the argument wins",
         {{"QT_QPA_PLATFORM", "offscreen"}, {"DISPLAY", ":0"}},
         {"tavlin", "-platform", "xcb"},
         true},
        {"X11", {{"DISPLAY", ":0"}}, {}, true},
        {"Wayland", {{"WAYLAND_DISPLAY", "wayland-0"}}, {}, true},
        {"xcb without a display", {{"QT_QPA_PLATFORM", "xcb"}}, {}, false},
        {"nothing at all", {}, {}, false},
        {"an empty display", {{"DISPLAY", ""}}, {}, false},
    };
    for (const auto& c : cases) {
        // The lookup stands in for the process environment, so the machine running the test has no
        // influence. It returns nullopt for an unset variable, which keeps that apart from one set
        // to an empty string.
        const auto environment = [&c](const char* name) -> std::optional<std::string> {
            const auto found = c.environment.find(name);
            return found != c.environment.end() ? std::optional<std::string>(found->second) : std::nullopt;
        };
        EXPECT_EQ(StartFailureReport::CanShowDialog(environment, c.arguments), c.dialog) << c.name;
    }
}

#ifdef TAVLIN_PROGRAM
// The program itself, started on a data folder whose database can't be opened, with no screen.
TEST(StartFailureReportTest, ADatabaseThatCannotBeOpenedEndsTheProgramWithItsTextOnStandardErrorAndInTheLog) {
    struct Case {
        const char* name;
        const char* platform;
        // Gets the path where the program will look for its database and puts something there that
        // can't be opened as one.
        std::function<void(const QString& database)> spoil;
        bool needsNonRoot = false;
    };
    const Case cases[] = {
        {"a file that isn't a database", "offscreen",
         [](const QString& database) {
             QFile file(database);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(QByteArray(4096, 'g'));
         }},
        {"a folder in the file's place", "minimal",
         [](const QString& database) { ASSERT_TRUE(QDir().mkpath(database)); }},
        {"a file that can't be read", "offscreen",
         [](const QString& database) {
             QFile file(database);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.close();
             ASSERT_TRUE(QFile::setPermissions(database, QFileDevice::Permissions()));
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsNonRoot && ::geteuid() == 0) continue;  // the owner of everything reads it anyway
        QTemporaryDir temp;
        const QString root = temp.path() + "/Tavlin";
        ASSERT_TRUE(QDir().mkpath(root));
        // The scheme, host and port in this name mirror the TAVLIN_API value set below. If the two
        // differed, the program would not meet the spoiled database.
        c.spoil(root + "/tavlin-http_127.0.0.1_9.db");

        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_DATA_HOME", temp.path());
        environment.insert("TAVLIN_API", "http://127.0.0.1:9");
        environment.insert("QT_QPA_PLATFORM", c.platform);
        // The child inherits the system environment, so this variable has to be taken out by hand
        // or a value set on the test machine would reach it.
        environment.remove("TAVLIN_SENTRY_DSN");
        program.setProcessEnvironment(environment);
        program.start(TAVLIN_PROGRAM, {});
        // A dialog with nobody to close it would keep the program alive, so the limit of 60
        // seconds turns a hang into a failure.
        ASSERT_TRUE(program.waitForFinished(60'000)) << "the program waited instead of ending";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 1);
        const std::string errors = program.readAllStandardError().toStdString();
        const std::string text = "Tavlin couldn't open its data folder, so it can't start.";
        const auto line = errors.find(text);
        ASSERT_NE(line, std::string::npos) << errors;
        // Takes the known text and whatever follows it on the same line, so that the log has to
        // repeat the full message word for word. If no newline follows, the length runs past the
        // end and substr stops at the last character.
        const std::string message = errors.substr(line, errors.find('\n', line) - line);

        const QStringList logs = QDir(root + "/logs").entryList({"tavlin-*.log"}, QDir::Files);
        ASSERT_EQ(logs.size(), 1) << logs.join(", ").toStdString();
        const QString logPath = root + "/logs/" + logs[0];
        QFile log(logPath);
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_NE(log.readAll().toStdString().find("[ERR] " + message + "\n"), std::string::npos) << message;
        struct stat info {};
        ASSERT_EQ(::stat(logPath.toLocal8Bit().constData(), &info), 0);
        // The mask keeps the nine permission bits; 0600 lets the owner alone read and write the
        // log.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
}

#endif

}  // namespace
}  // namespace tavlin::testing
