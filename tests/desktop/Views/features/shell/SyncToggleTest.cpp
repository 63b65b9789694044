// The synchronisation switch over the development server: code that sets it starts nothing, a user's
// change says how it went, and a removal that cannot reach the server leaves the switch on.
#include "desktop/Views/MainWindow/features/shell/SyncToggle.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "client_core/account/sync/ISyncService.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/theme/ThemeManager.h"
#include "tavlin_testing/InMemoryLocalStorage.h"
#include "tests/desktop/Views/WindowHarness.h"

namespace tavlin::testing {
namespace {

// The window starts its monitors, the user hub and the synchronisation.
WindowServices::Setup Live(WindowServices::Setup setup) {
    setup.LiveServices = true;
    return setup;
}

class SyncToggleTest : public ::testing::Test {
protected:
    void SetUp() override { ThemeManager::ResetToDefaults(); }
    void TearDown() override { ThemeManager::ResetToDefaults(); }

    static bool WaitForLine(MainWindow& window, const QString& text, int limitMs = 15000) {
        return QTest::qWaitFor([&] { return window.SyncStatusText->text() == text; }, limitMs);
    }

    InMemoryLocalStorage store;
};

TEST_F(SyncToggleTest, SettingTheSwitchFromCodeNeverStartsAChange) {
    auto server = std::make_unique<devserver::DevServer>(QuietDevServer());
    auto window = OwnedWindow(store, Live({server->BaseUrl().toStdString()}));
    ISyncService& sync = *window->Services().Get<ISyncService>();
    EXPECT_FALSE(window->SyncStrategiesToggle->isChecked());
    EXPECT_TRUE(window->SyncStatusText->isHidden());
    // A theme change rebuilds the settings and sets the switch again.
    window->Settings().SetThemeMode(QStringLiteral("Light"));
    window->Sync().RenderSyncStatus();
    QApplication::processEvents();
    EXPECT_TRUE(window->SyncStrategiesToggle->isEnabled());
    EXPECT_FALSE(sync.SyncStrategiesAndPortfolios());
    EXPECT_TRUE(window->SyncStatusText->text().isEmpty());
    window.reset();
}

TEST_F(SyncToggleTest, TurningOnBacksUpThenTurningOffWhileTheServerIsDownPutsTheSwitchBack) {
    auto server = std::make_unique<devserver::DevServer>(QuietDevServer());
    auto window = OwnedWindow(store, Live({server->BaseUrl().toStdString()}));
    ISyncService& sync = *window->Services().Get<ISyncService>();

    window->SyncStrategiesToggle->click();
    EXPECT_FALSE(window->SyncStrategiesToggle->isEnabled());
    EXPECT_EQ(window->SyncStatusText->text(), "Backing up…");
    EXPECT_TRUE(window->SyncStatusText->isVisibleTo(window->SyncStatusText->parentWidget()));
    ASSERT_TRUE(WaitForLine(*window, "Backed up to your account."));
    EXPECT_TRUE(window->SyncStrategiesToggle->isEnabled());
    EXPECT_TRUE(window->SyncStrategiesToggle->isChecked());
    EXPECT_TRUE(sync.SyncStrategiesAndPortfolios());
    // The next regular rendering shows when it last synced.
    window->Sync().RenderSyncStatus();
    EXPECT_TRUE(window->SyncStatusText->text().startsWith("Last synced "))
        << window->SyncStatusText->text().toStdString();

    server.reset();
    window->SyncStrategiesToggle->click();
    EXPECT_EQ(window->SyncStatusText->text(), "Removing from your account…");
    EXPECT_FALSE(window->SyncStrategiesToggle->isChecked());
    ASSERT_TRUE(WaitForLine(*window, "Couldn't reach Tavlin — try again when you're online.", 30000));
    EXPECT_TRUE(window->SyncStrategiesToggle->isChecked());
    EXPECT_TRUE(window->SyncStrategiesToggle->isEnabled());
    EXPECT_TRUE(sync.SyncStrategiesAndPortfolios());
    window.reset();
}

}  // namespace
}  // namespace tavlin::testing
