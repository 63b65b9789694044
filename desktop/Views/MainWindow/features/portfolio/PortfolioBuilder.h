#pragma once

#include <QPointer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "client_core/account/SavedPortfolio.h"
#include "client_core/account/SavedStrategy.h"

class QSlider;

namespace tavlin {

class Border;
class MainWindow;
class TextBlock;

// The portfolio drawer: the total capital, one allocation row per saved strategy with its slider, the
// free cash or over-allocation, the save state; opening and closing it, starting a new portfolio,
// resetting the drawer, loading a saved one, the unsaved-changes confirmation, and saving (over the
// loaded portfolio or as a new, named one). UI thread only.
class PortfolioBuilder {
public:
    struct Row {
        SavedStrategy Strategy;
        QPointer<QSlider> Slider;
        QPointer<TextBlock> Percent;
        QPointer<Border> Card;
    };

    explicit PortfolioBuilder(MainWindow& window);
    ~PortfolioBuilder();
    PortfolioBuilder(const PortfolioBuilder&) = delete;
    PortfolioBuilder& operator=(const PortfolioBuilder&) = delete;

    // The capital's changes re-render the save state; the panel badge reads the drawer.
    void WirePortfolioBuilder();

    // Drawer and panel.
    void OnPortfolioRailToggle();
    void OnNewPortfolio();
    void OnClearPortfolio();
    QCoro::Task<> NewPortfolioAsync();
    QCoro::Task<> ClearPortfolioAsync();
    QCoro::Task<> LoadPortfolio(SavedPortfolio portfolio);
    QCoro::Task<bool> ConfirmLeaveDirtyPortfolioAsync();
    // The account switch: no loaded portfolio, no rows, an empty tab.
    void ForgetForAccountSwitch();

    // Rows.
    void OnAddPortfolioStrategy();
    void AddStrategyRow(const SavedStrategy& strategy, double percent);
    void RebuildPortfolioRows();
    void ClearPortfolioRows();
    void RenderPortfolioRowsHint();
    void UpdateFreeCash();
    bool IsOverAllocated() const;

    // Identity and save state.
    bool IsPortfolioDirty() const;
    std::string PortfolioConfigKey() const;
    void RenderPortfolioSaveState();

    // Saving.
    void OnSavePortfolio();
    void OnSavePortfolioMenu();
    void OnSavePortfolioAsNew();
    QCoro::Task<> SavePortfolioAsync();
    QCoro::Task<> SavePortfolioAsNewAsync();
    std::optional<std::string> ValidatePortfolioName(const std::string& name,
                                                     const std::optional<std::string>& exceptId) const;
    std::string UniqueAutoPortfolioName(std::size_t count, const std::optional<std::string>& exceptId) const;

    const std::vector<Row>& PortfolioRows() const { return rows_; }
    const std::optional<SavedPortfolio>& LoadedPortfolio() const { return loaded_; }
    // Makes it the loaded one (none: a new portfolio) and remembers its id for the open account.
    void SetLoadedPortfolio(std::optional<SavedPortfolio> portfolio);
    // The loaded portfolio's stored return (a fresh run of it).
    void SetLoadedReturn(double totalReturn);
    // The stepper's value, 10000 when it has none.
    double Capital() const;
    // The stepper's value, none when it has none.
    std::optional<double> CapitalValue() const;
    // The rows with an allocation above 0, in row order.
    std::vector<const Row*> AllocatedRows() const;

private:
    std::vector<std::pair<std::string, double>> Shares() const;
    std::vector<PortfolioItemDto> AllocatedItems() const;
    void Saved();

    MainWindow& window_;
    std::vector<Row> rows_;
    std::optional<SavedPortfolio> loaded_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tavlin
