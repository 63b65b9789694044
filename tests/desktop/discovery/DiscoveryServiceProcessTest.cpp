// The launcher with a script in the developer tool's place: where it looks for the project, what the
// child gets, how its output is kept, and that Stop ends the child's whole process group.
#include "desktop/discovery/DiscoveryServiceProcess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <functional>

#include "desktop/discovery/DiscoveryServiceLog.h"

namespace tavlin {
namespace {

constexpr const char* Project = "Tavlin.Discovery.Service";

bool WaitFor(const std::function<bool()>& condition, int milliseconds = 10'000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > milliseconds) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

bool GroupGone(qint64 group) { return ::kill(static_cast<pid_t>(-group), 0) != 0 && errno == ESRCH; }

unsigned Mode(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 0777) : 0xFFFF;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Write(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

quint16 ClosedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// A base folder with the project beside it, a script as the tool that records what it got and then waits
// with a grandchild of its own, and a data root for the log.
class ScriptedLauncher : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        base_ = Path("app/bin");
        QDir().mkpath(base_);
        Write(Path(QString("app/") + Project + "/" + Project + ".tavlinproj"), "program=unused\n");
        const QString tool = Path("tool.sh");
        Write(tool,
              "#!/bin/sh\n"
              "record=\"$(dirname \"$0\")/record\"\n"
              "{ for a in \"$@\"; do echo \"arg=$a\"; done\n"
              "  echo \"cwd=$(pwd)\"; echo \"api=$TAVLIN_API\"; echo \"email=$TAVLIN_EMAIL\"\n"
              "  echo \"port=$TAVLIN_DISCOVERY_PORT\"\n"
              "  if [ -n \"${TAVLIN_PASSWORD+set}\" ]; then echo password=set; else echo password=unset; fi\n"
              "} > \"$record.tmp\"\n"
              "mv \"$record.tmp\" \"$record\"\n"
              "echo \"signing in with $TAVLIN_PASSWORD now\"\n"
              "echo \"to stderr: $TAVLIN_PASSWORD\" >&2\n"
              "printf 'unfinished line'\n"
              "sleep 60 &\n"
              "wait\n");
        QFile::setPermissions(tool, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        settings_.ToolName = tool;
        settings_.BaseFolder = base_;
        settings_.DataRoot = Path("data");
        settings_.Port = ClosedPort();
        settings_.StopGrace = std::chrono::milliseconds(2'000);
    }

    QString Path(const QString& relative) const { return root_.filePath(relative); }
    QByteArray Record() const { return ReadAll(Path("record")); }
    bool WaitForRecord() const {
        return WaitFor([this] { return QFileInfo::exists(Path("record")); });
    }

    QTemporaryDir root_;
    QString base_;
    DiscoveryServiceSettings settings_;
};

TEST(DiscoveryServiceProject, IsFoundInTheBaseFolderOrItsFirstSevenAncestors) {
    struct Case {
        int ancestor;  // 0: the base folder itself; -1: nowhere
        const char* extension;
        bool found;
    };
    const Case cases[] = {
        {0, ".tavlinproj", true},  {3, ".tavlinproj", true},   {7, ".tavlinproj", true},
        {8, ".tavlinproj", false}, {-1, ".tavlinproj", false}, {2, ".csproj", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ancestor);
        QTemporaryDir root;
        const QString base = root.filePath("a/b/c/d/e/f/g/h/i/j");
        QDir().mkpath(base);
        QDir folder(base);
        for (int up = 0; up < c.ancestor; ++up) folder.cdUp();
        if (c.ancestor >= 0) {
            Write(folder.filePath(QString(Project) + "/" + Project + c.extension), "program=x\n");
        }
        const auto found = DiscoveryServiceProcess::FindProjectDir(base, ".tavlinproj");
        EXPECT_EQ(found.has_value(), c.found);
        if (found) {
            EXPECT_EQ(*found, folder.filePath(Project));
        }
    }
    // A folder of that name without its project file is no project.
    QTemporaryDir root;
    QDir().mkpath(root.filePath(QString("bin/") + Project));
    EXPECT_FALSE(DiscoveryServiceProcess::FindProjectDir(root.filePath("bin"), ".tavlinproj"));
}

TEST(DiscoveryServiceProject, ReleaseCountsOnlyAsAWholeFolderName) {
    struct Case {
        const char* base;
        const char* configuration;
    };
    const Case cases[] = {
        {"/opt/tavlin/Release/desktop", "Release"},  {"/opt/tavlin/build/Release", "Release"},
        {"/opt/tavlin/Release/", "Release"},         {"/opt/tavlin/ReleaseBuild/desktop", "Debug"},
        {"/opt/tavlin/PreRelease/desktop", "Debug"}, {"/opt/tavlin/release/desktop", "Debug"},
        {"/opt/tavlin/build/desktop", "Debug"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DiscoveryServiceProcess::ConfigurationFor(c.base), c.configuration) << c.base;
    }
}

TEST_F(ScriptedLauncher, WithoutProjectOrToolNothingStarts) {
    settings_.BaseFolder = Path("elsewhere");
    QDir().mkpath(settings_.BaseFolder);
    DiscoveryServiceProcess noProject(settings_);
    EXPECT_EQ(noProject.Start("http://127.0.0.1:1", "a@b.c", "pw"), QString(DiscoveryServiceProcess::NoProjectText));
    EXPECT_FALSE(noProject.IsRunning());

    settings_.BaseFolder = base_;
    settings_.ToolName = "tavlin-devtool-that-is-not-installed";
    DiscoveryServiceProcess noTool(settings_);
    const auto text = noTool.Start("http://127.0.0.1:1", "a@b.c", "pw");
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->startsWith(DiscoveryServiceProcess::StartFailedText)) << text->toStdString();
    EXPECT_FALSE(noTool.IsRunning());

    settings_.ToolName = Path("no/such/tool");
    DiscoveryServiceProcess missingPath(settings_);
    const auto missing = missingPath.Start("http://127.0.0.1:1", "a@b.c", "pw");
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->startsWith(DiscoveryServiceProcess::StartFailedText));
}

TEST_F(ScriptedLauncher, TheChildGetsItsArgumentsAndEnvironmentAndItsOutputIsKeptPrivately) {
    DiscoveryServiceProcess process(settings_);
    EXPECT_EQ(process.Start("http://127.0.0.1:5080", "you@example.com", "s3cret-pw"), std::nullopt);
    ASSERT_TRUE(WaitForRecord());
    const QString project = QDir(Path("app")).filePath(Project);
    EXPECT_EQ(Record(), ("arg=run\narg=--project\narg=" + project + "\narg=-c\narg=Debug\ncwd=" + project +
                         "\napi=http://127.0.0.1:5080\nemail=you@example.com\nport=" + QString::number(settings_.Port) +
                         "\npassword=set\n")
                            .toUtf8());
    EXPECT_TRUE(process.IsRunning());
    const qint64 group = *process.ProcessGroup();

    ASSERT_TRUE(WaitFor([&] { return ReadAll(process.LogFilePath()).contains("to stderr"); }));
    process.Stop();
    EXPECT_FALSE(process.IsRunning());
    EXPECT_TRUE(GroupGone(group));  // the script's own child (sleep) included

    const QByteArray log = ReadAll(process.LogFilePath());
    EXPECT_FALSE(log.contains("s3cret-pw"));
    EXPECT_TRUE(log.contains("signing in with ******** now\n"));
    EXPECT_TRUE(log.contains("to stderr: ********\n"));
    EXPECT_TRUE(log.endsWith("unfinished line\n"));
    EXPECT_EQ(Mode(process.LogFilePath()), 0600);
    EXPECT_EQ(process.LogDirectory(), QDir(Path("data")).filePath("Discovery"));
}

TEST_F(ScriptedLauncher, AnEmptyPasswordIsNotPassedOnNorInherited) {
    qputenv("TAVLIN_PASSWORD", "from-the-program");
    DiscoveryServiceProcess process(settings_);
    EXPECT_EQ(process.Start("http://127.0.0.1:5080", "you@example.com", ""), std::nullopt);
    qunsetenv("TAVLIN_PASSWORD");
    ASSERT_TRUE(WaitForRecord());
    EXPECT_TRUE(Record().endsWith("password=unset\n"));
    process.Stop();
}

TEST_F(ScriptedLauncher, AStartStopsTheChildItStillHolds) {
    DiscoveryServiceProcess process(settings_);
    ASSERT_EQ(process.Start("http://127.0.0.1:5080", "you@example.com", "pw"), std::nullopt);
    ASSERT_TRUE(WaitForRecord());
    const qint64 first = *process.ProcessGroup();
    QFile::remove(Path("record"));
    ASSERT_EQ(process.Start("http://127.0.0.1:5080", "you@example.com", "pw"), std::nullopt);
    EXPECT_TRUE(GroupGone(first));
    ASSERT_TRUE(WaitForRecord());
    const qint64 second = *process.ProcessGroup();
    EXPECT_NE(first, second);
    EXPECT_TRUE(process.IsRunning());
}

TEST_F(ScriptedLauncher, ClosingTheWindowEndsTheServiceItStarted) {
    qint64 group = 0;
    {
        DiscoveryServiceProcess process(settings_);
        ASSERT_EQ(process.Start("http://127.0.0.1:5080", "you@example.com", "pw"), std::nullopt);
        ASSERT_TRUE(WaitForRecord());
        group = *process.ProcessGroup();
    }
    EXPECT_TRUE(GroupGone(group));
}

TEST_F(ScriptedLauncher, AnotherProgramOnThePortIsLeftAlone) {
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 0));
    settings_.Port = other.serverPort();
    DiscoveryServiceProcess process(settings_);
    EXPECT_EQ(process.Start("http://127.0.0.1:5080", "you@example.com", "pw"),
              QString("Port %1 is in use by another program.").arg(other.serverPort()));
    EXPECT_FALSE(process.IsRunning());
    EXPECT_TRUE(other.isListening());
    EXPECT_FALSE(QFileInfo::exists(Path("record")));
}

TEST_F(ScriptedLauncher, ALogOverTenMebibytesIsRolledAtStart) {
    DiscoveryServiceProcess process(settings_);
    const QString log = process.LogFilePath();
    Write(log, QByteArray(DiscoveryServiceProcess::LogRollBytes + 1, 'x'));
    QFile::setPermissions(log, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    ASSERT_EQ(process.Start("http://127.0.0.1:5080", "you@example.com", "pw"), std::nullopt);
    ASSERT_TRUE(WaitForRecord());
    process.Stop();
    EXPECT_EQ(QFileInfo(log + ".1").size(), DiscoveryServiceProcess::LogRollBytes + 1);
    EXPECT_LT(QFileInfo(log).size(), 1'000);
    EXPECT_EQ(Mode(log), 0600);

    // At the limit exactly, the log goes on growing.
    Write(log, QByteArray(DiscoveryServiceProcess::LogRollBytes, 'y'));
    QFile::remove(log + ".1");
    QFile::remove(Path("record"));
    ASSERT_EQ(process.Start("http://127.0.0.1:5080", "you@example.com", "pw"), std::nullopt);
    ASSERT_TRUE(WaitFor([&] { return QFileInfo(log).size() > DiscoveryServiceProcess::LogRollBytes; }));
    process.Stop();
    EXPECT_FALSE(QFileInfo::exists(log + ".1"));
    EXPECT_GT(QFileInfo(log).size(), DiscoveryServiceProcess::LogRollBytes);
    EXPECT_EQ(Mode(log), 0600);  // narrowed from the wider rights it was made with
}

TEST(DiscoveryServiceLog, APasswordAcrossPiecesOfAnEndlessLineIsStillBlanked) {
    QTemporaryDir root;
    const QString path = root.filePath("x.log");
    {
        DiscoveryServiceLog log(path, "hunter2", 1 << 20);
        log.Append(0, QByteArray(DiscoveryServiceLog::MaxLineBytes - 3, 'a') + "hun");
        log.Append(0, "ter2" + QByteArray(DiscoveryServiceLog::MaxLineBytes, 'b'));
        log.Append(1, "err hunt");
        log.Append(0, "er2 out\n");
        log.Append(1, "er2\n");
        log.Flush();
    }
    const QByteArray text = ReadAll(path);
    EXPECT_FALSE(text.contains("hunter2"));
    EXPECT_TRUE(text.contains("err ********\n"));
    EXPECT_EQ(text.count(DiscoveryServiceLog::Blanked), 2);
}

}  // namespace
}  // namespace tavlin
