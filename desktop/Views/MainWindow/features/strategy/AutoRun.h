#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace tavlin {

class MainWindow;

// The one-shot timer of the automatic re-run, behind an interface so tests drive it by hand.
class AutoRunTimer {
public:
    virtual ~AutoRunTimer() = default;
    // The handler of every tick; attached once, when the timer is made.
    virtual void OnTick(std::function<void()> tick) = 0;
    virtual void Start(std::chrono::milliseconds interval) = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
    virtual std::chrono::milliseconds Interval() const = 0;
};

// The Backtest drawer re-runs the strategy by itself after each edit of its settings: 200 ms after the
// last edit while runs take under 300 ms, 500 ms while they take longer, and not at all once a run took
// 1000 ms or more (the run button then wears the warning look until a faster run). Also the drawer's
// two handlers: the rail button that opens it and the run button. UI thread only.
class AutoRun {
public:
    using TimerFactory = std::function<std::unique_ptr<AutoRunTimer>()>;
    // How long the last run took; the backtest run's stopwatch unless a test gives its own.
    using RunClock = std::function<std::int64_t()>;

    static constexpr std::chrono::milliseconds QuickDelay{200};
    static constexpr std::chrono::milliseconds SlowDelay{500};
    static constexpr std::int64_t SlowRunMilliseconds = 300;
    static constexpr std::int64_t PausingRunMilliseconds = 1000;
    static constexpr const char* PausedTooltip = "Auto-run paused (large dataset) — click to run";
    static constexpr const char* RunTooltip = "Run backtest";

    explicit AutoRun(MainWindow& window);
    ~AutoRun();
    AutoRun(const AutoRun&) = delete;
    AutoRun& operator=(const AutoRun&) = delete;

    // Replaces the timer made on first use (before that use) and the source of the last run's duration.
    void UseTimerFactory(TimerFactory factory) { timerFactory_ = std::move(factory); }
    void UseRunClock(RunClock clock) { runClock_ = std::move(clock); }

    // The value changes of the twelve steppers and the selection changes of the two combos schedule a run.
    void WireAutoRun();
    void ScheduleAutoRun();
    void AutoRunTick();
    // Runs the action with automatic runs suppressed, and lifts the suppression even when it throws.
    void WithoutAutoRun(const std::function<void()>& action);
    void UpdateAutoRunButton();
    // A run that starts cancels a pending automatic one.
    void StopAutoRunTimer();

    bool SuppressAutoRun() const { return suppressAutoRun_; }
    void SetSuppressAutoRun(bool suppress) { suppressAutoRun_ = suppress; }
    // The timer once made (none before the first scheduled run).
    const AutoRunTimer* Timer() const { return timer_.get(); }
    bool Pending() const { return timer_ != nullptr && timer_->IsActive(); }

    // The run button: the panel shows the results of a run made now.
    void OnRunBacktest();
    // The Backtest rail button and the research drawer's "Open Backtest": opens the drawer, or closes it
    // when it is open; an opened drawer puts the panel into strategy results.
    void OnBacktestToggle();

private:
    std::int64_t LastRunMilliseconds() const;

    MainWindow& window_;
    TimerFactory timerFactory_;
    RunClock runClock_;
    std::unique_ptr<AutoRunTimer> timer_;
    bool suppressAutoRun_ = false;
};

}  // namespace tavlin
