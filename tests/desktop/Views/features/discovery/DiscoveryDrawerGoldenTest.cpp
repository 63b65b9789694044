// Pictures of the discovery drawer's top in both themes: the service offline, starting, answering with
// the access card still to fill, and ready with the re-authorize link.
#include <gtest/gtest.h>

#include <QApplication>

#include "desktop/app/ApplicationStyles.h"
#include "desktop/theme/ThemeManager.h"
#include "golden/GoldenImage.h"
#include "tests/desktop/Views/features/discovery/DiscoveryWindow.h"

namespace tavlin::testing {
namespace {

// Compares the top 330 pixels of the drawer with a stored picture in each of four service states,
// once per theme. A single window is driven through the states in order. Before each picture the
// test waits for, or refreshes to, the state wanted, since a picture taken earlier would show the
// state before it. Matches builds the file name from state and theme, so "offline" with "Dark" is
// held against drawer_offline_dark.png.
class DiscoveryDrawerGoldenTest : public DiscoveryWindowTest {
protected:
    void SetUp() override {
        DiscoveryWindowTest::SetUp();
        ThemeManager::ResetToDefaults();
        ApplicationStyles::Install(*qApp);
    }
    void TearDown() override { ThemeManager::ResetToDefaults(); }

    static ::testing::AssertionResult Matches(MainWindow& window, const char* state, const char* theme) {
        QApplication::processEvents();
        // A focused field would draw its caret or focus frame into the picture; the second round
        // of events lets the change settle before the grab.
        if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
        QApplication::processEvents();
        QWidget& drawer = *window.DiscoveryDrawer;
        const QImage shot = drawer.grab(QRect(0, 0, drawer.width(), 330)).toImage();
        return MatchesGolden(shot, GoldenFolder("desktop/Views/features/discovery") + "/drawer_" + state + "_" +
                                       QString::fromLatin1(theme).toLower() + ".png");
    }
};

TEST_F(DiscoveryDrawerGoldenTest, TheServiceBlockInEachStateMatchesItsGolden) {
    for (const char* theme : {"Dark", "Light"}) {
        SCOPED_TRACE(theme);
        // The Dark pass ends with a ready service and may leave settings and layout behind, so all
        // of it is dropped for the Light pass to begin offline too.
        service_.reset();
        settings_.Set(Key("discovery_bootstrapped::"), std::nullopt);
        settings_.Set(Key("discovery_email::"), std::nullopt);
        ForgetLayout(settings_);
        ThemeManager::ResetToDefaults();
        auto window = Window();
        ThemeManager::ApplyTheme(QString::fromLatin1(theme), QStringLiteral("#0077EE"));
        window->OnDiscoveryToggle(nullptr, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return window->DiscoveryStatusDot->FillRef().Key() == "Amber"; }));
        EXPECT_TRUE(Matches(*window, "offline", theme));

        window->DiscoveryEmail->setText("you@example.com");
        window->DiscoveryPassword->setText("secret");
        window->DiscoveryServiceToggle->setChecked(true);
        ASSERT_TRUE(
            WaitUntil([&] { return window->DiscoveryServiceStatus->text() == DiscoveryAvailability::StartingText; }));
        EXPECT_TRUE(Matches(*window, "starting", theme));
        // The pending start has to end before the scripted health answers take over, hence the
        // wait for the stopped text.
        window->DiscoveryServiceToggle->setChecked(false);
        ASSERT_TRUE(
            WaitUntil([&] { return window->DiscoveryStatusText->text() == DiscoveryAvailability::StoppedText; }));

        // Only the second flag differs between this picture and the ready one below.
        AnswerHealth(HealthJson(true, false));
        Service().Route("GET", "/discovery/worker").Respond(ScriptedResponse::Json(R"({"enabled":false})"));
        Refresh(*window);
        EXPECT_TRUE(Matches(*window, "access_card", theme));

        AnswerHealth(HealthJson(true, true));
        Refresh(*window);
        Refresh(*window);
        ASSERT_EQ(window->DiscoveryServiceStatus->text(), "Service ready · v1.2.3 (you@example.com)");
        EXPECT_TRUE(Matches(*window, "ready", theme));
    }
}

}  // namespace
}  // namespace tavlin::testing
