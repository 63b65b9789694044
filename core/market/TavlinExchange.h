#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/enums/EnumInfo.h"

namespace tavlin {

enum class TavlinExchange { Binance = 0, Coinbase = 1, CoinGecko = 2, Bitstamp = 3, Kraken = 4 };

template <>
struct EnumInfo<TavlinExchange> {
    static constexpr std::string_view Name = "TavlinExchange";
    static constexpr std::pair<TavlinExchange, std::string_view> Members[] = {
        {TavlinExchange::Binance, "Binance"},     {TavlinExchange::Coinbase, "Coinbase"},
        {TavlinExchange::CoinGecko, "CoinGecko"}, {TavlinExchange::Bitstamp, "Bitstamp"},
        {TavlinExchange::Kraken, "Kraken"},
    };
};

// The lower-case names the server API, hub keys and query strings carry.
struct ExchangeWireNames {
    // ArgumentError "Unknown exchange: <number>" outside the declared values.
    static const std::string& ToWireName(TavlinExchange exchange);
    // Lower-cases (no trimming) and matches the five names; ArgumentError "Unknown exchange: <text>".
    static TavlinExchange ParseWireName(std::optional<std::string_view> text);
};

}  // namespace tavlin
