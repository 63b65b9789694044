// Pictures of the discovery drawer's "Background Scanning" block in both themes: the worker off, on with
// its last run, the service down, and a service that does not answer for its worker.
#include <gtest/gtest.h>

#include <QApplication>

#include "desktop/Views/MainWindow/features/discovery/DiscoveryWorker.h"
#include "desktop/app/ApplicationStyles.h"
#include "desktop/theme/ThemeManager.h"
#include "golden/GoldenImage.h"
#include "tests/desktop/Views/features/discovery/DiscoveryWindow.h"

namespace tavlin::testing {
namespace {

// One window per theme is led through the worker's states by changing what the scripted service
// answers. Each step sets an answer, runs Refresh, asserts the status line and then takes the
// picture, so a wrong state stops the test before a misleading comparison. The steps build on each
// other: the drawer first opens with a healthy service that has no worker route, and health is
// taken away last. Because the last step leaves failing routes behind, each pass begins by
// dropping the service.
class DiscoveryWorkerGoldenTest : public DiscoveryWindowTest {
protected:
    void SetUp() override {
        DiscoveryWindowTest::SetUp();
        ThemeManager::ResetToDefaults();
        ApplicationStyles::Install(*qApp);
    }
    void TearDown() override { ThemeManager::ResetToDefaults(); }

    // The block's rows across the drawer's width, with a little of the drawer around them.
    static ::testing::AssertionResult Matches(MainWindow& window, const char* state, const char* theme) {
        QApplication::processEvents();
        // Focus would otherwise depend on how the drawer was opened and could show in the picture.
        if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
        QApplication::processEvents();
        QWidget& drawer = *window.DiscoveryDrawer;
        const QWidget& block = *window.DiscoveryWorkerToggle->parentWidget();
        // The block's position is relative to its own parent, while grab expects the drawer's
        // coordinates.
        const QRect rows(block.mapTo(&drawer, QPoint(0, 0)), block.size());
        // Adds 8 pixels above and below: a block at 100 with a height of 60 is grabbed from 92
        // with a height of 76.
        const QImage shot = drawer.grab(QRect(0, rows.top() - 8, drawer.width(), rows.height() + 16)).toImage();
        return MatchesGolden(shot, GoldenFolder("desktop/Views/features/discovery") + "/worker_" + state + "_" +
                                       QString::fromLatin1(theme).toLower() + ".png");
    }
    // Answering the same route again replaces its earlier answer, which is how the test moves from
    // state to state.
    void AnswerWorker(ScriptedResponse response) {
        Service().Route("GET", "/discovery/worker").Respond(std::move(response));
    }
};

TEST_F(DiscoveryWorkerGoldenTest, TheBackgroundScanningBlockInEachStateMatchesItsGolden) {
    for (const char* theme : {"Dark", "Light"}) {
        SCOPED_TRACE(theme);
        // The Light pass would otherwise inherit the 503 answers of the Dark one. The next use of
        // Service() starts an empty server on the same port.
        service_.reset();
        ForgetLayout(settings_);
        ThemeManager::ResetToDefaults();
        auto window = Window();
        // UTC and the 24-hour clock, so the last run's text does not depend on the machine's time
        // zone.
        window->Settings().ApplyClockSettings(false, false);
        ThemeManager::ApplyTheme(QString::fromLatin1(theme), QStringLiteral("#0077EE"));
        AnswerHealth(HealthJson(true, true));
        window->OnDiscoveryToggle(nullptr, nullptr);
        // The watch's first refresh meets no worker route.
        ASSERT_TRUE(
            WaitUntil([&] { return window->DiscoveryWorkerStatus->text() == DiscoveryWorker::UnavailableText; }));

        // No last activity is given here; a worker that is off shows the same line with or without
        // one.
        AnswerWorker(ScriptedResponse::Json(R"({"enabled":false,"targetCount":3})"));
        Refresh(*window);
        ASSERT_EQ(window->DiscoveryWorkerStatus->text(), DiscoveryWorker::OffText);
        EXPECT_TRUE(Matches(*window, "off", theme));

        AnswerWorker(
            ScriptedResponse::Json(R"({"enabled":true,"targetCount":3,"lastActivityUtc":"2025-03-07T15:04:00Z"})"));
        Refresh(*window);
        ASSERT_EQ(window->DiscoveryWorkerStatus->text(), "Last run: Mar 7, 2025 15:04 UTC, Weekly");
        EXPECT_TRUE(Matches(*window, "last_run", theme));

        // Health still answers, so this failure concerns the worker alone. The switch keeps the
        // position that the enabled answer gave it.
        AnswerWorker(ScriptedResponse::WithStatus(503));
        Refresh(*window);
        ASSERT_EQ(window->DiscoveryWorkerStatus->text(), DiscoveryWorker::UnavailableText);
        EXPECT_TRUE(Matches(*window, "unavailable", theme));

        // The worker route still answers 503 as well, yet the line changes, because health is
        // looked at first.
        Service().Route("GET", "/discovery/health").Respond(ScriptedResponse::WithStatus(503));
        Refresh(*window);
        ASSERT_EQ(window->DiscoveryWorkerStatus->text(), DiscoveryWorker::ServiceDownText);
        EXPECT_TRUE(Matches(*window, "service_down", theme));
    }
}

}  // namespace
}  // namespace tavlin::testing
