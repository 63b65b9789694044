#include "backtesting/strategy/evaluation/BarContext.h"

#include "backtesting/strategy/evaluation/ResolvedSeriesTable.h"
#include "indicators/catalogue/SeriesRef.h"

namespace tavlin {

SeriesView BarContext::View(const SeriesRef& ref) const {
    if (Resolved != nullptr) {
        if (const SeriesView* view = Resolved->Find(ref)) return *view;
    }
    SeriesView view;
    const std::optional<TavlinTimeframe>& timeframe = ref.Timeframe();
    if (!timeframe) {
        if (Series == nullptr) return view;
        const auto series = Series->find(ref.Key());
        if (series != Series->end()) view.Values = &series->second;
        return view;
    }
    view.HasTimeframe = true;
    if (TimeframeSeries == nullptr || TimeframeIndex == nullptr) return view;
    const auto index = TimeframeIndex->find(*timeframe);
    const auto dictionary = TimeframeSeries->find(*timeframe);
    if (index == TimeframeIndex->end() || dictionary == TimeframeSeries->end()) return view;
    const auto series = dictionary->second.find(ref.Key());
    if (series == dictionary->second.end()) return view;
    view.Index = &index->second;
    view.Values = &series->second;
    return view;
}

}  // namespace tavlin
