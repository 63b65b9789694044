#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api_contracts/json/ApiJsonContract.h"
#include "api_contracts/records/ReadOnlyList.h"

namespace tavlin {

// One page of a coin's stored candles. Each row is open time (Unix ms), timeframe length in minutes,
// open, high, low, close and volume; numbers past the seventh are not meant to be read.
class StoredCandlesPageDto {
public:
    StoredCandlesPageDto() = default;
    StoredCandlesPageDto(std::int32_t tickerId, ReadOnlyList<std::vector<double>> rows,
                         std::optional<std::int64_t> nextFromMs)
        : tickerId_(tickerId), rows_(std::move(rows)), nextFromMs_(nextFromMs) {}

    std::int32_t TickerId() const { return tickerId_; }
    const ReadOnlyList<std::vector<double>>& Rows() const { return rows_; }
    // Where the next page starts; nothing when the page reaches the end of the requested range.
    std::optional<std::int64_t> NextFromMs() const { return nextFromMs_; }

    // StoredCandlesPageDto { Member = value, ... } in wire order, for logs and test failures.
    std::string ToString() const;

    bool operator==(const StoredCandlesPageDto&) const = default;

private:
    std::int32_t tickerId_ = 0;
    ReadOnlyList<std::vector<double>> rows_;
    std::optional<std::int64_t> nextFromMs_;
};

TAVLIN_API_JSON_CONTRACT(StoredCandlesPageDto, "StoredCandlesPageDto");
TAVLIN_API_JSON_CONTRACT(ReadOnlyList<std::vector<double>>, "ReadOnlyList<Double[]>");

// A coin's history arrives in many such pages: plain page text is read without a document.
template <>
struct ApiJsonDirectRead<StoredCandlesPageDto> {
    static std::optional<StoredCandlesPageDto> TryRead(std::string_view text);
};

}  // namespace tavlin

template <>
struct std::hash<tavlin::StoredCandlesPageDto> {
    std::size_t operator()(const tavlin::StoredCandlesPageDto& page) const noexcept;
};
