/*
 * Checks the JSON of the synchronisation records in both directions, with pushed items written and
 * read back and pull and push answers read from literal text. An item's payload is JSON carried as
 * a plain string, so it must come through unchanged. The cases also fix the defaults for missing
 * members and the lists of kinds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "api_contracts/registry/ApiJsonContext.h"
#include "api_contracts/sync/SyncItemDto.h"
#include "api_contracts/sync/SyncKinds.h"
#include "api_contracts/sync/SyncPullResponse.h"
#include "api_contracts/sync/SyncPushRequest.h"
#include "api_contracts/sync/SyncPushResponse.h"
#include "tests/api_contracts/ApiJsonTesting.h"

namespace tavlin {
namespace {

using testing::RoundTrip;

SyncItemDto WatchlistItem() {
    SyncItemDto item;
    item.Kind = "watchlist";
    item.Key = "main";
    // The payload has escaped quotes of its own, so writing it needs a second level of escaping.
    item.Payload = R"({"symbols":["BTCUSDT","ETHUSDT"],"note":"a \"quoted\" word"})";
    item.Sort = 2;
    // The count is in ticks of 100 nanoseconds, so its last seven digits, 1234567, are the
    // fraction .1234567 in the expected text.
    item.UpdatedAt = DateTime(638'501'679'001'234'567, DateTimeKind::Utc);
    return item;
}

TEST(SyncRecordsTest, PushedItemWritesAllSevenMembersWithThePayloadAsOneString) {
    SyncPushRequest push;
    // A new request already holds an empty list, which is why Items can be dereferenced without
    // being set.
    push.Items->push_back(WatchlistItem());
    const std::string text = ApiJsonContext::Write(push);
    // A plain quote in the payload becomes \" and an already escaped one becomes \\\", because
    // both the backslash and the quote are escaped.
    EXPECT_EQ(text, R"({"items":[{"kind":"watchlist","key":"main",)"
                    R"("payload":"{\"symbols\":[\"BTCUSDT\",\"ETHUSDT\"],\"note\":\"a \\\"quoted\\\" word\"}",)"
                    R"("sort":2,"updatedAt":"2024-05-01T13:45:00.1234567Z","deleted":false,"rev":0}]})");
    const SyncPushRequest read = ApiJsonContext::Read<SyncPushRequest>(text);
    ASSERT_TRUE(read.Items.has_value());
    ASSERT_EQ(read.Items->size(), 1u);
    // Payload and time must return exactly; a time rounded to milliseconds would lose its last
    // four digits.
    EXPECT_EQ(read.Items->front().Payload, WatchlistItem().Payload);
    EXPECT_EQ(read.Items->front().UpdatedAt, WatchlistItem().UpdatedAt);
    EXPECT_EQ(ApiJsonContext::Write(SyncPushRequest()), R"({"items":[]})");
}

TEST(SyncRecordsTest, PullAnswerWithoutItemsHasAnEmptyListAndWithNullItemsNone) {
    // The revision is accepted as a numeric string, and the missing items give an empty list.
    const SyncPullResponse missing = ApiJsonContext::Read<SyncPullResponse>(R"({"rev":"42","hasMore":true})");
    ASSERT_TRUE(missing.Items.has_value());
    EXPECT_TRUE(missing.Items->empty());
    EXPECT_EQ(missing.Rev, 42);
    EXPECT_TRUE(missing.HasMore);
    // An explicit null differs from a missing member: there is no list at all, and writing the
    // answer back keeps the null.
    const SyncPullResponse null = ApiJsonContext::Read<SyncPullResponse>(R"({"items":null})");
    EXPECT_FALSE(null.Items.has_value());
    EXPECT_EQ(ApiJsonContext::Write(null), R"({"items":null,"rev":0,"hasMore":false})");
}

TEST(SyncRecordsTest, PushAnswerCarriesTheRejectedCopies) {
    // The answer and the rejected copy each have a revision, here 43 and 41, which must not be
    // mixed up. The copy's time has no fraction, which is also accepted.
    const SyncPushResponse answer = ApiJsonContext::Read<SyncPushResponse>(
        R"({"rev":43,"rejected":[{"kind":"strategy","key":"s1","payload":"{}","sort":0,)"
        R"("updatedAt":"2024-05-01T13:45:00Z","deleted":true,"rev":41}]})");
    EXPECT_EQ(answer.Rev, 43);
    ASSERT_EQ(answer.Rejected->size(), 1u);
    EXPECT_TRUE(answer.Rejected->front().Deleted);
    EXPECT_EQ(answer.Rejected->front().Rev, 41);
    EXPECT_EQ(RoundTrip<SyncPushResponse>("{}"), R"({"rev":0,"rejected":[]})");
}

TEST(SyncRecordsTest, KindsWithoutTheStrategySwitchAreTheFourAlwaysSynchronised) {
    EXPECT_EQ(SyncKinds::All(),
              (std::vector<std::string>{"strategy", "portfolio", "watchlist", "indicators", "drawings", "settings"}));
    EXPECT_EQ(SyncKinds::StrategyKinds(), (std::vector<std::string>{"strategy", "portfolio"}));
    // Removing the two strategy kinds from the six leaves four, and the loop keeps their order,
    // which the comparison depends on.
    std::vector<std::string> always;
    for (const auto& kind : SyncKinds::All()) {
        const auto& strategies = SyncKinds::StrategyKinds();
        if (std::find(strategies.begin(), strategies.end(), kind) == strategies.end()) always.push_back(kind);
    }
    EXPECT_EQ(always, (std::vector<std::string>{"watchlist", "indicators", "drawings", "settings"}));
}

}  // namespace
}  // namespace tavlin
