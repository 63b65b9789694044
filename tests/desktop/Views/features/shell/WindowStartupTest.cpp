// The window's construction, closing hooks, splash and start-up against the development server in-process.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "client_core/async/OperationCanceledError.h"
#include "client_core/auth/IAuthSession.h"
#include "client_core/candles/ICandleLoader.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/shell/SignInFlow.h"
#include "desktop/app/ApplicationStyles.h"
#include "desktop/elements/Button.h"
#include "desktop/elements/PasswordBox.h"
#include "desktop/elements/TextBlock.h"
#include "desktop/theme/ThemeManager.h"
#include "devserver/routes/AuthRoutes.h"
#include "golden/GoldenImage.h"
#include "tavlin_testing/CapturedLog.h"
#include "tavlin_testing/InMemoryLocalStorage.h"
#include "tests/desktop/Views/WindowHarness.h"

namespace tavlin::testing {
namespace {

using devserver::DevServer;

// Runs the event loop by hand until the condition holds or the time is up. Start-up, timers and
// network answers resume from that loop, so a plain sleep would leave them standing still. The
// condition is evaluated many times and should have no side effects.
template <class Predicate>
bool SpinUntil(Predicate done, int limitMs = 30000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs) QApplication::processEvents(QEventLoop::AllEvents, 5);
    // Asked once more after the loop, so a condition that came true in the last round counts even
    // when the limit has passed.
    return done();
}

// The condition is never true, so this runs for the full time. Tests use it to give something
// unwanted the chance to happen.
void Spin(int ms) {
    SpinUntil([] { return false; }, ms);
}

// The names the spy heard, from the first one after `from` on (everything when `from` is empty).
std::vector<std::string> After(const std::vector<std::string>& heard, const std::string& from) {
    // A name that was never heard gives an empty list, so a comparison with expected steps fails
    // instead of reading past the end.
    auto it = from.empty() ? heard.begin() : std::find(heard.begin(), heard.end(), from);
    if (it != heard.end() && !from.empty()) ++it;
    return {it, heard.end()};
}

// Every text of the sign-in overlay shown now, one a line.
QString OverlayText(MainWindow& window) {
    QString all;
    // Without a current flow the text stays empty, and a search for a notice in it simply finds
    // nothing.
    if (SignInFlow* flow = window.SignIn().CurrentFlow()) {
        for (auto* block : flow->Overlay()->findChildren<TextBlock*>()) all += block->text() + "\n";
    }
    return all;
}

// Only presses the button; callers spin until the result they expect appears. A failed ASSERT
// leaves this helper, not the calling test.
void SubmitSignIn(MainWindow& window, const char* email = DevServer::DevAccountEmail) {
    SignInFlow* flow = window.SignIn().CurrentFlow();
    ASSERT_NE(flow, nullptr);
    // A device that never signed in opens on account creation: the footer link switches to signing in.
    if (flow->Shown().ConsentRow != nullptr && !flow->Shown().ConsentRow->isHidden()) {
        QTest::mouseClick(flow->Shown().FooterLink, Qt::LeftButton);
        // Lets the switch to signing in take effect before the fields are filled. Shown() is asked
        // again for each field, so no control from the earlier form is kept.
        QApplication::processEvents();
    }
    flow->Shown().Email->setText(email);
    flow->Shown().Password->setText(DevServer::DevAccountPassword);
    flow->Shown().Primary->click();
}

// A ticker route that answers nothing, the rest left to nobody.
class NoTickers final : public ICandleLoader {
public:
    QCoro::Task<LoadedCandles> LoadAsync(TavlinExchange, std::string, TavlinTimeframe, TavlinMarket,
                                         std::int32_t) override {
        co_return LoadedCandles{};
    }
    QCoro::Task<std::optional<CacheFirstCandles>> LoadCacheFirstAsync(TavlinExchange, std::string, TavlinTimeframe,
                                                                      TavlinMarket, std::int32_t) override {
        co_return std::nullopt;
    }
    // An empty optional, not an empty list, is what sends start-up down its shorter path without
    // tickers.
    QCoro::Task<std::optional<std::vector<TickerDto>>> LoadTickersAsync() override { co_return std::nullopt; }
};

class WindowStartupTest : public ::testing::Test {
protected:
    void SetUp() override { ThemeManager::ResetToDefaults(); }
    // The order matters: the window was built from the services and its observer writes to this
    // fixture, so it goes first, then the services, while the settings they were given still
    // exist.
    void TearDown() override {
        window.reset();
        services.reset();
        ThemeManager::ResetToDefaults();
    }

    // Builds the window with the spy; waits for nothing.
    void Build(WindowServices::Setup setup, const std::string& failAt = {}) {
        services = std::make_unique<WindowServices>(settings, std::move(setup));
        // The replacement has to be registered before the window is constructed, because the
        // constructor already begins start-up.
        if (replaceTickers) {
            services->Services().Services().Register<ICandleLoader>(
                ServiceLifetime::Shared, [](ServiceProvider&) { return std::make_shared<NoTickers>(); });
        }
        WindowOptions options;
        options.Timings = QuickTimings();
        // The name is recorded before the throw, so a step made to fail still appears in the list.
        // The exception then comes out of the step itself, as a real failure would. failAt is
        // captured by value because the observer outlives this call.
        options.Observer = [this, failAt](std::string_view name) {
            heard.emplace_back(name);
            if (!failAt.empty() && name == failAt) throw std::runtime_error("The chart could not be drawn.");
        };
        window = std::make_unique<MainWindow>(services->Services(), std::move(options));
        window->resize(1200, 760);
        window->show();
    }
    // Both conditions are needed: the splash is hidden before the last steps of a normal start-up,
    // so its absence alone would end the wait too early.
    bool Started() {
        return SpinUntil([&] { return window->Startup().Finished() && !window->Startup().StartupSplash(); });
    }

    // Declared before the services and the window, so it is destroyed after them.
    InMemoryLocalStorage settings;
    std::unique_ptr<WindowServices> services;
    std::unique_ptr<MainWindow> window;
    // Names pile up over several windows in one test until the test clears them. It is declared
    // after the window and would be destroyed before it, one more reason for TearDown to reset the
    // window explicitly.
    std::vector<std::string> heard;
    bool replaceTickers = false;
};

// Checks the default values, since the windows built by this fixture run with QuickTimings and
// would not notice a change here. The splash's removal delay is 40 ms longer than its fade.
TEST_F(WindowStartupTest, TheProgramsOwnWaitsAndDelays) {
    const WindowTimings timings;
    EXPECT_EQ(timings.SplashFade, std::chrono::milliseconds(260));
    EXPECT_EQ(timings.SplashRemoveDelay, std::chrono::milliseconds(300));
    EXPECT_EQ(timings.CoverPollInterval, std::chrono::milliseconds(50));
    EXPECT_EQ(timings.CoverLimit, std::chrono::milliseconds(8000));
}

// The constructor calls every feature's set-up once, in the order of start-up, and closing runs the three
// hooks in the order they were added, once.
TEST_F(WindowStartupTest, ConstructionAndClosingRunInTheirOrder) {
    Build({});
    const std::vector<std::string> construction = {"CreateFeatureState",
                                                   "LoadThemeSettings",
                                                   "InitializeComponent",
                                                   "BuildHelpMenu",
                                                   "RestoreWindowBounds",
                                                   "SetupBoundsAutosave",
                                                   "BuildTimeframeChips",
                                                   "BuildRangeButtons",
                                                   "LoadIndicatorPrefs",
                                                   "WireLibrarySplitters",
                                                   "RestoreLibrarySections",
                                                   "RestorePanelLayout",
                                                   "WireListScrollAutoHide",
                                                   "WireBuilder",
                                                   "BuildOptGrid",
                                                   "BuildOptTargetDropdown",
                                                   "BuildSearchChips",
                                                   "BuildDiscoveryScopeChips",
                                                   "BuildDiscoveryBhChips",
                                                   "WireToolPopups",
                                                   "WireResearchDrawer",
                                                   "BuildThemePicker",
                                                   "BuildAccentSwatches",
                                                   "BuildAccentStrengthPicker",
                                                   "ReloadStrategies",
                                                   "BuildStrategyList",
                                                   "ReloadPortfolios",
                                                   "BuildPortfolioList",
                                                   "ConstrainToViewport",
                                                   "WireResultsResponsiveLayout",
                                                   "BuildDrawTools",
                                                   "WireDrawRailClamp",
                                                   "WireFxChevron",
                                                   "SetPanelMode",
                                                   "RestoreResultsPanelHeight",
                                                   "RestorePanelSizeState",
                                                   "WireUiScale",
                                                   "StartClock",
                                                   "InitializeStatusBar",
                                                   "WireTitleBar",
                                                   "WireRailIcons",
                                                   "WireNotifications",
                                                   "WireChartRepaint",
                                                   "ObserveDrawers",
                                                   "WireTickerTicks",
                                                   "WireWatchlistForDiscovery",
                                                   "WireGates",
                                                   "WireAutoRun",
                                                   "WireAccountAvatar",
                                                   "WireAccountData",
                                                   "WireAccountSync",
                                                   "WireHistory",
                                                   "WireLoadingOverlays",
                                                   "ShowStartupSplash",
                                                   "InitAsync"};
    // Guards the iterator arithmetic in the next check, which would run past the end of a shorter
    // list. Only the beginning is compared, because InitAsync may already have reported steps of
    // its own by now.
    ASSERT_GE(heard.size(), construction.size());
    EXPECT_EQ(std::vector<std::string>(heard.begin(), heard.begin() + construction.size()), construction);
    // The constructor returns with the splash up and start-up begun, not waited for.
    EXPECT_NE(window->Startup().StartupSplash(), nullptr);
    EXPECT_TRUE(window->Startup().Started());
    EXPECT_FALSE(window->Startup().Finished());
    ASSERT_TRUE(Started());

    // Cleared only after start-up has finished, so that none of its late steps mix with the
    // closing names.
    heard.clear();
    window->close();
    // The second close must add nothing: the whole list is compared, so a hook that ran twice
    // would show.
    window->close();
    EXPECT_EQ(heard,
              (std::vector<std::string>{"Closing: the status bar detaches", "Closing: the discovery service stops",
                                        "Closing: the results-panel height and the window bounds are saved"}));
}

// InitAsync's ways through, with the steps it takes after the constructor handed over.
TEST_F(WindowStartupTest, StartUpTakesItsStepsForEachSession) {
    const std::vector<std::string> tail = {
        "LoadTickersAsync",       "RestoreLastChart",          "ApplyTickers",
        "BuildWatchlist",         "RunOnboardingIfReadyAsync", "BuildStrategyList",
        "BuildPortfolioList",     "ReloadCandlesAsync",        "RestoreOpenDrawerAsync",
        "HideStartupSplashAsync", "CheckClientVersionAsync",   "StartVersionCheckTimer"};
    // The head is taken by value and extended, so the shared tails stay unchanged for the other
    // rows.
    const auto with = [](std::vector<std::string> head, const std::vector<std::string>& rest) {
        head.insert(head.end(), rest.begin(), rest.end());
        return head;
    };
    enum class Session { Restored, None, TermsOutdated };
    struct Case {
        const char* name;
        Session session;
        bool noTickers;
        const char* failAt;
        std::vector<std::string> steps;
        bool failed;
    };
    // Without tickers, start-up goes from RestoreLastChart straight to ReloadCandlesAsync.
    // ApplyTickers, the watchlist, onboarding and both list builds drop out, which leaves 7 of the
    // 12 steps.
    const std::vector<std::string> noTickerTail = {
        "LoadTickersAsync",       "RestoreLastChart",        "ReloadCandlesAsync",    "RestoreOpenDrawerAsync",
        "HideStartupSplashAsync", "CheckClientVersionAsync", "StartVersionCheckTimer"};
    // A required sign-in puts ShowSignInAsync where a restored session has RememberSignedIn; the
    // tail is the same. After a failing step only the splash is still hidden: the drawer, the
    // version check and its timer are not reached.
    const Case cases[] = {
        {"restored sign-in", Session::Restored, false, "", with({"TryRestoreAsync", "RememberSignedIn"}, tail), false},
        {"sign-in required", Session::None, false, "", with({"TryRestoreAsync", "ShowSignInAsync"}, tail), false},
        {"terms updated", Session::TermsOutdated, false, "", with({"TryRestoreAsync", "ShowSignInAsync"}, tail), false},
        {"no tickers", Session::Restored, true, "", with({"TryRestoreAsync", "RememberSignedIn"}, noTickerTail), false},
        {"a failing step",
         Session::Restored,
         false,
         "ReloadCandlesAsync",
         {"TryRestoreAsync", "RememberSignedIn", "LoadTickersAsync", "RestoreLastChart", "ApplyTickers",
          "BuildWatchlist", "RunOnboardingIfReadyAsync", "BuildStrategyList", "BuildPortfolioList",
          "ReloadCandlesAsync", "HideStartupSplashAsync"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new sink for each row, so the error count below belongs to this start-up alone.
        auto sink = std::make_shared<CapturedLog>();
        MainWindow::SetLogger(Logger(sink, "tests"));
        // Forgets what the previous row saved, signed_in_before above all. The previous window and
        // services were released at the end of that row, so nothing is still using the storage.
        settings = InMemoryLocalStorage();
        heard.clear();
        replaceTickers = c.noTickers;
        // The server is shared and keeps this switch between rows, so it is set either way each
        // time.
        SharedDevServer().Auth().RequireTermsOnRefresh(c.session == Session::TermsOutdated);
        // The outdated-terms row starts with a session just as the restored one does; it is the
        // server's refusal of the refresh that leads to the sign-in.
        Build({"", c.session != Session::None}, c.failAt);
        if (c.session != Session::Restored) {
            ASSERT_TRUE(SpinUntil([&] { return window->SignIn().SignInShown(); }));
            SignInFlow* flow = window->SignIn().CurrentFlow();
            EXPECT_TRUE(flow->Required());
            // Compares two truth values: the notice must appear in the outdated-terms row and must
            // be absent when there was simply no session.
            EXPECT_EQ(OverlayText(*window).contains(WindowStartup::TermsUpdatedNotice),
                      c.session == Session::TermsOutdated);
            // Behind the sign-in: the front-door look, the splash still up, nothing written yet.
            EXPECT_TRUE(window->Startup().FrontDoor());
            EXPECT_FALSE(settings.Has("signed_in_before"));
            // Switched off before signing in, so that later refreshes of the new session are not
            // refused for the same reason.
            SharedDevServer().Auth().RequireTermsOnRefresh(false);
            SubmitSignIn(*window);
        }
        ASSERT_TRUE(Started());
        // Drops the constructor's part of the list, up to and including InitAsync, and compares
        // the rest exactly, so an extra step fails as well as a missing one.
        EXPECT_EQ(After(heard, "InitAsync"), c.steps);
        EXPECT_EQ(window->Startup().Failed(), c.failed);
        // Holds in every row, including those that signed in through the overlay and the one whose
        // start-up failed later on.
        EXPECT_EQ(settings.Get("signed_in_before", ""), "1");
        EXPECT_FALSE(window->Startup().FrontDoor());
        EXPECT_EQ(sink->Count(LogLevel::Error, "Start-up failed"), c.failed ? 1u : 0u);
        // The window stays usable: the library's switch still works.
        const bool open = window->LibraryOpen();
        QTest::mouseClick(window->LibraryRailHost, Qt::LeftButton);
        EXPECT_EQ(window->LibraryOpen(), !open);
        // TearDown runs only once, after the last row, so each row releases its own window, and
        // does so before the services under it.
        window.reset();
        services.reset();
        // Takes the row's sink out of the static logger, so later windows do not write to it.
        MainWindow::SetLogger(Logger());
    }
}

// The server down at start: the required flow says so on a submit, and once the server is back the same
// submit signs in and start-up goes on.
TEST_F(WindowStartupTest, AServerDownAtStartAsksForASignInThatWorksOnceItIsBack) {
    // The first server only serves to find a port. The port is copied into the options and the
    // server is stopped, which leaves an address where nobody answers now but where a second
    // server can start later.
    auto quiet = QuietDevServer();
    auto server = std::make_unique<DevServer>(quiet);
    quiet.Port = server->Port();
    const std::string base = server->BaseUrl().toStdString();
    server.reset();
    Build({base, false});
    ASSERT_TRUE(SpinUntil([&] { return window->SignIn().SignInShown(); }));
    SubmitSignIn(*window);
    // The helper only clicks, so the failed request is awaited here through the message it makes
    // visible.
    ASSERT_TRUE(SpinUntil([&] { return window->SignIn().CurrentFlow()->Shown().Error->isVisibleTo(window.get()); }));
    EXPECT_EQ(window->SignIn().CurrentFlow()->Shown().Error->text(),
              "Couldn't reach the server. Check your connection and try again.");
    // The failed attempt must not end start-up: it is still waiting for a sign-in.
    EXPECT_FALSE(window->Startup().Finished());

    // Built from the options with the remembered port, so the address the window was given at the
    // start works again without any change on its side.
    server = std::make_unique<DevServer>(quiet);
    // The flow is already in its sign-in form after the first submit, so the helper finds no
    // visible consent row and does not press the footer link again.
    SubmitSignIn(*window);
    ASSERT_TRUE(Started());
    EXPECT_FALSE(window->Startup().Failed());
    EXPECT_TRUE(services->Services().Get<IAuthSession>()->IsSignedIn());
    // The server is a local and would be destroyed before TearDown runs, so the window and
    // services are released here while it is still up.
    window.reset();
    services.reset();
}

// A refresh refused while signed in (the token revoked): the required flow with the server's reason; a
// second required request joins it, and one sign-in answers both.
TEST_F(WindowStartupTest, ARefusedRefreshAsksForTheRequiredSignInOnce) {
    Build({});
    ASSERT_TRUE(Started());
    // Done only after start-up has finished, so the session is valid in the window and it is the
    // next refresh that gets refused.
    SharedDevServer().Auth().RevokeRefreshTokens();
    // The task is kept in a local but not waited for: it cannot finish until somebody signs in,
    // which happens further down.
    auto refreshing = window->AccountData().RefreshAccountAsync();
    ASSERT_TRUE(SpinUntil([&] { return window->SignIn().SignInShown(); }));
    const auto reason = services->Services().Get<IAuthSession>()->EndedReason();
    ASSERT_TRUE(reason.has_value());
    EXPECT_TRUE(OverlayText(*window).contains(QString::fromStdString(*reason)));
    SignInFlow* first = window->SignIn().CurrentFlow();
    EXPECT_TRUE(first->Required());

    auto second = window->SignIn().ShowSignInAsync(true);
    // Gives a second overlay time to appear, if one were going to, before the flow and the overlay
    // count are checked.
    Spin(20);
    EXPECT_EQ(window->SignIn().CurrentFlow(), first);
    EXPECT_EQ(window->RootGrid->findChildren<QWidget*>("SignInOverlay").size(), 1);
    SubmitSignIn(*window);
    // Only one form was submitted, yet the second request must complete as well. Its result is
    // taken once it is ready, and true means that it was answered by a sign-in.
    ASSERT_TRUE(SpinUntil([&] { return second.isReady(); }));
    EXPECT_TRUE(RunTask(std::move(second)));
    EXPECT_FALSE(window->SignIn().SignInShown());
}

// Closing the window while start-up, the sign-in flow or a dialog waits: the hooks run, and whatever waited
// resumes into nothing of the window (ASan sees any touch).
TEST_F(WindowStartupTest, ClosingWhileSomethingWaitsRunsTheHooksAndResumesNothingIntoTheWindow) {
    enum class Waiting { StartUp, SignIn, Dialog };
    for (const Waiting waiting : {Waiting::StartUp, Waiting::SignIn, Waiting::Dialog}) {
        SCOPED_TRACE(static_cast<int>(waiting));
        // Without this the closing names of the earlier rounds would be counted again, giving 6
        // and then 9 instead of 3.
        heard.clear();
        std::optional<QCoro::Task<bool>> dialog;
        if (waiting == Waiting::StartUp) {
            // Holds back the refresh answer for 800 ms, so start-up is still waiting for it when
            // the window closes.
            SharedDevServer().Auth().SetRefreshDelay(std::chrono::milliseconds(800));
            Build({});
        } else if (waiting == Waiting::SignIn) {
            Build({NobodyListens, false});
            ASSERT_TRUE(SpinUntil([&] { return window->SignIn().SignInShown(); }));
        } else {
            Build({});
            ASSERT_TRUE(Started());
            // The task is kept beyond the window's life so that its outcome can be examined
            // afterwards.
            dialog.emplace(window->Dialogs().ShowConfirmAsync("Delete?", "It goes for good.", "Delete", "Keep"));
            Spin(20);
        }
        window->close();
        EXPECT_EQ(std::count_if(heard.begin(), heard.end(),
                                [](const std::string& name) { return name.starts_with("Closing: "); }),
                  3);
        // Only the window goes; the services stay, so whatever was waiting can still resume and
        // meet a window that is gone.
        window.reset();
        // The 1200 ms outlast the 800 ms delay, so the late refresh answer arrives within this
        // wait. The other two cases have no such delay to sit out.
        Spin(waiting == Waiting::StartUp ? 1200 : 100);
        if (dialog) {
            ASSERT_TRUE(dialog->isReady());
            // A dialog cut off by closing ends in a cancellation, not in false, so its caller
            // cannot mistake it for the user choosing to keep.
            EXPECT_THROW(RunTask(std::move(*dialog)), OperationCanceledError);
        }
        services.reset();
        Spin(50);
        // The server is shared with the other tests, which would otherwise wait 800 ms for each
        // refresh.
        SharedDevServer().Auth().SetRefreshDelay(std::chrono::milliseconds(0));
    }
}

// While the splash shows, the window wears the front door: nothing under it takes a press, the title bar
// is black and the lockup has no tooltip; once it went, the title bar follows the theme again.
TEST_F(WindowStartupTest, TheSplashIsShownOnceAndTheFrontDoorLookEndsWithIt) {
    Build({});
    ASSERT_TRUE(Started());
    WindowStartup& startup = window->Startup();
    // Start-up's own splash has already gone, so this shows a new one that stays until the test
    // hides it. The second call must leave that one in place instead of stacking another.
    startup.ShowStartupSplash();
    QWidget* splash = startup.StartupSplash();
    startup.ShowStartupSplash();
    EXPECT_EQ(startup.StartupSplash(), splash);
    // Besides the welcome tour, which the first synchronisation of this new account may have opened.
    const auto overlays = [&] {
        auto open = window->RootGrid->Overlays();
        // The tour may or may not be open at this point; removing its overlay from the copied list
        // makes the count the same in both cases.
        std::erase(open, static_cast<QWidget*>(window->Tour().Overlay()));
        return open;
    };
    EXPECT_EQ(overlays().size(), 1u);
    EXPECT_TRUE(startup.FrontDoor());
    EXPECT_FALSE(window->LibraryRailHost->isEnabled());
    EXPECT_TRUE(window->TitleLockup->toolTip().isEmpty());
    // Grabbing renders the title bar, so this checks the colour actually painted near its corner
    // and not a property.
    EXPECT_EQ(window->TitleBar->grab().toImage().pixelColor(5, 5), QColor(0, 0, 0));

    auto hiding = startup.HideStartupSplashAsync();
    ASSERT_TRUE(SpinUntil([&] { return hiding.isReady(); }));
    // Deferred deletions are not reliably carried out by processing events by hand, so they are
    // delivered explicitly before the overlays are counted.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(overlays().empty());
    EXPECT_FALSE(startup.FrontDoor());
    EXPECT_TRUE(window->LibraryRailHost->isEnabled());
    EXPECT_EQ(window->TitleLockup->toolTip(), "About Tavlin");
    // The theme is changed after the splash has gone, so the painted colour has to follow the new
    // theme and not merely return to an earlier one.
    ThemeManager::ApplyTheme("Light", "#0077EE");
    EXPECT_EQ(window->TitleBar->grab().toImage().pixelColor(5, 5), ThemeManager::GetColor("PageBg"));
}

// The splash looks the same in both themes: the orb, "Tavlin" and the tagline over the star field.
TEST_F(WindowStartupTest, GoldenSplashInBothThemes) {
    ApplicationStyles::Install(*qApp);
    for (const char* theme : {"Dark", "Light"}) {
        SCOPED_TRACE(theme);
        ThemeManager::ApplyTheme(QString::fromLatin1(theme), QStringLiteral("#0077EE"));
        // Constructing the window includes a step that loads the theme from the settings, so the
        // theme is saved there too; applying it alone might not last through Build.
        ThemeManager::SaveThemeSettings(settings);
        Build({});
        // Waits out the ordinary start-up first, so the picture shows a splash raised by the test
        // and not one that is already fading.
        ASSERT_TRUE(Started());
        window->Startup().ShowStartupSplash();
        QApplication::processEvents();
        QWidget* splash = window->Startup().StartupSplash();
        EXPECT_EQ(splash->findChild<TextBlock*>("SplashName")->text(), "Tavlin");
        EXPECT_EQ(splash->findChild<TextBlock*>("SplashTagline")->text(),
                  QString::fromUtf8("Quantitative research · Strategy development · Backtesting"));
        // Grabs the whole window at the 1200 by 760 that Build sets; another size there would no
        // longer match the stored images.
        const QImage shot = window->grab().toImage();
        // Each theme has its own image, splash_dark.png and splash_light.png.
        EXPECT_TRUE(MatchesGolden(
            shot, GoldenFolder("desktop/Views") + "/splash_" + QString::fromLatin1(theme).toLower() + ".png"));
        // Released before the next round, because Build replaces the services first and would
        // otherwise pull them away from a window still using them.
        window.reset();
        services.reset();
    }
}

}  // namespace
}  // namespace tavlin::testing
