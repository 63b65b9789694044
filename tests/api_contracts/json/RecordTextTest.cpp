/*
 * Pins the exact text that ToString gives for the market and stored-candle records. One test
 * builds records directly and compares them with literal strings through a table; the other parses
 * a record from JSON first, so the text also shows what the reader stored. Between them they cover
 * absent values, signed zero, non-finite numbers, exponents, 64-bit integers and lists.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "api_contracts/market/CandleDto.h"
#include "api_contracts/market/TickerKey.h"
#include "api_contracts/market/TickerTickDto.h"
#include "api_contracts/market/VersionInfoDto.h"
#include "api_contracts/registry/ApiJsonContext.h"
#include "api_contracts/storedcandles/StoredCandleLayoutDto.h"
#include "api_contracts/storedcandles/StoredCandlesPageDto.h"
#include "api_contracts/storedcandles/StoredHistoryChangeDto.h"
#include "core/market/TavlinTimeframe.h"
#include "core/time/DateTime.h"

namespace tavlin {
namespace {

// Expectations are compared as text, so it does not matter here that NaN is unequal to itself.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// A whole second prints without a fraction, as 13:45:00Z. The row that adds 500 milliseconds
// prints 13:45:00.5Z, with no trailing zeros.
const DateTime May1 = DateTime::Utc(2024, 5, 1, 13, 45, 0);

// The text is already rendered when a row is built, so a ToString that throws ends the test before
// any row is compared.
struct Case {
    const char* what;
    std::string text;
    const char* expected;
};

TEST(RecordTextTest, NameThenMembersInWireOrderInBraces) {
    // The list is empty but not null, and still prints as its type name. The last row passes a
    // null list, which prints as nothing after the equals sign, so the two states stay
    // distinguishable.
    const auto tiers = std::make_shared<const std::vector<StoredTierDto>>();
    const Case cases[] = {
        {"candle without close time",
         CandleDto(May1, TavlinTimeframe::FourHours(), 1, 2.5, 0.1, 1e-7, NaN, true).ToString(),
         "CandleDto { OpenTime = 2024-05-01T13:45:00Z, TimeFrame = 4h, Open = 1, High = 2.5, Low = 0.1, Close = 1E-07, "
         "Volume = NaN, IsFinalized = true, CloseTime =  }"},
        {"candle read without timeframe, closing half a second in",
         CandleDto(May1, std::nullopt, -0.0, Inf, -Inf, 12345678.9, 0, false, May1.Add(TimeSpan::FromMilliseconds(500)))
             .ToString(),
         "CandleDto { OpenTime = 2024-05-01T13:45:00Z, TimeFrame = , Open = -0, High = Infinity, Low = -Infinity, "
         "Close = 12345678.9, Volume = 0, IsFinalized = false, CloseTime = 2024-05-01T13:45:00.5Z }"},
        {"text members as they are", TickerKey("binance", "BTC USDT, perp", "").ToString(),
         "TickerKey { Exchange = binance, Symbol = BTC USDT, perp, Market =  }"},
        {"no latest client", VersionInfoDto("2.1.0", "1.4.0", std::nullopt, "https://example.org/get").ToString(),
         "VersionInfoDto { Server = 2.1.0, MinimumClient = 1.4.0, LatestClient = , DownloadUrl = "
         "https://example.org/get }"},
        {"64-bit members", StoredHistoryChangeDto(9'000'000'000, -1, 1714571100000).ToString(),
         "StoredHistoryChangeDto { Id = 9000000000, FromMs = -1, ToMs = 1714571100000 }"},
        {"a list by its type, never its content", StoredCandleLayoutDto(7, 42, tiers).ToString(),
         "StoredCandleLayoutDto { TickerId = 7, LatestChangeId = 42, Tiers = ReadOnlyList<StoredTierDto> }"},
        {"a null list and no next page", StoredCandlesPageDto(7, nullptr, std::nullopt).ToString(),
         "StoredCandlesPageDto { TickerId = 7, Rows = , NextFromMs =  }"},
    };
    // The left side is a std::string, so the comparison is by content and not by pointer. A
    // mismatch does not stop the loop, and the row's description tells which one failed.
    for (const Case& c : cases) EXPECT_EQ(c.text, c.expected) << c.what;
}

// The offset is resolved while reading: 15:45 at +02:00 is stored and shown as 13:45Z. The quoted
// NaN becomes a real NaN, and 1E+15 keeps its exponent form in the output.
TEST(RecordTextTest, ReadRecordsShowWhatTheyHold) {
    const auto tick = ApiJsonContext::Read<TickerTickDto>(
        R"({"exchange":"bybit","symbol":"ETHUSDT","market":"spot","last":"NaN","changePercent":-2.75,)"
        R"("quoteVolume":1E+15,"timestamp":"2024-05-01T15:45:00+02:00"})");
    EXPECT_EQ(tick.ToString(),
              "TickerTickDto { Exchange = bybit, Symbol = ETHUSDT, Market = spot, Last = NaN, ChangePercent = -2.75, "
              "QuoteVolume = 1E+15, Timestamp = 2024-05-01T13:45:00Z }");
}

}  // namespace
}  // namespace tavlin
