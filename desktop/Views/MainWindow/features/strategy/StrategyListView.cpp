/*
 * Narrows and orders a copy of the saved strategies for one view, and collects the timeframe codes
 * its menu offers. The input is not changed: strategies that fail a test are left out of the copy,
 * which is then sorted once by the chosen key. Text is compared through QString, so ignoring case
 * works on Unicode text and not on bytes.
 */
#include "desktop/Views/MainWindow/features/strategy/StrategyListView.h"

#include <QString>
#include <algorithm>
#include <limits>

#include "desktop/Views/MainWindow/features/strategy/StrategyDirection.h"

namespace tavlin {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// A missing return ranks below (or, in the ascending order, above) every return.
constexpr double lowest = std::numeric_limits<double>::lowest();
constexpr double highest = std::numeric_limits<double>::max();

bool ContainsIgnoringCase(const std::string& text, const QString& part) {
    return Q(text).contains(part, Qt::CaseInsensitive);
}

}  // namespace

std::vector<SavedStrategy> StrategyListView::ApplyStrategyView(const std::vector<SavedStrategy>& strategies,
                                                               const StrategyListView& view) {
    // The filter and the timeframe are converted once, ahead of the loop.
    const QString filter = Q(view.Filter).trimmed();
    const QString timeframe = Q(view.Timeframe);
    std::vector<SavedStrategy> kept;
    kept.reserve(strategies.size());
    for (const SavedStrategy& s : strategies) {
        // The untrimmed filter decides whether to test at all; one of blanks only trims to an
        // empty string, which every name contains, so it keeps every strategy.
        if (!view.Filter.empty() && !ContainsIgnoringCase(s.Name, filter) &&
            !ContainsIgnoringCase(s.DisplayLabel(), filter)) {
            continue;
        }
        if (!view.Timeframe.empty() && Q(s.Timeframe.Value()).compare(timeframe, Qt::CaseInsensitive) != 0) continue;
        // Tested last, as it parses the strategy's document.
        if (view.Direction && StrategyDirection(s) != *view.Direction) continue;
        kept.push_back(s);
    }
    switch (view.SortBy) {
        case Name:
            std::stable_sort(kept.begin(), kept.end(), [](const SavedStrategy& a, const SavedStrategy& b) {
                return Q(a.Name).compare(Q(b.Name), Qt::CaseInsensitive) < 0;
            });
            break;
        case ReturnHighToLow:
            std::stable_sort(kept.begin(), kept.end(), [](const SavedStrategy& a, const SavedStrategy& b) {
                // Returns of 5, none and -3 come out as 5, -3, none; equal keys keep the order
                // they came in.
                return a.Return.value_or(lowest) > b.Return.value_or(lowest);
            });
            break;
        case ReturnLowToHigh:
            std::stable_sort(kept.begin(), kept.end(), [](const SavedStrategy& a, const SavedStrategy& b) {
                // The same three come out as -3, 5, none.
                return a.Return.value_or(highest) < b.Return.value_or(highest);
            });
            break;
        case StrengthHighToLow:
            std::stable_sort(kept.begin(), kept.end(), [](const SavedStrategy& a, const SavedStrategy& b) {
                return a.Strength.value_or(std::numeric_limits<std::int32_t>::min()) >
                       b.Strength.value_or(std::numeric_limits<std::int32_t>::min());
            });
            break;
        // Recent, and a number outside the enum, keep the order given.
        default: break;
    }
    return kept;
}

std::vector<std::string> StrategyListView::TimeframeItems(const std::vector<SavedStrategy>& strategies) {
    std::vector<std::string> items;
    for (const SavedStrategy& s : strategies) {
        const std::string& code = s.Timeframe.Value();
        if (code.empty()) continue;
        const bool seen = std::any_of(items.begin(), items.end(), [&](const std::string& item) {
            return Q(item).compare(Q(code), Qt::CaseInsensitive) == 0;
        });
        // Of 1h and 1H, met in that order, only 1h is kept.
        if (!seen) items.push_back(code);
    }
    std::stable_sort(items.begin(), items.end(), [](const std::string& a, const std::string& b) {
        return Q(a).compare(Q(b), Qt::CaseInsensitive) < 0;
    });
    return items;
}

}  // namespace tavlin
