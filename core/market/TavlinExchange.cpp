/*
 * Converts exchange values to wire names and back through one table, built on first use and shared
 * by both directions.
 */
#include "core/market/TavlinExchange.h"

#include "core/market/LowerCaseWireNames.h"

namespace tavlin {

namespace {
const detail::LowerCaseWireNames<TavlinExchange, 5>& Names() {
    // List order must follow the enum's numbers: index 2 holds "coingecko" for CoinGecko.
    static const detail::LowerCaseWireNames<TavlinExchange, 5> names(
        {"binance", "coinbase", "coingecko", "bitstamp", "kraken"}, "Unknown exchange: ");
    return names;
}
}  // namespace

const std::string& ExchangeWireNames::ToWireName(TavlinExchange exchange) { return Names().ToWireName(exchange); }

TavlinExchange ExchangeWireNames::ParseWireName(std::optional<std::string_view> text) { return Names().Parse(text); }

}  // namespace tavlin
