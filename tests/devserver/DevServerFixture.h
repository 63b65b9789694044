#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <memory>

#include "devserver/DevServer.h"
#include "devserver/http/HttpServer.h"
#include "devserver/hubs/HubServer.h"
#include "tests/devserver/HubPeer.h"
#include "testserver/RunTask.h"

namespace tavlin::testing {

// The development server in-process on a free port of 127.0.0.1, pushing nothing by itself, with a
// small message limit so that oversize input is cheap to send.
class DevServerTest : public ::testing::Test {
public:
    static constexpr qsizetype Limit = 64 * 1024;

    static devserver::DevServerSettings QuickSettings() {
        devserver::DevServerSettings settings;
        settings.Port = 0;
        settings.BothLoopbackFamilies = false;
        settings.FeedInterval = std::chrono::milliseconds(0);
        settings.ComputeResearch = false;  // scripted jobs, moved by the test
        settings.ResearchStepInterval = std::chrono::milliseconds(0);
        settings.Hubs.MaximumMessageSize = Limit;
        return settings;
    }

protected:
    DevServerTest() { EnsureCoreApplication(); }
    void TearDown() override {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    void Start(devserver::DevServerSettings settings = QuickSettings()) {
        server = std::make_unique<devserver::DevServer>(settings);
        base = server->Http().BaseUrl();
        token = SignIn(base, devserver::DevServer::DevAccountEmail, devserver::DevServer::DevAccountPassword);
        ASSERT_FALSE(token.isEmpty());
    }

    // A connection to the hub that completed the handshake.
    std::unique_ptr<HubPeer> Connected(const QString& hub) {
        auto peer = std::make_unique<HubPeer>(base, hub, token);
        EXPECT_TRUE(peer->Connected) << hub.toStdString();
        EXPECT_TRUE(peer->Handshake()) << hub.toStdString();
        return peer;
    }

    std::unique_ptr<devserver::DevServer> server;
    QString base;
    QByteArray token;
};

}  // namespace tavlin::testing
