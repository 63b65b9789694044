/*
 * Finds the values behind a series reference and returns a view that points into the run's own
 * storage, copying nothing. A reference without a timeframe tries the series, the columns and the
 * price columns in turn; one with a timeframe needs both that timeframe's series and its index.
 * The storage must therefore stay alive and unchanged while a view is in use.
 */
#include "backtesting/strategy/evaluation/BarContext.h"

#include "indicators/catalogue/PriceSeries.h"
#include "indicators/catalogue/SeriesRef.h"
#include "indicators/service/CandleColumns.h"

namespace tavlin {

namespace {

// The column of the price key, or null for any other key.
const double* PriceColumnOf(const CandleColumns& columns, const std::string& key) {
    // In the order of PriceSeries::Keys().
    const double* const byKey[] = {columns.CloseColumn(), columns.OpenColumn(), columns.HighColumn(),
                                   columns.LowColumn(), columns.VolumeColumn()};
    // The index is a position in PriceSeries::Keys(), so a change of order there has to be
    // repeated in the array above.
    const int index = PriceSeries::KeyIndex(key);
    return index < 0 ? nullptr : byKey[index];
}

}  // namespace

SeriesView BarContext::LookUp(const SeriesRef& ref) const {
    SeriesView view;
    const std::optional<TavlinTimeframe>& timeframe = ref.Timeframe();
    if (!timeframe) {
        if (Series != nullptr) {
            const auto series = Series->find(ref.Key());
            if (series != Series->end()) return SeriesView::Of(series->second);
        }
        if (Columns != nullptr) {
            const auto column = Columns->find(ref.Key());
            if (column != Columns->end()) {
                const ColumnSeries& series = column->second;
                // Without presence flags a null pointer is passed, since data() of an empty vector
                // need not be null.
                return SeriesView::OfColumn(series.Values.data(), series.Size(),
                                            series.Present.empty() ? nullptr : series.Present.data());
            }
        }
        if (PriceColumns != nullptr) {
            if (const double* column = PriceColumnOf(*PriceColumns, ref.Key())) {
                return SeriesView::OfColumn(column, PriceColumns->Size());
            }
        }
        return view;
    }
    // Set before the checks, so even a view with no data tells that its reference names a
    // timeframe.
    view.HasTimeframe = true;
    if (TimeframeSeries == nullptr || TimeframeIndex == nullptr) return view;
    const auto index = TimeframeIndex->find(*timeframe);
    const auto dictionary = TimeframeSeries->find(*timeframe);
    if (index == TimeframeIndex->end() || dictionary == TimeframeSeries->end()) return view;
    const auto series = dictionary->second.find(ref.Key());
    if (series == dictionary->second.end()) return view;
    // The index has one entry per chart candle and the values one per candle of the other
    // timeframe, so each needs its own size.
    view.Index = index->second.data();
    view.IndexSize = index->second.size();
    view.Values = series->second.data();
    view.Size = series->second.size();
    return view;
}

}  // namespace tavlin
