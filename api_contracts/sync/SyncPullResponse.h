#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "api_contracts/json/ApiJsonContract.h"
#include "api_contracts/sync/SyncItemDto.h"

namespace tavlin {

// The answer of a pull: the items changed after the revision the client sent.
class SyncPullResponse {
public:
    std::optional<std::vector<SyncItemDto>> Items = std::vector<SyncItemDto>();  // null when the answer says null
    std::int64_t Rev = 0;                                                        // to send with the next pull
    bool HasMore = false;  // further items wait: pull again at once from Rev
};

TAVLIN_API_JSON_CONTRACT(SyncPullResponse, "SyncPullResponse");

}  // namespace tavlin
