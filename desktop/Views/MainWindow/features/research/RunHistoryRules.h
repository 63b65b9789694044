#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <string>

#include "core/time/DateTime.h"

namespace tavlin {

class ResearchJobDto;

// The run history's window-free rules: the labels of run kinds and statuses, the rewritten summary, the
// search and the empty texts, and the timestamps under the clock settings.
class RunHistoryRules {
public:
    struct Badge {
        QString Text;
        const char* Brush = "TextSecondary";
        QString Tooltip;  // the error of a failed run
    };

    // The kinds the drawer reopens, in the order of the kind menu.
    static constexpr const char* Kinds[] = {"optimization", "walk-forward", "condition-search", "portfolio"};

    // The label of a kind; any other kind stands for itself.
    static QString RunKindLabel(const std::string& kind);
    static Badge StatusBadge(const ResearchJobDto& job);
    // Only finished runs can be reopened.
    static bool CanReopen(const ResearchJobDto& job) { return StatusBadge(job).Text == QStringLiteral("Done"); }
    // The server's summary with the sweep parameters named and units added, and the objective named.
    static QString SummaryLabel(const std::optional<std::string>& summary);
    // An empty query matches; else any of the kind label, symbol, timeframe, summary label and portfolio
    // symbols containing the trimmed query, case ignored.
    static bool HistoryMatches(const ResearchJobDto& job, const QString& query);
    // The status line when nothing is kept; empty when something is.
    static QString EmptyText(bool anyKept, const QString& filterText, const std::optional<std::string>& kindFilter);
    // "MMM d, h:mm AM" or "MMM d, HH:mm", in local time or in UTC followed by " UTC".
    static QString RunTimestamp(DateTime time, bool local, bool twelveHour);
    // The portfolio header's sentence for constituents no longer saved; empty for none.
    static QString MissingStrategiesText(int missing);
    static QDateTime ToQDateTime(DateTime time);
};

}  // namespace tavlin
