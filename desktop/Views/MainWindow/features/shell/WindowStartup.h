#pragma once

#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include <qcoro/qcorotask.h>

#include "client_core/async/CompletionSource.h"
#include "client_core/logging/Logger.h"
#include "desktop/Views/MainWindow/features/shell/WindowTimings.h"

class QWidget;

namespace tavlin {

class IAccountData;
class IAuthSession;
class ICandleLoader;
class MainWindow;

// Start-up behind the splash: the splash itself, the front-door look the window wears while the splash
// or the sign-in flow covers it, the cover after a sign-in, and `InitAsync`, which restores the session
// or has the user sign in, loads the tickers, restores the chart and the drawer, hides the splash and
// starts the version checks.
class WindowStartup {
public:
    // Told the name of every step as it runs; tests spy on the order (a spy that throws fails the step).
    using StepObserver = std::function<void(std::string_view)>;

    static constexpr int SplashZIndex = 1900;
    static constexpr const char* TermsUpdatedNotice =
        "The Terms of Service have been updated. Please sign in to review and accept them.";
    static constexpr const char* Tagline = "Quantitative research · Strategy development · Backtesting";

    WindowStartup(MainWindow& window, IAuthSession& auth, ICandleLoader& candles, IAccountData& accounts, Logger log,
                  WindowTimings timings, StepObserver observer);
    // Every wait still pending resumes into nothing of the window.
    ~WindowStartup();
    WindowStartup(const WindowStartup&) = delete;
    WindowStartup& operator=(const WindowStartup&) = delete;

    // The start-up sequence; started once by the window and awaited by nobody. A failing step is logged
    // at error level, the splash still goes, and the failure is raised again: the version checks do not
    // start and the window stays usable.
    QCoro::Task<> InitAsync();
    bool Started() const { return started_; }
    // Ended, whether it went through or failed.
    bool Finished() const { return finished_; }
    bool Failed() const { return failed_; }

    // Builds and shows the splash unless one is shown.
    void ShowStartupSplash();
    // Fades the splash out and removes it; at once when none is shown.
    QCoro::Task<> HideStartupSplashAsync();
    // The splash until the window shows the open account, or until the limit passed.
    QCoro::Task<> CoverUntilAccountShown();
    // Into or out of the front-door look, as the splash and the sign-in flow say.
    void ApplyFrontDoorChrome();
    void ApplyTitleBarLook(bool frontDoor);
    bool FrontDoor() const { return frontDoor_; }
    QWidget* StartupSplash() const { return splash_.data(); }

    // The splash's centre, also placed by the sign-in flow on its own backdrop; dark colours in any theme.
    static QWidget* BuildSplashLockup();
    static QWidget* BuildSplashTagline();

    const WindowTimings& Timings() const { return timings_; }
    // Tells the spy the step's name.
    void Step(std::string_view name) const;

private:
    // Runs the job as a job of its own on the window thread's queue, behind the work already waiting there.
    QCoro::Task<> QueueOnUiAsync(std::function<void()> job);
    QCoro::Task<> DelayAsync(std::chrono::milliseconds delay);
    QCoro::Task<> RunStepsAsync();

    MainWindow& window_;
    IAuthSession& auth_;
    ICandleLoader& candles_;
    IAccountData& accounts_;
    Logger log_;
    WindowTimings timings_;
    StepObserver observer_;
    QPointer<QWidget> splash_;
    // The waits on the window's own queue and timers: abandoned when the window goes, so that their
    // awaiters end instead of waiting for ever.
    std::vector<CompletionSource<bool>> pending_;
    // The controls the front-door look disabled, enabled again when it ends.
    std::vector<QPointer<QWidget>> disabledByFrontDoor_;
    bool frontDoor_ = false;
    bool started_ = false;
    bool finished_ = false;
    bool failed_ = false;
    // Read by every wait after it resumes: the window may have gone meanwhile.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tavlin
