// The discovery drawer's top in a started window: opening and closing the drawer with its watch, what
// an availability refresh shows, switching the service on and off (a stand-in tool, a scripted service),
// re-authorizing, and a window that closes or goes while a flow waits.
#include "desktop/Views/MainWindow/features/discovery/DiscoveryAvailability.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalBlocker>
#include <QTest>
#include <cerrno>
#include <csignal>

#include "tests/desktop/Views/features/discovery/DiscoveryWindow.h"

namespace tavlin::testing {
namespace {

using Texts = DiscoveryAvailability;

bool GroupGone(qint64 group) { return ::kill(static_cast<pid_t>(-group), 0) != 0 && errno == ESRCH; }

class DiscoveryAvailabilityTest : public DiscoveryWindowTest {};

TEST_F(DiscoveryAvailabilityTest, OpeningFillsTheDrawerAndWatchesTheServiceUntilTheDrawerCloses) {
    watchInterval_ = std::chrono::milliseconds(3'000);
    AnswerHealth(HealthJson(true, true));
    settings_.Set(Key("discovery_email::"), "you@example.com");
    settings_.Set(Key("discovery_bootstrapped::"), "1");
    auto window = Window();
    window->DiscoveryPassword->setText("typed before");
    window->DiscoveryTargetLabel->setText("—");

    window->OnDiscoveryToggle(nullptr, nullptr);
    EXPECT_EQ(window->CurrentDrawer(), MainWindow::Discovery);
    EXPECT_TRUE(window->DiscoveryDrawer->isVisible());
    EXPECT_EQ(window->DiscoveryTargetLabel->text(), "BTCUSD · 1 Day");
    EXPECT_EQ(window->DiscoveryEmail->text(), "you@example.com");
    EXPECT_TRUE(window->DiscoveryPassword->text().isEmpty());
    EXPECT_EQ(window->Results().SelectedTab(), "discovery");
    EXPECT_TRUE(window->Availability().WatchRunning());
    // The first refresh runs at once, and the watch asks again after its pause.
    EXPECT_TRUE(WaitUntil([&] { return HealthHits() == 1; }, 2'500));
    EXPECT_TRUE(WaitUntil(
        [&] { return window->DiscoveryServiceStatus->text() == "Service ready · v1.2.3 (you@example.com)"; }));
    EXPECT_TRUE(WaitUntil([&] { return HealthHits() == 2; }, 8'000));

    // Closing the drawer ends the watch; the bottom panel's tab stays for the panel's modes to decide.
    window->OnDiscoveryToggle(nullptr, nullptr);
    EXPECT_EQ(window->CurrentDrawer(), MainWindow::NoDrawer);
    EXPECT_FALSE(window->Availability().WatchRunning());
    PumpFor(100);
    const int closedAt = HealthHits();
    PumpFor(3'500);
    EXPECT_EQ(HealthHits(), closedAt);

    // Reopened: a new watch whose first refresh runs at once; another drawer ends it too.
    window->OnDiscoveryToggle(nullptr, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return HealthHits() == closedAt + 1; }, 2'500));
    window->SetDrawerState(MainWindow::BacktestDrawer);
    EXPECT_FALSE(window->Availability().WatchRunning());
}

TEST_F(DiscoveryAvailabilityTest, ARefreshShowsWhatTheServiceAnswers) {
    struct Case {
        const char* Name;
        std::optional<QByteArray> Health;  // nothing: a 503
        bool StoredAuthorized;
        const char* Email;
        const char* Dot;
        const char* Status;
        bool Checked;
        const char* Hint;  // "-": unchanged
        const char* StoredAfter;
        bool CardShown;
    };
    const Case cases[] = {
        {"no answer", std::nullopt, false, "you@example.com", "Amber", "Service offline", false, "-", "", true},
        {"no answer, authorized before", std::nullopt, true, "you@example.com", "Amber", "Service offline", false, "-",
         "1", false},
        {"answers but is not ok", HealthJson(false, true), false, "you@example.com", "Amber", "Service offline", false,
         "-", "", true},
        // The suffix reads the stored value before this refresh stores "1"; the card goes in the same refresh.
        {"authorized now", HealthJson(true, true), false, " you@example.com ", "AccentGreen", "Service ready · v1.2.3",
         true, Texts::AuthorizedHint, "1", false},
        {"authorized before and now", HealthJson(true, true, "0.9.0-dev"), true, " you@example.com ", "AccentGreen",
         "Service ready · v0.9.0-dev (you@example.com)", true, Texts::AuthorizedHint, "1", false},
        {"not authorized", HealthJson(true, false), false, "you@example.com", "AccentGreen", "Service ready · v1.2.3",
         true, Texts::AuthorizeHint, "", true},
        {"authorized, but no e-mail typed", HealthJson(true, true), true, "  ", "AccentGreen", "Service ready · v1.2.3",
         true, Texts::AuthorizedHint, "1", true},
    };
    auto window = Window();
    UseServerOf(*window);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Health) {
            AnswerHealth(*c.Health);
        } else {
            Service().Route("GET", "/discovery/health").Respond(ScriptedResponse::WithStatus(503));
        }
        if (c.StoredAuthorized) {
            settings_.Set(Key("discovery_bootstrapped::"), "1");
        } else {
            settings_.Set(Key("discovery_bootstrapped::"), std::nullopt);
        }
        window->DiscoveryEmail->setText(c.Email);
        window->DiscoveryCredHint->setText("-");
        {
            // Set as the window sets it, without the switch's own handler.
            const QSignalBlocker quiet(window->DiscoveryServiceToggle);
            window->DiscoveryServiceToggle->setChecked(!c.Checked);
        }
        Refresh(*window);
        EXPECT_EQ(window->DiscoveryStatusDot->FillRef().Key(), c.Dot);
        EXPECT_EQ(window->DiscoveryServiceStatus->text(), c.Status);
        EXPECT_EQ(window->DiscoveryServiceToggle->isChecked(), c.Checked);
        EXPECT_EQ(window->DiscoveryCredHint->text(), c.Hint);
        EXPECT_EQ(settings_.Get(Key("discovery_bootstrapped::"), ""), c.StoredAfter);
        EXPECT_EQ(window->DiscoveryAccessCard->isVisibleTo(window->DiscoveryDrawer), c.CardShown);
        EXPECT_EQ(window->DiscoveryReauth->isVisibleTo(window->DiscoveryDrawer), !c.CardShown);
        EXPECT_EQ(window->Availability().LastKnownAvailable(), c.Checked);
        EXPECT_EQ(window->DiscoveryWorkerToggle->isEnabled(), c.Checked);
    }
}

// Each way the switch starts nothing: the sentence, and the switch back off at once (nothing is starting).
TEST_F(DiscoveryAvailabilityTest, SwitchingOnWithoutWhatItNeedsStartsNothingAndTurnsTheSwitchOff) {
    struct Case {
        const char* Name;
        const char* Email;
        const char* Password;
        bool StoredAuthorized;
        bool WithProject;
        bool WithTool;
        const char* Status;  // the status line's start
    };
    const Case cases[] = {
        {"no e-mail", "   ", "secret", true, true, true, Texts::NeedEmailText},
        {"no password, never authorized", "you@example.com", "", false, true, true, Texts::NeedPasswordText},
        {"a blank password, authorization asked again", "you@example.com", "  ", false, true, true,
         Texts::NeedPasswordText},
        {"no project folder", "you@example.com", "secret", false, false, true, DiscoveryServiceProcess::NoProjectText},
        {"no tool", "you@example.com", "secret", false, true, false, DiscoveryServiceProcess::StartFailedText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        DiscoveryOptions options = Options();
        if (!c.WithProject) options.Launcher.BaseFolder = temp_.filePath("tool");
        if (!c.WithTool) options.Launcher.ToolName = temp_.filePath("tool/missing-tool");
        auto window = Window(options);
        UseServerOf(*window);
        settings_.Set(Key("discovery_bootstrapped::"), c.StoredAuthorized ? "1" : "0");
        settings_.Set(Key("discovery_email::"), std::nullopt);
        window->DiscoveryEmail->setText(c.Email);
        window->DiscoveryPassword->setText(c.Password);
        window->DiscoveryServiceToggle->setChecked(true);
        // The switch's refresh colours the dot (red as built).
        ASSERT_TRUE(WaitUntil([&] { return window->DiscoveryStatusDot->FillRef().Key() == "Amber"; }));
        EXPECT_EQ(window->DiscoveryServiceStatus->text(), Texts::OfflineText);
        EXPECT_TRUE(window->DiscoveryStatusText->text().startsWith(QString::fromUtf8(c.Status)))
            << window->DiscoveryStatusText->text().toStdString();
        EXPECT_FALSE(window->DiscoveryServiceToggle->isChecked());
        EXPECT_FALSE(window->Availability().Starting());
        EXPECT_FALSE(window->DiscoveryLauncher().IsRunning());
        EXPECT_TRUE(ToolArguments().isEmpty());
        // The e-mail is kept once the launcher is asked to start.
        const bool launcherAsked = !c.WithProject || !c.WithTool;
        EXPECT_EQ(settings_.Has(Key("discovery_email::")), launcherAsked);
    }
}

TEST_F(DiscoveryAvailabilityTest, AStartedServiceThatNeverAnswersShowsStartingForSixRefreshesThenOffline) {
    auto window = Window();
    UseServerOf(*window);
    window->DiscoveryEmail->setText("  you@example.com ");
    window->DiscoveryPassword->setText("pass word");
    window->DiscoveryServiceToggle->setChecked(true);
    ASSERT_TRUE(WaitUntil([&] { return window->DiscoveryLauncher().IsRunning() && !ToolArguments().isEmpty(); }));
    ASSERT_TRUE(WaitUntil([&] { return window->DiscoveryServiceStatus->text() == Texts::StartingText; }));
    EXPECT_EQ(window->DiscoveryStatusText->text(), Texts::StartedText);
    EXPECT_EQ(settings_.Get(Key("discovery_email::"), ""), "you@example.com");
    // The tool ran as the developer's command line would, with the account in its environment.
    EXPECT_EQ(ToolArguments(), "run\n--project\n" + ProjectDir().toUtf8() + "\n-c\nDebug\n");
    const QByteArray environment = ToolEnvironment();
    EXPECT_TRUE(environment.contains("\nTAVLIN_EMAIL=you@example.com\n"));
    EXPECT_TRUE(environment.contains("\nTAVLIN_PASSWORD=pass word\n"));
    EXPECT_TRUE(environment.contains("\nTAVLIN_API=" + QByteArray::fromStdString(apiBase_) + "\n"));

    // The switch's own refresh was the first; five more still show the service starting, the sixth ends it.
    EXPECT_EQ(window->Availability().StartingCount(), 1);
    for (int refresh = 2; refresh <= 6; ++refresh) {
        SCOPED_TRACE(refresh);
        Refresh(*window);
        EXPECT_EQ(window->DiscoveryServiceStatus->text(), Texts::StartingText);
        EXPECT_EQ(window->DiscoveryServiceToggle->isChecked(), refresh < 6);
        EXPECT_EQ(window->Availability().Starting(), refresh < 6);
        EXPECT_EQ(window->DiscoveryStatusDot->FillRef().Key(), "Amber");
    }
    Refresh(*window);
    EXPECT_EQ(window->DiscoveryServiceStatus->text(), Texts::OfflineText);
    EXPECT_FALSE(window->DiscoveryServiceToggle->isChecked());

    // The child that never answered still runs until the window closes; then its group is gone.
    ASSERT_TRUE(window->DiscoveryLauncher().IsRunning());
    const qint64 group = *window->DiscoveryLauncher().ProcessGroup();
    window->close();
    EXPECT_TRUE(GroupGone(group));
}

TEST_F(DiscoveryAvailabilityTest, SwitchingOffStopsThisWindowsChildAnsweringOrNot) {
    auto window = Window();
    UseServerOf(*window);
    settings_.Set(Key("discovery_bootstrapped::"), "1");
    window->DiscoveryEmail->setText("you@example.com");
    window->DiscoveryServiceToggle->setChecked(true);
    ASSERT_TRUE(WaitUntil([&] { return window->DiscoveryServiceStatus->text() == Texts::StartingText; }));
    // Authorized before: started with an empty password, which is then left out of its environment.
    ASSERT_TRUE(WaitUntil([&] { return !ToolEnvironment().isEmpty(); }));
    EXPECT_TRUE(ToolEnvironment().contains("\nTAVLIN_EMAIL=you@example.com\n"));
    EXPECT_FALSE(ToolEnvironment().contains("TAVLIN_PASSWORD"));
    const qint64 group = *window->DiscoveryLauncher().ProcessGroup();

    window->DiscoveryServiceToggle->setChecked(false);
    ASSERT_TRUE(WaitUntil([&] { return window->DiscoveryStatusText->text() == Texts::StoppedText; }));
    EXPECT_FALSE(window->DiscoveryLauncher().IsRunning());
    EXPECT_FALSE(window->Availability().Starting());
    EXPECT_TRUE(GroupGone(group));
    Refresh(*window);
    EXPECT_EQ(window->DiscoveryServiceStatus->text(), Texts::OfflineText);
}

TEST_F(DiscoveryAvailabilityTest, SwitchingOffAServiceStartedElsewhereAsksItToEndAndNeverKillsIt) {
    auto window = Window();
    // Nothing answers and nothing of ours runs: no text at all, no request to end.
    window->DiscoveryStatusText->setText(QString());
    Toggle(*window, false);
    EXPECT_TRUE(window->DiscoveryStatusText->text().isEmpty());

    // It answers before and after being asked to end.
    AnswerHealth(HealthJson(true, true));
    Service().Route("POST", "/discovery/shutdown").Respond(ScriptedResponse::WithStatus(200));
    Toggle(*window, false);
    EXPECT_EQ(Service().RequestsTo("/discovery/shutdown").size(), 1u);
    EXPECT_EQ(window->DiscoveryStatusText->text(), DiscoveryServiceProcess::StartedElsewhereText);
    EXPECT_TRUE(Service().Route("GET", "/discovery/health").Hits() >= 2);

    // It ends when asked.
    Service().Route("GET", "/discovery/health").RespondOnce(ScriptedResponse::Json(HealthJson(true, true)));
    Service().Route("GET", "/discovery/health").Respond(ScriptedResponse::WithStatus(503));
    Toggle(*window, false);
    EXPECT_EQ(Service().RequestsTo("/discovery/shutdown").size(), 2u);
    EXPECT_EQ(window->DiscoveryStatusText->text(), Texts::StoppedText);

    // Switching on while it answers starts nothing of ours; the refresh shows it ready.
    AnswerHealth(HealthJson(true, false));
    window->DiscoveryEmail->setText("you@example.com");
    window->DiscoveryPassword->setText("secret");
    Toggle(*window, true);
    EXPECT_FALSE(window->DiscoveryLauncher().IsRunning());
    EXPECT_EQ(window->DiscoveryServiceStatus->text(), "Service ready · v1.2.3");
    EXPECT_TRUE(window->DiscoveryServiceToggle->isChecked());
}

TEST_F(DiscoveryAvailabilityTest, ReauthorizingShowsTheCardAgainAndAsksForThePasswordOnTheNextStart) {
    settings_.Set(Key("discovery_email::"), "you@example.com");
    settings_.Set(Key("discovery_bootstrapped::"), "1");
    auto window = Window();
    window->activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return window->isActiveWindow(); }));
    window->OnDiscoveryToggle(nullptr, nullptr);
    ASSERT_TRUE(window->DiscoveryReauth->isVisible());
    EXPECT_FALSE(window->DiscoveryAccessCard->isVisible());

    QTest::mouseClick(window->DiscoveryReauth, Qt::LeftButton);
    EXPECT_EQ(settings_.Get(Key("discovery_bootstrapped::"), ""), "0");
    EXPECT_TRUE(window->DiscoveryAccessCard->isVisible());
    EXPECT_FALSE(window->DiscoveryReauth->isVisible());
    EXPECT_TRUE(window->DiscoveryPassword->hasFocus());
    EXPECT_EQ(window->DiscoveryStatusText->text(), Texts::ReauthText);

    // The blank password no longer counts as authorized.
    Toggle(*window, true);
    EXPECT_EQ(window->DiscoveryStatusText->text(), Texts::NeedPasswordText);
    EXPECT_FALSE(window->DiscoveryLauncher().IsRunning());
}

TEST_F(DiscoveryAvailabilityTest, NothingResumesIntoAWindowThatClosedOrWentWhileTheWatchWaited) {
    watchInterval_ = std::chrono::milliseconds(300);
    AnswerHealth(HealthJson(true, true));
    // Each window reopens the drawer the one before left open.
    const auto OpenDrawer = [](MainWindow& window) {
        if (window.DiscoveryDrawer->isHidden()) window.OnDiscoveryToggle(nullptr, nullptr);
    };
    {
        // Closed while the watch waits between two refreshes.
        auto window = Window();
        OpenDrawer(*window);
        ASSERT_TRUE(WaitUntil([&] { return HealthHits() >= 2; }));
        window->close();
        EXPECT_FALSE(window->Availability().WatchRunning());
        PumpFor(100);
        const int closedAt = HealthHits();
        window->DiscoveryServiceStatus->setText("closed");
        window->DiscoveryServiceToggle->setChecked(true);  // no flow starts any more
        PumpFor(1'000);
        EXPECT_EQ(HealthHits(), closedAt);
        EXPECT_EQ(window->DiscoveryServiceStatus->text(), "closed");
        EXPECT_FALSE(window->DiscoveryLauncher().IsRunning());
    }
    {
        // Gone while the watch waits between two refreshes.
        auto window = Window();
        OpenDrawer(*window);
        const int before = HealthHits();
        ASSERT_TRUE(WaitUntil([&] { return HealthHits() >= before + 2; }));
        window.reset();
        PumpFor(100);
        const int goneAt = HealthHits();
        PumpFor(1'000);
        EXPECT_EQ(HealthHits(), goneAt);
    }
    {
        // Gone while a refresh waits for the service's answer.
        Service().Route("GET", "/discovery/health").Respond(ScriptedResponse::Hanging());
        const int before = HealthHits();
        auto window = Window();
        OpenDrawer(*window);
        // The watch's refresh waits; so may the check that the watchlist's loading made (background scanning).
        ASSERT_TRUE(WaitUntil([&] { return HealthHits() >= before + 1; }));
        PumpFor(300);
        const int waiting = HealthHits();
        window.reset();
        PumpFor(1'000);
        EXPECT_EQ(HealthHits(), waiting);
        Service().ReleaseHangingConnections();
    }
}

}  // namespace
}  // namespace tavlin::testing
