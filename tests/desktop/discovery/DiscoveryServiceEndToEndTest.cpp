// The real developer tool and the development discovery service, started by the launcher from the
// project folder that the build writes, signing in to a loopback test server with accounts.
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

#include "desktop/discovery/DiscoveryApiService.h"
#include "desktop/discovery/DiscoveryServiceProcess.h"
#include "devserver/routes/AuthRoutes.h"
#include "testserver/RunTask.h"
#include "testserver/TestServer.h"

#if defined(TAVLIN_DEVTOOL_DIR) && defined(TAVLIN_PROJECT_VERSION)

namespace tavlin {
namespace {

using testing::RunTask;
using testing::TestServer;

constexpr const char* Email = "you@example.com";
constexpr const char* Password = "correct-horse-battery-e2e";

bool GroupGone(qint64 group) { return ::kill(static_cast<pid_t>(-group), 0) != 0 && errno == ESRCH; }

unsigned Mode(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 0777) : 0xFFFF;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

quint16 ClosedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// The health record once the service answers as healthy, polled as the window's watch would.
std::optional<DiscoveryHealthDto> WaitForHealth(DiscoveryApiService& client, int milliseconds = 30'000) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        auto health = RunTask(client.GetHealthAsync());
        if (health && health->Ok) return health;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return std::nullopt;
}

class DiscoveryEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(data_.isValid());
        auth_.AddAccount(Email, Password);
        // The tool by its command name, as the program finds it: its folder first on the search path.
        path_ = qgetenv("PATH");
        qputenv("PATH", QByteArray(TAVLIN_DEVTOOL_DIR) + ":" + path_);
        qputenv("TAVLIN_DISCOVERY_DATA", QFile::encodeName(data_.filePath("service")));
        settings_.Port = ClosedPort();
        settings_.DataRoot = data_.filePath("program");
        // From the test program's folder the build folder is the third folder searched.
    }
    void TearDown() override {
        qputenv("PATH", path_);
        qunsetenv("TAVLIN_DISCOVERY_DATA");
    }
    QString ServiceUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(settings_.Port); }

    QTemporaryDir data_;
    TestServer server_;
    devserver::AuthRoutes auth_{server_};
    DiscoveryServiceSettings settings_;
    QByteArray path_;
};

TEST_F(DiscoveryEndToEnd, SwitchOnAuthorizeRenewAndStop) {
    DiscoveryServiceProcess process(settings_);
    DiscoveryApiService client{QUrl(ServiceUrl())};
    ASSERT_TRUE(process.FindProjectDir());
    ASSERT_FALSE(RunTask(client.IsAvailableAsync()));

    // First time: e-mail and password.
    ASSERT_EQ(process.Start(server_.BaseUrl(), Email, Password), std::nullopt);
    const auto first = WaitForHealth(client);
    ASSERT_TRUE(first) << ReadAll(process.LogFilePath()).toStdString();
    EXPECT_TRUE(first->Bootstrapped);
    EXPECT_EQ(first->Version, TAVLIN_PROJECT_VERSION);
    EXPECT_EQ(server_.RequestsTo("/api/auth/login").size(), 1u);

    // The password reaches the child only through its environment: not its arguments, log or files.
    const qint64 group = *process.ProcessGroup();
    const QByteArray arguments = ReadAll(QStringLiteral("/proc/%1/cmdline").arg(group));
    EXPECT_FALSE(arguments.isEmpty());
    EXPECT_FALSE(arguments.contains(Password));
    const QString tokenFile = data_.filePath("service/refresh-token.json");
    EXPECT_EQ(Mode(tokenFile), 0600);
    EXPECT_FALSE(ReadAll(tokenFile).contains(Password));
    EXPECT_TRUE(ReadAll(tokenFile).contains("rt-"));

    process.Stop();
    EXPECT_TRUE(GroupGone(group));
    EXPECT_FALSE(RunTask(client.IsAvailableAsync()));

    // Again with an empty password: the kept session is renewed.
    ASSERT_EQ(process.Start(server_.BaseUrl(), Email, ""), std::nullopt);
    const auto second = WaitForHealth(client);
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->Bootstrapped);
    EXPECT_EQ(server_.RequestsTo("/api/auth/login").size(), 1u);
    EXPECT_EQ(server_.RequestsTo("/api/auth/refresh").size(), 1u);

    // Re-authorizing: the kept session is refused, the password typed again signs in anew.
    auth_.RevokeRefreshTokens();
    ASSERT_EQ(process.Start(server_.BaseUrl(), Email, ""), std::nullopt);
    const auto refused = WaitForHealth(client);
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->Bootstrapped);
    ASSERT_EQ(process.Start(server_.BaseUrl(), Email, Password), std::nullopt);
    const auto again = WaitForHealth(client);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->Bootstrapped);

    // The shutdown request ends a service too (as one started elsewhere is asked to end).
    const qint64 last = *process.ProcessGroup();
    EXPECT_TRUE(RunTask(client.ShutdownAsync()));
    QElapsedTimer clock;
    clock.start();
    while (process.IsRunning() && clock.elapsed() < 10'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(process.IsRunning());
    process.Stop();
    EXPECT_TRUE(GroupGone(last));

    const QByteArray log = ReadAll(process.LogFilePath());
    EXPECT_TRUE(log.contains("tavlin-discovery-service: ready on")) << log.toStdString();
    EXPECT_FALSE(log.contains(Password));
    EXPECT_FALSE(log.contains("rt-"));
    EXPECT_EQ(Mode(process.LogFilePath()), 0600);
}

TEST_F(DiscoveryEndToEnd, ClosingTheWindowEndsTheServiceAndAForeignListenerSurvives) {
    qint64 group = 0;
    {
        DiscoveryServiceProcess process(settings_);
        DiscoveryApiService client{QUrl(ServiceUrl())};
        ASSERT_EQ(process.Start(server_.BaseUrl(), Email, Password), std::nullopt);
        ASSERT_TRUE(WaitForHealth(client));
        group = *process.ProcessGroup();
    }
    EXPECT_TRUE(GroupGone(group));

    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, settings_.Port));
    DiscoveryServiceProcess process(settings_);
    EXPECT_EQ(process.Start(server_.BaseUrl(), Email, Password),
              QStringLiteral("Port %1 is in use by another program.").arg(settings_.Port));
    EXPECT_FALSE(process.IsRunning());
    EXPECT_TRUE(other.isListening());
}

}  // namespace
}  // namespace tavlin

#endif
