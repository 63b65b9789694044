#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "api_contracts/json/ApiJsonContract.h"
#include "api_contracts/records/ReadOnlyList.h"

namespace tavlin {

// One stored timeframe of a coin's history, covering FirstMs to LastMs (open times, both included).
class StoredTierDto {
public:
    StoredTierDto() = default;
    StoredTierDto(std::string timeframe, std::int64_t firstMs, std::int64_t lastMs, std::int32_t count)
        : timeframe_(std::move(timeframe)), firstMs_(firstMs), lastMs_(lastMs), count_(count) {}

    const std::string& Timeframe() const { return timeframe_; }  // the timeframe code
    std::int64_t FirstMs() const { return firstMs_; }            // Unix milliseconds
    std::int64_t LastMs() const { return lastMs_; }
    std::int32_t Count() const { return count_; }

    // StoredTierDto { Member = value, ... } in wire order, for logs and test failures.
    std::string ToString() const;

    bool operator==(const StoredTierDto&) const = default;

private:
    std::string timeframe_;
    std::int64_t firstMs_ = 0;
    std::int64_t lastMs_ = 0;
    std::int32_t count_ = 0;
};

TAVLIN_API_JSON_CONTRACT(StoredTierDto, "StoredTierDto");
TAVLIN_API_JSON_CONTRACT(ReadOnlyList<StoredTierDto>, "ReadOnlyList<StoredTierDto>");

}  // namespace tavlin

template <>
struct std::hash<tavlin::StoredTierDto> {
    std::size_t operator()(const tavlin::StoredTierDto& tier) const noexcept;
};
