#pragma once

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "../../storage/TempFolder.h"
#include "../FakeAuthSession.h"
#include "client_core/account/AccountDataScope.h"
#include "client_core/account/sync/SyncService.h"
#include "client_core/api/TavlinApiService.h"
#include "client_core/auth/AuthHeaderHandler.h"
#include "client_core/http/ApiHttpHandler.h"
#include "devserver/routes/SyncRoutes.h"
#include "tavlin_testing/CapturedLog.h"
#include "testserver/RunTask.h"
#include "testserver/TestServer.h"

namespace tavlin::testing {

// Short delays, so that debounces and retries happen within a test.
inline SyncTimings FastSyncTimings() {
    SyncTimings timings;
    timings.Debounce = std::chrono::milliseconds(60);
    timings.RetryDelays = {std::chrono::milliseconds(20), std::chrono::milliseconds(40), std::chrono::milliseconds(60),
                           std::chrono::milliseconds(80)};
    return timings;
}

// Delays that never pass within a test: only explicit runs happen.
inline SyncTimings ManualTimings() {
    SyncTimings timings;
    timings.Debounce = std::chrono::hours(1);
    timings.RetryDelays = {std::chrono::hours(1)};
    return timings;
}

// Runs the event loop until the condition holds; false when the limit passed first.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    EnsureCoreApplication();
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// One device: its own sign-in session, account databases in a folder of its own, an API client
// that carries the session's token, and the synchronisation service.
class SyncClient {
public:
    SyncClient(const TestServer& server, const std::filesystem::path& folder, SyncTimings timings)
        : folder_(folder), session(std::make_shared<FakeAuthSession>()) {
        std::filesystem::create_directories(folder_);
        scope = std::make_unique<AccountDataScope>(
            *session,
            [this](const Uuid& id) { return (folder_ / ("tavlin-test-" + id.ToHexString() + ".db")).string(); },
            Logger(log, "AccountData"));
        auto auth = std::make_shared<AuthHeaderHandler>(session);
        auth->SetInnerHandler(ApiHttpHandler::Create());
        HttpClient http(auth);
        http.SetTimeout(std::chrono::seconds(10));
        auto settings = std::make_shared<TavlinApiSettings>();
        settings->BaseUrl = server.BaseUrl().toStdString();
        api = std::make_shared<TavlinApiService>(http, settings, Logger(log, "TavlinApiService"));
        sync = std::make_unique<SyncService>(*scope, api, Logger(log, "SyncService"), std::move(timings));
        scope->Start();
        sync->Start();
    }

    // Runs still waiting would resume into a destroyed service.
    ~SyncClient() {
        session->SignOut();
        if (sync) WaitUntil([this] { return !sync->IsBusy(); });
    }

    IAccountItemStore& Store() { return *scope->Store(); }
    void SyncNow() { RunTask(sync->SyncNowAsync()); }

    std::filesystem::path folder_;
    std::shared_ptr<FakeAuthSession> session;
    std::shared_ptr<CapturedLog> log = std::make_shared<CapturedLog>();
    std::unique_ptr<AccountDataScope> scope;
    std::shared_ptr<TavlinApiService> api;
    std::unique_ptr<SyncService> sync;
};

// Runs the event loop for a while.
inline void Pump(std::chrono::milliseconds duration) {
    WaitUntil([] { return false; }, duration);
}

}  // namespace tavlin::testing
