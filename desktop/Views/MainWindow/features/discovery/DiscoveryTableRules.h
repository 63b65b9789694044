#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "core/time/TimeSpan.h"
#include "discovery_contracts/records/DiscoveryResultDto.h"

namespace tavlin {

// The rules of the discovery centre's table, apart from its controls: the median score, the confidence
// score, the duration text, the names of the verdicts, the order of the timeframe groups and of the
// rows inside a group.
struct DiscoveryTableRules {
    // The eleven columns: "#", "Strategy", "OOS Verdict", "IS", "Return", "vs B&H", "Sharpe", "Max DD",
    // "Trades", "Robust", "Conf".
    static constexpr int ColumnCount = 11;
    static constexpr int StrategyColumn = 1;
    static constexpr int VerdictColumn = 2;

    // Sorted ascending: the middle one, or the mean of the two middle ones rounded half to even; 0 for
    // none.
    static int MedianScore(std::vector<int> scores);
    // 0..100: the fold rate, the lockbox factor and a discount for the candidates tried.
    static int DiscoveryConfidence(const DiscoveryResultDto& result);
    // "2h 5m", "3m 20s", "45s": whole hours (truncated), then the minutes and seconds parts.
    static QString FormatDuration(TimeSpan span);
    // "Pass", "Mixed", "Fail"; a number that names no member as the number.
    static QString VerdictName(WalkForwardVerdict verdict);
    // AccentGreen for Pass, Amber for Mixed, AccentRed for anything else.
    static const char* VerdictBrush(WalkForwardVerdict verdict);

    struct Group {
        std::optional<std::string> Code;
        std::vector<const DiscoveryResultDto*> Rows;  // in the given order
    };
    // Rows grouped by timeframe (exact), groups in DiscoveryScanTimeframes order, other codes after all
    // listed ones, equal places in the order of their first rows.
    static std::vector<Group> GroupByTimeframe(const std::vector<const DiscoveryResultDto*>& rows);
    // The group's best row: the highest out-of-sample score, the first on ties.
    static const DiscoveryResultDto* BestRow(const std::vector<const DiscoveryResultDto*>& rows);
    // Stable: ties keep the given order. Columns outside 0..10 sort by the out-of-sample score.
    static void SortDiscRows(std::vector<const DiscoveryResultDto*>& rows, int column, bool descending);
};

}  // namespace tavlin
