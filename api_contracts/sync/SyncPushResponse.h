#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "api_contracts/json/ApiJsonContract.h"
#include "api_contracts/sync/SyncItemDto.h"

namespace tavlin {

// The answer of a push.
class SyncPushResponse {
public:
    std::int64_t Rev = 0;  // the server's revision after the push
    // The server's own copies of the pushed items it refused; the client stores them as if pulled.
    std::optional<std::vector<SyncItemDto>> Rejected = std::vector<SyncItemDto>();
};

TAVLIN_API_JSON_CONTRACT(SyncPushResponse, "SyncPushResponse");

}  // namespace tavlin
