#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "api_contracts/json/ApiJsonContract.h"
#include "api_contracts/records/ReadOnlyList.h"
#include "api_contracts/storedcandles/StoredTierDto.h"

namespace tavlin {

// The layout of one coin's stored history: one tier per stored timeframe.
class StoredCandleLayoutDto {
public:
    StoredCandleLayoutDto() = default;
    StoredCandleLayoutDto(std::int32_t tickerId, std::int64_t latestChangeId, ReadOnlyList<StoredTierDto> tiers)
        : tickerId_(tickerId), latestChangeId_(latestChangeId), tiers_(std::move(tiers)) {}

    std::int32_t TickerId() const { return tickerId_; }
    // The newest change of the coin's history: where the changes call starts.
    std::int64_t LatestChangeId() const { return latestChangeId_; }
    // Null when the answer had none.
    const ReadOnlyList<StoredTierDto>& Tiers() const { return tiers_; }

    // StoredCandleLayoutDto { Member = value, ... } in wire order, for logs and test failures.
    std::string ToString() const;

    bool operator==(const StoredCandleLayoutDto&) const = default;

private:
    std::int32_t tickerId_ = 0;
    std::int64_t latestChangeId_ = 0;
    ReadOnlyList<StoredTierDto> tiers_;
};

TAVLIN_API_JSON_CONTRACT(StoredCandleLayoutDto, "StoredCandleLayoutDto");

}  // namespace tavlin

template <>
struct std::hash<tavlin::StoredCandleLayoutDto> {
    std::size_t operator()(const tavlin::StoredCandleLayoutDto& layout) const noexcept;
};
