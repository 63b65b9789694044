/*
 * Debounces edits of the backtest settings into automatic runs and handles the drawer's run and
 * toggle buttons. A changed control calls ScheduleAutoRun, which picks a delay from the last run's
 * duration and restarts a single timer; its tick hands over to BacktestRun. That duration also
 * decides the run button's look, so BacktestRun refreshes the button once a run has ended.
 */
#include "desktop/Views/MainWindow/features/strategy/AutoRun.h"

#include <QTimer>

#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/theme/StyleClasses.h"
#include "desktop/theme/ThemeStyleSheet.h"

namespace tavlin {

namespace {

// The UI thread's one-shot timer; it goes with the feature, so no tick follows the window.
class DispatcherTimer final : public AutoRunTimer {
public:
    DispatcherTimer() { timer_.setSingleShot(true); }
    void OnTick(std::function<void()> tick) override {
        QObject::connect(&timer_, &QTimer::timeout, &timer_, std::move(tick));
    }
    void Start(std::chrono::milliseconds interval) override { timer_.start(interval); }
    void Stop() override { timer_.stop(); }
    bool IsActive() const override { return timer_.isActive(); }
    std::chrono::milliseconds Interval() const override { return timer_.intervalAsDuration(); }

private:
    QTimer timer_;
};

}  // namespace

AutoRun::AutoRun(MainWindow& window)
    : window_(window), timerFactory_([] { return std::make_unique<DispatcherTimer>(); }) {}

AutoRun::~AutoRun() = default;

std::int64_t AutoRun::LastRunMilliseconds() const {
    return runClock_ ? runClock_() : window_.Backtests().LastRunMilliseconds();
}

void AutoRun::WireAutoRun() {
    MainWindow& w = window_;
    for (TavlinStepper* stepper :
         {w.InSl, w.InTp, w.InCap, w.InPosSize, w.InEntryOffset, w.InEntryTimeout, w.InLimitOffset, w.InTakerFee,
          w.InMakerFee, w.InSlippage, w.InFunding, w.InFundingHours}) {
        QObject::connect(stepper, &TavlinStepper::ValueChanged, &w, [this] { ScheduleAutoRun(); });
    }
    for (ComboBox* combo : {w.CbDirection, w.CbOrderType}) {
        QObject::connect(combo, &QComboBox::currentIndexChanged, &w, [this] { ScheduleAutoRun(); });
    }
    // Gives the button its look before any run; with a last duration of 0 that is the primary
    // theme.
    UpdateAutoRunButton();
}

void AutoRun::ScheduleAutoRun() {
    // 1.
    if (suppressAutoRun_) return;
    // 2. Paused until a run is faster.
    const std::int64_t last = LastRunMilliseconds();
    // At 1000 ms or more nothing is scheduled, and a run started by hand that takes less lets
    // later edits schedule again. Below that, 299 ms gives the 200 ms delay and 300 ms gives 500
    // ms.
    if (last >= PausingRunMilliseconds) {
        UpdateAutoRunButton();
        return;
    }
    // 3.
    const std::chrono::milliseconds delay = last < SlowRunMilliseconds ? QuickDelay : SlowDelay;
    // 4. Made once, with its one handler.
    if (!timer_) {
        timer_ = timerFactory_();
        timer_->OnTick([this] { AutoRunTick(); });
    }
    // Restarting makes the delay count from the latest edit: with a 200 ms delay, edits at 0 and
    // 150 ms give one tick at 350 ms.
    timer_->Stop();
    timer_->Start(delay);
}

void AutoRun::AutoRunTick() {
    StopAutoRunTimer();
    window_.Backtests().RunBacktest();
}

void AutoRun::StopAutoRunTimer() {
    if (timer_) timer_->Stop();
}

// ScheduleAutoRun returns early while the flag is up, so changes the action makes to the controls
// are dropped, not deferred.
void AutoRun::WithoutAutoRun(const std::function<void()>& action) {
    struct Lift {
        bool& Flag;
        ~Lift() { Flag = false; }
    };
    suppressAutoRun_ = true;
    const Lift lift{suppressAutoRun_};
    action();
}

void AutoRun::UpdateAutoRunButton() {
    Button* run = window_.RunBtn;
    if (run == nullptr) return;
    const bool paused = LastRunMilliseconds() >= PausingRunMilliseconds;
    const QString theme = paused ? QStringLiteral("TavlinWarnButton") : QStringLiteral("TavlinPrimaryButton");
    // A key that names no control theme clears the theme.
    run->ControlTheme(ThemeStyleSheet::ButtonThemes().contains(theme) ? theme : QString());
    run->setToolTip(QString::fromUtf8(paused ? PausedTooltip : RunTooltip));
}

void AutoRun::OnRunBacktest() {
    ResultsPanel& panel = window_.Results();
    // CompleteRun leaves the panel mode alone while the drawer is hidden, so the mode is set here
    // first.
    panel.SetPanelMode(1);
    window_.Backtests().RunBacktest();
    panel.SelectTab(QStringLiteral("results"), true);
}

void AutoRun::OnBacktestToggle() {
    LayoutPersistence& layout = window_.Layout();
    const bool open = layout.CurrentDrawer() != LayoutPersistence::BacktestDrawer;
    // Setting the state applies it.
    layout.SetDrawerState(open ? LayoutPersistence::BacktestDrawer : LayoutPersistence::NoDrawer);
    if (open) window_.Results().SetPanelMode(1);
}

}  // namespace tavlin
