/*
 * Composes the application: it registers a factory for each service and hands the factories what
 * they share, such as the settings, the key-value store, the loggers and the paths. Current builds
 * one instance on first use, unless Install has put another in its place. The factories look up
 * their dependencies when they run, so a service may be registered before those it needs. They
 * capture this object, so no service may be looked up after it is gone. Shared services are passed
 * on by reference, while an API client, made anew for each lookup, needs an owner.
 */
#include "desktop/app/AppServices.h"

#include <filesystem>
#include <mutex>

#include "client_core/account/AccountDataScope.h"
#include "client_core/account/AccountDbPath.h"
#include "client_core/account/NoticeBoard.h"
#include "client_core/account/WatchlistService.h"
#include "client_core/account/sync/SyncService.h"
#include "client_core/api/ITavlinApiService.h"
#include "client_core/api/TavlinApiService.h"
#include "client_core/api/TavlinApiSettings.h"
#include "client_core/auth/AuthHeaderHandler.h"
#include "client_core/auth/AuthSession.h"
#include "client_core/auth/KeychainSecretStore.h"
#include "client_core/auth/RefreshTokenStore.h"
#include "client_core/candles/CandleLoader.h"
#include "client_core/candles/CoinCandleLibrary.h"
#include "client_core/candles/CoinCandleStore.h"
#include "client_core/candles/CoinCandleSync.h"
#include "client_core/http/ApiHttpHandler.h"
#include "client_core/http/HttpClient.h"
#include "client_core/hubs/CandleHubService.h"
#include "client_core/hubs/HubSessionFromAuth.h"
#include "client_core/hubs/TickerStreamService.h"
#include "client_core/hubs/UserHubService.h"
#include "client_core/icons/CoinIconService.h"
#include "client_core/monitors/ConnectionMonitor.h"
#include "client_core/monitors/ConnectionProbes.h"
#include "client_core/monitors/LiveDataMonitor.h"
#include "client_core/monitors/SystemNetworkChanges.h"
#include "client_core/research/ResearchJobClient.h"
#include "client_core/storage/SqliteKeyValueStore.h"
#include "desktop/app/ApiBase.h"
#include "desktop/app/LogSetup.h"
#include "desktop/logging/RecentLogLines.h"
#include "desktop/updater/AppUpdater.h"

#ifndef TAVLIN_VERSION
#define TAVLIN_VERSION "0.0.0"
#endif

namespace tavlin {

namespace {

std::unique_ptr<AppServices>& Slot() {
    static std::unique_ptr<AppServices> current;
    return current;
}

// Current and Install take this mutex before they first touch the slot, so it is constructed
// earlier and, at exit, destroyed later than the slot.
std::mutex& SlotMutex() {
    static std::mutex mutex;
    return mutex;
}

// A header value the network stack sends as it is: printable ASCII only.
bool IsProductText(const std::string& text) {
    if (text.empty()) {
        return false;
    }
    // This turns down line breaks, which would end the header early, and each byte of a non-ASCII
    // UTF-8 character.
    for (const unsigned char c : text) {
        if (c < 0x20 || c > 0x7E) {
            return false;
        }
    }
    return true;
}

// A service that keeps a reference to an API client: the result owns the client too, so that the
// reference lives as long as the service.
template <typename T, typename Make>
std::shared_ptr<T> Owning(std::shared_ptr<ITavlinApiService> api, Make make) {
    // Members are destroyed in reverse order, so the service goes before the client it refers to.
    // Swapping the two would leave the service's destructor with a dangling reference.
    struct Holder {
        std::shared_ptr<ITavlinApiService> Api;
        std::unique_ptr<T> Service;
    };
    auto holder = std::make_shared<Holder>();
    holder->Api = std::move(api);
    holder->Service = make(*holder->Api);
    T* service = holder->Service.get();
    // The result points at the service but shares ownership of the holder, so the last copy to go
    // releases both. The raw pointer is taken beforehand because the holder is moved from here.
    return std::shared_ptr<T>(std::move(holder), service);
}

}  // namespace

// The paths and the agent are initialised from options_, not from the moved-from parameter, so
// options_ must stay declared before them in the class.
AppServices::AppServices(Options options)
    : options_(std::move(options)),
      paths_(options_.DataRoot, options_.ApiBase),
      agent_(ClientAgent::ForThisMachine(options_.AppVersion)) {
    // A store given in the options replaces the database. Otherwise KeyValueDbPath creates the
    // data folder before the store gets the file's path.
    keyValueStore_ = options_.KeyValueStore
                         ? options_.KeyValueStore
                         : std::make_shared<SqliteKeyValueStore>(paths_.KeyValueDbPath().toStdString(), "kv");
    notices_ = std::make_shared<NoticeBoard>(*keyValueStore_);
    Build();
}

AppServices::~AppServices() {
    // The monitors let go of the hubs and the network notifications they follow while those still exist:
    // the services go in no particular order.
    if (const auto liveData = services_.IfMade<ILiveDataMonitor>()) liveData->Dispose();
    // This one goes second because the live data monitor was built with a reference to it.
    if (const auto connection = services_.IfMade<IConnectionMonitor>()) connection->Dispose();
}

// The lock is held for the whole construction, so two first callers get the same instance. The
// mutex isn't recursive: a constructor that called back into Current would deadlock. The returned
// reference outlives the lock and stays valid only until Install replaces the instance.
AppServices& AppServices::Current() {
    std::lock_guard lock(SlotMutex());
    auto& slot = Slot();
    if (!slot) {
        const std::string apiBase = ApiBase::FromEnvironment();
        // These paths only locate the log folder. The instance builds its own from the same root
        // and base, so both agree.
        const AppPaths paths(AppPaths::DefaultDataRoot(), apiBase);
        // The log exists before any service, so that the first one created can already write to it.
        auto log = LogSetup::CreatePipeline(paths.LogsDir().toStdString());
        slot = std::make_unique<AppServices>(
            Options{AppPaths::DefaultDataRoot(), apiBase, BuildVersion(), log, nullptr, nullptr, {}});
    }
    return *slot;
}

// Replacing destroys the previous instance while the lock is held, so its destructor must not call
// Current. Installing null empties the slot, and the next Current builds the default again.
void AppServices::Install(std::unique_ptr<AppServices> services) {
    std::lock_guard lock(SlotMutex());
    Slot() = std::move(services);
}

std::string AppServices::BuildVersion() { return TAVLIN_VERSION; }

QStringList AppServices::ReadRecentLogLines(int count) const {
    QStringList lines;
    // A negative count has to stop here: cast to size_t, -1 would ask for the largest possible
    // number of lines.
    if (count <= 0) return lines;
    const std::filesystem::path folder = paths_.LogsDir().toStdString();
    for (const std::string& line : RecentLogLines(folder, static_cast<std::size_t>(count))) {
        lines << QString::fromStdString(line);
    }
    return lines;
}

// Made on first use without a lock, unlike the network watcher below, so first calls must not come
// from two threads at once.
AppUpdater& AppServices::Updater() {
    if (!updater_) {
        updater_ = std::make_unique<AppUpdater>(LoggerFor("AppUpdater"), QString::fromStdString(options_.AppVersion),
                                                options_.UpdaterProgramFolder, options_.UpdaterPublicKey);
    }
    return *updater_;
}

// If the agent text contains a character a header can't carry, the client keeps the header it
// would have without this call.
void AppServices::ApplyClientAgent(HttpClient& client) const {
    const std::string text = agent_.ToString();
    if (IsProductText(text)) {
        client.SetDefaultHeader("User-Agent", QByteArray::fromStdString(text));
    }
}

void AppServices::Build() {
    // In the order of the composition table; shared services are made on first lookup and live for
    // the whole run, per-lookup ones are made again for every caller.
    auto settings = std::make_shared<TavlinApiSettings>(TavlinApiSettings{options_.ApiBase});
    services_.RegisterInstance<TavlinApiSettings>(settings);
    services_.RegisterInstance<ILocalStorageService>(keyValueStore_);
    // The account data is a shared service that lives for the whole run, so the watchlist can hold
    // a plain reference to it.
    services_.Register<IWatchlistService>(ServiceLifetime::Shared, [this](ServiceProvider& provider) {
        return std::make_shared<WatchlistService>(*provider.Get<IAccountData>(), LoggerFor("WatchlistService"));
    });

    // The authorisation stage is itself built from this session, so a session that sent its
    // requests through that stage would need itself to be created.
    services_.Register<IAuthSession>(ServiceLifetime::Shared, [this](ServiceProvider&) {
        // The session has a client of its own, without the authorisation stage, with the default
        // time limit.
        HttpClient http(ApiHttpHandler::Create());
        http.SetBaseAddress(QUrl(QString::fromStdString(options_.ApiBase)));
        ApplyClientAgent(http);
        // The API base is part of the key, so signing in to one server doesn't overwrite the
        // refresh token of another.
        auto tokens = std::make_shared<RefreshTokenStore>(
            options_.Secrets ? options_.Secrets : std::make_shared<KeychainSecretStore>(QStringLiteral("Tavlin")),
            std::string(RefreshTokenStore::SettingsKey) + "::" + options_.ApiBase, keyValueStore_,
            LoggerFor("RefreshTokenStore"));
        return std::make_shared<AuthSession>(std::move(http), std::move(tokens), LoggerFor("AuthSession"));
    });
    // Each lookup gives a fresh handler, because whoever takes one sets its inner handler and must
    // not change somebody else's chain.
    services_.Register<AuthHeaderHandler>(ServiceLifetime::PerLookup, [](ServiceProvider& provider) {
        return std::make_shared<AuthHeaderHandler>(provider.Get<IAuthSession>());
    });
    // One pooled chain (authorisation in front of the sockets) under every API client.
    services_.Register<ITavlinApiService>(ServiceLifetime::PerLookup, [this, settings](ServiceProvider& provider) {
        // API clients can be made on several threads, but the chain is built once and stored only
        // when it is complete. If building it throws, the next lookup tries again.
        std::call_once(apiChainOnce_, [&] {
            auto chain = provider.Get<AuthHeaderHandler>();
            chain->SetInnerHandler(ApiHttpHandler::Create());
            apiChain_ = chain;
        });
        // The client object is new for each service, while the chain below it, with its
        // connections, is shared.
        HttpClient http(apiChain_);
        ApplyClientAgent(http);
        return std::make_shared<TavlinApiService>(std::move(http), settings, LoggerFor("TavlinApiService"));
    });

    const QString apiBase = QString::fromStdString(options_.ApiBase);
    // The base is captured by value, because the local variable is gone by the time a factory
    // runs.
    services_.Register<ICandleHubService>(ServiceLifetime::Shared, [this, apiBase](ServiceProvider& provider) {
        return std::make_shared<CandleHubService>(apiBase, HubSessionFromAuth(provider.Get<IAuthSession>()),
                                                  LoggerFor("CandleHubService"));
    });
    services_.Register<ITickerStreamService>(ServiceLifetime::Shared, [this, apiBase](ServiceProvider& provider) {
        return std::make_shared<TickerStreamService>(apiBase, HubSessionFromAuth(provider.Get<IAuthSession>()),
                                                     LoggerFor("TickerStreamService"));
    });
    services_.Register<IUserHubService>(ServiceLifetime::Shared, [this, apiBase](ServiceProvider& provider) {
        return std::make_shared<UserHubService>(apiBase, HubSessionFromAuth(provider.Get<IAuthSession>()),
                                                LoggerFor("UserHubService"));
    });

    // The probes get a reference to the settings; the captured shared pointer and the registered
    // instance keep them alive.
    services_.Register<IConnectionProbes>(ServiceLifetime::Shared, [this, settings](ServiceProvider&) {
        return std::make_shared<ConnectionProbes>(*settings, options_.Probes);
    });
    services_.Register<IConnectionMonitor>(ServiceLifetime::Shared, [this, settings](ServiceProvider& provider) {
        return std::make_shared<ConnectionMonitor>(*provider.Get<IConnectionProbes>(), *provider.Get<IUserHubService>(),
                                                   *settings, LoggerFor("ConnectionMonitor"), &NetworkChanges());
    });
    // The first lookup of this monitor also creates the hubs and the connection monitor if nothing
    // has asked for them yet.
    services_.Register<ILiveDataMonitor>(ServiceLifetime::Shared, [this](ServiceProvider& provider) {
        return std::make_shared<LiveDataMonitor>(
            *provider.Get<ICandleHubService>(), *provider.Get<ITickerStreamService>(), *provider.Get<IUserHubService>(),
            *provider.Get<IConnectionMonitor>(), LoggerFor("LiveDataMonitor"), &NetworkChanges());
    });
    services_.Register<IAccountData>(ServiceLifetime::Shared, [this](ServiceProvider& provider) {
        return std::make_shared<AccountDataScope>(
            *provider.Get<IAuthSession>(),
            [this](const Uuid& accountId) {
                // The path is worked out each time the scope asks for an account's file, and
                // AppDataDir makes sure the folder exists at that moment.
                return AccountDbPath::For(paths_.AppDataDir().toStdString(), options_.ApiBase, accountId);
            },
            LoggerFor("AccountDataScope"));
    });
    services_.Register<ISyncService>(ServiceLifetime::Shared, [this](ServiceProvider& provider) {
        auto sync = std::make_shared<SyncService>(*provider.Get<IAccountData>(), provider.Get<ITavlinApiService>(),
                                                  LoggerFor("SyncService"));
        // The server says it holds something new for this account.
        std::weak_ptr<SyncService> weak = sync;
        // The hub's subscription holds only a weak pointer, so it doesn't keep the sync service
        // alive. A message that arrives after the service is gone is dropped, and one being
        // handled keeps it alive until the call returns.
        provider.Get<IUserHubService>()->SyncChanged.Subscribe([weak] {
            if (const auto live = weak.lock()) {
                live->OnServerSyncChanged();
            }
        });
        return sync;
    });

    services_.Register<IResearchJobClient>(ServiceLifetime::Shared, [](ServiceProvider& provider) {
        // The API client is handed over as a shared pointer, since nothing else would keep it; the
        // hub is shared and can be passed by reference.
        return std::make_shared<ResearchJobClient>(provider.Get<ITavlinApiService>(), *provider.Get<IUserHubService>());
    });
    services_.Register<ICoinIconService>(ServiceLifetime::Shared, [this](ServiceProvider& provider) {
        return std::make_shared<CoinIconService>(paths_.CoinIconDbPath().toStdString(),
                                                 provider.Get<ITavlinApiService>(), LoggerFor("CoinIconService"));
    });
    services_.Register<ICoinCandleStore>(ServiceLifetime::Shared, [this](ServiceProvider&) {
        // The same file CoinCandleStore::DefaultPath names, inside this composition root's data folder.
        return std::make_shared<CoinCandleStore>(paths_.CandleStorePath().toStdString(), LoggerFor("CoinCandleStore"));
    });
    services_.Register<CoinCandleSync>(ServiceLifetime::Shared, [this](ServiceProvider& provider) {
        // CoinCandleSync takes its client by reference, and a per-lookup client would be destroyed
        // when this factory returns. Owning ties the two together. The inner lambda may capture by
        // reference because it runs before Owning returns.
        return Owning<CoinCandleSync>(provider.Get<ITavlinApiService>(), [&](ITavlinApiService& api) {
            return std::make_unique<CoinCandleSync>(api, *provider.Get<ICoinCandleStore>(),
                                                    LoggerFor("CoinCandleSync"));
        });
    });
    services_.Register<CoinCandleLibrary>(ServiceLifetime::Shared, [this](ServiceProvider& provider) {
        return std::make_shared<CoinCandleLibrary>(*provider.Get<ICoinCandleStore>(), *provider.Get<CoinCandleSync>(),
                                                   LoggerFor("CoinCandleLibrary"));
    });
    services_.Register<ICandleLoader>(ServiceLifetime::Shared, [this](ServiceProvider& provider) {
        // The loader has an API client of its own, apart from the one CoinCandleSync uses, though
        // both send through the same chain.
        return Owning<ICandleLoader>(provider.Get<ITavlinApiService>(), [&](ITavlinApiService& api) {
            return std::make_unique<CandleLoader>(*provider.Get<CoinCandleLibrary>(), api, LoggerFor("CandleLoader"));
        });
    });
}

INetworkChanges& AppServices::NetworkChanges() {
    // Both monitors get this one watcher, made when the first of them is created. This object owns
    // it and the monitors hold only a pointer, so the destructor disposes them first.
    std::call_once(networkOnce_, [this] { network_ = std::make_unique<SystemNetworkChanges>(); });
    return *network_;
}

}  // namespace tavlin
