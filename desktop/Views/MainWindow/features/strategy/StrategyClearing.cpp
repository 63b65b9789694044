/*
 * Takes the loaded strategy off the window. ClearStrategyState resets the state at once without
 * asking; DetachStrategy first confirms the loss of unsaved changes, then calls it and settles the
 * drawer, the research tools and the panel.
 */
#include "desktop/Views/MainWindow/features/strategy/StrategyClearing.h"

#include "desktop/Views/MainWindow/MainWindow.h"

namespace tavlin {

namespace {

constexpr int ChartStatsMode = 0;

}  // namespace

StrategyClearing::StrategyClearing(MainWindow& window) : window_(window) {}

// A suspended DetachStrategy shares this flag and learns from it that the object is gone.
StrategyClearing::~StrategyClearing() { *alive_ = false; }

void StrategyClearing::ClearStrategyState() {
    // 1.
    window_.SavedStrategies().SetLoadedStrategy(std::nullopt);
    // 2.
    window_.ResultViews().ClearResultNotes();
    // 3. The form's reset schedules no run.
    window_.AutoRuns().WithoutAutoRun([this] {
        // The form is filled first because the gates are synced from its values.
        window_.StrategyLoads().FillSettingsForm(StrategyLoading::DefaultForm());
        window_.Gates().SyncGatesFromValues();
    });
    // 4.
    window_.Builder().ResetBuilder();
    // 5.
    window_.Backtests().SetStrategyOnChart(false);
    window_.Chart->SetTradeMarkers({});
    window_.Chart->update();
    window_.ApplyIndicatorsPill->hide();
    // 6.
    window_.StrategyPills().RefreshStrategyPill();
    window_.Results().RenderPanelBadge();
}

QCoro::Task<> StrategyClearing::DetachStrategy() {
    // Copied into the coroutine's frame, since alive_ itself cannot be read once the object is
    // destroyed.
    const std::shared_ptr<bool> alive = alive_;
    // 1.
    if (window_.SavedStrategies().HasUnsavedStrategyChanges()) {
        auto confirming =
            window_.Dialogs().ShowConfirmAsync(QString::fromUtf8(DiscardTitle), QString::fromUtf8(DiscardMessage),
                                               QStringLiteral("Discard"), QStringLiteral("Cancel"));
        const bool discard = co_await confirming;
        // The flag is tested before any member is touched. Cancelling leaves everything as it was.
        if (!*alive || !discard) co_return;
    }
    // 2.
    ClearStrategyState();
    // 3.
    LayoutPersistence& layout = window_.Layout();
    // Only the backtest drawer is closed; another one stays and is applied again.
    if (layout.CurrentDrawer() == LayoutPersistence::BacktestDrawer) {
        layout.SetDrawerState(LayoutPersistence::NoDrawer);
    } else {
        layout.ApplyDrawerState();
    }
    // 4.
    window_.ResearchResults().ResetResearchTools();
    window_.Results().SetPanelMode(ChartStatsMode);
}

}  // namespace tavlin
