/*
 * Computes what a table of discovery results shows and in which order: a median, a confidence
 * score, duration and verdict texts, timeframe groups, the best row and the row order. The
 * functions keep no state between calls. Grouping, picking and sorting work on pointers to the
 * caller's results, so those results must outlive the groups and the best row. The group order
 * comes from DiscoveryTimeframes::ScanPosition, and SortDiscRows calls DiscoveryConfidence for its
 * confidence column.
 */
#include "desktop/Views/MainWindow/features/discovery/DiscoveryTableRules.h"

#include <QCollator>
#include <algorithm>
#include <cmath>

#include "desktop/Views/MainWindow/features/discovery/DiscoveryTimeframes.h"

namespace tavlin {

int DiscoveryTableRules::MedianScore(std::vector<int> scores) {
    if (scores.empty()) return 0;
    std::sort(scores.begin(), scores.end());
    const std::size_t middle = scores.size() / 2;
    if (scores.size() % 2 == 1) return scores[middle];
    // Widened to double first, so adding two large ints cannot overflow. 71 and 74 give 72.5,
    // which rounds to 72; 71 and 72 give 71.5, which also rounds to 72.
    const double mean = (static_cast<double>(scores[middle - 1]) + scores[middle]) / 2.0;
    return static_cast<int>(std::nearbyint(mean));  // the default rounding: half to even
}

int DiscoveryTableRules::DiscoveryConfidence(const DiscoveryResultDto& result) {
    // Without folds the rate is 0.5, which also avoids dividing by zero.
    const double foldRate =
        result.FoldsTotal > 0 ? static_cast<double>(result.FoldsPassed) / static_cast<double>(result.FoldsTotal) : 0.5;
    // Fewer than 3 lockbox trades give 0.85 whatever their alpha; with 3 or more, the sign of the
    // alpha decides.
    const double lockbox = result.LockboxTrades < 3 ? 0.85 : result.LockboxAlpha > 0 ? 1.0 : 0.55;
    double discount = 1.0;
    if (result.EvaluationsRun > 1) {
        const double n = result.EvaluationsRun;
        // The clamp holds this at 1.0 until sqrt(2 ln n) passes 3, which happens from 91
        // evaluations on. 1000 evaluations give about 0.914, so 4 of 5 folds with a lockbox factor
        // of 1.0 score 80 * 0.914, rounded to 73.
        discount = std::clamp(1.0 - 0.12 * (std::sqrt(2.0 * std::log(n)) - 3.0), 0.5, 1.0);
    }
    const double score = std::nearbyint(foldRate * 100.0 * lockbox * discount);
    // Must come before the cast: clamp lets a NaN through, and converting one to int is undefined.
    if (!std::isfinite(score)) return 0;
    return static_cast<int>(std::clamp(score, 0.0, 100.0));
}

QString DiscoveryTableRules::FormatDuration(TimeSpan span) {
    // Cut to whole seconds. Hours never roll over into days, so 90,061 seconds read "25h 1m".
    const long long seconds = static_cast<long long>(span.Ticks() / TimeSpan::TicksPerSecond);
    const long long minutesPart = (seconds / 60) % 60;
    const long long secondsPart = seconds % 60;
    if (seconds >= 3600) return QStringLiteral("%1h %2m").arg(seconds / 3600).arg(minutesPart);
    if (seconds >= 60) return QStringLiteral("%1m %2s").arg(minutesPart).arg(secondsPart);
    return QStringLiteral("%1s").arg(secondsPart);
}

QString DiscoveryTableRules::VerdictName(WalkForwardVerdict verdict) {
    switch (verdict) {
        case WalkForwardVerdict::Pass: return QStringLiteral("Pass");
        case WalkForwardVerdict::Mixed: return QStringLiteral("Mixed");
        case WalkForwardVerdict::Fail: return QStringLiteral("Fail");
    }
    return QString::number(static_cast<int>(verdict));
}

const char* DiscoveryTableRules::VerdictBrush(WalkForwardVerdict verdict) {
    switch (verdict) {
        case WalkForwardVerdict::Pass: return "AccentGreen";
        case WalkForwardVerdict::Mixed: return "Amber";
        default: return "AccentRed";
    }
}

std::vector<DiscoveryTableRules::Group> DiscoveryTableRules::GroupByTimeframe(
    const std::vector<const DiscoveryResultDto*>& rows) {
    std::vector<Group> groups;
    for (const DiscoveryResultDto* row : rows) {
        const auto found = std::find_if(groups.begin(), groups.end(),
                                        [row](const Group& group) { return group.Code == row->Timeframe; });
        // Two missing codes compare equal, so rows without a timeframe share one group.
        if (found != groups.end()) {
            found->Rows.push_back(row);
        } else {
            groups.push_back({row->Timeframe, {row}});
        }
    }
    // Rows 1d, 5m, 1d first form the groups 1d and 5m, then sort to 5m (place 0) and 1d (place 7).
    std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
        return DiscoveryTimeframes::ScanPosition(a.Code) < DiscoveryTimeframes::ScanPosition(b.Code);
    });
    return groups;
}

const DiscoveryResultDto* DiscoveryTableRules::BestRow(const std::vector<const DiscoveryResultDto*>& rows) {
    // Stays null for an empty list, so callers have to check the result.
    const DiscoveryResultDto* best = nullptr;
    for (const DiscoveryResultDto* row : rows) {
        if (best == nullptr || row->OutOfSampleScore > best->OutOfSampleScore) best = row;
    }
    return best;
}

void DiscoveryTableRules::SortDiscRows(std::vector<const DiscoveryResultDto*>& rows, int column, bool descending) {
    // Summaries are compared as text by collation, a missing one as an empty string; the other
    // columns go through the numeric key below.
    if (column == StrategyColumn) {
        const QCollator collator;
        std::stable_sort(rows.begin(), rows.end(), [&](const DiscoveryResultDto* a, const DiscoveryResultDto* b) {
            const int order = collator.compare(QString::fromStdString(a->SummaryText.value_or(std::string())),
                                               QString::fromStdString(b->SummaryText.value_or(std::string())));
            return descending ? order > 0 : order < 0;
        });
        return;
    }
    // Column 2 has no case of its own and falls to the out-of-sample score. Drawdown is ranked by
    // size whatever its sign.
    const auto key = [column](const DiscoveryResultDto& r) -> double {
        switch (column) {
            case 0: return r.Rank;
            case 3: return r.InSampleScore;
            case 4: return r.TotalReturn;
            case 5: return r.TotalReturn - r.BuyHoldReturn;
            case 6: return r.SharpeRatio;
            case 7: return std::abs(r.MaxDrawdown);
            case 8: return r.TotalTrades;
            case 9: return static_cast<int>(r.RobustnessVerdict);
            case 10: return DiscoveryConfidence(r);
            default: return r.OutOfSampleScore;
        }
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const DiscoveryResultDto* a, const DiscoveryResultDto* b) {
        const double ka = key(*a);
        const double kb = key(*b);
        // Descending flips the comparison rather than reversing the sorted list, so ties keep the
        // given order both ways.
        return descending ? ka > kb : ka < kb;
    });
}

}  // namespace tavlin
