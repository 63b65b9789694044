#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <string>

#include "api_contracts/client/ClientAgent.h"
#include "client_core/logging/Logger.h"
#include "client_core/monitors/ConnectionProbes.h"
#include "desktop/app/AppPaths.h"
#include "desktop/app/ServiceProvider.h"

class QObject;

namespace tavlin {

class AppUpdater;
class HttpClient;
class HttpMessageHandler;
class ILocalStorageService;
class INetworkChanges;
class ISecretStore;
class NoticeBoard;

// The composition root: where the application keeps its files, which server it talks to, and how
// every shared client service is made. One per process, built on first use of Current(); tests
// make their own over a temporary folder.
class AppServices {
public:
    struct Options {
        QString DataRoot;                   // the application-data folder itself ("…/Tavlin")
        std::string ApiBase;                // taken unchanged
        std::string AppVersion;             // informational version, "1.2.3+abc"
        std::shared_ptr<ILogSink> LogSink;  // where every service logs; nothing logs without one
        // Stand-ins for tests and benchmarks: the global key-value store (else the data folder's
        // database) and where the sign-in keeps its secrets (else the system keychain).
        std::shared_ptr<ILocalStorageService> KeyValueStore = nullptr;
        std::shared_ptr<ISecretStore> Secrets = nullptr;
        // How the connection monitor tells that the internet is there (tests point it at this machine).
        ConnectionProbes::Options Probes = {};
        // The updater's program folder (else the running program's) and release key (else the built-in
        // one), for tests that lay out an installed copy in a temporary folder.
        QString UpdaterProgramFolder = QString();
        QByteArray UpdaterPublicKey = QByteArray();
    };

    explicit AppServices(Options options);
    ~AppServices();
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    // The process's composition root, built on first use from the environment and the user's
    // application-data folder. Install replaces it before first use (the program's entry does).
    static AppServices& Current();
    static void Install(std::unique_ptr<AppServices> services);

    // The service registered for T, or nothing when T is not registered.
    template <typename T>
    std::shared_ptr<T> Get() {
        return services_.Get<T>();
    }

    const std::string& ApiBase() const { return options_.ApiBase; }
    const ClientAgent& Agent() const { return agent_; }
    const std::string& AppVersion() const { return options_.AppVersion; }
    const AppPaths& Paths() const { return paths_; }
    std::string HostSlug() const { return AppPaths::HostSlug(options_.ApiBase); }
    ILocalStorageService& KeyValueStore() const { return *keyValueStore_; }
    const std::shared_ptr<ILocalStorageService>& SharedKeyValueStore() const { return keyValueStore_; }
    const std::shared_ptr<ILogSink>& LogSink() const { return options_.LogSink; }
    ServiceProvider& Services() { return services_; }
    // The notice board over the global store; read directly, not through the provider.
    NoticeBoard& Notices() const { return *notices_; }
    // The one updater, made on first read. Read on the UI thread only, so making it takes no lock.
    AppUpdater& Updater();
    // The last `count` lines of the application's rolling log files, oldest first; empty without logs.
    // Reads the files (safe on any thread); a file that cannot be read throws std::system_error.
    QStringList ReadRecentLogLines(int count) const;
    // A logger for the category, writing where every service writes.
    Logger LoggerFor(std::string category) const { return Logger(options_.LogSink, std::move(category)); }

    // The version of this build: the project version, with the source revision after "+" when the
    // build knows it.
    static std::string BuildVersion();
    // Adds the agent's text to the client's User-Agent, unless it is not a valid product token.
    void ApplyClientAgent(HttpClient& client) const;

private:
    void Build();
    // The network-change notifications the monitors share, made on first use.
    INetworkChanges& NetworkChanges();

    Options options_;
    AppPaths paths_;
    ClientAgent agent_;
    std::shared_ptr<ILocalStorageService> keyValueStore_;
    std::shared_ptr<NoticeBoard> notices_;
    ServiceProvider services_;
    std::once_flag apiChainOnce_;
    std::shared_ptr<HttpMessageHandler> apiChain_;
    std::once_flag networkOnce_;
    std::unique_ptr<INetworkChanges> network_;
    std::unique_ptr<AppUpdater> updater_;
};

}  // namespace tavlin
