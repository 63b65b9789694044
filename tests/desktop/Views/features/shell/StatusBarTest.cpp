// The status bar over the real monitors: connected to the development server, the server gone and
// back, no internet, a press that checks at once, and the dot's colour after a theme change.
#include "desktop/Views/MainWindow/features/shell/StatusBar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QUrl>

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

class StatusBarTest : public ::testing::Test {
protected:
    void SetUp() override { ThemeManager::ResetToDefaults(); }
    void TearDown() override { ThemeManager::ResetToDefaults(); }

    static bool WaitForText(MainWindow& window, const QString& text, int limitMs = 15000) {
        return QTest::qWaitFor([&] { return window.StatusText->text() == text; }, limitMs);
    }

    InMemoryLocalStorage store;
};

std::string Tooltip(MainWindow& window) { return window.ConnectionStatus->toolTip().toStdString(); }

TEST_F(StatusBarTest, AConnectedDevelopmentServerIsNamedWithItsPort) {
    auto window = OwnedWindow(store, Live({}));
    ASSERT_TRUE(WaitForText(*window, "Connected"));
    const QUrl base(SharedDevServer().BaseUrl());
    EXPECT_EQ(Tooltip(*window),
              "Connected to 127.0.0.1:" + std::to_string(base.port()) + " (development)\nClick to check again.");
    EXPECT_EQ(window->StatusDot->FillRef().Key(), "AccentGreen");
}

TEST_F(StatusBarTest, AServerThatDoesNotAnswerWhileTheInternetWorksCannotBeReached) {
    auto window = OwnedWindow(store, Live({NobodyListens, false}));
    ASSERT_TRUE(WaitForText(*window, "Can't reach Tavlin"));
    EXPECT_EQ(window->StatusDot->FillRef().Key(), "Amber");
    EXPECT_EQ(Tooltip(*window),
              "Your internet is working, but the Tavlin server (127.0.0.1:9 (development)) isn't responding. Your "
              "work is saved on this device and syncs when the connection is back.\nClick to check again.");
}

TEST_F(StatusBarTest, WithoutTheInternetTheWindowIsOffline) {
    WindowServices::Setup setup{NobodyListens, false};
    setup.InternetPort = 9;
    auto window = OwnedWindow(store, Live(setup));
    ASSERT_TRUE(WaitForText(*window, "Offline"));
    EXPECT_EQ(window->StatusDot->FillRef().Key(), "AccentRed");
}

TEST_F(StatusBarTest, TheServerGoesAwayAndAPressSeesItBackAtOnce) {
    auto server = std::make_unique<devserver::DevServer>(QuietDevServer());
    const quint16 port = server->Port();
    auto window = OwnedWindow(store, Live({server->BaseUrl().toStdString()}));
    ASSERT_TRUE(WaitForText(*window, "Connected"));

    // The server goes; a press looks at once rather than at the next scheduled check.
    server.reset();
    QTest::mouseClick(window->StatusText, Qt::LeftButton);
    ASSERT_TRUE(WaitForText(*window, "Can't reach Tavlin"));

    devserver::DevServerSettings again = QuietDevServer();
    again.Port = port;
    server = std::make_unique<devserver::DevServer>(again);
    // The next scheduled check is 10 s away: only the press makes it now.
    QTest::mouseClick(window->StatusText, Qt::LeftButton);
    ASSERT_TRUE(WaitForText(*window, "Connected", 5000));
    window.reset();
}

TEST_F(StatusBarTest, AfterAThemeChangeTheDotTakesTheNewThemesColourAtOnce) {
    auto window = OwnedWindow(store, Live({}));
    ASSERT_TRUE(WaitForText(*window, "Connected"));
    window->show();
    QApplication::processEvents();
    const auto centre = [&] {
        const QImage image = window->StatusDot->grab().toImage();
        return image.pixelColor(image.width() / 2, image.height() / 2);
    };
    EXPECT_EQ(centre(), ThemeManager::GetColor("AccentGreen"));
    window->Settings().SetThemeMode(QStringLiteral("Light"));
    EXPECT_EQ(ThemeManager::GetColor("AccentGreen"), QColor("#00A85A"));
    EXPECT_EQ(centre(), QColor("#00A85A"));
}

}  // namespace
}  // namespace tavlin::testing
