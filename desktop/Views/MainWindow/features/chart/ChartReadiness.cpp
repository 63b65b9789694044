/*
 * Judges whether the drawn candles belong to the selected chart and suffice for a run, and words
 * the reason when they do not.
 */
#include "desktop/Views/MainWindow/features/chart/ChartReadiness.h"

#include "desktop/Views/MainWindow/features/chart/MarketAvailability.h"

namespace tavlin {

namespace {

// An empty ticker list means nothing is known yet, so it must not count as the market being gone.
bool MarketGone(const ChartSelection& selection, const std::vector<TickerDto>& tickers) {
    return !tickers.empty() &&
           !MarketAvailability::IsAvailable(tickers, selection.Exchange, selection.Symbol, selection.Market);
}

}  // namespace

bool ChartReadiness::IsChartReady(const ChartSelection& selection, const std::vector<TickerDto>& tickers,
                                  const Drawn& drawn, std::size_t minimumCandles) {
    if (!drawn.CandleCount || *drawn.CandleCount < minimumCandles) return false;
    // After a switch the old candles can still be drawn; the key comparison keeps them from
    // passing as the new chart. No key at all compares unequal too.
    if (drawn.ChartKey != selection.ChartKey()) return false;
    return !MarketGone(selection, tickers);
}

std::optional<std::string> ChartReadiness::ChartNotReadyReason(const ChartSelection& selection,
                                                               const std::vector<TickerDto>& tickers,
                                                               const Drawn& drawn) {
    // Asked first because IsChartReady also fails for a missing market, which would then be
    // reported as not loaded.
    if (MarketGone(selection, tickers)) {
        return MarketAvailability::ChartUnavailableMessage(selection.Symbol, selection.Exchange);
    }
    if (IsChartReady(selection, tickers, drawn, 2)) {
        return std::nullopt;
    }
    return "There's no chart to run on yet \u2014 " + selection.Symbol + " \u00b7 " + selection.Timeframe.Value() +
           " hasn't loaded.";
}

}  // namespace tavlin
