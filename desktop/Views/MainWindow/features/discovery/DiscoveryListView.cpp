/*
 * Narrows a copy of the stored results and puts it in the view's order, and collects the timeframe
 * codes for the menu. Apply tests timeframe, buy-and-hold filter and search in turn, so a result
 * must pass all three, and sorts only what is left. The input is never changed, and nothing is
 * kept between calls.
 */
#include "desktop/Views/MainWindow/features/discovery/DiscoveryListView.h"

#include <QCollator>
#include <algorithm>

namespace tavlin {

namespace {

QString Text(const std::optional<std::string>& text) { return QString::fromStdString(text.value_or(std::string())); }

}  // namespace

std::vector<DiscoveryResultDto> DiscoveryListView::Apply(const std::vector<DiscoveryResultDto>& results,
                                                         const DiscoveryListView& view) {
    const QString timeframe = QString::fromStdString(view.TimeframeFilter);
    const QString search = view.Search.trimmed();
    std::vector<DiscoveryResultDto> kept;
    for (const DiscoveryResultDto& result : results) {
        // A result without a timeframe compares as empty text, so it passes only while no
        // timeframe is chosen.
        if (!timeframe.isEmpty() && Text(result.Timeframe).compare(timeframe, Qt::CaseInsensitive) != 0) continue;
        if (view.BhFilter != DiscBhFilter::Off && !PassesBhFilter(result, view.BhFilter)) continue;
        // A result without a symbol is matched by its summary alone.
        if (!search.isEmpty() && !(result.Symbol && Text(result.Symbol).contains(search, Qt::CaseInsensitive)) &&
            !(result.SummaryText && Text(result.SummaryText).contains(search, Qt::CaseInsensitive))) {
            continue;
        }
        kept.push_back(result);
    }
    switch (view.SortMode) {
        case OutOfSampleScore:
            // Equal scores fall back to the higher return: (70, 5%), (80, 1%), (70, 9%) become 80,
            // then 70 with 9%, then 70 with 5%.
            std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
                if (a.OutOfSampleScore != b.OutOfSampleScore) return a.OutOfSampleScore > b.OutOfSampleScore;
                return a.TotalReturn > b.TotalReturn;
            });
            break;
        case ReturnHighToLow:
            std::stable_sort(kept.begin(), kept.end(),
                             [](const auto& a, const auto& b) { return a.TotalReturn > b.TotalReturn; });
            break;
        case SymbolAToZ: {
            const QCollator collator;
            // Symbols compare by the default locale's rules, and the better out-of-sample score
            // comes first within a symbol. A missing symbol counts as empty text and sorts to the
            // front.
            std::stable_sort(kept.begin(), kept.end(), [&collator](const auto& a, const auto& b) {
                const int order = collator.compare(Text(a.Symbol), Text(b.Symbol));
                if (order != 0) return order < 0;
                return a.OutOfSampleScore > b.OutOfSampleScore;
            });
            break;
        }
        // Takes MostRecent and also a SortMode outside the enum, as the field is a plain int;
        // newest comes first.
        default:
            std::stable_sort(kept.begin(), kept.end(),
                             [](const auto& a, const auto& b) { return a.FoundAtUtc.Ticks() > b.FoundAtUtc.Ticks(); });
            break;
    }
    return kept;
}

std::vector<std::string> DiscoveryListView::TimeframeItems(const std::vector<DiscoveryResultDto>& results) {
    std::vector<std::string> codes;
    for (const DiscoveryResultDto& result : results) {
        const QString code = Text(result.Timeframe);
        if (code.trimmed().isEmpty()) continue;
        // A linear search is enough for a handful of codes: after "1h", a later "1H" is found here
        // and dropped.
        const bool seen = std::any_of(codes.begin(), codes.end(), [&code](const std::string& known) {
            return QString::fromStdString(known).compare(code, Qt::CaseInsensitive) == 0;
        });
        if (!seen) codes.push_back(code.toStdString());
    }
    std::stable_sort(codes.begin(), codes.end(), [](const std::string& a, const std::string& b) {
        return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) < 0;
    });
    return codes;
}

}  // namespace tavlin
