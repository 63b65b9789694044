/*
 * Splits candles into one vector per field and remembers which revision they match. List asks
 * ChangedSince for the first row to redo, copies from there to the end, repeats the two row checks
 * where the change can alter them and wraps the vectors again. When it can't tell what changed, it
 * starts from row 0.
 */
#include "desktop/Views/MainWindow/features/indicators/KeptCandleColumns.h"

#include <algorithm>

#include "client_core/candles/ChartCandles.h"

namespace tavlin {

std::size_t KeptCandleColumns::ChangedSince(const std::vector<CandleDto>& candles, const ChartCandles& source,
                                            std::optional<std::uint64_t> seen) {
    if (&candles != &source.Candles() || !seen) return 0;
    if (*seen == source.Revision()) return candles.size();
    // ChangedFrom is trusted for one step only: seen 7 at revision 8 uses it, while seen 7 at
    // revision 9 falls through to 0.
    if (*seen + 1 == source.Revision()) return std::min(source.ChangedFrom(), candles.size());
    return 0;
}

CandleList KeptCandleColumns::List(const std::vector<CandleDto>& candles, const ChartCandles* source) {
    const std::size_t n = candles.size();
    std::size_t from = source != nullptr ? ChangedSince(candles, *source, revision_) : 0;
    if (!columns_) from = 0;
    // Unchanged since the last call: the columns handed out then stay as they are.
    if (from == n && times_.size() == n) return CandleList(candles).WithColumns(&*columns_);
    from = std::min({from, n, times_.size()});
    std::vector<double>* const columns[5] = {&open_, &high_, &low_, &close_, &volume_};
    times_.resize(n);
    for (std::vector<double>* column : columns) column->resize(n);
    for (std::size_t i = from; i < n; ++i) {
        const CandleDto& candle = candles[i];
        times_[i] = candle.OpenTime();
        open_[i] = candle.Open();
        high_[i] = candle.High();
        low_[i] = candle.Low();
        close_[i] = candle.Close();
        volume_[i] = candle.Volume();
    }
    // The checks Shared makes, from the first changed row on where the rows before it passed.
    if (firstNonQuote_ >= from) {
        // A failing row before the change still stands: with one at 3 and a change from 10 on,
        // nothing is scanned again.
        firstNonQuote_ = from;
        while (firstNonQuote_ < n &&
               CandleColumns::QuoteRow(open_[firstNonQuote_], high_[firstNonQuote_], low_[firstNonQuote_],
                                       close_[firstNonQuote_], volume_[firstNonQuote_])) {
            ++firstNonQuote_;
        }
    }
    if (firstDescending_ >= from) {
        // Row 0 has no row before it, so the comparison starts at 1.
        firstDescending_ = std::max<std::size_t>(from, 1);
        while (firstDescending_ < n && times_[firstDescending_].Ticks() >= times_[firstDescending_ - 1].Ticks()) {
            ++firstDescending_;
        }
        // For an empty list the start of 1 is brought back to the count, 0.
        firstDescending_ = std::min(firstDescending_, n);
    }
    columns_.reset();
    columns_.emplace(CandleColumns::Over(times_, columns, firstNonQuote_ >= n, firstDescending_ >= n));
    revision_ = source != nullptr && &candles == &source->Candles() ? std::optional(source->Revision()) : std::nullopt;
    return CandleList(candles).WithColumns(&*columns_);
}

}  // namespace tavlin
