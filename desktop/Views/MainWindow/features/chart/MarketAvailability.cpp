/*
 * Decides from the server's ticker list which market a chart may run on, and words the message for
 * one that is gone. Tickers carry exchange and market as wire names, so comparisons first turn
 * them into enum values, and the two parsers give a default instead of throwing on an unknown
 * name. EnsureChartMarketAvailable builds on this: it checks the current market, then looks for
 * the same coin elsewhere, then for one fixed fallback. Nothing is stored here: the methods work
 * on the list and values passed to them.
 */
#include "desktop/Views/MainWindow/features/chart/MarketAvailability.h"

#include <QString>
#include <algorithm>

#include "client_core/candles/MarketEquivalent.h"
#include "core/enums/EnumInfo.h"
#include "core/errors/Errors.h"

namespace tavlin {

TavlinExchange MarketAvailability::ParseExchange(std::optional<std::string_view> wireName) {
    try {
        return ExchangeWireNames::ParseWireName(wireName.value_or(std::string_view()));
    } catch (const ArgumentError&) {
        // Since a ticker with an unknown exchange name also counts as Kraken, it can match a
        // Kraken chart in IsAvailable.
        return TavlinExchange::Kraken;
    }
}

TavlinMarket MarketAvailability::ParseMarket(std::optional<std::string_view> wireName) {
    if (!wireName) {
        return TavlinMarket::Spot;
    }
    const QString name = QString::fromUtf8(wireName->data(), static_cast<qsizetype>(wireName->size()));
    if (name.trimmed().isEmpty()) {
        return TavlinMarket::Spot;
    }
    try {
        // Trimming was only for the blank test; the parser gets the name with any spaces it has.
        return MarketWireNames::ParseWireName(wireName);
    } catch (const ArgumentError&) {
        // Reached only for names the table rejects: should it reject "PERP-X", the "perp" match
        // gives Futures, while a rejected "swap" gives Spot.
        const bool futures = name.contains(QLatin1String("fut"), Qt::CaseInsensitive) ||
                             name.contains(QLatin1String("perp"), Qt::CaseInsensitive);
        return futures ? TavlinMarket::Futures : TavlinMarket::Spot;
    }
}

std::vector<TickerDto> MarketAvailability::AvailableTickers(std::vector<TickerDto> tickers) {
    std::erase_if(tickers, [](const TickerDto& ticker) { return !ticker.IsActive && !ticker.InceptionDate; });
    // The comparison is bytewise, so capitals come before small letters. Keeping equal symbols in
    // order matters to ResolveBaseAsset, which takes the first one.
    std::stable_sort(tickers.begin(), tickers.end(),
                     [](const TickerDto& a, const TickerDto& b) { return a.Symbol < b.Symbol; });
    return tickers;
}

bool MarketAvailability::IsAvailable(const std::vector<TickerDto>& tickers, TavlinExchange exchange,
                                     std::string_view symbol, TavlinMarket market) {
    return std::any_of(tickers.begin(), tickers.end(), [&](const TickerDto& ticker) {
        // The symbol is compared first, so names are parsed only for tickers that share it.
        return ticker.Symbol == symbol && ParseExchange(ticker.ExchangeName) == exchange &&
               ParseMarket(ticker.MarketType) == market;
    });
}

std::optional<ChartMarket> MarketAvailability::EnsureChartMarketAvailable(const std::vector<TickerDto>& tickers,
                                                                          const ChartMarket& chart) {
    if (tickers.empty() || IsAvailable(tickers, chart.Exchange, chart.Symbol, chart.Market)) {
        return std::nullopt;
    }
    std::optional<TickerDto> found = MarketEquivalent::Find(tickers, MarketEquivalent::BaseAsset(chart.Symbol),
                                                            chart.Market, TavlinExchange::Kraken);
    if (!found) {
        // The fallback is searched for in the list too, so the chart is not sent to a BTCUSD the
        // server does not offer.
        const auto fallback = std::find_if(tickers.begin(), tickers.end(), [](const TickerDto& ticker) {
            return ticker.Symbol == "BTCUSD" && ParseExchange(ticker.ExchangeName) == TavlinExchange::Kraken &&
                   ParseMarket(ticker.MarketType) == TavlinMarket::Spot;
        });
        if (fallback != tickers.end()) found = *fallback;
    }
    if (!found) {
        return std::nullopt;
    }
    return ChartMarket{ParseExchange(found->ExchangeName), found->Symbol, ParseMarket(found->MarketType)};
}

std::string MarketAvailability::ResolveBaseAsset(const std::vector<TickerDto>& tickers,
                                                 const std::optional<std::string>& symbol) {
    if (!symbol || QString::fromStdString(*symbol).trimmed().isEmpty()) {
        return "?";
    }
    const auto found =
        std::find_if(tickers.begin(), tickers.end(), [&](const TickerDto& ticker) { return ticker.Symbol == *symbol; });
    if (found != tickers.end()) {
        return found->BaseAsset.value_or(found->Symbol);
    }
    return MarketEquivalent::BaseAsset(*symbol);
}

std::string MarketAvailability::SymbolWithExchange(std::string_view symbol, TavlinExchange exchange) {
    return std::string(symbol) + " (" + EnumToString(exchange) + ")";
}

std::string MarketAvailability::UnavailableText(std::string_view symbol, TavlinExchange exchange) {
    return SymbolWithExchange(symbol, exchange) + " isn't available any more.";
}

std::string MarketAvailability::ChartUnavailableMessage(std::string_view symbol, TavlinExchange chartExchange) {
    return UnavailableText(symbol, chartExchange) + " Pick another coin from the ticker picker.";
}

}  // namespace tavlin
