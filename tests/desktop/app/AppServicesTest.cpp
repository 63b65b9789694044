/*
 * Builds the application's composition root over a temporary data folder and checks what it hands
 * out: which services exist, in what order and with what lifetime, and which key-value store they
 * share. The options carry the folder, the server address and the version, and the address also
 * picks the database file. The last tests cover taking the root down while work is still queued
 * and giving it a ready-made store.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <iterator>
#include <typeindex>

#include "client_core/account/IAccountData.h"
#include "client_core/account/IWatchlistService.h"
#include "client_core/account/sync/ISyncService.h"
#include "client_core/api/ITavlinApiService.h"
#include "client_core/api/TavlinApiSettings.h"
#include "client_core/auth/AuthHeaderHandler.h"
#include "client_core/auth/IAuthSession.h"
#include "client_core/candles/CoinCandleLibrary.h"
#include "client_core/candles/CoinCandleSync.h"
#include "client_core/candles/ICandleLoader.h"
#include "client_core/candles/ICoinCandleStore.h"
#include "client_core/hubs/ICandleHubService.h"
#include "client_core/hubs/ITickerStreamService.h"
#include "client_core/hubs/IUserHubService.h"
#include "client_core/icons/ICoinIconService.h"
#include "client_core/monitors/IConnectionMonitor.h"
#include "client_core/monitors/IConnectionProbes.h"
#include "client_core/monitors/ILiveDataMonitor.h"
#include "client_core/research/IResearchJobClient.h"
#include "client_core/storage/ILocalStorageService.h"
#include "desktop/app/AppServices.h"
#include "desktop/updater/AppUpdater.h"
#include "tavlin_testing/InMemoryLocalStorage.h"

namespace tavlin::testing {
namespace {

// A type local to this file, so the container cannot know it; looking it up must give null and not
// fail.
struct NeverRegistered {};

// Runs the event loop for about the given time, in passes of at most 5 ms so that the clock is
// checked often. With 0 the condition fails at once and no event is processed.
void Pump(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

class AppServicesTest : public ::testing::Test {
protected:
    // The version carries a "+abc" suffix so that the agent test can see it cut off. A test that
    // needs other options changes the returned value before building the services.
    AppServices::Options OptionsFor(const std::string& apiBase) const {
        return {QDir(temp.path()).filePath("Tavlin"), apiBase, "1.2.3+abc", nullptr, nullptr, nullptr};
    }
    // A fixture member, so it outlives the services made in a test body and the folder is removed
    // after their databases are closed.
    QTemporaryDir temp;
};

TEST_F(AppServicesTest, OpensTheGlobalStoreNamedByTheServerAndSharesIt) {
    AppServices services(OptionsFor("http://localhost:5001"));
    // Checked before any lookup: the constructor itself opens the store.
    EXPECT_TRUE(QFileInfo(QDir(temp.path()).filePath("Tavlin/tavlin-http_localhost_5001.db")).isFile());
    EXPECT_EQ(services.HostSlug(), "http_localhost_5001");
    // Compares addresses, so the service and the accessor must be the same object and not two
    // stores over one file.
    EXPECT_EQ(services.Get<ILocalStorageService>().get(), &services.KeyValueStore());
    services.KeyValueStore().Set("ui_theme", std::string("Light"));
    EXPECT_EQ(services.Get<ILocalStorageService>()->Get("ui_theme", ""), "Light");
    EXPECT_EQ(services.Get<TavlinApiSettings>()->BaseUrl, "http://localhost:5001");
}

TEST_F(AppServicesTest, EveryLookupOfTheApiClientGivesANewOneAndUnknownTypesGiveNothing) {
    AppServices services(OptionsFor("http://127.0.0.1:5080"));
    // Both pointers are held at once; otherwise the second client could land on the freed address
    // of the first and look like the same one.
    const auto a = services.Get<ITavlinApiService>();
    const auto b = services.Get<ITavlinApiService>();
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(services.Get<NeverRegistered>(), nullptr);
}

// Pins the order as well as the lifetimes, so a newly registered service needs a row at its own
// place here. Only the header handler and the API client are made anew for each lookup.
TEST_F(AppServicesTest, RegistersTheServicesInTableOrderWithTheirLifetimes) {
    AppServices services(OptionsFor("http://127.0.0.1:5080"));
    struct Row {
        std::type_index Type;
        ServiceLifetime Lifetime;
    };
    const Row table[] = {
        {typeid(TavlinApiSettings), ServiceLifetime::Shared},
        {typeid(ILocalStorageService), ServiceLifetime::Shared},
        {typeid(IWatchlistService), ServiceLifetime::Shared},
        {typeid(IAuthSession), ServiceLifetime::Shared},
        {typeid(AuthHeaderHandler), ServiceLifetime::PerLookup},
        {typeid(ITavlinApiService), ServiceLifetime::PerLookup},
        {typeid(ICandleHubService), ServiceLifetime::Shared},
        {typeid(ITickerStreamService), ServiceLifetime::Shared},
        {typeid(IUserHubService), ServiceLifetime::Shared},
        {typeid(IConnectionProbes), ServiceLifetime::Shared},
        {typeid(IConnectionMonitor), ServiceLifetime::Shared},
        {typeid(ILiveDataMonitor), ServiceLifetime::Shared},
        {typeid(IAccountData), ServiceLifetime::Shared},
        {typeid(ISyncService), ServiceLifetime::Shared},
        {typeid(IResearchJobClient), ServiceLifetime::Shared},
        {typeid(ICoinIconService), ServiceLifetime::Shared},
        {typeid(ICoinCandleStore), ServiceLifetime::Shared},
        {typeid(CoinCandleSync), ServiceLifetime::Shared},
        {typeid(CoinCandleLibrary), ServiceLifetime::Shared},
        {typeid(ICandleLoader), ServiceLifetime::Shared},
    };
    const auto registered = services.Services().RegisteredTypes();
    // Stops the test on a different count, because the loop indexes both lists with the same
    // number.
    ASSERT_EQ(registered.size(), std::size(table));
    for (std::size_t i = 0; i < std::size(table); ++i) {
        EXPECT_EQ(registered[i], table[i].Type) << i;
        EXPECT_EQ(services.Services().LifetimeOf(table[i].Type), table[i].Lifetime) << i;
    }
}

// Looks the services up for real, which also shows that their factories can build them and what
// they depend on; the table test reads the registrations alone.
TEST_F(AppServicesTest, SharedServicesAreMadeOnceAndTheHeaderHandlerForEachUse) {
    AppServices services(OptionsFor("http://127.0.0.1:5080"));
    EXPECT_EQ(services.Get<IAuthSession>(), services.Get<IAuthSession>());
    EXPECT_NE(services.Get<AuthHeaderHandler>(), services.Get<AuthHeaderHandler>());
    EXPECT_EQ(services.Get<ILiveDataMonitor>(), services.Get<ILiveDataMonitor>());
    EXPECT_EQ(services.Get<IUserHubService>(), services.Get<IUserHubService>());
    EXPECT_NE(services.Get<IResearchJobClient>(), nullptr);
    EXPECT_NE(services.Get<ICoinIconService>(), nullptr);
    EXPECT_EQ(services.Get<IAccountData>(), services.Get<IAccountData>());
    EXPECT_NE(services.Get<IWatchlistService>(), nullptr);
    EXPECT_NE(services.Get<ISyncService>(), nullptr);
    // The data folder is new, so there is no stored session to pick up.
    EXPECT_FALSE(services.Get<IAuthSession>()->IsSignedIn());
    // One updater for the run; a test build runs from its build folder, so it is not an installed copy.
    EXPECT_EQ(&services.Updater(), &services.Updater());
    EXPECT_FALSE(services.Updater().IsInstalled());
}

TEST_F(AppServicesTest, TheAgentCarriesTheVersionBeforeThePlus) {
    AppServices services(OptionsFor("http://localhost:5001"));
    // "1.2.3+abc" is cut at the plus for the agent, while AppVersion() keeps the whole text.
    EXPECT_EQ(services.Agent().Version(), std::optional<std::string>("1.2.3"));
    EXPECT_EQ(services.AppVersion(), "1.2.3+abc");
    EXPECT_EQ(services.Agent().Arch(), std::optional<std::string>("Intel"));
}

// Both roots are open at the same time on one data folder, and only the slug in the file name
// keeps the key written through the first out of the second.
TEST_F(AppServicesTest, TwoServersKeepSeparateStoresOnOneMachine) {
    AppServices first(OptionsFor("http://localhost:5001"));
    AppServices second(OptionsFor("https://api.example.com"));
    first.KeyValueStore().Set("k", std::string("first"));
    EXPECT_EQ(second.KeyValueStore().Get("k", "none"), "none");
}

// The candle library's queue runs from its first lookup on; the composition root may go at any moment
// of it, and what the queue waited on resumes later into nothing of it (ASan sees any touch).
TEST_F(AppServicesTest, GoesCleanlyWhileTheCandleLibrarysQueueRuns) {
    // 0 destroys the services right after the lookup, before the event loop has had a turn; 150
    // lets the queue get under way first.
    for (const int ranMs : {0, 150}) {
        SCOPED_TRACE(ranMs);
        {
            AppServices services(OptionsFor("http://127.0.0.1:9"));
            // The lookup is what starts the queue, so without it there would be nothing running to
            // take down.
            ASSERT_NE(services.Get<ICandleLoader>(), nullptr);
            Pump(ranMs);
        }
        // Runs the loop again after the services are gone, so that late resumptions happen inside
        // the test where a touch of freed memory would show.
        Pump(150);
    }
}

TEST_F(AppServicesTest, AGivenKeyValueStoreIsTheOneEveryServiceShares) {
    auto store = std::make_shared<InMemoryLocalStorage>();
    auto options = OptionsFor("http://127.0.0.1:9");
    // Must be set before the services are built, as the store is chosen on construction.
    options.KeyValueStore = store;
    AppServices services(std::move(options));
    EXPECT_EQ(&services.KeyValueStore(), store.get());
    EXPECT_EQ(services.Get<ILocalStorageService>(), store);
    // Nothing of the data folder's own store was opened.
    EXPECT_FALSE(QFileInfo(QDir(temp.path()).filePath("Tavlin/tavlin-http_127.0.0.1_9.db")).exists());
}

}  // namespace
}  // namespace tavlin::testing
