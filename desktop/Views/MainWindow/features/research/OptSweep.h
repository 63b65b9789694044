#pragma once

#include <QPointer>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "api_contracts/research/requests/OptimizationJobRequest.h"
#include "api_contracts/research/results/OptimizationRowDto.h"
#include "desktop/Views/MainWindow/features/research/MetricHeaders.h"

class QWidget;

namespace tavlin {

class MainWindow;
class VirtualRowList;

// The "Optimize Sweep" research tool: its run (through the research-run procedure), the result header
// and table of every combination, sorting the table by a metric column (stable, NaN lowest), and
// applying a row's stop-loss and take-profit to the strategy, which then runs again. UI thread only.
class OptSweep {
public:
    explicit OptSweep(MainWindow& window);

    void OnRunOptimizeTab();
    void RunOptimization();
    // Shows a result; the run history passes a prefix ("From History (…) · ").
    void ShowOptimizationResult(const OptimizationJobRequest& request, std::vector<OptimizationRowDto> rows,
                                const std::optional<QString>& prefix = std::nullopt);
    void BuildOptTable(const std::vector<const OptimizationRowDto*>& rows);
    void SortOpt(const std::string& key);
    void RefreshOptSortMarks();
    void ApplyOptRow(const OptimizationRowDto& row);
    // The rows of the shown result go (the stale rule, clearing, resetting).
    void ForgetRows();

    const std::vector<OptimizationRowDto>& SweepRows() const { return sweepRows_; }
    const std::vector<std::string>& SweepParamNames() const { return sweepParamNames_; }
    const std::optional<std::string>& SweepSortKey() const { return sortKey_; }
    bool SweepSortDescending() const { return descending_; }
    const MetricHeaders::Cells& OptHeaderCells() const { return headerCells_; }
    // The table of the shown rows (built only where in view), while it is in the window.
    VirtualRowList* OptTable() const;

private:
    // Header line, hidden column header and emptied host: a check that stopped the run.
    void StopWith(const QString& text);
    // The row at a place of the shown order, built or refreshed from a pooled one.
    QWidget* BuildOptRow(int index, QWidget* reused);

    MainWindow& window_;
    std::vector<OptimizationRowDto> sweepRows_;
    std::vector<std::string> sweepParamNames_;
    std::optional<std::string> sortKey_;
    bool descending_ = true;
    MetricHeaders::Cells headerCells_;
    // The rows in the table's order (into sweepRows_).
    std::vector<const OptimizationRowDto*> shown_;
    QPointer<VirtualRowList> table_;
};

}  // namespace tavlin
