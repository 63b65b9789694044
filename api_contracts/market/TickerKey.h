#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api_contracts/json/ApiJsonContract.h"

namespace tavlin {

// Names one pair in the ticker hub's subscriptions. An immutable value.
class TickerKey {
public:
    TickerKey() = default;
    TickerKey(std::string exchange, std::string symbol, std::string market)
        : exchange_(std::move(exchange)), symbol_(std::move(symbol)), market_(std::move(market)) {}

    const std::string& Exchange() const { return exchange_; }
    const std::string& Symbol() const { return symbol_; }
    const std::string& Market() const { return market_; }

    // exchange_symbol_market in invariant lower case: binance_btcusdt_spot. The ticker stream and the
    // window key pairs and their ticks by it.
    static std::string ToId(std::string_view exchange, std::string_view symbol, std::string_view market);
    std::string ToId() const { return ToId(exchange_, symbol_, market_); }

    // TickerKey { Member = value, ... } in wire order, for logs and test failures.
    std::string ToString() const;

    bool operator==(const TickerKey&) const = default;

private:
    std::string exchange_;
    std::string symbol_;
    std::string market_;
};

TAVLIN_API_JSON_CONTRACT(TickerKey, "TickerKey");
TAVLIN_API_JSON_CONTRACT(std::vector<TickerKey>, "TickerKey[]");

}  // namespace tavlin

template <>
struct std::hash<tavlin::TickerKey> {
    std::size_t operator()(const tavlin::TickerKey& key) const noexcept;
};
