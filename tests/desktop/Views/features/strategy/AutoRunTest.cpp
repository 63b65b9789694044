/*
 * Checks that an edit to a strategy setting schedules a delayed backtest, and that the on/off
 * switches keep step with the values they gate. The main fixture gives the window a fake timer and
 * a run duration set by the test. An edit therefore just starts the timer, and the backtest
 * happens when the test calls Tick. The fake timer belongs to the window, but its record is shared
 * with the fixture, where the tests read starts, interval and pending state. The loopback tests
 * keep the program's own timer and wait in real time.
 */
#include "desktop/Views/MainWindow/features/strategy/AutoRun.h"

#include <gtest/gtest.h>

#include <QGraphicsOpacityEffect>
#include <stdexcept>

#include "desktop/Views/MainWindow/features/strategy/GatedSettings.h"
#include "desktop/theme/StyleClasses.h"
#include "tests/client_core/async/ProcessEvents.h"
#include "tests/desktop/Views/features/strategy/StrategyWindow.h"

namespace tavlin::testing {
namespace {

using namespace std::chrono_literals;

// A timer the test fires by hand; it counts its starts and the handlers attached to it.
class FakeTimer final : public AutoRunTimer {
public:
    // Kept apart from the timer because the window owns the timer through a unique_ptr. The test
    // reads and drives it through this shared record.
    struct Record {
        int Starts = 0;
        int Handlers = 0;
        bool Active = false;
        std::chrono::milliseconds Interval{0};
        // Calling this does not clear Active. A test that sees Active false after a tick has shown
        // that the code under test stopped the timer.
        std::function<void()> Tick;
    };
    explicit FakeTimer(std::shared_ptr<Record> record) : record_(std::move(record)) {}
    void OnTick(std::function<void()> tick) override {
        // A second handler replaces the first in Tick, so the count is what reveals a double
        // registration.
        ++record_->Handlers;
        record_->Tick = std::move(tick);
    }
    void Start(std::chrono::milliseconds interval) override {
        // Starting an active timer is counted again and overwrites the interval, so a burst shows
        // as several starts with one run pending.
        ++record_->Starts;
        record_->Interval = interval;
        record_->Active = true;
    }
    void Stop() override { record_->Active = false; }
    bool IsActive() const override { return record_->Active; }
    std::chrono::milliseconds Interval() const override { return record_->Interval; }

private:
    std::shared_ptr<Record> record_;
};

// The parse result is dereferenced unchecked, so pass only text that is a valid decimal.
Decimal D(const char* text) { return *Decimal::Parse(std::string_view(text)); }

// A window with candles and an entry condition, its automatic re-run on a hand-fired timer and a run
// clock the test sets.
class AutoRunTest : public StrategyWindowTest {
protected:
    void SetUp() override {
        StrategyWindowTest::SetUp();
        MainWindow& w = Window();
        OpenBacktestDrawer();
        ShowCandles(WaveCandles(200));
        AddCondition("Relative Strength Index", "Less Than", 45);
        // Each timer this factory makes writes to the same record, so the counts would add up if
        // the window made more than one.
        w.AutoRuns().UseTimerFactory([this] { return std::make_unique<FakeTimer>(timer); });
        // The clock reads lastRun at the time of the call, so a test changes the reported duration
        // by assigning the field.
        w.AutoRuns().UseRunClock([this] { return lastRun; });
        // Read last, so that runs caused by the setup itself, such as by adding the condition, are
        // left out of Runs().
        runsBefore = w.Backtests().EngineRuns();
    }
    int Runs() const { return window->Backtests().EngineRuns() - runsBefore; }
    // The user steps a stepper up once, as a press on its chevron does.
    static void StepUp(TavlinStepper* stepper) {
        QTest::mouseClick(stepper->UpButton(), Qt::LeftButton);
        // Delivers events the click has queued before the test looks at the timer record.
        QApplication::processEvents();
    }

    std::shared_ptr<FakeTimer::Record> timer = std::make_shared<FakeTimer::Record>();
    // In milliseconds. At 0 an edit gets the short delay of 200 ms.
    std::int64_t lastRun = 0;
    int runsBefore = 0;
};

TEST_F(AutoRunTest, TheLastRunsDurationSetsTheDelayOrPausesTheAutomaticRun) {
    struct Case {
        std::int64_t LastRun;
        std::optional<std::chrono::milliseconds> Delay;  // none: paused
    };
    // The values sit on both sides of each bound: below 300 ms the delay is 200 ms, from 300 to
    // 999 it is 500 ms, and from 1000 on nothing is scheduled.
    const Case cases[] = {{0, 200ms},   {299, 200ms},         {300, 500ms},
                          {999, 500ms}, {1000, std::nullopt}, {4000, std::nullopt}};
    MainWindow& w = *window;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.LastRun);
        lastRun = c.LastRun;
        // No tick fires in this test, so the flag is cleared by hand. Otherwise the case of 1000
        // could still see the run left pending by the case of 999.
        timer->Active = false;
        const int starts = timer->Starts;
        StepUp(w.InCap);
        EXPECT_EQ(timer->Active, c.Delay.has_value());
        if (c.Delay) {
            EXPECT_EQ(timer->Starts, starts + 1);
            EXPECT_EQ(timer->Interval, *c.Delay);
        } else {
            EXPECT_EQ(timer->Starts, starts);
        }
        // The run button tells whether edits re-run; its content stays.
        const bool paused = !c.Delay;
        EXPECT_EQ(StyleClasses::ControlTheme(w.RunBtn), paused ? "TavlinWarnButton" : "TavlinPrimaryButton");
        // The theme is checked before this call and the tooltip after it, so the edit alone must
        // already have changed the theme.
        w.AutoRuns().UpdateAutoRunButton();
        EXPECT_EQ(w.RunBtn->toolTip(), paused ? QString::fromUtf8("Auto-run paused (large dataset) — click to run")
                                              : QString("Run backtest"));
    }
    // One timer, one handler, however often it was started.
    EXPECT_EQ(timer->Handlers, 1);
}

TEST_F(AutoRunTest, ABurstOfEditsGivesOneRunAfterTheLastAndAManualRunCancelsIt) {
    MainWindow& w = *window;
    for (TavlinStepper* stepper : {w.InCap, w.InPosSize, w.InTakerFee, w.InSlippage}) StepUp(stepper);
    // A combo box reports no change when set to the index it already has, so the count of six
    // needs both boxes to begin at another index. Four steppers and two boxes make the six starts.
    w.CbDirection->setCurrentIndex(1);
    w.CbOrderType->setCurrentIndex(1);
    EXPECT_EQ(timer->Starts, 6);
    EXPECT_TRUE(timer->Active);
    // Six edits have started the timer, yet none may reach the engine before the tick.
    EXPECT_EQ(Runs(), 0);
    timer->Tick();
    EXPECT_FALSE(timer->Active);
    EXPECT_EQ(Runs(), 1);

    // The run button's press runs at once and leaves no automatic run pending.
    StepUp(w.InCap);
    // Asserted first, so that the false after the click shows a pending run being cancelled and
    // not one that was missing from the start.
    ASSERT_TRUE(timer->Active);
    w.RunBtn->click();
    EXPECT_FALSE(timer->Active);
    EXPECT_EQ(Runs(), 2);
}

TEST_F(AutoRunTest, EditsScheduleNothingWhileSuppressedAndTheSuppressionEndsEvenOnFailure) {
    MainWindow& w = *window;
    w.AutoRuns().WithoutAutoRun([&] {
        EXPECT_TRUE(w.AutoRuns().SuppressAutoRun());
        StepUp(w.InCap);
    });
    // The edit made inside is dropped, not put off: the end of the suppression starts no timer
    // either.
    EXPECT_EQ(timer->Starts, 0);
    // The exception must reach the caller and still end the suppression. If the flag stayed set,
    // the edit below would schedule nothing and Starts would remain 0.
    EXPECT_THROW(w.AutoRuns().WithoutAutoRun([] { throw std::runtime_error("the strategy would not load"); }),
                 std::runtime_error);
    EXPECT_FALSE(w.AutoRuns().SuppressAutoRun());
    StepUp(w.InCap);
    EXPECT_EQ(timer->Starts, 1);
}

TEST_F(AutoRunTest, APausedRunResumesOnceARunIsFaster) {
    MainWindow& w = *window;
    // Above the 1000 ms bound, so the edit pauses the automatic run.
    lastRun = 1500;
    StepUp(w.InCap);
    EXPECT_FALSE(timer->Active);
    // A run by hand that is quicker turns the button back, and edits schedule again.
    lastRun = 40;
    // How long this run really takes does not matter, because the button is judged by the injected
    // clock, which now says 40.
    w.RunBtn->click();
    EXPECT_EQ(StyleClasses::ControlTheme(w.RunBtn), "TavlinPrimaryButton");
    StepUp(w.InCap);
    EXPECT_TRUE(timer->Active);
    EXPECT_EQ(timer->Interval, 200ms);
}

TEST_F(AutoRunTest, GatesZeroTheirSettingAndBringItBack) {
    struct Case {
        const char* Name;
        ToggleSwitch* Toggle;
        TavlinStepper* Stepper;
        const char* Before;
        Decimal Fresh;  // switched on with nothing remembered
    };
    MainWindow& w = *window;
    // Each remembered value differs from the default, so a restored setting can be told from a
    // fresh one: take-profit must come back as 7.5, not as 4.
    const Case cases[] = {
        {"stop-loss", w.SlToggle, w.InSl, "3", D("2")},
        {"take-profit", w.TpToggle, w.InTp, "7.5", D("4")},
        {"funding", w.FundToggle, w.InFunding, "0.03", D("0.01")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Fresh: off at 0, on gives the default.
        ASSERT_FALSE(c.Toggle->isChecked());
        EXPECT_TRUE(c.Stepper->IsReadOnly());
        c.Toggle->click();
        EXPECT_EQ(c.Stepper->Value(), c.Fresh);
        EXPECT_FALSE(c.Stepper->IsReadOnly());
        // The user's value survives switching off and on.
        c.Stepper->SetValue(D(c.Before));
        c.Toggle->click();
        EXPECT_EQ(c.Stepper->Value(), D("0"));
        EXPECT_TRUE(c.Stepper->IsReadOnly());
        // The effect is fetched while the switch is off and read again after it is on. The gate
        // must therefore change the opacity of this same object: installing a new effect deletes
        // the old one and leaves this pointer dangling.
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(c.Stepper->graphicsEffect());
        ASSERT_NE(effect, nullptr);
        EXPECT_DOUBLE_EQ(effect->opacity(), 0.4);
        c.Toggle->click();
        EXPECT_EQ(c.Stepper->Value(), D(c.Before));
        EXPECT_DOUBLE_EQ(effect->opacity(), 1.0);
    }
    // Each switch scheduled a run; the settings of the next run follow.
    EXPECT_EQ(timer->Starts, 9);
    timer->Tick();
    EXPECT_EQ(Runs(), 1);
}

TEST_F(AutoRunTest, TheSwitchesFollowTheValuesWithoutSchedulingARun) {
    struct Case {
        const char* Name;
        const char* StopLoss;
        const char* TakeProfit;
        std::optional<const char*> Funding;
        bool Sl, Tp, Fund;
    };
    // A switch is on when its value is not zero, and off for zero or an empty stepper. The cases
    // share one window, so going from the second to the third also has to switch stop-loss and
    // take-profit back off.
    const Case cases[] = {
        {"a loaded take-profit of 6 %", "0", "6", "0", false, true, false},
        {"all three", "1.5", "3", "0.02", true, true, true},
        // A negative funding rate is charged like any other, so its switch is on.
        {"a negative funding rate", "0", "0", "-0.01", false, false, true},
        {"an empty stepper", "0", "0", std::nullopt, false, false, false},
    };
    MainWindow& w = *window;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        w.InSl->SetValue(D(c.StopLoss));
        w.InTp->SetValue(D(c.TakeProfit));
        w.InFunding->SetValue(c.Funding ? std::optional<Decimal>(D(*c.Funding)) : std::nullopt);
        // A click on a switch rewrites its stepper, but a switch moved by this call must leave the
        // value alone. In the first case take-profit goes on and must still read 6, not the
        // default 4.
        w.Gates().SyncGatesFromValues();
        EXPECT_EQ(w.SlToggle->isChecked(), c.Sl);
        EXPECT_EQ(w.TpToggle->isChecked(), c.Tp);
        EXPECT_EQ(w.FundToggle->isChecked(), c.Fund);
        EXPECT_EQ(w.InTp->IsReadOnly(), !c.Tp);
        // No value changed.
        EXPECT_EQ(w.InTp->Value(), D(c.TakeProfit));
    }
    EXPECT_EQ(timer->Starts, 0);
    // The flag must be down again after the sync.
    EXPECT_FALSE(w.Gates().GateSyncing());
}

TEST_F(AutoRunTest, ANegativeFundingRateSwitchedOffComesBackWhenSwitchedOn) {
    MainWindow& w = *window;
    w.InFunding->SetValue(D("-0.02"));
    // Brings the switch on to match the value, so the first click below switches off and the
    // second on again. The remembered rate keeps its sign and is not replaced by the default 0.01.
    w.Gates().SyncGatesFromValues();
    ASSERT_TRUE(w.FundToggle->isChecked());
    w.FundToggle->click();
    EXPECT_EQ(w.InFunding->Value(), D("0"));
    w.FundToggle->click();
    EXPECT_EQ(w.InFunding->Value(), D("-0.02"));
}

TEST_F(AutoRunTest, TheBacktestButtonOpensTheDrawerIntoTheStrategyResults) {
    MainWindow& w = *window;
    w.Layout().SetDrawerState(LayoutPersistence::NoDrawer);
    w.Results().SetPanelMode(0);
    // Called directly with null for both arguments, so the handler must not depend on either.
    w.OnBacktestToggle(nullptr, nullptr);
    EXPECT_EQ(w.Layout().CurrentDrawer(), LayoutPersistence::BacktestDrawer);
    EXPECT_FALSE(w.BtDrawer->isHidden());
    EXPECT_EQ(w.Results().Mode(), 1);
    EXPECT_EQ(w.Results().SelectedTab(), "results");
    // Pressed again it closes; the panel keeps its mode.
    w.OnBacktestToggle(nullptr, nullptr);
    EXPECT_EQ(w.Layout().CurrentDrawer(), LayoutPersistence::NoDrawer);
    EXPECT_EQ(w.Results().Mode(), 1);
    // From another drawer it opens the Backtest drawer.
    w.Results().SetPanelMode(0);
    // The mode was put back to 0 just before, so the 1 expected below comes from this press and
    // not from the earlier one.
    w.Layout().SetDrawerState(LayoutPersistence::History);
    w.OnBacktestToggle(nullptr, nullptr);
    EXPECT_EQ(w.Layout().CurrentDrawer(), LayoutPersistence::BacktestDrawer);
    EXPECT_EQ(w.Results().Mode(), 1);
}

TEST_F(AutoRunTest, TheRunButtonShowsTheResultsOfAMinimisedPanel) {
    MainWindow& w = *window;
    w.Results().SetPanelMode(0);
    w.Results().SetPanelSize("min");
    // One press has to run the engine, select the results and undo the minimising, or the outcome
    // would stay out of sight.
    w.RunBtn->click();
    EXPECT_EQ(Runs(), 1);
    EXPECT_EQ(w.Results().Mode(), 1);
    EXPECT_EQ(w.Results().SelectedTab(), "results");
    EXPECT_EQ(w.Results().AppliedPanelSize(), "normal");
    EXPECT_FALSE(w.ResultsContent->isHidden());
}

// The program's own timer, against the development server: one edit, one run after its delay.
class AutoRunLoopbackTest : public StrategyWindowTest {};

TEST_F(AutoRunLoopbackTest, AChangeOfTheCapitalRunsTheEngineOnceAfterItsDelay) {
    MainWindow& w = Window();
    OpenBacktestDrawer();
    ShowCandles(WaveCandles(200));
    AddCondition("Relative Strength Index", "Less Than", 45);
    const int before = w.Backtests().EngineRuns();
    // The 200 ms expected below holds only for a last run under 300 ms. On a slower machine the
    // test ends here instead of failing on the interval.
    ASSERT_LT(w.Backtests().LastRunMilliseconds(), 300);
    QTest::mouseClick(w.InCap->UpButton(), Qt::LeftButton);
    // The second click falls within the delay of the first, and both together must give one run.
    QTest::mouseClick(w.InCap->UpButton(), Qt::LeftButton);
    EXPECT_EQ(w.Backtests().EngineRuns(), before);
    ASSERT_NE(w.AutoRuns().Timer(), nullptr);
    EXPECT_EQ(w.AutoRuns().Timer()->Interval(), 200ms);
    // The 5 s are an upper limit; the wait ends as soon as the run is counted.
    EXPECT_TRUE(ProcessEventsUntil([&] { return w.Backtests().EngineRuns() > before; }, 5s));
    // Nothing more follows.
    Settle();
    // Twice the interval, so a second tick left over from the two clicks would show up in the
    // count.
    QTest::qWait(400);
    EXPECT_EQ(w.Backtests().EngineRuns(), before + 1);
    EXPECT_FALSE(w.AutoRuns().Pending());
}

TEST_F(AutoRunLoopbackTest, AWindowClosedWhileARunIsPendingRunsNothingAfterwards) {
    MainWindow& w = Window();
    OpenBacktestDrawer();
    ShowCandles(WaveCandles(200));
    AddCondition("Relative Strength Index", "Less Than", 45);
    QTest::mouseClick(w.InCap->UpButton(), Qt::LeftButton);
    // Without a pending run, closing the window would prove nothing.
    ASSERT_TRUE(w.AutoRuns().Pending());
    window.reset();
    // The timer went with the window: its interval passes without a tick (the sanitizers would see one).
    QTest::qWait(400);
    Settle();
}

}  // namespace
}  // namespace tavlin::testing
