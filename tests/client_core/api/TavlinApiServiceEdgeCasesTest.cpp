/*
 * Checks the client at the margins: missing or empty arguments, stopped tokens, null, malformed,
 * oversized and compressed answers, and many calls at once. A test scripts a route on the loopback
 * server, drives the coroutine to its end with RunTask, then compares the value or error and often
 * the captured log. The last three tests need no server and call the JSON helpers and the query
 * builder directly.
 */
#include <stop_token>
#include <string>

#include "ApiOperationCases.h"
#include "client_core/api/QueryStringBuilder.h"
#include "client_core/api/UriEscape.h"
#include "client_core/http/HttpErrors.h"
#include "tavlin_testing/ErrorMessage.h"

namespace tavlin::testing {
namespace {

class TavlinApiServiceEdgeCasesTest : public ApiServiceFixture {};

// The constructor itself refuses null settings, so the mistake shows before a call is made, and
// the message carries the parameter's name.
TEST_F(TavlinApiServiceEdgeCasesTest, ConstructionWithoutSettingsNamesThem) {
    EXPECT_EQ(MessageOf<ArgumentError>([&] { TavlinApiService(HttpClient(handler), nullptr, logger); }),
              "Value cannot be null. (Parameter 'apiSettings')");
}

// With no ids the answer is known beforehand: the call gives an empty result, sends no request and
// logs nothing.
TEST_F(TavlinApiServiceEdgeCasesTest, EmptyTickerIdsSendNothing) {
    EXPECT_TRUE(RunTask(api->GetTickerNamesAsync({})).empty());
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(log->Events().empty());
}

TEST_F(TavlinApiServiceEdgeCasesTest, HistoricalCandlesQueryKeepsItsKeyOrderAndLeavesOutMissingTimes) {
    server.Route("GET", "/api/candles/historical").Respond(ScriptedResponse::Json("[]"));
    // The first of the two optional times is missing in both calls and the second only in the
    // later one. A missing time drops its key as well, so no empty "endTime=" is sent. The given
    // time is written with seven fraction digits and its colons escaped as %3A. The case of the
    // timeframe matters: one month is "1M", five minutes is "5m".
    RunTask(api->GetHistoricalCandlesAsync(TavlinExchange::Kraken, "ETH-USD", TavlinTimeframe::OneMonth(),
                                           TavlinMarket::Spot, 2, std::nullopt,
                                           DateTime::Utc(2024, 2, 29, 23, 59, 59)));
    RunTask(api->GetHistoricalCandlesAsync(TavlinExchange::Binance, "BTCUSDT", TavlinTimeframe::FiveMinutes(),
                                           TavlinMarket::Spot, 1000, std::nullopt, std::nullopt));
    const auto requests = server.Requests();
    // An ASSERT rather than an EXPECT, because the lines below index both requests.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(
        requests[0].Query,
        "exchange=kraken&symbol=ETH-USD&timeframe=1M&market=spot&limit=2&endTime=2024-02-29T23%3A59%3A59.0000000Z");
    EXPECT_EQ(requests[1].Query, "exchange=binance&symbol=BTCUSDT&timeframe=5m&market=spot&limit=1000");
}

// The icon read turns two statuses into values: 404 means the icon may still come (Pending), 204
// that there is none. A 200 with bytes is Found, and a 500 still raises.
TEST_F(TavlinApiServiceEdgeCasesTest, CoinIconMapsNotFoundToPendingAndNoContentToNone) {
    struct IconCase {
        ScriptedResponse answer;
        CoinIconFetchResult expected;
    };
    const IconCase cases[] = {
        {ScriptedResponse::WithStatus(404), {std::nullopt, CoinIconStatus::Pending}},
        {ScriptedResponse::WithStatus(204), {std::nullopt, CoinIconStatus::None}},
        {ScriptedResponse::Json("\x89PNG", 200), {QByteArray("\x89PNG"), CoinIconStatus::Found}},
    };
    for (const IconCase& c : cases) {
        // The same route is scripted again in each round, so the test counts on the newest answer
        // replacing the one before.
        server.Route("GET", "/api/tickers/{asset}/icon").Respond(c.answer);
        EXPECT_EQ(RunTask(api->GetCoinIconAsync("BTC")), c.expected) << c.answer.Status;
    }
    server.Route("GET", "/api/tickers/{asset}/icon").Respond(ScriptedResponse::WithStatus(500));
    // Caught by hand because the status is checked too; EXPECT_THROW would look only at the type.
    try {
        RunTask(api->GetCoinIconAsync("BTC"));
        FAIL() << "no error";
    } catch (const HttpRequestError& error) {
        EXPECT_EQ(error.StatusCode(), 500);
    }
}

// A stopped token ends the call before anything is sent, which the empty request list proves. A
// body of null, even with white space around it, is an error for these reads, and the message
// names what was being fetched.
TEST_F(TavlinApiServiceEdgeCasesTest, StoredReadsCheckTheTokenFirstAndRefuseANullAnswer) {
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_THROW(RunTask(api->GetStoredLayoutAsync(7, stopped.get_token())), OperationCanceledError);
    EXPECT_THROW(RunTask(api->GetStoredChangesAsync(7, 1, stopped.get_token())), OperationCanceledError);
    EXPECT_TRUE(server.Requests().empty());

    server.Route("GET", "/api/candles/stored/**").Respond(ScriptedResponse::Json(" null \n"));
    EXPECT_EQ(MessageOf<InvalidOperationError>([&] { RunTask(api->GetStoredLayoutAsync(7)); }),
              "Empty response fetching stored layout");
    EXPECT_EQ(MessageOf<InvalidOperationError>([&] { RunTask(api->GetStoredCandlesAsync(7, 0, 1)); }),
              "Empty response fetching stored candles");

    server.Route("POST", "/api/sync").Respond(ScriptedResponse::Json("null"));
    EXPECT_EQ(MessageOf<InvalidOperationError>([&] { RunTask(api->PushSyncAsync({})); }),
              "Failed to pushing synced items: response deserialized to null");
}

// No answer of the server comes near 64 MiB, so one past it is aborted as a passing fault; a page of
// stored candles may be larger.
TEST_F(TavlinApiServiceEdgeCasesTest, AnswersPastTheirMaximumAreAbortedAsTransientErrors) {
    // The padding is 64 * 1,048,576 + 1,024 = 67,109,888 spaces. White space between JSON tokens
    // is legal, so both bodies would parse as empty lists and only their size can make a read
    // fail.
    const QByteArray padding((qint64(64) << 20) + 1024, ' ');
    server.Route("GET", "/api/tickers").Respond(ScriptedResponse::Json("[" + padding + "]"));
    server.Route("GET", "/api/candles/stored/{id}")
        .Respond(ScriptedResponse::Json("{\"tickerId\":7,\"rows\":[" + padding + "],\"nextFromMs\":null}"));
    try {
        RunTask(api->GetTickersAsync());
        ADD_FAILURE() << "no error";
    } catch (const HttpRequestError& error) {
        // The aborted answer gives an error without a status, which is how it counts as transient
        // and is logged as a network warning instead of an error.
        EXPECT_FALSE(error.StatusCode());
        EXPECT_TRUE(ApiHttpHandler::TransientErrors(error));
    }
    EXPECT_EQ(Problems(), std::vector<std::string>{"W Error fetching tickers (network)"});
    // The same padding passes here, so the limit depends on the operation and is not one value for
    // the whole client.
    const StoredCandlesPageDto page = RunTask(api->GetStoredCandlesAsync(7, 0, 1));
    EXPECT_EQ(page.TickerId(), 7);
}

TEST_F(TavlinApiServiceEdgeCasesTest, NullAnswersGiveEmptyValuesWhereTheReadAllowsThem) {
    // One route answers each GET below with null, so the differences come from the reads alone: a
    // list becomes empty, a record becomes no value.
    server.Route("GET", "/**").Respond(ScriptedResponse::Json("null"));
    EXPECT_TRUE(RunTask(api->GetTickersAsync()).empty());
    const SyncPullResponse pulled = RunTask(api->PullSyncAsync(3));
    // The revision falls back to 0 and does not repeat the 3 that was asked for.
    EXPECT_EQ(pulled.Rev, 0);
    // Items has to be present before it is looked into; a missing list would fail here instead of
    // being dereferenced.
    EXPECT_TRUE(pulled.Items && pulled.Items->empty());
    const auto history = RunTask(api->GetResearchHistoryAsync());
    // Present but empty: for the history, an answer of null still counts as an answer, unlike the
    // version read below.
    ASSERT_TRUE(history.has_value());
    EXPECT_TRUE(history->empty());
    EXPECT_FALSE(RunTask(api->GetVersionInfoAsync()).has_value());
    // A run's result or request that reads as null is not there at all.
    EXPECT_FALSE(RunTask(api->GetResearchResultAsync<RobustnessJobResult>(TheJob())).has_value());
    EXPECT_FALSE(RunTask(api->GetResearchRequestAsync<RobustnessJobRequest>(TheJob())).has_value());
}

// The bodies are cut short, not JSON at all, not valid UTF-8, or valid JSON of the wrong shape.
// Tickers and the stored layout pass the parse error on, while the research and version reads turn
// it into no value.
TEST_F(TavlinApiServiceEdgeCasesTest, BodiesThatAreNotTheRecordGiveTheJsonErrorOrNothingWithoutAFailureLine) {
    const char* const bodies[] = {"",
                                  "   ",
                                  "[{\"tickerId\":",
                                  "true",
                                  "42",
                                  R"({"id":"not-a-uuid","tickerId":"abc","score":"abc","server":5})",
                                  "<html>oops</html>",
                                  "[1,2",
                                  "[\"a\"]",
                                  "\xff\xfe"};
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        // Clearing in each round keeps the log check below tied to the body named in the trace.
        log->Clear();
        server.Route("GET", "/**").Respond(ScriptedResponse::Json(body));
        EXPECT_THROW(RunTask(api->GetTickersAsync()), JsonFormatError);
        EXPECT_THROW(RunTask(api->GetStoredLayoutAsync(1)), JsonFormatError);
        EXPECT_FALSE(RunTask(api->GetResearchJobAsync(TheJob())).has_value());
        EXPECT_FALSE(RunTask(api->GetResearchResultAsync<RobustnessJobResult>(TheJob())).has_value());
        EXPECT_FALSE(RunTask(api->GetVersionInfoAsync()).has_value());
        for (const std::string& line : Problems()) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. The debug line of the version check is the one line allowed; a parse error
            // must not be logged as a failed request.
            EXPECT_EQ(line.rfind("D Version check failed", 0), 0u) << line;
        }
    }
}

// A refused submission comes back as a value, not as an exception. A non-blank error sentence from
// the server is passed on as it is; a missing or blank one gives way to a sentence with the
// status, so the blank 422 reads "(422)".
TEST_F(TavlinApiServiceEdgeCasesTest, ResearchSubmissionPrefersTheServersSentence) {
    struct SubmitCase {
        ScriptedResponse answer;
        std::optional<std::string> error;
        bool job;
    };
    // The 200 answer of null gives neither a job nor an error, so a caller has to allow for both
    // being absent.
    const SubmitCase cases[] = {
        {ScriptedResponse::Error(400, "Pick a shorter window."), "Pick a shorter window.", false},
        {ScriptedResponse::WithStatus(503), "The server couldn't start that run (503).", false},
        {ScriptedResponse::Json("{\"error\":\"  \"}", 422), "The server couldn't start that run (422).", false},
        {ScriptedResponse::Json("null", 200), std::nullopt, false},
        {ScriptedResponse::Json(JobJson, 200), std::nullopt, true},
    };
    const RobustnessJobRequest request = SampleRequest();
    for (const SubmitCase& c : cases) {
        server.Route("POST", "/api/research/{kind}").Respond(c.answer);
        const ResearchSubmission submitted = RunTask(api->SubmitResearchJobAsync("robustness", request));
        EXPECT_EQ(submitted.Error, c.error) << c.answer.Status;
        EXPECT_EQ(submitted.Job.has_value(), c.job) << c.answer.Status;
    }
    // A refusal is the user's answer, not a failure of the call.
    EXPECT_TRUE(Problems().empty());
}

// A 404 on cancelling leaves no warning, since there is no job left to stop; the failure tests
// show that 400 and 500 do leave one. The request line is still logged.
TEST_F(TavlinApiServiceEdgeCasesTest, CancelIsSilentForAnUnknownJob) {
    server.Route("DELETE", "/api/research/jobs/{id}").Respond(ScriptedResponse::Error(404, "gone"));
    RunTask(api->CancelResearchJobAsync(TheJob()));
    EXPECT_TRUE(Problems().empty());
    EXPECT_EQ(InformationLines(), std::vector<std::string>{"DELETE /api/research/jobs/" + std::string(JobId)});
}

// The body is unpacked before it reaches the parser, so the caller gets the same record as from a
// plain answer.
TEST_F(TavlinApiServiceEdgeCasesTest, CompressedAnswersAreReadLikePlainOnes) {
    ScriptedResponse packed = ScriptedResponse::Json(TickersJson);
    packed.BodyEncoding = ScriptedResponse::Encoding::Gzip;
    server.Route("GET", "/api/tickers").Respond(packed);
    const auto tickers = RunTask(api->GetTickersAsync());
    ASSERT_EQ(tickers.size(), 1u);
    EXPECT_EQ(tickers[0].Symbol, "BTCUSDT");
}

// A QCoro task starts running when it is called, so the first loop has started all the calls
// before the second awaits one. The vector keeps the tasks until they are awaited, and the service
// must outlive them. Returns how many answers held exactly one ticker.
QCoro::Task<int> ManyAtOnce(ITavlinApiService& api, int count) {
    std::vector<QCoro::Task<std::vector<TickerDto>>> calls;
    for (int i = 0; i < count; ++i) {
        calls.push_back(api.GetTickersAsync(false));
    }
    int answered = 0;
    for (auto& call : calls) {
        const auto tickers = co_await call;
        answered += tickers.size() == 1 ? 1 : 0;
    }
    co_return answered;
}

TEST_F(TavlinApiServiceEdgeCasesTest, OneInstanceServesManyCallsAtOnce) {
    ScriptedResponse slow = ScriptedResponse::Json(TickersJson);
    // The delay keeps the early calls unanswered while the later ones start, so that they overlap.
    slow.Delay = std::chrono::milliseconds(20);
    server.Route("GET", "/api/tickers").Respond(slow);
    EXPECT_EQ(RunTask(ManyAtOnce(*api, 24)), 24);
    // One request per call: equal calls running together are not merged into one.
    EXPECT_EQ(server.Requests().size(), 24u);
}

// The member name is matched with its case, and the value must be a string with something other
// than white space in it. Whatever else the body is, cut short or not an object included, gives no
// text and no exception.
TEST(ApiJsonExtensionsTest, ReadsTheServersErrorSentenceOnlyFromANonBlankStringMember) {
    struct ErrorCase {
        const char* body;
        std::optional<std::string> text;
    };
    const ErrorCase cases[] = {
        {R"({"error":"Email already registered."})", "Email already registered."},
        {R"({"Error":"wrong case"})", std::nullopt},
        {R"({"error":"   "})", std::nullopt},
        {R"({"error":""})", std::nullopt},
        {R"({"error":5})", std::nullopt},
        {R"({"error":null})", std::nullopt},
        {R"(["error"])", std::nullopt},
        {"not json", std::nullopt},
        {"", std::nullopt},
        {"{\"error\":\"cut", std::nullopt},
        {R"({"detail":"x","error":"Second member."})", "Second member."},
    };
    for (const ErrorCase& c : cases) {
        EXPECT_EQ(ApiJsonExtensions::ReadApiError(c.body), c.text) << c.body;
    }
    // The 15 bytes are the 13 of the object, a NUL and a brace. The length is given so that the
    // tail survives; data after a complete object makes the whole body unreadable.
    EXPECT_EQ(ApiJsonExtensions::ReadApiError(QByteArray("{\"error\":\"a\"}\0{", 15)), std::nullopt);
    HttpResponse response;
    response.Body = R"({"error":"Through the task."})";
    EXPECT_EQ(RunTask(ApiJsonExtensions::ReadApiErrorAsync(response)), "Through the task.");
}

// The static type here is the base, so a writer that went by it would lose the members of the
// derived record. The body has to equal the one written from the concrete type.
TEST(ApiJsonExtensionsTest, WritesARecordHeldByItsBaseAsItsConcreteType) {
    const RobustnessJobRequest concrete = SampleRequest();
    const ResearchJobRequest& byBase = concrete;
    const JsonContent content = ApiJsonExtensions::ToJsonContent(byBase);
    EXPECT_EQ(content.Body.toStdString(), ApiJsonContext::Write(concrete));
    // Looking for one member's text guards against both writers leaving it out alike, which the
    // equality above would not notice.
    EXPECT_NE(content.Body.indexOf("\"offsets\":8"), -1);
    EXPECT_EQ(ApiJsonExtensions::ToJsonContent(concrete).Body, content.Body);
}

// Adding a key again changes its value but not its place: b is added first, a second, and b=2 then
// takes the place of b=1, still ahead of a.
TEST(QueryStringBuilderTest, ReplacesInPlaceEscapesValuesAndSkipsMissingOnes) {
    QueryStringBuilder query;
    query.Add("b", "1").Add("a", "x y&z").Add("b", "2").Add("c", std::optional<std::string>());
    // An empty key drops the pair even though its value is present, and an absent value drops its
    // key.
    query.Add("", std::optional<DateTime>(DateTime::Utc(2024, 1, 1))).Add("t", std::optional<DateTime>());
    EXPECT_EQ(query.Build(), "b=2&a=x%20y%26z");
    // Build leaves the builder usable: a later Add replaces a and the next Build shows it.
    query.Add("a", std::optional<DateTime>(DateTime::Utc(2024, 1, 2, 3, 4, 5)));
    EXPECT_EQ(query.Build(), "b=2&a=2024-01-02T03%3A04%3A05.0000000Z");
    // Letters, digits and - . _ ~ stay as they are and the rest is escaped. A space becomes %20,
    // not a plus sign, and é becomes the two bytes of its UTF-8 form, %C3%A9.
    EXPECT_EQ(EscapeUriDataString("Az09-._~ !*'();:@&=+$,/?#[]%é"),
              "Az09-._~%20%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%23%5B%5D%25%C3%A9");
}

}  // namespace
}  // namespace tavlin::testing
