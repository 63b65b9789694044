#include "desktop/Views/MainWindow/MainWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QMenuBar>
#include <QPainter>
#include <QVBoxLayout>

#include "client_core/account/IAccountData.h"
#include "client_core/account/IWatchlistService.h"
#include "client_core/account/NoticeBoard.h"
#include "client_core/account/SavedItemStore.h"
#include "client_core/account/sync/ISyncService.h"
#include "client_core/api/ITavlinApiService.h"
#include "client_core/async/FireAndForget.h"
#include "client_core/auth/IAuthSession.h"
#include "client_core/candles/CoinCandleLibrary.h"
#include "client_core/candles/ICandleLoader.h"
#include "client_core/hubs/ICandleHubService.h"
#include "client_core/hubs/ITickerStreamService.h"
#include "client_core/hubs/IUserHubService.h"
#include "client_core/icons/ICoinIconService.h"
#include "client_core/logging/Logger.h"
#include "client_core/monitors/IConnectionMonitor.h"
#include "client_core/monitors/ILiveDataMonitor.h"
#include "client_core/research/IResearchJobClient.h"
#include "client_core/storage/ILocalStorageService.h"
#include "desktop/Views/MainWindow/features/research/RunHistory.h"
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
    settings_ =
        std::make_unique<class Settings>(*this, services.KeyValueStore(), WindowLog(), std::move(options.Clock));
    sync_ = std::make_unique<SyncToggle>(*this, *services.Get<ISyncService>(), *services.Get<IUserHubService>());
    status_ =
        std::make_unique<StatusBar>(*this, *services.Get<IConnectionMonitor>(), *services.Get<ILiveDataMonitor>());
    placement_ = new WindowPlacement(*this, services.KeyValueStore(), WindowLog(), options.Timings.BoundsSaveDelay);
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
    chartPrefs_ = std::make_unique<ChartPreferences>(*this, accounts, accountData_->LoadGuard(), chartLog);
    timeframes_ = std::make_unique<TimeframeChips>(*this, accounts, accountData_->LoadGuard(), chartLog);
    picker_ = std::make_unique<TickerPicker>(*this, *services.Get<IWatchlistService>());
    watchlist_ = std::make_unique<Watchlist>(*this, *services.Get<IWatchlistService>(),
                                             *services.Get<ITickerStreamService>(), library);
    drawTools_ = std::make_unique<DrawingTools>(*this);
    drawings_ = std::make_unique<DrawingPersistence>(*this, accounts, chartLog);
    notifications_ = std::make_unique<class Notifications>(*this, services.Notices());
    versions_ = std::make_unique<VersionChecks>(
        *this, [&services] { return services.Get<ITavlinApiService>(); }, *services.Get<IUserHubService>(),
        services.Notices(), [&services]() -> AppUpdater& { return services.Updater(); }, services.AppVersion(),
        services.LoggerFor("MainWindow"), std::move(options.VersionSources));
    about_ = std::make_unique<AboutDialog>(*this);
    legal_ = std::make_unique<LegalNotices>(*this, std::move(options.LegalNoticesResource));
    const auto apiClient = [&services] { return services.Get<ITavlinApiService>(); };
    support_ = std::make_unique<SupportDialog>(
        *this, auth,
        SupportDialog::Sources{apiClient, [&services](int count) { return services.ReadRecentLogLines(count); },
                               QDir::homePath(), services.AppVersion()},
        chartLog);
    // The strategy list's saved strategies, read from the open account until the strategy workspace holds them.
    tour_ = std::make_unique<WelcomeTour>(*this, *services.Get<ISyncService>(),
                                          [&accounts] { return SavedItemStore::LoadStrategies(*accounts.Store()); });
    onboarding_ = std::make_unique<class Onboarding>(*this, accounts, *services.Get<IWatchlistService>(), candles,
                                                     apiClient, chartLog);
    usage_ = std::make_unique<FeatureUsage>(auth, apiClient);
    // Market discovery's own two, never looked up from the composition root.
    discovery_ = std::make_unique<DiscoveryApiService>(options.Discovery.ServiceAddress());
    discoveryProcess_ = std::make_unique<DiscoveryServiceProcess>(options.Discovery.Launcher);
    availability_ =
        std::make_unique<DiscoveryAvailability>(*this, *discovery_, *discoveryProcess_, services.KeyValueStore(),
                                                services.ApiBase(), options.Discovery.Timings, WindowLog());
    discoveryRuns_ = std::make_unique<DiscoveryRuns>(*this);
    discoveryList_ = std::make_unique<DiscoveryList>(*this);
    discoveryCenter_ = std::make_unique<DiscoveryCenter>(*this);
    discoveryWorker_ = std::make_unique<DiscoveryWorker>(*this, *discovery_, *services.Get<IWatchlistService>());
    feed_ = std::make_unique<ChartFeed>();
    builder_ = std::make_unique<ConditionBuilder>(*this);
    backtests_ =
        std::make_unique<BacktestRun>(*this,
                                      BacktestServices{services.Get<ICandleLoader>(), services.Get<CoinCandleLibrary>(),
                                                       services.Get<IAuthSession>(), services.Get<ITavlinApiService>()},
                                      WindowLog());
    resultViews_ = std::make_unique<ResultsViews>(*this);
    indicators_ = std::make_unique<IndicatorSetup>(*this, accounts, accountData_->LoadGuard(), WindowLog());
    overlays_ = std::make_unique<PriceOverlays>(*this);
    panes_ = std::make_unique<LowerPanes>(*this);
    indicatorMenu_ = std::make_unique<IndicatorFlyout>(*this);
    indicatorPanels_ = std::make_unique<IndicatorSettings>(*this);
    strategyIndicators_ = std::make_unique<class StrategyIndicators>(*this, candles);
    autoRun_ = std::make_unique<AutoRun>(*this);
    gates_ = std::make_unique<GatedSettings>(*this);
    strategyLibrary_ = std::make_unique<StrategyLibrary>(*this, accounts, WindowLog());
    strategySaving_ = std::make_unique<StrategySaving>(*this);
    strategyList_ = std::make_unique<StrategyList>(*this);
    strategyLoading_ = std::make_unique<StrategyLoading>(*this);
    strategyClearing_ = std::make_unique<StrategyClearing>(*this);
    strategyPill_ = std::make_unique<StrategyPill>(*this);
    tools_ = std::make_unique<ToolDrawer>(*this);
    researchTab_ = std::make_unique<ResearchTab>(*this);
    researchResults_ = std::make_unique<class ResearchResults>(*this);
    runs_ = std::make_unique<ResearchRuns>(*this, services.Get<IResearchJobClient>());
    sweepGrid_ = std::make_unique<OptSweepGrid>(*this);
    sweep_ = std::make_unique<OptSweep>(*this);
    walkForward_ = std::make_unique<WalkForward>(*this);
    search_ = std::make_unique<ConditionSearch>(*this);
    history_ = std::make_unique<RunHistory>(*this, services.Get<ITavlinApiService>(), *services.Get<IUserHubService>(),
                                            services.LoggerFor("MainWindow"));
    comparison_ = std::make_unique<StrategyComparison>(*this);
    robustness_ = std::make_unique<TimingRobustness>(*this);
    portfolioLibrary_ = std::make_unique<PortfolioLibrary>(*this, accounts, WindowLog());
    portfolioBuilder_ = std::make_unique<PortfolioBuilder>(*this);
    portfolioRuns_ = std::make_unique<PortfolioRuns>(*this, services.Get<IResearchJobClient>());

    // 2. The stored theme and accent.
    Step("LoadThemeSettings");
    ThemeManager::LoadThemeSettings(services.KeyValueStore());
    // 3. The control tree and its named controls.
    Step("InitializeComponent");
    InitializeComponent(true);
    // 4. The application menu with "Help".
    Step("BuildHelpMenu");
    BuildHelpMenu();
    // 5. The stored placement, before the window first shows; then its autosave.
    Step("RestoreWindowBounds");
    placement_->RestoreWindowBounds();
    Step("SetupBoundsAutosave");
    placement_->SetupBoundsAutosave();
    // 6. The timeframe chips and the range buttons; the indicator setup fills LoadIndicatorPrefs.
    Step("BuildTimeframeChips");
    timeframes_->BuildTimeframeChips();
    Step("BuildRangeButtons");
    chartPrefs_->BuildRangeButtons();
    Step("LoadIndicatorPrefs");
    indicators_->LoadIndicatorPrefs();
    // 7. The library's splitters and stored layout, and the lists' scroll bars.
    Step("WireLibrarySplitters");
    library_->WireLibrarySplitters();
    Step("RestoreLibrarySections");
    layout_->RestoreLibrarySections();
    Step("RestorePanelLayout");
    layout_->RestorePanelLayout();
    Step("WireListScrollAutoHide");
    library_->WireListScrollAutoHide();
    // 8. The strategy workspace (builder, sweep grid, target dropdown, search chips, tool popups, research
    //    drawer) and market discovery (scope and buy-and-hold chips) fill their set-up.
    Step("WireBuilder");
    builder_->WireBuilder();
    Step("BuildOptGrid");
    sweepGrid_->BuildOptGrid();
    Step("BuildOptTargetDropdown");
    sweepGrid_->BuildOptTargetDropdown();
    Step("BuildSearchChips");
    search_->BuildSearchChips();
    Step("BuildDiscoveryScopeChips");
    discoveryRuns_->BuildDiscoveryScopeChips();
    Step("BuildDiscoveryBhChips");
    discoveryRuns_->BuildDiscoveryBhChips();
    Step("WireToolPopups");
    researchResults_->WireToolPopups();
    Step("WireResearchDrawer");
    tools_->WireResearchDrawer();
    // 9. The theme picker, the accent swatches and the strength picker.
    Step("BuildThemePicker");
    settings_->BuildThemePicker();
    Step("BuildAccentSwatches");
    settings_->BuildAccentSwatches();
    Step("BuildAccentStrengthPicker");
    settings_->BuildAccentStrengthPicker();
    // 10. The strategy workspace fills the strategy and portfolio lists (built again once the tickers are
    //     known).
    Step("ReloadStrategies");
    strategyLibrary_->WireStrategyLibrary();
    strategyLibrary_->ReloadStrategies();
    Step("BuildStrategyList");
    strategyList_->BuildStrategyList();
    Step("ReloadPortfolios");
    portfolioLibrary_->ReloadPortfolios();
    Step("BuildPortfolioList");
    portfolioLibrary_->BuildPortfolioList();
    // The DISCOVERY list, filled from the discovery service (an empty list while it does not answer).
    discoveryList_->OnDiscoveryFilter();
    // 11. The four library lists never grow wider than their scroll viewers.
    Step("ConstrainToViewport");
    tavlin::Settings::ConstrainToViewport(WatchlistHost, WatchScroll);
    tavlin::Settings::ConstrainToViewport(StrategyListHost, StrategyScroll);
    tavlin::Settings::ConstrainToViewport(PortfolioListHost, PortfolioScroll);
    tavlin::Settings::ConstrainToViewport(DiscoveryListHost, DiscoveryScroll);
    // 12. The results panel's responsive layout; the strategy workspace hooks the portfolio capital's
    //     changes to RenderPortfolioSaveState.
    Step("WireResultsResponsiveLayout");
    results_->WireResultsResponsiveLayout();
    portfolioBuilder_->WirePortfolioBuilder();
    // 13. The drawing rail and the candle chart's drawing events; the rail stays inside the chart area.
    Step("BuildDrawTools");
    drawTools_->BuildDrawTools();
    Step("WireDrawRailClamp");
    drawTools_->WireDrawRailClamp();
    // 14. The indicator flyout fills its chevron's turn with the flyout.
    Step("WireFxChevron");
    // 15. The panel's mode and its height; layout persistence fills RestorePanelSizeState.
    Step("SetPanelMode");
    results_->SetPanelMode(0);
    Step("RestoreResultsPanelHeight");
    results_->RestoreResultsPanelHeight();
    Step("RestorePanelSizeState");
    layout_->RestorePanelSizeState();
    // 16. The interface scale, the clock, the status bar (the first closing hook); notices fill
    //     WireNotifications.
    Step("WireUiScale");
    settings_->WireUiScale();
    Step("StartClock");
    settings_->StartClock();
    Step("InitializeStatusBar");
    status_->InitializeStatusBar(options.StartServices);
    AddClosingHook([this] {
        Step("Closing: the status bar detaches");
        status_->Detach();
    });
    Step("WireTitleBar");
    placement_->WireTitleBar();
    Step("WireRailIcons");
    library_->WireRailIcons();
    Step("WireNotifications");
    notifications_->WireNotifications();
    // 17. Chart repaints: pans, zooms and hover repaint the time axis; the lower panes, the crosshair and
    //     the legends join as their features come.
    Step("WireChartRepaint");
    WireChartRepaint();
    overlays_->WireLegendHover();
    // 18. The drawers' visibility observation: SyncDrawerColumn, then SaveRightDrawer.
    Step("ObserveDrawers");
    layout_->ObserveDrawers();
    // 19. The ticker stream's ticks reach the watchlist rows (OnTickerTick).
    Step("WireTickerTicks");
    live_->WireTickerTicks();
    // 20. The second closing hook: the discovery service this window started stops (nothing when none).
    AddClosingHook([this] {
        Step("Closing: the discovery service stops");
        availability_->OnWindowClosing();
        discoveryRuns_->OnWindowClosing();
        discoveryWorker_->OnWindowClosing();
    });
    // 21. Market discovery fills OnWatchlistChangedForDiscovery on the watchlist's changes.
    Step("WireWatchlistForDiscovery");
    discoveryWorker_->WireWatchlistForDiscovery();
    // 22. The gated settings and the automatic re-run; the strategy workspace fills WireHistory.
    Step("WireGates");
    gates_->WireGates();
    Step("WireAutoRun");
    autoRun_->WireAutoRun();
    Step("WireAccountAvatar");
    WireAccountAvatar();
    Step("WireAccountData");
    accountData_->WireAccountData();
    Step("WireAccountSync");
    sync_->WireAccountSync(options.StartServices);
    Step("WireHistory");
    history_->WireHistory();
    // 23. The strategy workspace fills the loading overlays' covered controls.
    Step("WireLoadingOverlays");
    // 24. The splash, until start-up ends.
    Step("ShowStartupSplash");
    startup_->ShowStartupSplash();
    // 25. The third closing hook: the results-panel height and the window's placement are saved.
    AddClosingHook([this] {
        Step("Closing: the results-panel height and the window bounds are saved");
        results_->SaveResultsPanelHeight();
        placement_->SaveWindowBounds();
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
    handlers.OnGettingStarted = [this] { tour_->ShowWelcomeTour(); };
    handlers.OnSendFeedback = [this] { support_->ShowFeedbackDialog(); };
    handlers.OnContactSupport = [this] { support_->ShowSupportDialog(); };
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
    lifetime_.End();
    scaleContext_.reset();
    // Hidden first, the flyouts close and the pointer leaves while every control and feature is there.
    // Then the controls go before the features, since their event filters and hooks call into those.
    hide();
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    // Service events posted to the window call into the features, which go next: they are dropped.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
}

void MainWindow::ShowAbout() { about_->ShowAbout(); }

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
