#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

#include "api_contracts/registry/ApiJsonContext.h"
#include "backtesting/strategy/model/StrategyMapper.h"
#include "client_core/account/IAccountData.h"
#include "client_core/account/SavedItemStore.h"
#include "client_core/auth/IAuthSession.h"
#include "desktop/Views/MainWindow/features/shell/WindowLayoutStore.h"
#include "devserver/DevServer.h"
#include "devserver/http/HttpServer.h"
#include "devserver/http/ScriptedResponse.h"
#include "devserver/hubs/HubServer.h"
#include "devserver/market/SyntheticMarket.h"
#include "tavlin_testing/InMemoryLocalStorage.h"
#include "tests/desktop/Views/WindowHarness.h"
#include "tests/desktop/Views/features/strategy/StrategySamples.h"
#include "testserver/RunTask.h"

namespace tavlin::testing {
namespace {

using namespace std::chrono_literals;
using devserver::DevServer;

constexpr const char* OtherEmail = "other@tavlin.localhost";

// A quiet development server holding a second ready account.
DevServer& TwoAccountServer() {
    static auto* server = [] {
        devserver::DevServerSettings settings = QuietDevServer();
        settings.Accounts.push_back({OtherEmail, DevServer::DevAccountPassword, "Other", true, ""});
        return new DevServer(settings);
    }();
    return *server;
}

template <class Predicate>
bool Until(Predicate done, std::chrono::milliseconds limit = 10s) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limit.count()) QApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// A switch of the signed-in account while a save waits for its name, with the next account's data held
// back (its ticker list answers late): nothing reaches the next account's items.
TEST(StrategyLibraryAccountsTest, AnAccountSwitchDuringASaveWritesNothingIntoTheNextAccount) {
    InMemoryLocalStorage settings;
    DevServer& server = TwoAccountServer();
    WindowServices services(settings, WindowServices::Setup{server.BaseUrl().toStdString()});
    std::unique_ptr<MainWindow> window = StartedWindow(services);
    MainWindow& w = *window;
    IAccountData& accounts = *services.Services().Get<IAccountData>();
    IAuthSession& session = *services.Services().Get<IAuthSession>();
    ASSERT_TRUE(Until([&] { return w.AccountData().ShownAccountId().has_value(); }));
    const Uuid first = *accounts.AccountId();

    // The first account holds one strategy, loaded in the builder.
    SavedItemStore::SaveStrategies(*accounts.Store(), {Saved("Alpha", "id-alpha")});
    w.SavedStrategies().ReloadStrategies();
    RunTask(w.StrategyLoads().LoadStrategyAsync(w.SavedStrategies().Strategies()[0], true));
    ASSERT_EQ(w.SavedStrategies().LoadedStrategy()->Id, "id-alpha");

    // A save asks for its name; meanwhile the other account signs in, its tickers answering late.
    w.OnSaveStrategy(nullptr);
    ASSERT_TRUE(Until([&] { return w.Dialogs().OpenDialogCount() == 1; }));
    devserver::ScriptedResponse late =
        devserver::ScriptedResponse::Json(QByteArray::fromStdString(ApiJsonContext::Write(server.Market().Tickers())));
    late.Delay = 800ms;
    server.Http().Route("GET", "/api/tickers").RespondOnce(late);
    RunTask(session.LoginAsync(OtherEmail, DevServer::DevAccountPassword));
    ASSERT_TRUE(Until([&] { return accounts.AccountId() && *accounts.AccountId() != first; }));
    const Uuid second = *accounts.AccountId();
    ASSERT_TRUE(Until([&] { return w.AccountData().AccountSwitching() || w.AccountData().AccountEpoch() >= 2; }));

    // The prompt is answered while the other account's list is not read yet: nothing is stored...
    QWidget* prompt = nullptr;
    for (QWidget* overlay : w.findChildren<QWidget*>(QStringLiteral("ModalOverlay"))) {
        if (overlay->isVisible() && overlay->findChild<QLineEdit*>(QStringLiteral("NamePromptBox"))) prompt = overlay;
    }
    if (prompt != nullptr) {
        prompt->findChild<QLineEdit*>(QStringLiteral("NamePromptBox"))->setText(QStringLiteral("Beta"));
        prompt->findChild<QPushButton*>(QStringLiteral("DialogConfirm"))->click();
    }
    QApplication::processEvents();
    // ...and a list written before the other account's was read writes nothing either.
    w.SavedStrategies().PersistStrategies();
    EXPECT_TRUE(SavedItemStore::LoadStrategies(*accounts.Store()).empty());

    // Once the other account's data is in, its list is its own: empty.
    ASSERT_TRUE(Until([&] { return w.AccountData().ShownAccountId() == std::optional<Uuid>(second); }));
    EXPECT_TRUE(w.SavedStrategies().Strategies().empty());
    EXPECT_FALSE(w.SavedStrategies().LoadedStrategy().has_value()) << "the switch clears the drawer";
    EXPECT_TRUE(SavedItemStore::LoadStrategies(*accounts.Store()).empty());
    WindowLayoutStore layout(settings, server.BaseUrl().toStdString());
    EXPECT_EQ(layout.ReadLoadedStrategy(second), std::nullopt);

    // Back on the first account, its list is as it was.
    RunTask(session.LoginAsync(DevServer::DevAccountEmail, DevServer::DevAccountPassword));
    ASSERT_TRUE(Until([&] { return w.AccountData().ShownAccountId() == std::optional<Uuid>(first); }));
    const std::vector<SavedStrategy> kept = SavedItemStore::LoadStrategies(*accounts.Store());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].Name, "Alpha");
    window.reset();
    QApplication::processEvents();
}

}  // namespace
}  // namespace tavlin::testing
