/*
 * Works on its arguments alone and keeps nothing between calls. FilterAndSort takes its list by
 * value, first drops the coins the filter rejects and then orders the rest, asking WatchPct for
 * the keys of the two move sorts. ChartTickerFor stands apart from both and walks its two lists
 * from the best match to the last resort.
 */
#include "desktop/Views/MainWindow/features/watchlist/WatchlistOrder.h"

#include <QString>
#include <algorithm>
#include <cmath>

#include "api_contracts/market/TickerKey.h"
#include "desktop/Views/MainWindow/features/chart/MarketAvailability.h"

namespace tavlin {

double WatchlistOrder::WatchPct(const TickerDto& ticker, const Ticks& ticks) {
    // The lookup uses the id of exchange, symbol and market together, so a tick of the same symbol
    // under another id does not count.
    const auto tick = ticks.find(TickerKey::ToId(ticker.ExchangeName, ticker.Symbol, ticker.MarketType));
    if (tick == ticks.end()) return NoMove;
    const double moved = tick->second.ChangePercent();
    // A NaN would break the sort's ordering; it is no tick.
    return std::isnan(moved) ? NoMove : moved;
}

std::vector<TickerDto> WatchlistOrder::FilterAndSort(std::vector<TickerDto> available, std::string_view filter,
                                                     int sort, const Ticks& ticks) {
    const QString part = QString::fromUtf8(filter.data(), static_cast<qsizetype>(filter.size())).trimmed();
    // An empty or blank filter keeps every coin.
    if (!part.isEmpty()) {
        std::erase_if(available, [&part](const TickerDto& ticker) {
            return !QString::fromStdString(ticker.Symbol).contains(part, Qt::CaseInsensitive);
        });
    }
    switch (sort) {
        case Name:
            std::stable_sort(available.begin(), available.end(), [](const TickerDto& a, const TickerDto& b) {
                return QString::compare(QString::fromStdString(a.Symbol), QString::fromStdString(b.Symbol),
                                        Qt::CaseInsensitive) < 0;
            });
            break;
        case MoveHighToLow:
        case MoveLowToHigh: {
            // Each move is read once, not once per comparison.
            std::vector<std::pair<double, TickerDto>> keyed;
            keyed.reserve(available.size());
            for (TickerDto& ticker : available) {
                // Read before the move in the next statement, which leaves the ticker's strings
                // unspecified.
                const double pct = WatchPct(ticker, ticks);
                keyed.emplace_back(pct, std::move(ticker));
            }
            const bool high = sort == MoveHighToLow;
            // Moves of 3, none and 5 become 5, 3, none from high to low, and none, 3, 5 from low
            // to high.
            std::stable_sort(keyed.begin(), keyed.end(), [high](const auto& a, const auto& b) {
                return high ? a.first > b.first : a.first < b.first;
            });
            available.clear();
            for (auto& entry : keyed) available.push_back(std::move(entry.second));
            break;
        }
        // Added, and a number outside the enum, keep the incoming order.
        default: break;
    }
    return available;
}

std::optional<TickerDto> WatchlistOrder::ChartTickerFor(const std::vector<TickerDto>& available,
                                                        const std::vector<TickerDto>& tickers, std::string_view symbol,
                                                        TavlinMarket market) {
    // Checked first: a listed ticker is not offered when nothing is watched, and front() below
    // needs an element.
    if (available.empty()) return std::nullopt;
    const auto matches = [&](const TickerDto& ticker) {
        return ticker.Symbol == symbol && MarketAvailability::ParseMarket(ticker.MarketType) == market;
    };
    if (const auto watched = std::find_if(available.begin(), available.end(), matches); watched != available.end()) {
        return *watched;
    }
    if (const auto listed = std::find_if(tickers.begin(), tickers.end(), matches); listed != tickers.end()) {
        return *listed;
    }
    return available.front();
}

}  // namespace tavlin
