#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/market/TavlinExchange.h"
#include "core/market/TavlinMarket.h"
#include "core/time/DateTime.h"
#include "discovery_contracts/records/DiscoveryResultDto.h"
#include "discovery_contracts/records/DiscoveryStatusDto.h"

class QWidget;

namespace tavlin {

class Border;
class Grid;
class MainWindow;
class VirtualRowList;

// The discovery centre in the bottom panel's "discovery" tab: for a market, what the discovery service
// has stored, as a header line, summary metrics and a results table grouped by timeframe (collapsible
// groups with their summaries and best scores, rows with eleven sortable columns, coloured verdicts and
// explaining tooltips); a row opens its strategy like a card of the DISCOVERY list; "Clear" removes the
// market's stored results. Below the column header, the group headers and rows are lines of one
// VirtualRowList, which builds only the lines in view. Renders are not serialised: the one whose fetch
// completes last is shown. UI thread only.
class DiscoveryCenter {
public:
    static constexpr const char* ColumnWidths = "34,*,116,44,72,74,64,72,58,76,50";
    static constexpr double DefaultGroupHeaderWidth = 360;
    static constexpr const char* NoneBeatText = "No strategies beat Buy & Hold under this filter.";
    static constexpr const char* RunASearchText = "Run a search to find strategies.";
    static constexpr const char* ClearFailedText = "Couldn't clear results.";
    static constexpr const char* ClearTitle = "Clear Discoveries";

    explicit DiscoveryCenter(MainWindow& window);

    // The stored results of the chart's market.
    QCoro::Task<> ShowDiscoveryCenterAsync();
    // After a completed run: the stored results of the run's symbol on the market the run started on.
    QCoro::Task<> FinishDiscoveryCenterAsync(DiscoveryStatusDto status, TavlinExchange exchange, TavlinMarket market);
    void RenderDiscoveryResults(std::vector<DiscoveryResultDto> results);
    void RedrawDiscoveryTable();
    void OnClearDiscoveryResults();
    QCoro::Task<> ClearDiscoveryResultsAsync();

    const std::vector<DiscoveryResultDto>& DiscoveryCenterResults() const { return results_; }
    bool IsExpanded(const std::optional<std::string>& code) const;
    double DiscoveryGroupHeaderWidth() const { return groupHeaderWidth_; }
    int DiscoveryTableSortColumn() const { return sortColumn_; }
    bool DiscoveryTableSortDescending() const { return sortDescending_; }
    // A header cell's press: sorts by the column (or flips the direction of the current one).
    void SortBy(int column);
    // A group header's press.
    void ToggleGroup(const std::optional<std::string>& code);
    // The lines below the column header (group headers and the rows of expanded groups), while the table
    // shows any; else nullptr.
    VirtualRowList* DiscoveryTable() const;

    // The group summary before the best score, for a group of n rows and its best row.
    static QString GroupSummary(int n, const DiscoveryResultDto& best, DateTime now);
    static QString VerdictText(const DiscoveryResultDto& result);
    static QString VerdictTooltip(const DiscoveryResultDto& result);
    static QString RobustnessTooltip(const DiscoveryResultDto& result);
    static QString ConfidenceTooltip(const DiscoveryResultDto& result);

private:
    // A line of the table: a group's header or a row (indices into results_).
    struct TableLine {
        bool Header = false;
        std::optional<std::string> Code;  // a header's group
        int Count = 0;                    // a header's number of rows
        std::size_t Result = 0;           // a header's best row, or the row
    };

    QWidget* BuildDiscoveryHeaderRow();
    void RefreshDiscoveryHeaderRow();
    // Builds a line, or refreshes the pooled widget of one (reused, else nullptr).
    QWidget* BuildTableLine(int index, QWidget* reused);
    QWidget* BuildGroupHeader(const TableLine& line, QWidget* reused);
    QWidget* DiscoveryTableRow(std::size_t result, QWidget* reused);
    Grid* TableGrid() const;

    MainWindow& window_;
    std::vector<DiscoveryResultDto> results_;
    // Compared ignoring case (upper-cased codes).
    std::set<std::string> expanded_;
    double groupHeaderWidth_ = DefaultGroupHeaderWidth;
    // The time the group summaries of the last redraw were measured at.
    DateTime drawnAt_ = DateTime::MinValue();
    std::vector<TableLine> lines_;
    QPointer<QWidget> headerRow_;
    QPointer<VirtualRowList> table_;
    int sortColumn_ = 2;
    bool sortDescending_ = true;
};

}  // namespace tavlin
