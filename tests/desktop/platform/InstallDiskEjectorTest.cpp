/*
 * Checks how leftover install volumes are detached, with a temporary folder in place of the folder
 * of mounted volumes and a scripted runner in place of real processes. A test creates folders,
 * queues the runner's answers, starts the ejector and compares the recorded calls and log events.
 * Ejectors built in one test share the fixture's runner and log, so calls and events add up until
 * the log is cleared. The last two tests do without the fixture: one starts real system commands,
 * the other sets the application's icon from an image file.
 */
#include "desktop/platform/InstallDiskEjector.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>
#include <deque>

#include "core/errors/Errors.h"
#include "desktop/platform/MacDockIcon.h"
#include "tavlin_testing/CapturedLog.h"

namespace tavlin::testing {
namespace {

struct Call {
    QString program;
    QStringList arguments;
    int waitMs;
};

// Records each command and answers from a script: an outcome, or a failure to start.
class ScriptedRunner : public IProcessRunner {
public:
    std::vector<Call> calls;
    // Taken from the front, one per call. An empty optional makes Run throw; once the queue is
    // empty, further calls report a finished process with exit code 0.
    std::deque<std::optional<ProcessOutcome>> answers;

    ProcessOutcome Run(const QString& program, const QStringList& arguments, int waitMs) override {
        // Recorded before the answer is looked up, so a call that then throws is still counted.
        calls.push_back({program, arguments, waitMs});
        auto answer = answers.empty() ? std::optional(ProcessOutcome{true, 0}) : answers.front();
        // Popped before the throw below, so a failure to start uses up its entry too.
        if (!answers.empty()) answers.pop_front();
        if (!answer) throw InvalidOperationError("hdiutil is missing");
        return *answer;
    }
};

class InstallDiskEjectorTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(volumes.isValid()); }
    QString Volume(const QString& name, bool withApp) {
        const QString path = volumes.filePath(name);
        QDir().mkpath(withApp ? path + QStringLiteral("/Tavlin.app/Contents") : path);
        return path;
    }
    InstallDiskEjector Ejector() { return InstallDiskEjector(logger, runner, volumes.path()); }

    QTemporaryDir volumes;
    std::shared_ptr<ScriptedRunner> runner = std::make_shared<ScriptedRunner>();
    std::shared_ptr<CapturedLog> log = std::make_shared<CapturedLog>();
    // Has to stay declared after log: members are initialised in declaration order, and the logger
    // is built from that pointer.
    Logger logger{log, "InstallDiskEjector"};
};

// Lies outside the temporary volumes folder, so none of the test's volumes counts as the one the
// app runs from.
const QString FromApplications = QStringLiteral("/Applications/Tavlin.app/Contents/MacOS/");

TEST_F(InstallDiskEjectorTest, OutsideABundleNothingIsTouched) {
    // This volume would match, so the empty call list further down comes from the program's path
    // and not from a lack of volumes.
    Volume(QStringLiteral("Install Tavlin 1.2"), true);
    EXPECT_FALSE(Ejector().EjectInBackground(QStringLiteral("/home/dev/tavlin/build/desktop/")));
    EXPECT_FALSE(Ejector().EjectInBackground());  // this test program's own folder
    EXPECT_FALSE(InstallDiskEjector::RunsFromBundle(QStringLiteral("/Applications/Tavlin.APP/Contents/MacOS/")));
    EXPECT_TRUE(runner->calls.empty());
    EXPECT_TRUE(log->Events().empty());
}

TEST_F(InstallDiskEjectorTest, DetachesMatchingVolumesOneAfterTheOther) {
    const QString first = Volume(QStringLiteral("Install Tavlin 1.2"), true);
    const QString busy = Volume(QStringLiteral("Install Tavlin 1.3"), true);
    const QString hung = Volume(QStringLiteral("Install Tavlin 1.4"), true);
    Volume(QStringLiteral("Install Tavlin empty"), false);  // no app: skipped silently
    Volume(QStringLiteral("install tavlin lower"), true);   // the name matches case-sensitively
    Volume(QStringLiteral("Other"), true);
    // Handed out in call order: a success, a non-zero exit code, a wait that ran out. Neither of
    // the last two ends the run, and both are logged with the same text.
    runner->answers = {ProcessOutcome{true, 0}, ProcessOutcome{true, 16}, ProcessOutcome{false, -1}};

    Ejector().EjectVolumes(FromApplications);

    ASSERT_EQ(runner->calls.size(), 3U);
    EXPECT_EQ(runner->calls[0].program, QStringLiteral("/usr/bin/hdiutil"));
    EXPECT_EQ(runner->calls[0].arguments, (QStringList{QStringLiteral("detach"), first, QStringLiteral("-quiet")}));
    EXPECT_EQ(runner->calls[0].waitMs, 30'000);
    EXPECT_EQ(runner->calls[1].arguments[1], busy);
    EXPECT_EQ(runner->calls[2].arguments[1], hung);
    const auto events = log->Events();
    ASSERT_EQ(events.size(), 3U);
    EXPECT_EQ(events[0].RenderMessage(), "InstallDiskEjector: " + first.toStdString() + " ejected");
    EXPECT_EQ(events[1].RenderMessage(), "InstallDiskEjector: " + busy.toStdString() + " left mounted (in use)");
    EXPECT_EQ(events[2].RenderMessage(), "InstallDiskEjector: " + hung.toStdString() + " left mounted (in use)");
    EXPECT_EQ(events[0].Level, LogLevel::Information);
}

TEST_F(InstallDiskEjectorTest, TheVolumeTheAppRunsFromIsSkipped) {
    const QString own = Volume(QStringLiteral("Install Tavlin 1.2"), true);
    Ejector().EjectVolumes(own + QStringLiteral("/Tavlin.app/Contents/MacOS/"));
    EXPECT_TRUE(runner->calls.empty());
    EXPECT_TRUE(log->Events().empty());
}

TEST_F(InstallDiskEjectorTest, AFailureStopsTheRunWithOneWarning) {
    Volume(QStringLiteral("Install Tavlin A"), true);
    Volume(QStringLiteral("Install Tavlin B"), true);
    // The first call throws; the ejector has to catch it, log it once and return normally.
    runner->answers = {std::nullopt};
    Ejector().EjectVolumes(FromApplications);
    EXPECT_EQ(runner->calls.size(), 1U);  // B is not tried
    EXPECT_EQ(log->Count(LogLevel::Warning, "InstallDiskEjector: couldn't check for the install disk"), 1U);
    EXPECT_EQ(log->Events().size(), 1U);

    log->Clear();
    // The folder "missing" was never created: volumes that can't be listed give the same warning
    // as a command that can't start.
    InstallDiskEjector(logger, runner, volumes.filePath(QStringLiteral("missing"))).EjectVolumes(FromApplications);
    EXPECT_EQ(log->Count(LogLevel::Warning, "InstallDiskEjector: couldn't check for the install disk"), 1U);
}

TEST(SystemProcessRunnerTest, ReportsExitCodesWaitsAndStartFailures) {
    SystemProcessRunner runner;
    EXPECT_EQ(runner.Run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 3")}, 5000).ExitCode,
              3);
    // The command needs 2 seconds and gets 100 ms: running out of time is reported through
    // Finished, while a program that can't start throws.
    EXPECT_FALSE(runner.Run(QStringLiteral("/bin/sleep"), {QStringLiteral("2")}, 100).Finished);
    EXPECT_THROW(runner.Run(QStringLiteral("/nonexistent/hdiutil"), {}, 100), InvalidOperationError);
}

TEST(MacDockIconTest, TheImageBecomesTheWindowIcon) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("icon.png"));
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(path));
    EXPECT_FALSE(MacDockIcon::SetDockIcon(folder.filePath(QStringLiteral("missing.png"))));
    EXPECT_TRUE(MacDockIcon::SetDockIcon(path));
    EXPECT_FALSE(QGuiApplication::windowIcon().isNull());
}

}  // namespace
}  // namespace tavlin::testing
