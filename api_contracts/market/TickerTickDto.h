#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

#include "api_contracts/json/ApiJsonContract.h"
#include "core/time/DateTime.h"

namespace tavlin {

// One live price update of the ticker hub. An immutable value.
class TickerTickDto {
public:
    TickerTickDto() = default;
    TickerTickDto(std::string exchange, std::string symbol, std::string market, double last, double changePercent,
                  double quoteVolume, DateTime timestamp)
        : exchange_(std::move(exchange)),
          symbol_(std::move(symbol)),
          market_(std::move(market)),
          last_(last),
          changePercent_(changePercent),
          quoteVolume_(quoteVolume),
          timestamp_(timestamp) {}

    const std::string& Exchange() const { return exchange_; }
    const std::string& Symbol() const { return symbol_; }
    const std::string& Market() const { return market_; }
    double Last() const { return last_; }
    double ChangePercent() const { return changePercent_; }
    double QuoteVolume() const { return quoteVolume_; }  // in the quote asset
    DateTime Timestamp() const { return timestamp_; }

    // TickerTickDto { Member = value, ... } in wire order, for logs and test failures.
    std::string ToString() const;

    // NaN equals NaN; times by instant.
    bool operator==(const TickerTickDto& other) const;

private:
    std::string exchange_;
    std::string symbol_;
    std::string market_;
    double last_ = 0;
    double changePercent_ = 0;
    double quoteVolume_ = 0;
    DateTime timestamp_;
};

TAVLIN_API_JSON_CONTRACT(TickerTickDto, "TickerTickDto");

}  // namespace tavlin

template <>
struct std::hash<tavlin::TickerTickDto> {
    std::size_t operator()(const tavlin::TickerTickDto& tick) const noexcept;
};
