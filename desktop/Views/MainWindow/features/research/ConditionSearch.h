#pragma once

#include <QString>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api_contracts/research/requests/OptimizationTarget.h"
#include "api_contracts/research/results/ConditionSearchRowDto.h"
#include "desktop/Views/MainWindow/features/research/MetricHeaders.h"

namespace tavlin {

class Border;
class ConditionSearchJobRequest;
class ConditionSearchJobResult;
class MainWindow;

// The "Condition Search" research tool: the slot chips (entry or exit), the search of the server's
// condition catalogue in that slot (through the research-run procedure), the table of candidates with
// the sweep's metric columns and sorting, and applying a candidate: its condition alone becomes the
// slot's one group in the builder and the backtest runs again. UI thread only.
class ConditionSearch {
public:
    explicit ConditionSearch(MainWindow& window);

    // The slot chips, once at construction.
    void BuildSearchChips();
    // Restyles the chips (also after a theme change).
    void RefreshSearchChips();
    void OnConditionSearch();
    // Shows a result; the run history passes a prefix ("From History (…) · ").
    void ShowSearchResult(const ConditionSearchJobResult& result, const std::optional<QString>& prefix = std::nullopt);
    // Puts a request's slot (any letter case) and objective back (run history).
    void RestoreSearchSetup(const ConditionSearchJobRequest& request);
    void SetSearchRows(std::vector<ConditionSearchRowDto> rows);
    void RenderSearchRows(const std::vector<const ConditionSearchRowDto*>& rows);
    void SortSearch(const std::string& key);
    void RefreshSearchSortMarks();
    // Puts the candidate's condition into the builder; nothing for an unknown index or unreadable text.
    void ApplySearchRow(std::int32_t index);
    // The rows of the shown result go (the stale rule, clearing, resetting).
    void ForgetRows();

    // "entry" or "exit".
    const std::string& SearchSlot() const { return slot_; }
    void SetSearchSlot(std::string slot);
    OptimizationTarget SearchObjective() const { return objective_; }
    const std::vector<std::pair<Border*, std::string>>& SearchSlotChips() const { return chips_; }
    const std::vector<ConditionSearchRowDto>& SearchRows() const { return rows_; }
    const std::optional<std::string>& SearchSortKey() const { return sortKey_; }
    bool SearchSortDescending() const { return descending_; }
    const MetricHeaders::Cells& SearchHeaderCells() const { return headerCells_; }
    const std::map<std::int32_t, std::string>& SearchConditionJson() const { return conditionJson_; }

private:
    MainWindow& window_;
    std::string slot_ = "entry";
    OptimizationTarget objective_ = OptimizationTarget::SharpeRatio;
    std::vector<std::pair<Border*, std::string>> chips_;
    std::vector<ConditionSearchRowDto> rows_;
    std::optional<std::string> sortKey_;
    bool descending_ = true;
    MetricHeaders::Cells headerCells_;
    std::map<std::int32_t, std::string> conditionJson_;
};

}  // namespace tavlin
