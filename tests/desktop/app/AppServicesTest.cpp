#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "client_core/api/ITavlinApiService.h"
#include "client_core/api/TavlinApiSettings.h"
#include "client_core/storage/ILocalStorageService.h"
#include "desktop/app/AppServices.h"

namespace tavlin::testing {
namespace {

struct NeverRegistered {};

class AppServicesTest : public ::testing::Test {
protected:
    AppServices::Options OptionsFor(const std::string& apiBase) const {
        return {QDir(temp.path()).filePath("Tavlin"), apiBase, "1.2.3+abc", nullptr};
    }
    QTemporaryDir temp;
};

TEST_F(AppServicesTest, OpensTheGlobalStoreNamedByTheServerAndSharesIt) {
    AppServices services(OptionsFor("http://localhost:5001"));
    EXPECT_TRUE(QFileInfo(QDir(temp.path()).filePath("Tavlin/tavlin-http_localhost_5001.db")).isFile());
    EXPECT_EQ(services.HostSlug(), "http_localhost_5001");
    EXPECT_EQ(services.Get<ILocalStorageService>().get(), &services.KeyValueStore());
    services.KeyValueStore().Set("ui_theme", std::string("Light"));
    EXPECT_EQ(services.Get<ILocalStorageService>()->Get("ui_theme", ""), "Light");
    EXPECT_EQ(services.Get<TavlinApiSettings>()->BaseUrl, "http://localhost:5001");
}

TEST_F(AppServicesTest, EveryLookupOfTheApiClientGivesANewOneAndUnknownTypesGiveNothing) {
    AppServices services(OptionsFor("http://127.0.0.1:5080"));
    const auto a = services.Get<ITavlinApiService>();
    const auto b = services.Get<ITavlinApiService>();
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(services.Get<NeverRegistered>(), nullptr);
}

TEST_F(AppServicesTest, TheAgentCarriesTheVersionBeforeThePlus) {
    AppServices services(OptionsFor("http://localhost:5001"));
    EXPECT_EQ(services.Agent().Version(), std::optional<std::string>("1.2.3"));
    EXPECT_EQ(services.AppVersion(), "1.2.3+abc");
    EXPECT_EQ(services.Agent().Arch(), std::optional<std::string>("Intel"));
}

TEST_F(AppServicesTest, TwoServersKeepSeparateStoresOnOneMachine) {
    AppServices first(OptionsFor("http://localhost:5001"));
    AppServices second(OptionsFor("https://api.example.com"));
    first.KeyValueStore().Set("k", std::string("first"));
    EXPECT_EQ(second.KeyValueStore().Get("k", "none"), "none");
}

}  // namespace
}  // namespace tavlin::testing
