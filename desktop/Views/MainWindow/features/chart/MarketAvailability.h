#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api_contracts/market/TickerDto.h"
#include "client_core/candles/ChartSeries.h"
#include "core/market/TavlinExchange.h"
#include "core/market/TavlinMarket.h"

namespace tavlin {

// Which markets the server offers, as the window decides it from its ticker list, and the texts it shows
// for a market that is gone. Exchanges and markets in texts and keys are the enum member names
// ("Kraken", "Spot"); the wire names of the tickers are read with ParseExchange and ParseMarket.
struct MarketAvailability {
    // The exchange of a wire name; a name the table does not know (or none) reads as Kraken.
    static TavlinExchange ParseExchange(std::optional<std::string_view> wireName);
    // The market of a wire name: none or blank is Spot; an unknown name is Futures when it contains "fut"
    // or "perp" in any case, else Spot.
    static TavlinMarket ParseMarket(std::optional<std::string_view> wireName);

    // The tickers the window keeps of a server list: those that are active or have an inception date (an
    // inactive one with a date stays, as delisted), ordered by symbol, equal symbols in the server's order.
    static std::vector<TickerDto> AvailableTickers(std::vector<TickerDto> tickers);

    // Some ticker has the symbol (exact case) on the exchange and market.
    static bool IsAvailable(const std::vector<TickerDto>& tickers, TavlinExchange exchange, std::string_view symbol,
                            TavlinMarket market);

    // Where the chart moves when its market is no longer offered: the same coin on the same kind of market
    // (Kraken first), else Kraken BTCUSD spot. None when the list is empty (nothing is known yet), when the
    // market is available, or when neither exists; the chart then stays where it is.
    static std::optional<ChartMarket> EnsureChartMarketAvailable(const std::vector<TickerDto>& tickers,
                                                                 const ChartMarket& chart);

    // The coin of a symbol: "?" for a blank one, the base asset (or symbol) of its first ticker, else the
    // symbol without its quote suffix.
    static std::string ResolveBaseAsset(const std::vector<TickerDto>& tickers,
                                        const std::optional<std::string>& symbol);

    // "ETHUSD (Kraken)".
    static std::string SymbolWithExchange(std::string_view symbol, TavlinExchange exchange);
    // "ETHUSD (Kraken) isn't available any more."
    static std::string UnavailableText(std::string_view symbol, TavlinExchange exchange);
    // UnavailableText with the chart's exchange, then " Pick another coin from the ticker picker."
    static std::string ChartUnavailableMessage(std::string_view symbol, TavlinExchange chartExchange);
};

}  // namespace tavlin
