/*
 * Binds the JSON names of the account-item exchange to the data members of its four classes. The
 * pull answer, the push body and the push answer all carry lists of the same item, so a change to
 * ItemLayout alters both directions at once.
 */
#include "api_contracts/json/ApiRecordCodec.h"
#include "api_contracts/sync/SyncItemDto.h"
#include "api_contracts/sync/SyncPullResponse.h"
#include "api_contracts/sync/SyncPushRequest.h"
#include "api_contracts/sync/SyncPushResponse.h"

namespace tavlin {

namespace {

constexpr auto ItemLayout = ApiLayout(ApiField("kind", &SyncItemDto::Kind), ApiField("key", &SyncItemDto::Key),
                                      ApiField("payload", &SyncItemDto::Payload), ApiField("sort", &SyncItemDto::Sort),
                                      ApiField("updatedAt", &SyncItemDto::UpdatedAt),
                                      ApiField("deleted", &SyncItemDto::Deleted), ApiField("rev", &SyncItemDto::Rev));

constexpr auto PullLayout =
    ApiLayout(ApiField("items", &SyncPullResponse::Items), ApiField("rev", &SyncPullResponse::Rev),
              ApiField("hasMore", &SyncPullResponse::HasMore));

constexpr auto PushLayout = ApiLayout(ApiField("items", &SyncPushRequest::Items));

// The refused items travel under "rejected", not "items", though they have the same shape.
constexpr auto PushResponseLayout =
    ApiLayout(ApiField("rev", &SyncPushResponse::Rev), ApiField("rejected", &SyncPushResponse::Rejected));

}  // namespace

// The vector form serves Items in both pull and push as well as Rejected.
TAVLIN_API_JSON_PLAIN_RECORD(SyncItemDto, ItemLayout)
TAVLIN_API_JSON_VALUE_FORM(std::vector<SyncItemDto>)
TAVLIN_API_JSON_PLAIN_RECORD(SyncPullResponse, PullLayout)
TAVLIN_API_JSON_PLAIN_RECORD(SyncPushRequest, PushLayout)
TAVLIN_API_JSON_PLAIN_RECORD(SyncPushResponse, PushResponseLayout)

}  // namespace tavlin
