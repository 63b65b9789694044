/*
 * Runs the window's start-up as a chain of coroutines and keeps the splash and the front-door look
 * in step with it. InitAsync drives RunStepsAsync, captures whatever it throws, takes the splash
 * down either way and goes on to the version checks only after success. QueueOnUiAsync and
 * DelayAsync register their waits in pending_, which the destructor abandons. Since the window can
 * go during a wait, coroutines that use members afterwards copy alive_ first and test it on
 * resuming. ApplyFrontDoorChrome derives the look from splash_ and the sign-in state, so it has to
 * run after either changes.
 */
#include "desktop/Views/MainWindow/features/shell/WindowStartup.h"

#include <QDateTime>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <optional>
#include <string>

#include "client_core/account/IAccountData.h"
#include "client_core/async/FireAndForget.h"
#include "client_core/async/OperationCanceledError.h"
#include "client_core/auth/IAuthSession.h"
#include "client_core/candles/ICandleLoader.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/controls/StarfieldBackdrop.h"
#include "desktop/controls/TavlinOrb.h"
#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin {

namespace {

// The z-order of a child of the root grid: its overlay's, the one it carries, or 0 for the body.
int ZOrderOf(const Grid& root, const QWidget* child) {
    // The overlay's own order wins over a "zIndex" property, so a child that has both is judged by
    // where the grid placed it.
    if (const auto z = root.OverlayZIndex(child)) return *z;
    const QVariant carried = child->property("zIndex");
    return carried.isValid() ? carried.toInt() : 0;
}

}  // namespace

WindowStartup::WindowStartup(MainWindow& window, IAuthSession& auth, ICandleLoader& candles, IAccountData& accounts,
                             Logger log, WindowTimings timings, StepObserver observer)
    : window_(window),
      auth_(auth),
      candles_(candles),
      accounts_(accounts),
      log_(std::move(log)),
      timings_(timings),
      observer_(std::move(observer)) {}

// The flag falls before any wait is abandoned: a coroutine that resumes because of it reads false
// through its own copy of the shared pointer and does not reach for members that are going away.
WindowStartup::~WindowStartup() {
    *alive_ = false;
    for (const CompletionSource<bool>& wait : pending_) wait.Abandon();
}

void WindowStartup::Step(std::string_view name) const {
    if (observer_) observer_(name);
}

// The queued connection defers the job even when the caller is already on the window's thread. An
// exception from the job travels beside the completion source, in `failure`, and reaches the
// caller as if the job had been called directly.
QCoro::Task<> WindowStartup::QueueOnUiAsync(std::function<void()> job) {
    const CompletionSource<bool> ran;
    // Shared with the queued lambda, which can outlive this coroutine's frame or be dropped
    // without running.
    auto failure = std::make_shared<std::exception_ptr>();
    // Finished waits are dropped before each new one is added; otherwise the polling in
    // CoverUntilAccountShown would make the list grow with every round.
    std::erase_if(pending_, [](const CompletionSource<bool>& wait) { return wait.IsCompleted(); });
    pending_.push_back(ran);
    // With the window as context: when the window goes first, the job is dropped and the wait abandoned.
    QMetaObject::invokeMethod(
        &window_,
        [ran, failure, job = std::move(job)] {
            // Nothing may escape from here, since the caller of this lambda is Qt's event loop and
            // not the coroutine that asked for the job.
            try {
                job();
            } catch (...) {
                *failure = std::current_exception();  // raised again by the waiting start-up
            }
            // Set after the failure is stored, because the waiting coroutine reads `failure` as
            // soon as it resumes. It is set after a failed job too, or that wait would not end.
            ran.TrySetResult(true);
        },
        Qt::QueuedConnection);
    co_await ran;
    if (*failure) std::rethrow_exception(*failure);
}

QCoro::Task<> WindowStartup::DelayAsync(std::chrono::milliseconds delay) {
    const CompletionSource<bool> elapsed;
    std::erase_if(pending_, [](const CompletionSource<bool>& wait) { return wait.IsCompleted(); });
    pending_.push_back(elapsed);
    // The window is the timer's context, so no callback comes once it is destroyed; the wait then
    // ends through the destructor's Abandon instead.
    QTimer::singleShot(delay, &window_, [elapsed] { elapsed.TrySetResult(true); });
    co_await elapsed;
}

QCoro::Task<> WindowStartup::RunStepsAsync() {
    // Copied while the object surely exists. After a co_await `this` may dangle, so the local copy
    // is tested before the next member is used. The exception thrown on false unwinds to
    // InitAsync, which sees the same flag and leaves quietly.
    const std::shared_ptr<bool> alive = alive_;
    // 1. The session restore; what it says is asked of the session itself.
    Step("TryRestoreAsync");
    IAuthSession& auth = auth_;
    auto restoring = auth.TryRestoreAsync();
    co_await restoring;
    if (!*alive) throw OperationCanceledError();

    if (auth_.IsSignedIn()) {
        // 2. This device has seen a sign-in.
        Step("RememberSignedIn");
        window_.SignIn().RememberSignedIn();
    } else {
        // 3. Nobody is signed in (an unreachable server included): the required form, waited for.
        Step("ShowSignInAsync");
        std::optional<QString> notice;
        if (auth_.TermsAcceptanceRequired()) notice = QString::fromUtf8(TermsUpdatedNotice);
        auto signingIn = window_.SignIn().ShowSignInAsync(true, true, notice);
        co_await signingIn;
        if (!*alive) throw OperationCanceledError();
    }

    // 4. The ticker list.
    Step("LoadTickersAsync");
    ICandleLoader& candles = candles_;
    auto loading = candles.LoadTickersAsync();
    const auto tickers = co_await loading;
    if (!*alive) throw OperationCanceledError();
    // A missing list and an empty one count alike: the lists and the onboarding are skipped, but
    // the last chart is still restored and its candles are still loaded.
    const bool haveTickers = tickers.has_value() && !tickers->empty();

    // 5. One job of the window's queue.
    auto restoringChart = QueueOnUiAsync([this, haveTickers, &tickers] {
        Step("RestoreLastChart");
        window_.Layout().RestoreLastChart();
        if (haveTickers) {
            Step("ApplyTickers");
            window_.Live().ApplyTickers(*tickers);
            // With nothing watched the build selects no ticker; the chart's own is picked then.
            Step("BuildWatchlist");
            window_.Watch().BuildWatchlist();
            window_.ChartLoad().SelectChartTickerIfNone();
            // The onboarding starts without being waited for; the strategy workspace fills the two lists.
            Step("RunOnboardingIfReadyAsync");
            FireAndForget(window_.Onboard().RunOnboardingIfReadyAsync());
            Step("BuildStrategyList");
            window_.StrategyListing().BuildStrategyList();
            Step("BuildPortfolioList");
            window_.SavedPortfolios().BuildPortfolioList();
        }
    });
    co_await restoringChart;
    if (!*alive) throw OperationCanceledError();

    // 6. The chart loaded and drawn.
    Step("ReloadCandlesAsync");
    auto loadingChart = window_.ChartLoad().ReloadCandlesAsync();
    co_await loadingChart;
    if (!*alive) throw OperationCanceledError();

    // 7. Another job of the window's queue, whose task is waited for.
    std::optional<QCoro::Task<>> drawer;
    // The queue takes jobs that return nothing, so the drawer's task is handed out through the
    // optional. The queued job only starts it; waiting for it inside the job is not possible.
    auto reopening = QueueOnUiAsync([this, &drawer] {
        Step("RestoreOpenDrawerAsync");
        drawer.emplace(window_.Layout().RestoreOpenDrawerAsync());
    });
    co_await reopening;
    if (!*alive) throw OperationCanceledError();
    if (drawer) {
        // Moved into a local so that the task lives in this frame for as long as it is awaited.
        QCoro::Task<> restoringDrawer = std::move(*drawer);
        co_await restoringDrawer;
        if (!*alive) throw OperationCanceledError();
    }
}

QCoro::Task<> WindowStartup::InitAsync() {
    const std::shared_ptr<bool> alive = alive_;
    started_ = true;
    // The exception is kept rather than handled in place because C++ allows no co_await inside a
    // catch handler, and hiding the splash has to be awaited.
    std::exception_ptr failure;
    try {
        auto steps = RunStepsAsync();
        co_await steps;
    } catch (...) {
        failure = std::current_exception();
    }
    // Tested before the failure is logged, since the logger is a member as well. A cancelled
    // start-up therefore writes no error.
    if (!*alive) co_return;  // the window went: nothing of it is left to touch
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            log_.Error(error, "Start-up failed");
        } catch (...) {
            log_.Error("Start-up failed");
        }
    }

    // 8. Always.
    Step("HideStartupSplashAsync");
    auto hiding = HideStartupSplashAsync();
    co_await hiding;
    if (!*alive) co_return;
    if (failure) {
        // Both flags are set before the rethrow, so a failed start-up reads as finished and failed
        // at once.
        failed_ = true;
        finished_ = true;
        std::rethrow_exception(failure);
    }

    // 9. The version check, waited for: a required update's dialog holds start-up with it.
    Step("CheckClientVersionAsync");
    auto checking = window_.Versions().CheckClientVersionAsync();
    co_await checking;
    if (!*alive) co_return;
    // 10. The hourly check and the hub's announcements.
    Step("StartVersionCheckTimer");
    window_.Versions().StartVersionCheckTimer();
    finished_ = true;
}

void WindowStartup::ShowStartupSplash() {
    if (splash_) return;
    auto* panel = new Panel();
    panel->setObjectName(QStringLiteral("StartupSplash"));
    // Nothing painted, yet every press over the window lands on it.
    panel->Add(new StarfieldBackdrop());
    auto* centre = new StackPanel(Qt::Vertical);
    centre->Spacing(14);
    centre->AddStretch();
    centre->Add(BuildSplashLockup(), Qt::AlignHCenter);
    centre->Add(BuildSplashTagline(), Qt::AlignHCenter);
    centre->AddStretch();
    panel->Add(centre);
    // Attached at full opacity from the start, because HideStartupSplashAsync looks for this
    // effect on the panel and animates it.
    auto* opacity = new QGraphicsOpacityEffect(panel);
    opacity->setOpacity(1.0);
    panel->setGraphicsEffect(opacity);
    window_.RootGrid->AddOverlay(panel, SplashZIndex);
    // The panel is already an overlay at SplashZIndex and splash_ is set before the chrome is
    // applied: the chrome reads splash_ to choose the look, and the z-order keeps the splash from
    // being disabled with the body.
    splash_ = panel;
    ApplyFrontDoorChrome();
}

QWidget* WindowStartup::BuildSplashLockup() {
    auto* lockup = new StackPanel(Qt::Horizontal);
    lockup->setObjectName(QStringLiteral("SplashLockup"));
    lockup->Spacing(5.8);
    auto* orb = new TavlinOrb();
    const int side = InterfaceScale::ToPixelsRounded(38);
    orb->setFixedSize(side, side);
    lockup->AddWithMargin(orb, Thickness{}, Qt::AlignVCenter, -4);
    auto* name = new TextBlock(QStringLiteral("Tavlin"));
    name->setObjectName(QStringLiteral("SplashName"));
    name->Foreground(ThemeManager::PaletteBrush("TextPrimary").Color()).FontSize(45).Weight(600);
    lockup->Add(name, Qt::AlignVCenter);
    return lockup;
}

QWidget* WindowStartup::BuildSplashTagline() {
    auto* tagline = new TextBlock(QString::fromUtf8(Tagline));
    tagline->setObjectName(QStringLiteral("SplashTagline"));
    tagline->Foreground(ThemeManager::PaletteBrush("TextSecondary").Color()).FontSize(15);
    tagline->setAlignment(Qt::AlignCenter);
    tagline->setAttribute(Qt::WA_TransparentForMouseEvents);
    return tagline;
}

QCoro::Task<> WindowStartup::HideStartupSplashAsync() {
    const std::shared_ptr<bool> alive = alive_;
    if (!splash_) co_return;
    // A guarded pointer, as the panel can be deleted during the wait below. Clearing splash_ first
    // makes a second hide return at once, lets a new splash be shown during the fade, and gives
    // the body back before the fade has ended.
    const QPointer<QWidget> old = splash_;
    splash_ = nullptr;
    ApplyFrontDoorChrome();
    // The fading panel still covers the window, so presses have to pass through it to the controls
    // just enabled.
    old->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (auto* opacity = qobject_cast<QGraphicsOpacityEffect*>(old->graphicsEffect())) {
        // No start value is set, so the fade begins at the current opacity. The panel owns the
        // animation, which goes with it if the panel is removed early.
        auto* fade = new QPropertyAnimation(opacity, "opacity", old);
        fade->setDuration(static_cast<int>(timings_.SplashFade.count()));
        fade->setEndValue(0.0);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    try {
        // Removal follows this delay and not the end of the animation, so a delay shorter than the
        // fade would cut the fade off.
        auto waiting = DelayAsync(timings_.SplashRemoveDelay);
        co_await waiting;
    } catch (const OperationCanceledError&) {
        co_return;  // the window went, and the splash with it
    }
    if (!*alive) co_return;
    if (old) window_.RootGrid->RemoveOverlay(old);
}

QCoro::Task<> WindowStartup::CoverUntilAccountShown() {
    const std::shared_ptr<bool> alive = alive_;
    ShowStartupSplash();
    const QDateTime deadline = QDateTime::currentDateTimeUtc().addMSecs(timings_.CoverLimit.count());
    // The limit is tested only between polls, so the cover can outlast it by part of an interval.
    // With a limit of 1000 ms and a poll every 300 ms, the tests fall at about 0, 300, 600 and
    // 900, and the loop ends near 1200.
    while (QDateTime::currentDateTimeUtc() < deadline) {
        const std::optional<Uuid> open = accounts_.AccountId();
        const std::optional<Uuid> shown = window_.AccountData().ShownAccountId();
        // Both ids must be present: two empty optionals compare equal, and without the checks "no
        // account open, none shown" would end the cover at once.
        if (open.has_value() && shown.has_value() && *open == *shown) break;
        auto waiting = DelayAsync(timings_.CoverPollInterval);
        co_await waiting;
        if (!*alive) co_return;
    }
    auto hiding = HideStartupSplashAsync();
    co_await hiding;
}

void WindowStartup::ApplyFrontDoorChrome() {
    const bool signInShown = window_.SignIn().SignInShown();
    frontDoor_ = splash_ != nullptr || signInShown;
    ApplyTitleBarLook(frontDoor_);
    // The accent depends on the sign-in flow alone; a splash without it passes false here even
    // though the front-door look is on.
    ThemeManager::ReapplyAccent(signInShown);
    window_.TitleLockup->setAttribute(Qt::WA_TransparentForMouseEvents, frontDoor_);
    window_.TitleLockup->setToolTip(frontDoor_ ? QString() : QStringLiteral("About Tavlin"));
    Grid* root = window_.RootGrid;
    if (frontDoor_) {
        // Only what was enabled is disabled, and later enabled again: the body's own choices stay.
        for (QWidget* child : root->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            // Repeated calls while the look stays on, such as from splash to sign-in, add no
            // duplicates, because a child disabled earlier is skipped as not enabled. A body child
            // at 0 is disabled, while an overlay at 1900 or above keeps working.
            if (ZOrderOf(*root, child) >= SplashZIndex || !child->isEnabled()) continue;
            child->setEnabled(false);
            disabledByFrontDoor_.emplace_back(child);
        }
    } else {
        // The list is emptied before the loop, so a further call outside the front door finds
        // nothing to enable. Children deleted in the meantime read as null and are passed over.
        for (const QPointer<QWidget>& child : std::exchange(disabledByFrontDoor_, {})) {
            if (child) child->setEnabled(true);
        }
    }
}

void WindowStartup::ApplyTitleBarLook(bool frontDoor) {
    if (frontDoor) {
        const QColor black(0, 0, 0);
        window_.TitleBar->Background(black).BorderBrush(black);
        // A colour value fixed at this moment, unlike the resource key used in the other branch,
        // so a theme change does not recolour the wordmark by itself.
        window_.Wordmark->Foreground(ThemeManager::PaletteBrush("TextPrimary").Color());
    } else {
        // Resource keys: the look follows every theme change from here on.
        window_.TitleBar->Background("PageBg").BorderBrush("Divider");
        window_.Wordmark->Foreground("TextPrimary");
    }
    window_.TitleBar->update();
    window_.Wordmark->update();
}

}  // namespace tavlin
