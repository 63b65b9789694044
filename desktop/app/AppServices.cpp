#include "desktop/app/AppServices.h"

#include <mutex>

#include "client_core/api/ITavlinApiService.h"
#include "client_core/api/TavlinApiService.h"
#include "client_core/api/TavlinApiSettings.h"
#include "client_core/http/ApiHttpHandler.h"
#include "client_core/http/HttpClient.h"
#include "client_core/storage/SqliteKeyValueStore.h"
#include "desktop/app/ApiBase.h"
#include "desktop/logging/LogSetup.h"

#ifndef TAVLIN_VERSION
#define TAVLIN_VERSION "0.0.0"
#endif

namespace tavlin {

namespace {

std::unique_ptr<AppServices>& Slot() {
    static std::unique_ptr<AppServices> current;
    return current;
}

std::mutex& SlotMutex() {
    static std::mutex mutex;
    return mutex;
}

// A header value the network stack sends as it is: printable ASCII only.
bool IsProductText(const std::string& text) {
    if (text.empty()) {
        return false;
    }
    for (const unsigned char c : text) {
        if (c < 0x20 || c > 0x7E) {
            return false;
        }
    }
    return true;
}

}  // namespace

AppServices::AppServices(Options options)
    : options_(std::move(options)),
      paths_(options_.DataRoot, options_.ApiBase),
      agent_(ClientAgent::ForThisMachine(options_.AppVersion)) {
    keyValueStore_ = std::make_shared<SqliteKeyValueStore>(paths_.KeyValueDbPath().toStdString(), "kv");
    Build();
}

AppServices::~AppServices() = default;

AppServices& AppServices::Current() {
    std::lock_guard lock(SlotMutex());
    auto& slot = Slot();
    if (!slot) {
        const std::string apiBase = ApiBase::FromEnvironment();
        const AppPaths paths(AppPaths::DefaultDataRoot(), apiBase);
        // The log exists before any service, so that the first one created can already write to it.
        auto log = LogSetup::CreatePipeline(paths.LogsDir().toStdString());
        slot = std::make_unique<AppServices>(Options{AppPaths::DefaultDataRoot(), apiBase, BuildVersion(), log});
    }
    return *slot;
}

void AppServices::Install(std::unique_ptr<AppServices> services) {
    std::lock_guard lock(SlotMutex());
    Slot() = std::move(services);
}

std::string AppServices::BuildVersion() { return TAVLIN_VERSION; }

void AppServices::ApplyClientAgent(HttpClient& client) const {
    const std::string text = agent_.ToString();
    if (IsProductText(text)) {
        client.SetDefaultHeader("User-Agent", QByteArray::fromStdString(text));
    }
}

void AppServices::Build() {
    // Registered in the order the services depend on one another; shared services are made on
    // first lookup and live for the whole run.
    auto settings = std::make_shared<TavlinApiSettings>(TavlinApiSettings{options_.ApiBase});
    services_.RegisterInstance<TavlinApiSettings>(settings);
    services_.RegisterInstance<ILocalStorageService>(keyValueStore_);

    // Every lookup gets a new API client over the one pooled handler chain.
    auto apiChain = ApiHttpHandler::Create();
    services_.Register<ITavlinApiService>(ServiceLifetime::PerLookup, [this, apiChain, settings](ServiceProvider&) {
        HttpClient http(apiChain);
        ApplyClientAgent(http);
        return std::make_shared<TavlinApiService>(std::move(http), settings, LoggerFor("TavlinApiService"));
    });
}

}  // namespace tavlin
