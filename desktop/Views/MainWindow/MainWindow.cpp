#include "desktop/Views/MainWindow/MainWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenuBar>
#include <QPainter>
#include <QVBoxLayout>

#include "client_core/account/IAccountData.h"
#include "client_core/account/IWatchlistService.h"
#include "client_core/account/sync/ISyncService.h"
#include "client_core/api/ITavlinApiService.h"
#include "client_core/async/FireAndForget.h"
#include "client_core/auth/IAuthSession.h"
#include "client_core/candles/CoinCandleLibrary.h"
#include "client_core/candles/ICandleLoader.h"
#include "client_core/hubs/ICandleHubService.h"
#include "client_core/hubs/ITickerStreamService.h"
#include "client_core/icons/ICoinIconService.h"
#include "client_core/logging/Logger.h"
#include "client_core/storage/ILocalStorageService.h"
#include "desktop/Views/MainWindow/WindowChrome.h"
#include "desktop/app/App.h"
#include "desktop/app/AppServices.h"
#include "desktop/discovery/DiscoveryApiService.h"
#include "desktop/discovery/DiscoveryServiceProcess.h"
#include "desktop/elements/NamedControlLookup.h"
#include "desktop/theme/ApplicationMenu.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin {

namespace {

Logger& WindowLog() {
    static Logger logger;
    return logger;
}

}  // namespace

MainWindow::MainWindow(AppServices& services, WindowOptions options, QWidget* parent)
    : QWidget(parent), services_(services) {
    // The services the features use, looked up once here; the composition root outlives the window.
    IAuthSession& auth = *services.Get<IAuthSession>();
    ICandleLoader& candles = *services.Get<ICandleLoader>();
    IAccountData& accounts = *services.Get<IAccountData>();

    // 1. The features and their state with its defaults (each feature keeps its own). Their
    //    constructors only keep what they are given; every feature exists before the first one is
    //    wired, so each may call any other from the start.
    startup_ = std::make_unique<WindowStartup>(*this, auth, candles, accounts, WindowLog(), options.Timings,
                                               std::move(options.Observer));
    Step("CreateFeatureState");
    layout_ =
        std::make_unique<LayoutPersistence>(*this, services.KeyValueStore(), accounts, services.ApiBase(), WindowLog());
    library_ = std::make_unique<LibraryShell>(*this);
    results_ = std::make_unique<ResultsPanel>(*this, services.KeyValueStore(), services.ApiBase(), WindowLog());
    dialogs_ = std::make_unique<DialogKit>(*this);
    ui_ = std::make_unique<UiKit>(*this, WindowLog());
    signIn_ = std::make_unique<class SignIn>(*this, auth, services.KeyValueStore());
    accountData_ = std::make_unique<class AccountData>(
        *this, accounts, auth, candles, *services.Get<IWatchlistService>(), *services.Get<ISyncService>(), WindowLog());
    const std::shared_ptr<ITavlinApiService> api = services.Get<ITavlinApiService>();
    CoinCandleLibrary& library = *services.Get<CoinCandleLibrary>();
    coinIcons_ = services.Get<ICoinIconService>();
    // The chart workspace logs where every service logs.
    const Logger chartLog = services.LoggerFor("MainWindow");
    chartLoading_ = std::make_unique<ChartLoading>(*this, candles, api, library, *services.Get<IWatchlistService>(),
                                                   chartLog, options.Chart);
    live_ =
        std::make_unique<LiveMarket>(*this, services.Get<ICandleHubService>(), *services.Get<ITickerStreamService>(),
                                     api, library, chartLog, options.Chart.LiveResubscribeDelay);
    chartPrefs_ = std::make_unique<ChartPreferences>(*this);
    timeframes_ = std::make_unique<TimeframeChips>(*this);
    // Market discovery's own two, never looked up from the composition root.
    discovery_ = std::make_unique<DiscoveryApiService>();
    discoveryProcess_ = std::make_unique<DiscoveryServiceProcess>();
    feed_ = std::make_unique<ChartFeed>();
    builder_ = std::make_unique<ConditionBuilder>(*this);
    backtests_ =
        std::make_unique<BacktestRun>(*this,
                                      BacktestServices{services.Get<ICandleLoader>(), services.Get<CoinCandleLibrary>(),
                                                       services.Get<IAuthSession>(), services.Get<ITavlinApiService>()},
                                      WindowLog());
    resultViews_ = std::make_unique<ResultsViews>(*this);
    autoRun_ = std::make_unique<AutoRun>(*this);
    gates_ = std::make_unique<GatedSettings>(*this);

    // 2. The stored theme and accent.
    Step("LoadThemeSettings");
    ThemeManager::LoadThemeSettings(services.KeyValueStore());
    // 3. The control tree and its named controls.
    Step("InitializeComponent");
    InitializeComponent(true);
    // 4. The application menu with "Help".
    Step("BuildHelpMenu");
    BuildHelpMenu();
    // 5. Window bounds fill RestoreWindowBounds and SetupBoundsAutosave.
    Step("RestoreWindowBounds");
    Step("SetupBoundsAutosave");
    // 6. The timeframe chips, the range buttons and the indicator setup fill these.
    Step("BuildTimeframeChips");
    Step("BuildRangeButtons");
    Step("LoadIndicatorPrefs");
    // 7. The library's splitters and stored layout; the library shell fills WireListScrollAutoHide.
    Step("WireLibrarySplitters");
    library_->WireLibrarySplitters();
    Step("RestoreLibrarySections");
    layout_->RestoreLibrarySections();
    Step("RestorePanelLayout");
    layout_->RestorePanelLayout();
    Step("WireListScrollAutoHide");
    // 8. The strategy workspace (builder, sweep grid, target dropdown, search chips, tool popups, research
    //    drawer) and market discovery (scope and buy-and-hold chips) fill their set-up.
    Step("WireBuilder");
    builder_->WireBuilder();
    for (const char* step : {"BuildOptGrid", "BuildOptTargetDropdown", "BuildSearchChips", "BuildDiscoveryScopeChips",
                             "BuildDiscoveryBhChips", "WireToolPopups", "WireResearchDrawer"}) {
        Step(step);
    }
    // 9. Settings fill the theme picker, the accent swatches and the strength picker.
    Step("BuildThemePicker");
    Step("BuildAccentSwatches");
    Step("BuildAccentStrengthPicker");
    // 10. The strategy workspace fills the strategy and portfolio lists (built again once the tickers are
    //     known).
    Step("ReloadStrategies");
    Step("BuildStrategyList");
    Step("ReloadPortfolios");
    Step("BuildPortfolioList");
    // 11. Settings fill ConstrainToViewport for the watchlist, strategy, portfolio and discovery lists.
    Step("ConstrainToViewport");
    // 12. The results panel's responsive layout; the strategy workspace hooks the portfolio capital's
    //     changes to RenderPortfolioSaveState.
    Step("WireResultsResponsiveLayout");
    results_->WireResultsResponsiveLayout();
    // 13. The drawing tools fill BuildDrawTools; the rail shows only while it holds tools.
    Step("BuildDrawTools");
    Step("WireDrawRailClamp");
    WireDrawRail();
    // 14. The indicator flyout fills its chevron's turn with the flyout.
    Step("WireFxChevron");
    // 15. The panel's mode and its height; layout persistence fills RestorePanelSizeState.
    Step("SetPanelMode");
    results_->SetPanelMode(0);
    Step("RestoreResultsPanelHeight");
    results_->RestoreResultsPanelHeight();
    Step("RestorePanelSizeState");
    // 16. The interface scale; settings fill StartClock, the status bar InitializeStatusBar (the first
    //     closing hook), notices WireNotifications.
    Step("WireUiScale");
    WireScaleTransforms();
    Step("StartClock");
    Step("InitializeStatusBar");
    AddClosingHook([this] {
        // The status bar fills this: it detaches from the connection and live-data monitors.
        Step("Closing: the status bar detaches");
    });
    Step("WireTitleBar");
    new WindowChrome(this, TitleBar);
    Step("WireRailIcons");
    library_->WireRailIcons();
    Step("WireNotifications");
    // 17. Chart repaints: pans, zooms and hover repaint the time axis; the lower panes, the crosshair and
    //     the legends join as their features come.
    Step("WireChartRepaint");
    WireChartRepaint();
    // 18. Layout persistence fills the drawers' visibility observation (SyncDrawerColumn, then
    //     SaveRightDrawer), together with SaveRightDrawer; until then ApplyDrawerState syncs the column.
    Step("ObserveDrawers");
    // 19. The ticker stream's ticks reach the watchlist rows (OnTickerTick).
    Step("WireTickerTicks");
    live_->WireTickerTicks();
    // 20. The second closing hook: the discovery service this window started stops (nothing when none).
    AddClosingHook([this] {
        Step("Closing: the discovery service stops");
        discoveryProcess_->Stop();
    });
    // 21. Market discovery fills OnWatchlistChangedForDiscovery on the watchlist's changes.
    Step("WireWatchlistForDiscovery");
    // 22. The gated settings and the automatic re-run; the strategy workspace fills WireHistory, the
    //     synchronisation status WireAccountSync.
    Step("WireGates");
    gates_->WireGates();
    Step("WireAutoRun");
    autoRun_->WireAutoRun();
    Step("WireAccountAvatar");
    WireAccountAvatar();
    Step("WireAccountData");
    accountData_->WireAccountData();
    Step("WireAccountSync");
    Step("WireHistory");
    // 23. The strategy workspace fills the loading overlays' covered controls.
    Step("WireLoadingOverlays");
    // 24. The splash, until start-up ends.
    Step("ShowStartupSplash");
    startup_->ShowStartupSplash();
    // 25. The third closing hook: the results-panel height; window bounds fill SaveWindowBounds.
    AddClosingHook([this] {
        Step("Closing: the results-panel height and the window bounds are saved");
        results_->SaveResultsPanelHeight();
    });
    // 26. Start-up runs without being waited for.
    Step("InitAsync");
    FireAndForget(startup_->InitAsync());
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!closed_) {
        closed_ = true;
        for (const auto& hook : closingHooks_) hook();
    }
    QWidget::closeEvent(event);
}

void MainWindow::BuildHelpMenu() {
    const auto app = [] { return qobject_cast<App*>(QCoreApplication::instance()); };
    ApplicationMenu::Handlers handlers;
    // The application's own entries go through the application object, which finds this window.
    handlers.OnAbout = [this, app] {
        if (App* a = app()) {
            a->OnAboutMenu();
        } else {
            ShowAbout();
        }
    };
    handlers.OnSettings = [this, app] {
        if (App* a = app()) {
            a->OnSettingsMenu();
        } else {
            OpenSettingsFlyout();
        }
    };
    // The welcome tour fills "Getting Started", the support dialog "Send Feedback" and "Contact Support".
    handlers.OnGettingStarted = [] {};
    handlers.OnSendFeedback = [] {};
    handlers.OnContactSupport = [] {};
    QMenuBar* menu = ApplicationMenu::Create(this, std::move(handlers));
#ifndef Q_OS_MACOS
    // Only macOS has an application menu outside the window; elsewhere the window keeps the menu's
    // shortcuts and its own title bar stays the top edge.
    menu->hide();
#else
    (void)menu;
#endif
}

void MainWindow::WireAccountAvatar() {
    // The account menu renders the avatar and follows the session, each change posted to this thread
    // (the session changes on whichever thread refreshed it); the account data then reacts to it.
    AccountMenu::Hooks hooks;
    hooks.AuthChanged = [this] {
        accountMenu_->RenderAccountAvatar();
        accountData_->OnAuthChanged();
    };
    hooks.ShowSignIn = [this] {
        FireAndForget([](class SignIn& signIn) -> QCoro::Task<> {
            auto shown = signIn.ShowSignInAsync(false);
            co_await shown;
        }(*signIn_));
    };
    hooks.SignOut = [this] { return accountData_->SignOutAsync(); };
    accountMenu_ = std::make_unique<tavlin::AccountMenu>(*this, *services_.Get<IAuthSession>(), std::move(hooks));
    accountMenu_->WireAccountAvatar();
}

MainWindow::~MainWindow() {
    scaleContext_.reset();
    // Hidden first, the flyouts close and the pointer leaves while every control and feature is there.
    // Then the controls go before the features, since their event filters and hooks call into those.
    hide();
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
}

void MainWindow::OpenSettingsFlyout() {
    if (accountMenu_) accountMenu_->OpenSettingsFlyout();
}

void MainWindow::SetLogger(const Logger& logger) { WindowLog() = logger.ForCategory("MainWindow"); }

void MainWindow::InitializeComponent(bool loadLayout) {
    if (loadLayout) {
        LoadLayout();
    }
#define TAVLIN_LOOK_UP(Type, Name) Name = FindNamedControl<::tavlin::Type>(*this, QStringLiteral(#Name), #Type);
    TAVLIN_MAIN_WINDOW_CONTROLS(TAVLIN_LOOK_UP)
#undef TAVLIN_LOOK_UP
}

void MainWindow::LoadLayout() { PopulateLayout(); }

void MainWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ThemeManager::GetColor("PageBg"));
}

}  // namespace tavlin
