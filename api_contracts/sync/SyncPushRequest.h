#pragma once

#include <optional>
#include <vector>

#include "api_contracts/json/ApiJsonContract.h"
#include "api_contracts/sync/SyncItemDto.h"

namespace tavlin {

// The body of a push: the client's changed items.
class SyncPushRequest {
public:
    std::optional<std::vector<SyncItemDto>> Items = std::vector<SyncItemDto>();
};

TAVLIN_API_JSON_CONTRACT(SyncPushRequest, "SyncPushRequest");

}  // namespace tavlin
