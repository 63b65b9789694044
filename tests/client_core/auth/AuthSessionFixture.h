#pragma once

#include <gtest/gtest.h>

#include <QObject>
#include <QTcpServer>
#include <memory>
#include <string>

#include "../storage/TempFolder.h"
#include "FakeSecretStore.h"
#include "client_core/auth/AuthSession.h"
#include "client_core/auth/RefreshTokenStore.h"
#include "client_core/http/ApiHttpHandler.h"
#include "client_core/storage/SqliteKeyValueStore.h"
#include "devserver/routes/AuthRoutes.h"
#include "tavlin_testing/CapturedLog.h"
#include "testserver/RunTask.h"
#include "testserver/TestServer.h"

namespace tavlin::testing {

// A session as the program builds it (its own client over the primary handler, the settings
// database, the keychain with its fallback), talking to the loopback server's account routes.
class AuthSessionFixture : public ::testing::Test {
protected:
    static constexpr const char* Email = "ada@example.com";
    static constexpr const char* Password = "correct horse";

    void SetUp() override {
        auth.AddAccount(Email, Password);
        Start();
    }

    std::string SecretKey() const { return "auth.refresh_token::" + server.BaseUrl().toStdString(); }

    // A fresh session over the same database and keychain: what a restart of the program sees.
    void Start(const QString& baseUrl = QString()) {
        session.reset();
        tokens.reset();
        settings.reset();
        settings = std::make_shared<SqliteKeyValueStore>(DatabasePath(), "kv");
        tokens = std::make_shared<RefreshTokenStore>(secrets, SecretKey(), settings, Logger(log, "RefreshTokenStore"));
        HttpClient http(ApiHttpHandler::Create());
        http.SetBaseAddress(QUrl(baseUrl.isEmpty() ? server.BaseUrl() : baseUrl));
        http.SetDefaultHeader("User-Agent", "Tavlin/1.4.2 (Linux 6.1.0; Intel)");
        session = std::make_shared<AuthSession>(http, tokens, Logger(log, "AuthSession"));
        changes = 0;
        QObject::connect(session.get(), &IAuthSession::Changed, [this] { ++changes; });
    }

    std::string DatabasePath() const { return folder.File("tavlin-test.db"); }

    // The refresh token as the settings database holds it, once pending writes are done.
    std::string StoredInDatabase() {
        RunTask(tokens->FlushAsync());
        return settings->Get(RefreshTokenStore::SettingsKey, "<none>");
    }
    std::string StoredInKeychain() {
        RunTask(tokens->FlushAsync());
        return secrets->Secret(SecretKey()).value_or("");
    }

    AuthOutcome SignIn() { return RunTask(session->LoginAsync(Email, Password)); }

    static QString RefusingBaseUrl() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        const quint16 port = probe.serverPort();
        probe.close();
        return QString("http://127.0.0.1:%1").arg(port);
    }

    TempFolder folder;
    TestServer server;
    devserver::AuthRoutes auth{server};
    std::shared_ptr<CapturedLog> log = std::make_shared<CapturedLog>();
    std::shared_ptr<FakeSecretStore> secrets = std::make_shared<FakeSecretStore>();
    std::shared_ptr<SqliteKeyValueStore> settings;
    std::shared_ptr<RefreshTokenStore> tokens;
    std::shared_ptr<AuthSession> session;
    int changes = 0;
};

}  // namespace tavlin::testing
