/*
 * Turns the window's ticker list and the typed text into the rows of the picker, in one pass that
 * keeps the list's order and stops when the row limit is reached.
 */
#include "desktop/Views/MainWindow/features/chart/TickerPickerFilter.h"

#include <QString>

#include "desktop/Views/MainWindow/features/chart/MarketAvailability.h"
#include "desktop/Views/MainWindow/features/chart/MarketTags.h"

namespace tavlin {

std::vector<TickerPickerFilter::Row> TickerPickerFilter::Candidates(const std::vector<TickerDto>& tickers,
                                                                    std::string_view query) {
    const QString needle = QString::fromUtf8(query.data(), static_cast<qsizetype>(query.size())).trimmed();
    std::vector<Row> rows;
    for (const TickerDto& ticker : tickers) {
        if (rows.size() >= MaxRows) break;
        // An active ticker without an inception date passes AvailableTickers and can be the
        // chart's market, but it is not listed here.
        if (!ticker.InceptionDate) continue;
        if (!needle.isEmpty() && !QString::fromStdString(ticker.Symbol).contains(needle, Qt::CaseInsensitive)) continue;
        rows.push_back(Row{&ticker, ticker.BaseAsset.value_or(ticker.Symbol),
                           MarketTags::IsFuturesMarket(ticker.MarketType), !ticker.IsActive,
                           MarketAvailability::ParseExchange(ticker.ExchangeName)});
    }
    return rows;
}

}  // namespace tavlin
