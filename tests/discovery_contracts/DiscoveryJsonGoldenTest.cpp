// Every discovery record written in full, and the same text read back into every member.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/errors/Errors.h"
#include "core/json/Json.h"
#include "core/time/DateTime.h"
#include "discovery_contracts/json/DiscoveryJsonContext.h"
#include "discovery_contracts/records/DiscoveryHealthDto.h"
#include "discovery_contracts/records/DiscoveryResultDto.h"
#include "discovery_contracts/records/DiscoveryRunRequest.h"
#include "discovery_contracts/records/DiscoveryScanTarget.h"
#include "discovery_contracts/records/DiscoveryStatusDto.h"
#include "discovery_contracts/records/DiscoveryWorkerStatusDto.h"

namespace tavlin {
namespace {

// The tests go through the one default context, for writing and reading alike, so both directions
// are checked under the same rules.
const DiscoveryJsonContext& Context() { return DiscoveryJsonContext::Default(); }

// Dereferences the parse result without a check, so it must be given only valid ISO 8601 text; the
// calls here all end in Z.
DateTime Utc(const char* text) { return *DateTime::TryParseIso8601(text); }

// Compared as whole text, so member order counts too. Enums are written as their numbers, whole
// doubles without a decimal point (2, not 2.0), and an absent window as an explicit null and not
// left out.
TEST(DiscoveryJsonGolden, RunRequestAtItsDefaults) {
    EXPECT_EQ(Context().Write(DiscoveryRunRequest()),
              R"({"tickerId":0,"symbol":"","exchange":0,"market":0,"timeframe":"1h","maxEntryConditions":2,)"
              R"("thoroughness":1,"timeLimitSeconds":0,"stopLossMinPct":2,"stopLossMaxPct":20,"takeProfitMinPct":3,)"
              R"("takeProfitMaxPct":40,"budget":0,"trainFraction":0.7,"topN":10,"objective":"TavlinScore",)"
              R"("windowStart":null,"windowEnd":null})");
}

// Writes a filled record, reads the same text back and writes it again. The values are chosen for
// their formatting: a negative zero, numbers small and large enough to need an exponent, and
// fractions of a second with seven digits and with one.
TEST(DiscoveryJsonGolden, RunRequestBothWays) {
    const std::string golden =
        R"({"tickerId":42,"symbol":"ETH/USDT","exchange":4,"market":1,"timeframe":"4h","maxEntryConditions":3,)"
        R"("thoroughness":2,"timeLimitSeconds":90.5,"stopLossMinPct":1.25,"stopLossMaxPct":-0,"takeProfitMinPct":1E-05,)"
        R"("takeProfitMaxPct":1E+15,"budget":-7,"trainFraction":0.6,"topN":25,"objective":null,)"
        R"("windowStart":"2025-03-04T05:06:07.1234567Z","windowEnd":"2025-03-05T00:00:00.5Z"})";
    DiscoveryRunRequest request;
    request.TickerId = 42;
    request.Symbol = "ETH/USDT";
    // The enum numbers are part of the format: Kraken must come out as 4, Futures as 1 and
    // Thorough as 2. Reordering the enumerators would change what stored or sent text means.
    request.Exchange = TavlinExchange::Kraken;
    request.Market = TavlinMarket::Futures;
    request.Timeframe = "4h";
    request.MaxEntryConditions = 3;
    request.Thoroughness = DiscoveryThoroughness::Thorough;
    request.TimeLimitSeconds = 90.5;
    request.StopLossMinPct = 1.25;
    // Has to be written as -0; the sign must not be dropped.
    request.StopLossMaxPct = -0.0;
    // Numbers this small and this large take exponent form with a capital E, a sign and at least
    // two digits: 1E-05 here and 1E+15 for the next member.
    request.TakeProfitMinPct = 0.00001;
    request.TakeProfitMaxPct = 1e15;
    request.Budget = -7;
    request.TrainFraction = 0.6;
    request.TopN = 25;
    // Differs from the default, which is "TavlinScore", so the null in the text has to clear the
    // member when it is read.
    request.Objective = std::nullopt;
    request.WindowStart = Utc("2025-03-04T05:06:07.1234567Z");
    // Trailing zeros of the fraction are not written: half a second stays .5 and is not padded to
    // seven digits.
    request.WindowEnd = Utc("2025-03-05T00:00:00.5Z");
    EXPECT_EQ(Context().Write(request), golden);

    const auto read = Context().Read<DiscoveryRunRequest>(golden);
    EXPECT_EQ(read.TickerId, 42);
    EXPECT_EQ(read.Symbol, "ETH/USDT");
    EXPECT_EQ(read.Exchange, TavlinExchange::Kraken);
    EXPECT_EQ(read.Market, TavlinMarket::Futures);
    EXPECT_EQ(read.Timeframe, "4h");
    EXPECT_EQ(read.MaxEntryConditions, 3);
    EXPECT_EQ(read.Thoroughness, DiscoveryThoroughness::Thorough);
    EXPECT_EQ(read.TimeLimitSeconds, 90.5);
    EXPECT_EQ(read.StopLossMinPct, 1.25);
    // -0.0 equals 0.0, so an ordinary comparison could not tell whether the sign survived.
    EXPECT_TRUE(std::signbit(read.StopLossMaxPct));
    EXPECT_EQ(read.TakeProfitMinPct, 0.00001);
    EXPECT_EQ(read.TakeProfitMaxPct, 1e15);
    EXPECT_EQ(read.Budget, -7);
    EXPECT_EQ(read.TrainFraction, 0.6);
    EXPECT_EQ(read.TopN, 25);
    EXPECT_EQ(read.Objective, std::nullopt);
    EXPECT_EQ(read.WindowStart, request.WindowStart);
    // The Z must also mark the time as UTC, which is checked apart from the moment itself.
    EXPECT_EQ(read.WindowStart->Kind(), DateTimeKind::Utc);
    EXPECT_EQ(read.WindowEnd, request.WindowEnd);
    // Writing what was read gives the same text again, which also covers any member that the
    // checks above might miss.
    EXPECT_EQ(Context().Write(read), golden);
}

// The first target leaves exchange and market at their defaults, both written as 0; the second
// sets them, so Coinbase must appear as 1 and Margin as 2.
TEST(DiscoveryJsonGolden, ScanSetsBothWays) {
    DiscoveryScanTarget first;
    first.TickerId = 1;
    first.Symbol = "BTC/USDT";
    DiscoveryScanTarget second;
    second.TickerId = 2;
    second.Symbol = "SOL/EUR";
    second.Exchange = TavlinExchange::Coinbase;
    second.Market = TavlinMarket::Margin;
    const std::string golden = R"([{"tickerId":1,"symbol":"BTC/USDT","exchange":0,"market":0},)"
                               R"({"tickerId":2,"symbol":"SOL/EUR","exchange":1,"market":2}])";
    EXPECT_EQ(Context().Write(std::vector<DiscoveryScanTarget>{first, second}), golden);
    EXPECT_EQ(Context().Write(std::vector<DiscoveryScanTarget>{}), "[]");
    // A list that is absent and a list that is empty stay different in the text: null against [].
    EXPECT_EQ(Context().Write(std::optional<std::vector<DiscoveryScanTarget>>()), "null");

    const auto read = Context().Read<std::vector<DiscoveryScanTarget>>(golden);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].TickerId, 2);
    EXPECT_EQ(read[1].Symbol, "SOL/EUR");
    EXPECT_EQ(read[1].Exchange, TavlinExchange::Coinbase);
    EXPECT_EQ(read[1].Market, TavlinMarket::Margin);
    EXPECT_EQ(Context().Write(read), golden);
}

// Read as an optional because the body may be null as a whole; the record inside it is written
// back without the wrapper.
TEST(DiscoveryJsonGolden, HealthBothWays) {
    const std::string golden = R"({"ok":true,"bootstrapped":false,"service":"tavlin-discovery","version":"0.3.1"})";
    const auto read = Context().Read<std::optional<DiscoveryHealthDto>>(golden);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->Ok);
    EXPECT_FALSE(read->Bootstrapped);
    EXPECT_EQ(read->Service, "tavlin-discovery");
    EXPECT_EQ(read->Version, "0.3.1");
    EXPECT_EQ(Context().Write(*read), golden);
    // Text members without a value are written as null, while the flags fall back to false.
    EXPECT_EQ(Context().Write(DiscoveryHealthDto()),
              R"({"ok":false,"bootstrapped":false,"service":null,"version":null})");
    EXPECT_EQ(Context().Write(std::optional<DiscoveryHealthDto>()), "null");
}

// A failed run that has a start but no finish: state 3 stands for Failed, and the missing finish
// is a null that must come back as no value, not as some default date.
TEST(DiscoveryJsonGolden, StatusBothWays) {
    const std::string golden =
        R"({"runId":"r-1","state":3,"symbol":"BTC/USDT","timeframe":"15m","evaluationsDone":120,)"
        R"("evaluationsTotal":400,"bestScoreSoFar":-15,"resultCount":4,"message":"Not enough candles \"here\"",)"
        R"("startedAtUtc":"2026-01-02T03:04:05Z","finishedAtUtc":null})";
    const auto read = Context().Read<DiscoveryStatusDto>(golden);
    EXPECT_EQ(read.RunId, "r-1");
    EXPECT_EQ(read.State, DiscoveryRunState::Failed);
    EXPECT_EQ(read.Symbol, "BTC/USDT");
    EXPECT_EQ(read.Timeframe, "15m");
    EXPECT_EQ(read.EvaluationsDone, 120);
    EXPECT_EQ(read.EvaluationsTotal, 400);
    EXPECT_EQ(read.BestScoreSoFar, -15);
    EXPECT_EQ(read.ResultCount, 4);
    // The backslashes belong to the JSON text only. The member holds bare quotes, and writing has
    // to escape them again for the golden text to match.
    EXPECT_EQ(read.Message, "Not enough candles \"here\"");
    EXPECT_EQ(read.StartedAtUtc, Utc("2026-01-02T03:04:05Z"));
    EXPECT_EQ(read.FinishedAtUtc, std::nullopt);
    EXPECT_EQ(Context().Write(read), golden);
}

// Combines a pair that was scanned with a null for the next one due, and a time whose two-digit
// fraction must come back without added zeros.
TEST(DiscoveryJsonGolden, WorkerStatusBothWays) {
    const std::string golden =
        R"({"enabled":true,"targetCount":12,"message":"Scanning","lastActivityUtc":"2026-05-06T07:08:09.01Z",)"
        R"("lastScannedPair":"BTC/USDT","nextDuePair":null,"leaderboardCount":30})";
    const auto read = Context().Read<DiscoveryWorkerStatusDto>(golden);
    EXPECT_TRUE(read.Enabled);
    EXPECT_EQ(read.TargetCount, 12);
    EXPECT_EQ(read.Message, "Scanning");
    EXPECT_EQ(read.LastActivityUtc, Utc("2026-05-06T07:08:09.01Z"));
    EXPECT_EQ(read.LastScannedPair, "BTC/USDT");
    EXPECT_EQ(read.NextDuePair, std::nullopt);
    EXPECT_EQ(read.LeaderboardCount, 30);
    EXPECT_EQ(Context().Write(read), golden);
}

// Apart from the enum numbers, no two numeric members share a value, so a mix-up of two members
// while reading shows up as a wrong number. Keep new values distinct for the same reason.
TEST(DiscoveryJsonGolden, ResultListBothWays) {
    const std::string golden =
        R"([{"id":"0f8fad5b-d9cb-469f-a165-70867728950e","runId":"run-7","rank":1,"tickerId":9,"symbol":"ETH/BTC",)"
        R"("exchange":3,"market":0,"timeframe":"1d","strategyJson":"{\"name\":\"A\",\"entry\":[]}",)"
        R"("summaryText":"RSI < 30","inSampleScore":71,"outOfSampleScore":64,"verdict":1,"objective":"Sharpe",)"
        R"("foldsPassed":3,"foldsTotal":4,"lockboxReturn":0.12,"lockboxAlpha":-0.03,"lockboxTrades":5,)"
        R"("totalReturn":0.45,"sharpeRatio":1.8,"sortinoRatio":2.5,"maxDrawdown":-0.2,"winRate":0.55,)"
        R"("totalTrades":40,"inSampleReturn":0.3,"buyHoldReturn":0.1,"buyHoldSharpe":0.4,"robustnessVerdict":3,)"
        R"("robustnessMedianReturn":0.2,"robustnessBestReturn":0.5,"robustnessWorstReturn":-0.1,)"
        R"("robustnessSamples":8,"evaluationsRun":5000,"elapsedSeconds":12.75,"foundAtUtc":"2026-07-08T09:10:11Z"}])";
    const auto read = Context().Read<std::optional<std::vector<DiscoveryResultDto>>>(golden);
    ASSERT_TRUE(read);
    // Must hold before front() is called, which is undefined on an empty vector.
    ASSERT_EQ(read->size(), 1u);
    const DiscoveryResultDto& result = read->front();
    EXPECT_EQ(result.Id, "0f8fad5b-d9cb-469f-a165-70867728950e");
    EXPECT_EQ(result.RunId, "run-7");
    EXPECT_EQ(result.Rank, 1);
    EXPECT_EQ(result.TickerId, 9);
    EXPECT_EQ(result.Symbol, "ETH/BTC");
    // The numbers in the text map to names: exchange 3 is Bitstamp, verdict 1 is Mixed and
    // robustness verdict 3 is Robust.
    EXPECT_EQ(result.Exchange, TavlinExchange::Bitstamp);
    EXPECT_EQ(result.Market, TavlinMarket::Spot);
    EXPECT_EQ(result.Timeframe, "1d");
    // The strategy travels as a string that happens to contain JSON. One level of escaping is
    // removed and the content is not parsed, so its spelling and member order stay as they were.
    EXPECT_EQ(result.StrategyJson, R"({"name":"A","entry":[]})");  // the string's text, unchanged
    EXPECT_EQ(result.SummaryText, "RSI < 30");
    EXPECT_EQ(result.InSampleScore, 71);
    EXPECT_EQ(result.OutOfSampleScore, 64);
    EXPECT_EQ(result.Verdict, WalkForwardVerdict::Mixed);
    EXPECT_EQ(result.Objective, "Sharpe");
    EXPECT_EQ(result.FoldsPassed, 3);
    EXPECT_EQ(result.FoldsTotal, 4);
    EXPECT_EQ(result.LockboxReturn, 0.12);
    EXPECT_EQ(result.LockboxAlpha, -0.03);
    EXPECT_EQ(result.LockboxTrades, 5);
    EXPECT_EQ(result.TotalReturn, 0.45);
    EXPECT_EQ(result.SharpeRatio, 1.8);
    EXPECT_EQ(result.SortinoRatio, 2.5);
    EXPECT_EQ(result.MaxDrawdown, -0.2);
    EXPECT_EQ(result.WinRate, 0.55);
    EXPECT_EQ(result.TotalTrades, 40);
    EXPECT_EQ(result.InSampleReturn, 0.3);
    EXPECT_EQ(result.BuyHoldReturn, 0.1);
    EXPECT_EQ(result.BuyHoldSharpe, 0.4);
    EXPECT_EQ(result.RobustnessVerdict, RobustnessVerdict::Robust);
    EXPECT_EQ(result.RobustnessMedianReturn, 0.2);
    EXPECT_EQ(result.RobustnessBestReturn, 0.5);
    EXPECT_EQ(result.RobustnessWorstReturn, -0.1);
    EXPECT_EQ(result.RobustnessSamples, 8);
    EXPECT_EQ(result.EvaluationsRun, 5000);
    EXPECT_EQ(result.ElapsedSeconds, 12.75);
    EXPECT_EQ(result.FoundAtUtc, Utc("2026-07-08T09:10:11Z"));
    // Writes the inner list, and the escaping of the nested strategy text has to return exactly.
    EXPECT_EQ(Context().Write(*read), golden);
}

// A result that was never given a time holds the first moment of year 1, which has no zone, so no
// Z may follow it. Only fragments are searched for, as the defaults of the other members are not
// the point here.
TEST(DiscoveryJsonGolden, ResultDefaultsWriteTheMinimumDateTimeWithoutZone) {
    DiscoveryResultDto result;
    result.Id = "id";
    const std::string text = Context().Write(result);
    EXPECT_NE(text.find(R"("timeframe":"1h")"), std::string::npos);
    EXPECT_NE(text.find(R"("verdict":0,"objective":"TavlinScore")"), std::string::npos);
    // The closing brace inside the fragment proves two things: nothing comes after the seconds,
    // and this is the last member.
    EXPECT_NE(text.find(R"("foundAtUtc":"0001-01-01T00:00:00"})"), std::string::npos);
}

// JSON has no notation for NaN or the infinities. Writing them must throw and not produce null or
// text that no reader accepts.
TEST(DiscoveryJsonGolden, NonFiniteDoublesCannotBeWritten) {
    for (const double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        DiscoveryRunRequest request;
        request.TrainFraction = bad;
        EXPECT_THROW(Context().Write(request), ArgumentError);
    }
}

// A value read as plain Json takes an object, an array, a string, a null or a number. Each sample
// is already in compact form, so writing it must give back the very same characters.
TEST(DiscoveryJsonGolden, AFreeFormValueReadsAnyShape) {
    for (const char* text : {R"({"runId":"x"})", "[1,2]", R"("runId")", "null", "3.5"}) {
        EXPECT_EQ(json::Write(Context().Read<json::Json>(text)), text);
    }
}

}  // namespace
}  // namespace tavlin
