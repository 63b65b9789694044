#include "backtesting/strategy/evaluation/BarContext.h"

#include "backtesting/strategy/evaluation/ResolvedSeriesTable.h"
#include "indicators/catalogue/SeriesRef.h"

namespace tavlin {

namespace {

std::optional<double> At(const SeriesValues& values, int i) {
    if (static_cast<std::size_t>(i) >= values.size()) return std::nullopt;
    return values[static_cast<std::size_t>(i)];
}

}  // namespace

std::optional<double> BarContext::Value(const SeriesRef& ref, int barsBack) const {
    if (Resolved != nullptr) {
        if (const ResolvedSeriesTable::Entry* entry = Resolved->Find(ref)) {
            return ResolvedSeriesTable::ValueAt(*entry, Index - barsBack);
        }
    }
    const int i = Index - barsBack;
    if (i < 0) return std::nullopt;
    const std::optional<TavlinTimeframe>& timeframe = ref.Timeframe();
    if (!timeframe) {
        if (Series == nullptr) return std::nullopt;
        const auto series = Series->find(ref.Key());
        if (series == Series->end()) return std::nullopt;
        return At(series->second, i);
    }
    if (TimeframeSeries == nullptr || TimeframeIndex == nullptr) return std::nullopt;
    const auto index = TimeframeIndex->find(*timeframe);
    if (index == TimeframeIndex->end() || static_cast<std::size_t>(i) >= index->second.size()) return std::nullopt;
    const int j = index->second[static_cast<std::size_t>(i)];
    if (j < 0) return std::nullopt;
    const auto dictionary = TimeframeSeries->find(*timeframe);
    if (dictionary == TimeframeSeries->end()) return std::nullopt;
    const auto series = dictionary->second.find(ref.Key());
    if (series == dictionary->second.end()) return std::nullopt;
    return At(series->second, j);
}

}  // namespace tavlin
