// The development discovery service's sign-in against the loopback server's account routes: the kept
// session, its renewal and refusal, and the file it is kept in.
#include "devdiscovery/DevDiscoverySignIn.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "devdiscovery/DevDiscoveryService.h"
#include "devserver/routes/AuthRoutes.h"
#include "testserver/RunTask.h"
#include "testserver/TestServer.h"

namespace tavlin::devdiscovery {
namespace {

using tavlin::testing::TestServer;

// Drives the sign-in through real HTTP exchanges and judges it by three things: the returned bool,
// the note, and the token file on disk. The fixture builds a loopback server with two accounts and
// an empty temporary folder, and the tests count requests per route to tell a password login from
// a renewal. The last test leaves the fixture and talks to the discovery service itself through
// Exchange, which blocks in a local event loop until the reply is finished.
constexpr auto Limit = std::chrono::seconds(10);

// Keeps only the permission bits. A failed stat gives 0xFFFF, which no value masked with 0777 can
// equal, so a missing file fails the comparison.
unsigned Mode(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 0777) : 0xFFFF;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The application object exists before the fixture's server is made.
struct WithApplication {
    WithApplication() { tavlin::testing::EnsureCoreApplication(); }
};

// Bases are constructed before members, so inheriting WithApplication puts the application object
// ahead of server_.
class SignIn : public ::testing::Test, private WithApplication {
protected:
    void SetUp() override {
        auth_.AddAccount("ada@example.com", "pa55word-ada");
        auth_.AddAccount("bob@example.com", "pa55word-bob");
    }
    // The fixture never creates this subfolder, so its 0700 mode comes from the code under test
    // and not from QTemporaryDir.
    QString Folder() const { return data_.filePath("service"); }

    QTemporaryDir data_;
    TestServer server_;
    // Declared after server_ because it is built on it; members are destroyed in reverse, so the
    // routes go first.
    devserver::AuthRoutes auth_{server_};
};

TEST_F(SignIn, APasswordSignsInOnceAndTheKeptSessionIsRenewedAfterwards) {
    DevDiscoverySignIn signIn(Folder());
    QString note;
    EXPECT_TRUE(signIn.Authorize(server_.BaseUrl(), "ada@example.com", "pa55word-ada", Limit, note));
    EXPECT_EQ(Mode(Folder()), 0700u);
    EXPECT_EQ(Mode(signIn.TokenFilePath()), 0600u);
    const QByteArray kept = ReadAll(signIn.TokenFilePath());
    EXPECT_TRUE(kept.contains("rt-"));
    EXPECT_FALSE(kept.contains("pa55word"));

    // The empty password leaves the kept session as the only way in: logins stay at one and the
    // first refresh appears.
    EXPECT_TRUE(signIn.Authorize(server_.BaseUrl(), "ada@example.com", "", Limit, note));
    EXPECT_EQ(server_.RequestsTo("/api/auth/login").size(), 1u);
    EXPECT_EQ(server_.RequestsTo("/api/auth/refresh").size(), 1u);
    EXPECT_NE(ReadAll(signIn.TokenFilePath()), kept);  // rotated: the old one is spent

    // Another account or another server does not use the kept session.
    EXPECT_FALSE(signIn.Authorize(server_.BaseUrl(), "bob@example.com", "", Limit, note));
    // Nothing of the kept session may be spent here: the refresh count below stays at one after
    // both refusals.
    EXPECT_FALSE(signIn.Authorize("http://127.0.0.1:1", "ada@example.com", "", Limit, note));
    EXPECT_EQ(server_.RequestsTo("/api/auth/refresh").size(), 1u);
}

TEST_F(SignIn, RefusalsLeaveTheServiceUnauthorizedWithTheServersReason) {
    DevDiscoverySignIn signIn(Folder());
    QString note;
    EXPECT_FALSE(signIn.Authorize(server_.BaseUrl(), "ada@example.com", "wrong", Limit, note));
    EXPECT_EQ(note, devserver::AuthRoutes::InvalidCredentials);
    EXPECT_FALSE(QFile::exists(signIn.TokenFilePath()));

    // An empty address or an empty server is refused even with the right password.
    EXPECT_FALSE(signIn.Authorize(server_.BaseUrl(), "", "pa55word-ada", Limit, note));
    EXPECT_FALSE(signIn.Authorize("", "ada@example.com", "pa55word-ada", Limit, note));

    ASSERT_TRUE(signIn.Authorize(server_.BaseUrl(), "ada@example.com", "pa55word-ada", Limit, note));
    // The kept token is now unknown to the server, so the renewal fails and the file must go with
    // it.
    auth_.RevokeRefreshTokens();
    EXPECT_FALSE(signIn.Authorize(server_.BaseUrl(), "ada@example.com", "", Limit, note));
    EXPECT_FALSE(QFile::exists(signIn.TokenFilePath()));  // refused for good
    // With the password again it signs in anew.
    EXPECT_TRUE(signIn.Authorize(server_.BaseUrl(), "ada@example.com", "pa55word-ada", Limit, note));
}

TEST_F(SignIn, AServerThatNeverAnswersEndsAtTheLimit) {
    // Replaces the login answer with one that stays open, so only the 200 ms limit can end the
    // call.
    server_.Route("POST", "/api/auth/login").Respond(devserver::ScriptedResponse::Hanging());
    DevDiscoverySignIn signIn(Folder());
    QString note;
    EXPECT_FALSE(
        signIn.Authorize(server_.BaseUrl(), "ada@example.com", "pa55word-ada", std::chrono::milliseconds(200), note));
    EXPECT_EQ(note, "the API did not answer");
    server_.ReleaseHangingConnections();
}

// One request to the service, waited for: status and body.
std::pair<int, QByteArray> Exchange(const QString& method, const QUrl& url) {
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    // The manager is the reply's parent in Qt. Declared after it, the reply is deleted first and
    // is not deleted twice.
    std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(QNetworkRequest(url), method.toLatin1()));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished will not emit the signal again, and exec would then wait
    // forever.
    if (!reply->isFinished()) loop.exec();
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
}

TEST(DevDiscoveryService, AnswersHealthAndShutsDownAfterAnswering) {
    tavlin::testing::EnsureCoreApplication();
    bool shutDown = false;
    DevDiscoveryService service(0, true, [&shutDown] { shutDown = true; });
    ASSERT_TRUE(service.BaseUrl().startsWith("http://127.0.0.1:"));
    const auto health = Exchange("GET", QUrl(service.BaseUrl() + "/discovery/health"));
    EXPECT_EQ(health.first, 200);
    // Compared byte for byte, so the order of the keys and the lack of spaces matter too.
    EXPECT_EQ(health.second, R"({"bootstrapped":true,"ok":true,"service":"tavlin-discovery-service","version":")" +
                                 DevDiscoveryService::Version().toUtf8() + "\"}");
    const auto shutdown = Exchange("POST", QUrl(service.BaseUrl() + "/discovery/shutdown"));
    EXPECT_EQ(shutdown.first, 200);
    QEventLoop wait;
    // The callback may come after the answer, so the event loop runs for another 300 ms before the
    // flag is read.
    QTimer::singleShot(300, &wait, &QEventLoop::quit);
    wait.exec();
    EXPECT_TRUE(shutDown);
    EXPECT_EQ(Exchange("GET", QUrl(service.BaseUrl() + "/discovery/nothing")).first, 404);
}

}  // namespace
}  // namespace tavlin::devdiscovery
