/*
 * Builds a table of API calls for tests to run against a scripted server. An entry pairs a canned
 * answer with a coroutine that makes one call through ITavlinApiService and boils the outcome down
 * to a short string, next to the request line, body and string expected from it. The same entry
 * names the failure contract and the operation text, so one table can serve both success and
 * failure checks. The sample JSON, job id and request at the top are shared between canned
 * answers, calls and expected values, so a change to one of them has to be carried through to the
 * literals that repeat it.
 */
#pragma once

#include <string>
#include <vector>

#include "ApiServiceFixture.h"
#include "api_contracts/research/requests/RobustnessJobRequest.h"
#include "api_contracts/research/results/RobustnessJobResult.h"
#include "api_contracts/support/FeatureUsedRequest.h"
#include "api_contracts/sync/SyncPushRequest.h"

namespace tavlin::testing {

using Call = QCoro::Task<std::string> (*)(ITavlinApiService&);

// The same id is written out again in JobJson and in the expected request lines of the research
// entries, so it has to change in those places too.
inline const char* const JobId = "0f8fad5b-d9cb-469f-a165-70867728950e";
// Dereferences the parse result without a check, which relies on JobId staying in the exact form
// the parser accepts.
inline Uuid TheJob() { return *Uuid::TryParseExact(JobId); }

// Holds exactly one ticker: the tickers entry reads element 0 and expects "1 BTCUSDT", and the
// ticker names entry expects a count of 1.
inline const char* const TickersJson =
    R"([{"tickerId":3,"symbol":"BTCUSDT","exchangeName":"binance","marketType":"spot","baseAsset":"BTC",)"
    R"("quoteAsset":"USDT","isActive":true,"inceptionDate":null}])";
// Serves three entries: submitting reads the status "queued", fetching a job reads the kind
// "robustness", and the history entry wraps this object in brackets to make a list of one.
inline const char* const JobJson =
    R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","kind":"robustness","status":"queued","progress":0,)"
    R"("error":null,"createdAt":"2024-05-01T13:45:00Z","finishedAt":null,"symbol":"BTCUSDT","timeframe":"1h",)"
    R"("market":"Spot","exchange":"binance","summary":null,"symbols":null})";

// Called separately for the request that is sent, for the body expected on the server and for the
// canned answer of the research request entry. Fixed values, dates included, make these copies
// serialize to the same text; a clock or random value here would break the comparison.
inline RobustnessJobRequest SampleRequest() {
    RobustnessJobRequest request;
    request.StrategyJson = "{}";
    request.Exchange = "binance";
    request.Symbol = "BTCUSDT";
    request.Market = "Spot";
    request.Timeframe = "1h";
    request.WindowStart = DateTime::Utc(2024, 1, 1);
    request.WindowEnd = DateTime::Utc(2024, 6, 1);
    request.Offsets = 8;
    return request;
}

// What an operation promises when its call fails.
enum class Contract {
    Raises,          // logs its failure line and raises
    RaisesUnlogged,  // raises without a line of its own
    Version,         // gives nothing; a debug line for errors, nothing for a refusal
    TickerNames,     // gives an empty list after its failure line and a warning
    Nothing,         // gives nothing after its failure line
    Activated,       // never raises; a debug line for errors, the status is not looked at
    FeatureUsed,     // never raises; its failure line, then a debug line
    Submit,          // never raises; gives a sentence for the user
    Cancel,          // never raises; a warning
};

// Entries are filled by position, so reordering or inserting a field means touching the whole
// table. The call is a plain function pointer, which a lambda converts to only while it captures
// nothing; that is why the lambdas rebuild their inputs instead of using the locals of Cases().
struct Case {
    const char* name;
    const char* method;
    // The path as a template, with placeholders such as {id} and no query string; the concrete
    // path and query belong in the request line below.
    const char* route;
    ScriptedResponse answer;
    Call call;
    const char* line;  // the request line the server saw
    std::string body;  // the request body, empty for none
    // What the call's coroutine returns once the scripted answer has been read, compared as text
    // so that operations with different return types fit one table.
    std::string result;
    Contract contract;
    // Left empty for the contracts that have no failure line of their own: Version,
    // RaisesUnlogged, Activated, Submit and Cancel.
    const char* operation;  // the operation name of its failure line
};

// Every operation, with its exact request and what it made of the answer.
inline std::vector<Case> Cases() {
    // These objects exist to produce the expected bodies. The matching lambdas build their own
    // equal copies, so a value changed here must be changed there as well, for example the "main"
    // key in the push sync entry.
    SyncItemDto item;
    item.Kind = "watchlist";
    item.Key = "main";
    item.Payload = "[]";
    item.UpdatedAt = DateTime::Utc(2024, 5, 1);
    SyncPushRequest push;
    push.Items = std::vector<SyncItemDto>{item};
    SupportMessageDto support;
    support.Message = "Hello";
    FeatureUsedRequest used;
    used.Feature = "backtest";

    return {
        {"version", "GET", "/api/version",
         ScriptedResponse::Json(R"({"server":"1.0","minimumClient":"0.9.0","latestClient":null,"downloadUrl":null})"),
         [](ITavlinApiService& api) -> QCoro::Task<std::string> {
             // The task is kept in a named local of the coroutine, so it stays alive across the
             // suspension until the lambda finishes. The other entries follow the same pattern.
             auto t = api.GetVersionInfoAsync();
             auto v = co_await t;
             co_return v ? v->MinimumClient() : "nothing";
         },
         "GET /api/version", "", "0.9.0", Contract::Version, ""},
        {"tickers", "GET", "/api/tickers", ScriptedResponse::Json(TickersJson),
         [](ITavlinApiService& api) -> QCoro::Task<std::string> {
             auto t = api.GetTickersAsync(false);
             auto v = co_await t;
             co_return std::to_string(v.size()) + " " + v.at(0).Symbol;
         },
         "GET /api/tickers", "", "1 BTCUSDT", Contract::Raises, "fetching tickers"},
        {"tickers with inactive", "GET", "/api/tickers", ScriptedResponse::Json("null"),
         [](ITavlinApiService& api) -> QCoro::Task<std::string> {
             // The answer is a bare JSON null, and the expected "0" pins that it reads as an empty
             // list and not as a failure. Passing true adds the includeInactive query; the entry
             // above passes false and expects no query at all.
             auto t = api.GetTickersAsync(true);
             auto v = co_await t;
             co_return std::to_string(v.size());
         },
         "GET /api/tickers?includeInactive=true", "", "0", Contract::Raises, "fetching tickers"},
        {"ticker names", "GET", "/api/tickers/names", ScriptedResponse::Json(TickersJson),
         [](ITavlinApiService& api) -> QCoro::Task<std::string> {
             // The ids are deliberately out of order: the request must keep them as 3,1,2. Three
             // are asked for and one ticker comes back, so the count follows the answer, not the
             // request.
             auto t = api.GetTickerNamesAsync({3, 1, 2});
             auto v = co_await t;
             co_return std::to_string(v.size());
         },
         "GET /api/tickers/names?ids=3,1,2", "", "1", Contract::TickerNames, "fetching ticker names"},
        {"coin icon", "GET", "/api/tickers/{asset}/icon", ScriptedResponse::Json("PNG"),
         [](ITavlinApiService& api) -> QCoro::Task<std::string> {
             // Exercises path escaping: the space becomes %20, the slash %2F so that it does not
             // start a new segment, and é its two UTF-8 bytes %C3%A9.
             auto t = api.GetCoinIconAsync("BTC X/é");
             auto v = co_await t;
             // The status is printed as its number, and a missing image would show as "-", so "0
             // PNG" means status value 0 together with the untouched bytes of the answer.
             co_return std::to_string(static_cast<int>(v.Status)) + " " + v.Image.value_or("-").toStdString();
         },
         "GET /api/tickers/BTC%20X%2F%C3%A9/icon", "", "0 PNG", Contract::RaisesUnlogged, ""},
        {"historical candles", "GET", "/api/candles/historical",
         ScriptedResponse::Json(Bytes(ApiJsonContext::Write(std::vector<CandleDto>{
             CandleDto(DateTime::Utc(2024, 1, 2, 3), TavlinTimeframe::OneHour(), 1, 2, 0.5, 1.5, 10, true)}))),
         [](ITavlinApiService& api) -> QCoro::Task<std::string> {
             // The start time is sent with seven fractional digits and escaped colons, while the
             // absent last argument must leave no trace in the query.
             auto t = api.GetHistoricalCandlesAsync(TavlinExchange::Binance, "BTC/USDT", TavlinTimeframe::OneHour(),
                                                    TavlinMarket::Futures, 500, DateTime::Utc(2024, 1, 2, 3, 4, 5),
                                                    std::nullopt);
             auto v = co_await t;
             // std::to_string prints a double with six decimals, so the close of 1.5 is expected
             // as "1.500000". With an empty list, at(0) throws instead of reading out of bounds.
             co_return std::to_string(v.size()) + " " + std::to_string(v.at(0).Close());
         },
         "GET /api/candles/historical?exchange=binance&symbol=BTC%2FUSDT&timeframe=1h&market=futures&limit=500"
         "&startTime=2024-01-02T03%3A04%3A05.0000000Z",
         "", "1 1.500000", Contract::Raises, "fetching candles"},
        {"stored layout", "GET", "/api/candles/stored/{id}/layout",
         ScriptedResponse::Json(R"({"tickerId":7,"latestChangeId":99,"tiers":[]})"),
         [](ITavlinApiService& api) -> QCoro::Task<std::string> {
             auto t = api.GetStoredLayoutAsync(7, {});
             auto v = co_await t;
             co_return std::to_string(v.LatestChangeId());
         },
         "GET /api/candles/stored/7/layout", "", "99", Contract::Raises, "fetching stored layout"},
        {"stored candles", "GET", "/api/candles/stored/{id}",
         ScriptedResponse::Json(R"({"tickerId":7,"rows":[[1,2,3,4,5,6]],"nextFromMs":null})"),
         [](ITavlinApiService& api) -> QCoro::Task<std::string> {
             // The bounds are in milliseconds and one hour apart (a difference of 3600000); they
             // must reach the query as full 64-bit numbers.
             auto t = api.GetStoredCandlesAsync(7, 1704067200000, 1704070800000, {});
             auto v = co_await t;
             // A null nextFromMs marks the last page and gives " end"; a value there would give "
             // more".
             co_return std::to_string(v.TickerId()) + (v.NextFromMs() ? " more" : " end");
         },
         "GET /api/candles/stored/7?fromMs=1704067200000&toMs=1704070800000", "", "7 end", Contract::Raises,
         "fetching stored candles"},
        {"stored changes", "GET", "/api/candles/stored/{id}/changes",
         ScriptedResponse::Json(R"({"tickerId":7,"latestChangeId":12,"changes":[]})"),
         [](ITavlinApiService& api) -> QCoro::Task<std::string> {
             auto t = api.GetStoredChangesAsync(7, 5, {});
             auto v = co_await t;
             co_return std::to_string(v.LatestChangeId());
         },
         "GET /api/candles/stored/7/changes?afterId=5", "", "12", Contract::Raises, "fetching stored history changes"},
        {"support message", "POST", "/api/support", ScriptedResponse::WithStatus(204),
         [](ITavlinApiService& api) -> QCoro::Task<std::string> {
             SupportMessageDto message;
             message.Message = "Hello";
             auto t = api.SubmitSupportMessageAsync(message);
             co_await t;
             co_return "done";
         },
         "POST /api/support", ApiJsonContext::Write(support), "done", Contract::Raises, "submitting support message"},
        {"activated", "POST", "/api/activity/activated", ScriptedResponse::WithStatus(500),
         [](ITavlinApiService& api) -> QCoro::Task<std::string> {
             // The scripted answer is a 500, yet "done" is expected: that line is reached only if
             // awaiting the call does not raise.
             auto t = api.ReportActivatedAsync();
             co_await t;
             co_return "done";
         },
         "POST /api/activity/activated", "", "done", Contract::Activated, ""},
        {"feature used", "POST", "/api/activity/used", ScriptedResponse::WithStatus(200),
         [](ITavlinApiService& api) -> QCoro::Task<std::string> {
             auto t = api.ReportFeatureUsedAsync("backtest");
             co_await t;
             co_return "done";
         },
         "POST /api/activity/used", ApiJsonContext::Write(used), "done", Contract::FeatureUsed,
         "reporting feature usage"},
        {"submit research", "POST", "/api/research/{kind}", ScriptedResponse::Json(JobJson, 202),
         [](ITavlinApiService& api) -> QCoro::Task<std::string> {
             const RobustnessJobRequest concrete = SampleRequest();
             // Passes the request through its base type on purpose. The expected body is written
             // from the concrete type, so the fields of the derived request must survive;
             // serializing by the static type would lose them.
             const ResearchJobRequest& byBase = concrete;
             auto t = api.SubmitResearchJobAsync("robustness", byBase);
             auto v = co_await t;
             // Either a job or an error sentence comes back. The "error: " prefix keeps a refusal
             // from being mistaken for a job status.
             co_return v.Job ? v.Job->Status : "error: " + v.Error.value_or("none");
         },
         "POST /api/research/robustness", ApiJsonContext::Write(SampleRequest()), "queued", Contract::Submit, ""},
        {"research job", "GET", "/api/research/jobs/{id}", ScriptedResponse::Json(JobJson),
         [](ITavlinApiService& api) -> QCoro::Task<std::string> {
             auto t = api.GetResearchJobAsync(TheJob());
             auto v = co_await t;
             co_return v ? v->Kind : "nothing";
         },
         "GET /api/research/jobs/0f8fad5b-d9cb-469f-a165-70867728950e", "", "robustness", Contract::Nothing,
         "fetching research job"},
        {"research result", "GET", "/api/research/jobs/{id}/result",
         ScriptedResponse::Json(R"({"score":71,"verdict":"Robust","medianReturn":"NaN"})"),
         [](ITavlinApiService& api) -> QCoro::Task<std::string> {
             // The answer carries medianReturn as the quoted string "NaN", since JSON has no such
             // number. The document must still be read for "71 Robust" to come out.
             auto t = api.GetResearchResultAsync<RobustnessJobResult>(TheJob());
             auto v = co_await t;
             co_return v ? std::to_string(v->Score) + " " + v->Verdict : "nothing";
         },
         "GET /api/research/jobs/0f8fad5b-d9cb-469f-a165-70867728950e/result", "", "71 Robust", Contract::Nothing,
         "fetching research result"},
        {"research request", "GET", "/api/research/jobs/{id}/request",
         ScriptedResponse::Json(Bytes(ApiJsonContext::Write(SampleRequest()))),
         [](ITavlinApiService& api) -> QCoro::Task<std::string> {
             // A round trip: the answer is SampleRequest() serialized, and the symbol and the 8
             // offsets must come back from it.
             auto t = api.GetResearchRequestAsync<RobustnessJobRequest>(TheJob());
             auto v = co_await t;
             co_return v ? v->Symbol + " " + std::to_string(v->Offsets) : "nothing";
         },
         "GET /api/research/jobs/0f8fad5b-d9cb-469f-a165-70867728950e/request", "", "BTCUSDT 8", Contract::Nothing,
         "fetching research request"},
        {"research history", "GET", "/api/research/jobs", ScriptedResponse::Json(QByteArray("[") + JobJson + "]"),
         [](ITavlinApiService& api) -> QCoro::Task<std::string> {
             auto t = api.GetResearchHistoryAsync();
             auto v = co_await t;
             // Keeps an empty history, which would give "0", apart from a failed fetch, which
             // gives "nothing".
             co_return v ? std::to_string(v->size()) : "nothing";
         },
         "GET /api/research/jobs", "", "1", Contract::Nothing, "fetching research history"},
        {"cancel research", "DELETE", "/api/research/jobs/{id}", ScriptedResponse::WithStatus(204),
         [](ITavlinApiService& api) -> QCoro::Task<std::string> {
             auto t = api.CancelResearchJobAsync(TheJob());
             co_await t;
             co_return "done";
         },
         "DELETE /api/research/jobs/0f8fad5b-d9cb-469f-a165-70867728950e", "", "done", Contract::Cancel, ""},
        {"onboarding", "GET", "/api/onboarding",
         ScriptedResponse::Json(R"({"watchlistSymbols":["BTCUSDT","ETHUSDT"]})"),
         [](ITavlinApiService& api) -> QCoro::Task<std::string> {
             auto t = api.GetOnboardingDefaultsAsync();
             auto v = co_await t;
             // Both the result and its symbol list can be absent, so the list is tested after the
             // result and before its size is taken.
             co_return v && v->WatchlistSymbols ? std::to_string(v->WatchlistSymbols->size()) : "nothing";
         },
         "GET /api/onboarding", "", "2", Contract::Nothing, "fetching onboarding defaults"},
        {"pull sync", "GET", "/api/sync", ScriptedResponse::Json(R"({"items":[],"rev":41,"hasMore":true})"),
         [](ITavlinApiService& api) -> QCoro::Task<std::string> {
             // The 40 goes out as since, and the answer's own revision 41 and hasMore flag are
             // what the result shows.
             auto t = api.PullSyncAsync(40);
             auto v = co_await t;
             co_return std::to_string(v.Rev) + (v.HasMore ? " more" : " end");
         },
         "GET /api/sync?since=40", "", "41 more", Contract::Raises, "pulling synced items"},
        {"push sync", "POST", "/api/sync", ScriptedResponse::Json(R"({"rev":42,"rejected":[]})"),
         [](ITavlinApiService& api) -> QCoro::Task<std::string> {
             // Must equal the item at the top of Cases(), because the expected body is serialized
             // from that one wrapped in a push request.
             SyncItemDto one;
             one.Kind = "watchlist";
             one.Key = "main";
             one.Payload = "[]";
             one.UpdatedAt = DateTime::Utc(2024, 5, 1);
             auto t = api.PushSyncAsync({one});
             auto v = co_await t;
             co_return std::to_string(v.Rev);
         },
         "POST /api/sync", ApiJsonContext::Write(push), "42", Contract::Raises, "pushing synced items"},
        {"remove synced", "DELETE", "/api/sync/{kind}", ScriptedResponse::WithStatus(204),
         [](ITavlinApiService& api) -> QCoro::Task<std::string> {
             // The space shows that the kind is escaped in the path as %20 but appears unescaped
             // in the operation name.
             auto t = api.RemoveSyncedAsync("watch list");
             co_await t;
             co_return "done";
         },
         "DELETE /api/sync/watch%20list", "", "done", Contract::Raises, "removing synced watch list items"},
    };
}

}  // namespace tavlin::testing
