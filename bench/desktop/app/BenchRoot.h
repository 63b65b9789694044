#pragma once

// What every window benchmark stands on: the offscreen application, the development server in-process
// on loopback, a composition root over a fresh data folder, and an event pump with a limit.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "client_core/auth/IAuthSession.h"
#include "client_core/auth/ISecretStore.h"
#include "client_core/candles/CoinCandleLibrary.h"
#include "client_core/hubs/ICandleHubService.h"
#include "client_core/hubs/ITickerStreamService.h"
#include "client_core/hubs/IUserHubService.h"
#include "client_core/monitors/IConnectionMonitor.h"
#include "client_core/monitors/ILiveDataMonitor.h"
#include "client_core/storage/ILocalStorageService.h"
#include "desktop/app/AppServices.h"
#include "desktop/app/ApplicationStyles.h"
#include "devserver/DevServer.h"
#include "testserver/RunTask.h"

namespace tavlin::bench {

inline QApplication& Application() {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return *existing;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "tavlin_bench_desktop";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    ApplicationStyles::Install(app);
    return app;
}

// A development server of its own, in-process on loopback, pushing nothing by itself; kept for the
// process's life.
inline devserver::DevServer& NewServer() {
    devserver::DevServerSettings settings;
    settings.Port = 0;
    settings.BothLoopbackFamilies = false;
    settings.FeedInterval = std::chrono::milliseconds(0);
    settings.ResearchStepInterval = std::chrono::milliseconds(0);
    return *new devserver::DevServer(settings);
}

// The development server the benchmarks share.
inline devserver::DevServer& Server() {
    static devserver::DevServer& server = NewServer();
    return server;
}

// This machine has no keychain service: a keychain in memory stands in for it.
class MemorySecrets : public ISecretStore {
public:
    QCoro::Task<std::optional<std::string>> ReadAsync(std::string key) override {
        const auto found = secrets_.find(key);
        co_return found == secrets_.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    QCoro::Task<> WriteAsync(std::string key, std::string secret) override {
        secrets_[key] = std::move(secret);
        co_return;
    }
    QCoro::Task<> DeleteAsync(std::string key) override {
        secrets_.erase(key);
        co_return;
    }

private:
    std::map<std::string, std::string> secrets_;
};

// A composition root over a fresh data folder, talking to the development server.
struct Root {
    explicit Root(bool signedIn) {
        AppServices::Options options;
        options.DataRoot = QDir(temp.path()).filePath("Tavlin");
        options.ApiBase = Server().BaseUrl().toStdString();
        options.AppVersion = "0.1.0";
        options.Secrets = std::make_shared<MemorySecrets>();
        // The status bar's internet probe stays on this machine.
        options.Probes.InternetHost = QStringLiteral("127.0.0.1");
        options.Probes.InternetPort = static_cast<quint16>(QUrl(Server().BaseUrl()).port());
        options.Probes.NetworkAvailable = [] { return true; };
        services = std::make_unique<AppServices>(std::move(options));
        if (signedIn) {
            testing::RunTask(services->Get<IAuthSession>()->LoginAsync(devserver::DevServer::DevAccountEmail,
                                                                       devserver::DevServer::DevAccountPassword));
        }
    }
    // The monitors' loops end and the hub connections they began settle, then the candle library's
    // downloads and the hubs end before the services go.
    ~Root() {
        services->Get<ILiveDataMonitor>()->Dispose();
        services->Get<IConnectionMonitor>()->Dispose();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        testing::RunTask(services->Get<CoinCandleLibrary>()->DisposeAsync(), std::chrono::seconds(30));
        testing::RunTask(services->Get<ICandleHubService>()->DisposeAsync());
        testing::RunTask(services->Get<ITickerStreamService>()->DisposeAsync());
        testing::RunTask(services->Get<IUserHubService>()->DisposeAsync());
    }
    Root(const Root&) = delete;
    Root& operator=(const Root&) = delete;
    QTemporaryDir temp;
    std::unique_ptr<AppServices> services;
};

// A composition root of a window benchmark of its own: its data in `folder`, its key-value state in
// `store`, signed in at `server`; kept for the process's life.
inline AppServices& SignedInServices(const devserver::DevServer& server, const QTemporaryDir& folder,
                                     ILocalStorageService& store) {
    AppServices::Options options;
    options.DataRoot = QDir(folder.path()).filePath("Tavlin");
    options.ApiBase = server.BaseUrl().toStdString();
    options.AppVersion = "0.1.0";
    options.KeyValueStore = std::shared_ptr<ILocalStorageService>(&store, [](ILocalStorageService*) {});
    options.Secrets = std::make_shared<MemorySecrets>();
    auto* root = new AppServices(std::move(options));
    testing::RunTask(root->Get<IAuthSession>()->LoginAsync(devserver::DevServer::DevAccountEmail,
                                                           devserver::DevServer::DevAccountPassword));
    return *root;
}

inline void Pump(const std::function<bool()>& done, int limitMs = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

}  // namespace tavlin::bench
