#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

namespace tavlin {

class MainWindow;

// Emptying the backtest drawer (the Clear button, and the account switch) and taking the strategy off the
// chart (the pill's delete icon, which asks first when the changes are unsaved). UI thread only.
class StrategyClearing {
public:
    static constexpr const char* DiscardTitle = "Discard strategy?";
    static constexpr const char* DiscardMessage =
        "This strategy has unsaved changes. Remove it from the chart and clear the backtest settings?";

    explicit StrategyClearing(MainWindow& window);
    ~StrategyClearing();
    StrategyClearing(const StrategyClearing&) = delete;
    StrategyClearing& operator=(const StrategyClearing&) = delete;

    // No loaded strategy, no notes, the default form, one empty group a side, no trade markers, no pill.
    void ClearStrategyState();
    void OnClearStrategy() { ClearStrategyState(); }
    QCoro::Task<> DetachStrategy();

private:
    MainWindow& window_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tavlin
