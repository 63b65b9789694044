#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/market/TavlinExchange.h"
#include "core/market/TavlinMarket.h"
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
// market's stored results. The group headers and rows are built only where in view (VirtualRowList).
// Renders are not serialised: the one whose fetch completes last is shown. UI
// thread only.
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

    // The group summary before the best score, for a group of n rows and its best row.
    static QString GroupSummary(int n, const DiscoveryResultDto& best, DateTime now);
    static QString VerdictText(const DiscoveryResultDto& result);
    static QString VerdictTooltip(const DiscoveryResultDto& result);
    static QString RobustnessTooltip(const DiscoveryResultDto& result);
    static QString ConfidenceTooltip(const DiscoveryResultDto& result);

    // The group headers and rows under the column headers, while the table shows any.
    VirtualRowList* TableRows() const;
    // What a line of the table shows: a group's header, or a result of an expanded group.
    struct TableLine {
        int Group = 0;
        const DiscoveryResultDto* Result = nullptr;  // none: the group's header
    };
    const std::vector<TableLine>& TableLines() const { return lines_; }

private:
    QWidget* BuildDiscoveryHeaderRow();
    void RefreshDiscoveryHeaderRow();
    QWidget* BuildTimeframeGroupHeader(const std::optional<std::string>& code,
                                       const std::vector<const DiscoveryResultDto*>& rows);
    QWidget* BuildTableLine(int index);
    // The table's lines go, and the table with them at the next clearing of its host.
    void DropTable();
    Border* DiscoveryTableRow(const DiscoveryResultDto& result);
    Grid* TableGrid() const;

    MainWindow& window_;
    std::vector<DiscoveryResultDto> results_;
    // Compared ignoring case (upper-cased codes).
    std::set<std::string> expanded_;
    double groupHeaderWidth_ = DefaultGroupHeaderWidth;
    int sortColumn_ = 2;
    bool sortDescending_ = true;
    struct ShownGroup {
        std::optional<std::string> Code;
        std::vector<const DiscoveryResultDto*> Rows;
    };
    std::vector<ShownGroup> groups_;
    std::vector<TableLine> lines_;
    QPointer<Grid> headerRow_;
    QPointer<VirtualRowList> table_;
};

}  // namespace tavlin
