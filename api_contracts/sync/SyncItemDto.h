#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "api_contracts/json/ApiJsonContract.h"
#include "core/time/DateTime.h"

namespace tavlin {

// One account item on the way to or from the server.
class SyncItemDto {
public:
    std::string Kind;     // one of SyncKinds::All
    std::string Key;      // the item's key within its kind
    std::string Payload;  // the item's JSON document, carried as one string
    std::int64_t Sort = 0;
    DateTime UpdatedAt;    // UTC
    bool Deleted = false;  // a removal travels too, so that it reaches the other side
    std::int64_t Rev = 0;  // the server's revision; 0 in what the client sends
};

TAVLIN_API_JSON_CONTRACT(SyncItemDto, "SyncItemDto");
TAVLIN_API_JSON_CONTRACT(std::vector<SyncItemDto>, "List<SyncItemDto>");

}  // namespace tavlin
