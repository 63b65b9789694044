#pragma once

#include <QTimer>
#include <memory>
#include <thread>

#include "../monitors/MonitorFakes.h"
#include "client_core/api/TavlinApiService.h"
#include "client_core/http/ApiHttpHandler.h"
#include "client_core/research/ResearchJobClient.h"
#include "devserver/routes/ResearchJobRoutes.h"
#include "testserver/RunTask.h"
#include "testserver/TestServer.h"

namespace tavlin::testing {

// The real API client over the loopback server's research routes, and a user hub whose pushes the
// server raises from a thread of its own, as the hub's thread would.
class ResearchFixture : public ::testing::Test {
protected:
    ResearchFixture() {
        auto settings = std::make_shared<TavlinApiSettings>();
        settings->BaseUrl = server.BaseUrl().toStdString();
        api = std::make_shared<TavlinApiService>(HttpClient(ApiHttpHandler::Create()), settings, Logger());
    }

    // Lets the server's status moves reach the client as user-hub pushes.
    void ConnectPushes() {
        research.OnPush([this](const QByteArray& id) {
            const Uuid job = *Uuid::TryParseExact(id.toStdString());
            std::thread([this, job] { hub.ResearchJobUpdated.Raise(job); }).join();
        });
    }

    int StatusReads() const {
        int reads = 0;
        for (const auto* job : research.Jobs()) reads += job->StatusReads;
        return reads;
    }

    TestServer server;
    devserver::ResearchJobRoutes research{server};
    std::shared_ptr<ITavlinApiService> api;
    FakeUserHub hub;
};

}  // namespace tavlin::testing
