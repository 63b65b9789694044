/*
 * Checks the successful path of the operations listed in Cases: the exact request that reaches the
 * server, the value read from the answer, and the information lines written. Both tests script the
 * case's route with its own answer, run its call on the shared client and compare with the case or
 * with a local table.
 */
#include <algorithm>
#include <string>

#include "ApiOperationCases.h"

namespace tavlin::testing {
namespace {

class TavlinApiServiceRequestsTest : public ApiServiceFixture {};

TEST_F(TavlinApiServiceRequestsTest, EveryOperationSendsItsExactRequestAndReadsItsAnswer) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        // Without this the count below would include the requests of earlier cases.
        server.ClearRequests();
        server.Route(c.method, c.route).Respond(c.answer);
        EXPECT_EQ(RunTask(c.call(*api)), c.result);
        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), 1u);
        const RecordedRequest& seen = requests[0];
        EXPECT_EQ(seen.Line().toStdString(), c.line);
        EXPECT_EQ(seen.Header("Accept"), QByteArray("application/json"));
        EXPECT_EQ(seen.Header("User-Agent"), QByteArray(TestUserAgent));
        EXPECT_EQ(seen.Body.toStdString(), c.body);
        // The content type is checked only for calls that send a body.
        if (!c.body.empty()) {
            EXPECT_EQ(seen.Header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        }
    }
}

TEST_F(TavlinApiServiceRequestsTest, LogsOneRequestLineForLoggedCallsAndTheirOwnLineForDirectOnes) {
    struct LineCase {
        const char* name;
        std::vector<std::string> lines;
    };
    // An empty list means the call must not log a request line. Paths appear escaped, as they are
    // sent.
    const LineCase expected[] = {
        {"version", {}},
        {"tickers", {"GET /api/tickers"}},
        {"coin icon", {"GET /api/tickers/BTC%20X%2F%C3%A9/icon"}},
        {"activated", {}},
        {"submit research", {"POST /api/research/robustness"}},
        {"cancel research", {"DELETE /api/research/jobs/0f8fad5b-d9cb-469f-a165-70867728950e"}},
        {"remove synced", {"DELETE /api/sync/watch%20list"}},
    };
    const auto cases = Cases();
    for (const LineCase& e : expected) {
        SCOPED_TRACE(e.name);
        const auto c =
            std::find_if(cases.begin(), cases.end(), [&](const Case& x) { return std::string(x.name) == e.name; });
        // Stops before the iterator is used if a name in the table matches no case.
        ASSERT_NE(c, cases.end());
        log->Clear();
        server.Route(c->method, c->route).Respond(c->answer);
        RunTask(c->call(*api));
        EXPECT_EQ(InformationLines(), e.lines);
        EXPECT_TRUE(Problems().empty());
    }
}

}  // namespace
}  // namespace tavlin::testing
