#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "api_contracts/json/ApiJsonContract.h"
#include "api_contracts/records/ReadOnlyList.h"
#include "api_contracts/storedcandles/StoredHistoryChangeDto.h"

namespace tavlin {

// The changes of a coin's stored history after the number the client sent, in the server's order.
class StoredHistoryChangesDto {
public:
    StoredHistoryChangesDto() = default;
    StoredHistoryChangesDto(std::int32_t tickerId, std::int64_t latestChangeId,
                            ReadOnlyList<StoredHistoryChangeDto> changes)
        : tickerId_(tickerId), latestChangeId_(latestChangeId), changes_(std::move(changes)) {}

    std::int32_t TickerId() const { return tickerId_; }
    std::int64_t LatestChangeId() const { return latestChangeId_; }
    const ReadOnlyList<StoredHistoryChangeDto>& Changes() const { return changes_; }

    // StoredHistoryChangesDto { Member = value, ... } in wire order, for logs and test failures.
    std::string ToString() const;

    bool operator==(const StoredHistoryChangesDto&) const = default;

private:
    std::int32_t tickerId_ = 0;
    std::int64_t latestChangeId_ = 0;
    ReadOnlyList<StoredHistoryChangeDto> changes_;
};

TAVLIN_API_JSON_CONTRACT(StoredHistoryChangesDto, "StoredHistoryChangesDto");

}  // namespace tavlin

template <>
struct std::hash<tavlin::StoredHistoryChangesDto> {
    std::size_t operator()(const tavlin::StoredHistoryChangesDto& changes) const noexcept;
};
