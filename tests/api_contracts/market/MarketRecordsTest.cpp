/*
 * Feeds literal JSON through ApiJsonContext and compares both the record that comes out and the
 * exact text written back. The expected strings are compared whole, so member order, number
 * spelling and explicit nulls are part of what is fixed here. Reading is looser than writing:
 * member names match in another letter case, numbers may arrive as strings, and missing members
 * fall back to defaults. The records' own equality, hashing and key building are checked beside
 * the JSON, because several comparisons here rest on them.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

#include "api_contracts/market/TickerDto.h"
#include "api_contracts/market/TickerKey.h"
#include "api_contracts/market/TickerTickDto.h"
#include "api_contracts/market/TimeframeJson.h"
#include "api_contracts/market/VersionInfoDto.h"
#include "api_contracts/registry/ApiJsonContext.h"
#include "tests/api_contracts/ApiJsonTesting.h"

namespace tavlin {
namespace {

using testing::ReadError;
using testing::RoundTrip;

// The input contradicts the code on purpose: it says calendar-based and "Four", yet the record
// equals FourHours and writes false and "4 Hours". Both members are worked out from the code at
// write time, so whatever arrives for them is dropped.
TEST(MarketRecordsTest, TimeframeObjectKeepsOnlyItsCodeAndWritesTheDerivedMembers) {
    const TavlinTimeframe read =
        ApiJsonContext::Read<TavlinTimeframe>(R"({"value":"4h","isCalendarBased":true,"displayName":"Four"})");
    EXPECT_EQ(read, TavlinTimeframe::FourHours());
    EXPECT_EQ(ApiJsonContext::Write(read), R"({"value":"4h","isCalendarBased":false,"displayName":"4 Hours"})");
    // The code is taken as written, not looked up: an unknown code survives and names itself.
    EXPECT_EQ(RoundTrip<TavlinTimeframe>(R"({"VALUE":"7h"})"),
              R"({"value":"7h","isCalendarBased":false,"displayName":"7h"})");
    // An object without a code is not an error; it yields a timeframe whose code is the empty
    // text.
    EXPECT_EQ(ApiJsonContext::Read<TavlinTimeframe>("{}").Value(), "");
    // The wire form is an object, so a bare code string is refused at the root path $, while a
    // wrong value inside the object is reported at $.value.
    EXPECT_EQ(ReadError<TavlinTimeframe>(R"("1h")"), "The JSON value at $ cannot be read as TavlinTimeframe.");
    EXPECT_EQ(ReadError<TavlinTimeframe>(R"({"value":60})"), "The JSON value at $.value cannot be read as text.");
}

TEST(MarketRecordsTest, TickerReadsAndWritesItsEightMembers) {
    const std::string text =
        R"({"tickerId":7,"symbol":"BTCUSDT","exchangeName":"Binance","marketType":"Spot","baseAsset":"BTC",)"
        R"("quoteAsset":"USDT","isActive":true,"inceptionDate":"2017-08-17T00:00:00Z"})";
    const TickerDto ticker = ApiJsonContext::Read<TickerDto>(text);
    EXPECT_EQ(ticker.InceptionDate, DateTime::Utc(2017, 8, 17));
    EXPECT_EQ(ticker.QuoteAsset, "USDT");
    EXPECT_EQ(ApiJsonContext::Write(ticker), text);
    // The second element holds nothing but an id given as the string "8". It reads as the number
    // 8, and the missing symbol becomes empty text.
    const auto list = ApiJsonContext::Read<std::vector<TickerDto>>("[" + text + R"(,{"tickerId":"8"}])");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].TickerId, 8);
    EXPECT_EQ(list[1].Symbol, "");
}

TEST(MarketRecordsTest, TickerKeyIdJoinsTheThreeTextsInLowerCase) {
    EXPECT_EQ(TickerKey("binance", "BTCUSDT", "spot").ToId(), "binance_btcusdt_spot");
    EXPECT_EQ(TickerKey("Binance", "ETHUSDT", "Futures").ToId(), "binance_ethusdt_futures");
    EXPECT_EQ(TickerKey("BINANCE", "ethusdt", "FUTURES").ToId(), TickerKey("Binance", "ETHUSDT", "Futures").ToId());
    // Empty parts still keep their separators: "", "X" and "" give "_x_". Ids therefore always
    // show two joins, even with nothing on either side.
    EXPECT_EQ(TickerKey::ToId("", "X", ""), "_x_");
    // Keys themselves compare ordinally.
    EXPECT_NE(TickerKey("BINANCE", "ethusdt", "FUTURES"), TickerKey("Binance", "ETHUSDT", "Futures"));
}

TEST(MarketRecordsTest, TickerKeysTravelAsAnArray) {
    const std::vector<TickerKey> keys{{"binance", "BTCUSDT", "spot"}, {"bybit", "ETHUSDT", "futures"}};
    const std::string text = ApiJsonContext::Write(keys);
    EXPECT_EQ(text, R"([{"exchange":"binance","symbol":"BTCUSDT","market":"spot"},)"
                    R"({"exchange":"bybit","symbol":"ETHUSDT","market":"futures"}])");
    EXPECT_EQ(ApiJsonContext::Read<std::vector<TickerKey>>(text), keys);
    // The set needs a hash for TickerKey that agrees with its equality; a separately built key
    // must find the stored one.
    std::unordered_set<TickerKey> set(keys.begin(), keys.end());
    EXPECT_EQ(set.count(TickerKey("bybit", "ETHUSDT", "futures")), 1u);
}

// A NaN quote volume would make a plain double comparison unequal, so tick equality has to treat
// two NaN values as the same.
TEST(MarketRecordsTest, TickReadsNumbersInEveryAllowedFormAndComparesNaNAsEqual) {
    const TickerTickDto tick = ApiJsonContext::Read<TickerTickDto>(
        R"({"Exchange":"binance","symbol":"BTCUSDT","market":"spot","last":"64000.5","changePercent":-1.25,)"
        R"("quoteVolume":"NaN","timestamp":"2024-05-01T15:45:00.125+02:00"})");
    EXPECT_EQ(tick.Last(), 64000.5);
    // The offset is applied while reading: 15:45:00.125 at +02:00 is stored as 13:45:00.125 UTC.
    EXPECT_EQ(tick.Timestamp(), DateTime::Utc(2024, 5, 1, 13, 45, 0, 125));
    const TickerTickDto same("binance", "BTCUSDT", "spot", 64000.5, -1.25, std::numeric_limits<double>::quiet_NaN(),
                             DateTime::Utc(2024, 5, 1, 13, 45, 0, 125));
    EXPECT_EQ(tick, same);
    // Equal ticks must hash alike, and that includes ticks whose equality depends on the NaN rule.
    EXPECT_EQ(std::hash<TickerTickDto>{}(tick), std::hash<TickerTickDto>{}(same));
    // NaN equals NaN but not zero, so a tick with a volume of 0 stays different.
    EXPECT_NE(tick, TickerTickDto("binance", "BTCUSDT", "spot", 64000.5, -1.25, 0, tick.Timestamp()));
    EXPECT_EQ(ApiJsonContext::Write(TickerTickDto("binance", "BTCUSDT", "spot", 1, 2, 3, DateTime::Utc(2024, 5, 1))),
              R"({"exchange":"binance","symbol":"BTCUSDT","market":"spot","last":1,"changePercent":2,"quoteVolume":3,)"
              R"("timestamp":"2024-05-01T00:00:00Z"})");
}

TEST(MarketRecordsTest, VersionInfoWithoutLatestClientHasNone) {
    const VersionInfoDto info = ApiJsonContext::Read<VersionInfoDto>(R"({"server":"2.1.0","minimumClient":"1.2"})");
    EXPECT_EQ(info.Server(), "2.1.0");
    EXPECT_EQ(info.MinimumClient(), "1.2");
    EXPECT_FALSE(info.LatestClient().has_value());
    EXPECT_FALSE(info.DownloadUrl().has_value());
    // Absent optional members are written as explicit nulls, not left out, so the written text is
    // longer than the one that was read.
    EXPECT_EQ(ApiJsonContext::Write(info),
              R"({"server":"2.1.0","minimumClient":"1.2","latestClient":null,"downloadUrl":null})");
    EXPECT_EQ(info, VersionInfoDto("2.1.0", "1.2", std::nullopt, std::nullopt));
    // An empty latest client is a value and none is not; equality must keep the two apart.
    EXPECT_NE(info, VersionInfoDto("2.1.0", "1.2", "", std::nullopt));
}

}  // namespace
}  // namespace tavlin
