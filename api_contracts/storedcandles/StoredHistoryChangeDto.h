#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "api_contracts/json/ApiJsonContract.h"
#include "api_contracts/records/ReadOnlyList.h"

namespace tavlin {

// One numbered change of a coin's stored history: the candles from FromMs to ToMs changed.
class StoredHistoryChangeDto {
public:
    StoredHistoryChangeDto() = default;
    StoredHistoryChangeDto(std::int64_t id, std::int64_t fromMs, std::int64_t toMs)
        : id_(id), fromMs_(fromMs), toMs_(toMs) {}

    std::int64_t Id() const { return id_; }
    std::int64_t FromMs() const { return fromMs_; }
    std::int64_t ToMs() const { return toMs_; }

    // StoredHistoryChangeDto { Member = value, ... } in wire order, for logs and test failures.
    std::string ToString() const;

    bool operator==(const StoredHistoryChangeDto&) const = default;

private:
    std::int64_t id_ = 0;
    std::int64_t fromMs_ = 0;
    std::int64_t toMs_ = 0;
};

TAVLIN_API_JSON_CONTRACT(StoredHistoryChangeDto, "StoredHistoryChangeDto");
TAVLIN_API_JSON_CONTRACT(ReadOnlyList<StoredHistoryChangeDto>, "ReadOnlyList<StoredHistoryChangeDto>");

}  // namespace tavlin

template <>
struct std::hash<tavlin::StoredHistoryChangeDto> {
    std::size_t operator()(const tavlin::StoredHistoryChangeDto& change) const noexcept;
};
