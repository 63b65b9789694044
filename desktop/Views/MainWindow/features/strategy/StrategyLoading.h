#pragma once

#include <memory>
#include <string>

#include <qcoro/qcorotask.h>

#include "client_core/account/SavedStrategy.h"
#include "desktop/Views/MainWindow/features/strategy/StrategySettingsForm.h"

namespace tavlin {

class MainWindow;
class Strategy;

// Opening a saved strategy: its document fills the builder and the settings form, the chart moves to the
// strategy's market and timeframe (unless kept), the backtest drawer and the strategy results show, the
// chart reloads (which re-runs the backtest) and the Results tab is selected. A document this version
// cannot read changes nothing and says so. Of two loads the later one decides; a load overtaken by an
// account switch, and one whose window went, stop at their next resumption. UI thread only.
class StrategyLoading {
public:
    static constexpr const char* UpdateRequiredTitle = "Update Required";

    explicit StrategyLoading(MainWindow& window);
    ~StrategyLoading();
    StrategyLoading(const StrategyLoading&) = delete;
    StrategyLoading& operator=(const StrategyLoading&) = delete;

    QCoro::Task<> LoadStrategyAsync(SavedStrategy strategy, bool keepChart);
    // Whether the portfolio drawer's unsaved changes may be left.
    QCoro::Task<bool> ConfirmLeaveDirtyPortfolioAsync();

    // The settings form of a strategy: fractions as percentages, the slippage in basis points.
    static StrategySettingsForm FormValues(const Strategy& strategy);
    // The form as the steppers hold it once filled with it (each value as the decimal they show), so
    // that a strategy read back from a filled form compares equal to the loaded one.
    static StrategySettingsForm AsShown(StrategySettingsForm form);
    // The loaded document as the builder writes it back once the document filled it.
    static std::string CanonicalDocument(const std::string& json);
    // The form of a cleared drawer.
    static StrategySettingsForm DefaultForm();
    // Writes the form into the drawer's steppers and combos (the caller suppresses their reactions).
    void FillSettingsForm(const StrategySettingsForm& form);

    int LoadGeneration() const { return loadGeneration_; }

private:
    // Steps 3 to 6: the builder and the form, with automatic runs and the loaded-strategy refresh off.
    void ApplyDocument(const SavedStrategy& saved, const Strategy& document);
    // Step 7.
    void ShowStrategyMarket(const SavedStrategy& saved);
    bool Overtaken(int load, long long epoch) const;

    MainWindow& window_;
    int loadGeneration_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tavlin
