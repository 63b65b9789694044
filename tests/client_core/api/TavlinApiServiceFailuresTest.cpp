/*
 * Runs each operation from Cases against four kinds of failure and checks what the caller sees and
 * what the log keeps. The contract of a case decides both: ExpectedResult and ExpectedProblems
 * work out the expectation, while Run turns the real call into an Outcome to compare. Two failures
 * are answers from the server and two are network faults, and most contracts treat these pairs
 * differently. The log is shared by the three clients, so it is cleared before each round.
 */
#include <chrono>
#include <string>
#include <vector>

#include "ApiOperationCases.h"
#include "client_core/http/HttpErrors.h"

namespace tavlin::testing {
namespace {

using namespace std::chrono_literals;

// The trace prints these as numbers, 0 for Refused400 up to 3 for TimedOut.
enum class Failure { Refused400, Failed500, ConnectionRefused, TimedOut };

// What one call did. The result stays empty when it raised, and the status is set only if the
// error was an HttpRequestError that carries one.
struct Outcome {
    bool raised = false;
    bool transient = false;
    std::optional<int> status;
    std::string result;
};

// What a failing call is expected to leave in the log above information level.
std::vector<std::string> ExpectedProblems(const Case& c, Failure failure) {
    const bool network = failure == Failure::ConnectionRefused || failure == Failure::TimedOut;
    // With the operation "fetching tickers", a network fault gives "W Error fetching tickers
    // (network)" and a 400 or 500 gives "E Error fetching tickers".
    const std::string failureLine =
        network ? "W Error " + std::string(c.operation) + " (network)" : "E Error " + std::string(c.operation);
    // Read only for a cancelled job that the server answered; for network faults the value is not
    // used.
    const std::string status = failure == Failure::Refused400 ? "400" : "500";
    switch (c.contract) {
        case Contract::Raises:
        case Contract::Nothing: return {failureLine};
        case Contract::RaisesUnlogged: return {};
        case Contract::Version:
            // Only a network fault leaves a trace, at debug level; a 400 or 500 passes without a
            // line.
            return network ? std::vector<std::string>{"D Version check failed — continuing without it"}
                           : std::vector<std::string>{};
        // The failed request logs first and the caller that falls back to no names adds its own
        // line. The lists are compared in order, so the two cannot be swapped.
        case Contract::TickerNames: return {failureLine, "W Couldn't fetch ticker names"};
        case Contract::Activated:
            return network ? std::vector<std::string>{"D Activation report failed (ignored)."}
                           : std::vector<std::string>{};
        case Contract::FeatureUsed: return {failureLine, "D Feature-usage report failed (ignored)."};
        case Contract::Submit:
            // An answer from the server is handed to the user as the refusal, so only a network
            // fault is logged.
            return network ? std::vector<std::string>{"W Error submitting robustness job (network)"}
                           : std::vector<std::string>{};
        // The line ends with the HTTP status if there was an answer, for example ": HTTP 500", and
        // after the job's id if there was none.
        case Contract::Cancel:
            return network ? std::vector<std::string>{"W Couldn't cancel research job " + std::string(JobId)}
                           : std::vector<std::string>{"W Couldn't cancel research job " + std::string(JobId) +
                                                      ": HTTP " + status};
    }
    return {};
}

// What the call gives instead of raising; empty for the operations that raise.
std::string ExpectedResult(const Case& c, Failure failure) {
    const bool network = failure == Failure::ConnectionRefused || failure == Failure::TimedOut;
    switch (c.contract) {
        case Contract::Raises:
        case Contract::RaisesUnlogged: return "";
        // A failed lookup of names counts as zero names found, not as an error.
        case Contract::TickerNames: return "0";
        case Contract::Activated:
        case Contract::FeatureUsed:
        case Contract::Cancel: return "done";
        case Contract::Submit:
            // Without an answer the call supplies its own sentence; otherwise it passes on the
            // text scripted in the test's error body.
            return network ? "error: Couldn't reach Tavlin — check your connection and try again."
                           : "error: Refused here";
        // Reached by the Nothing and Version contracts, where a failure shows only as an absent
        // value.
        default: return "nothing";
    }
}

class TavlinApiServiceFailuresTest : public ApiServiceFixture {
protected:
    // Runs the call to its end and records an exception instead of letting it leave the test.
    // HttpRequestError is caught first because it alone offers a status; other errors are still
    // sorted into transient or not.
    Outcome Run(const Case& c, ITavlinApiService& service) {
        Outcome outcome;
        try {
            outcome.result = RunTask(c.call(service));
        } catch (const HttpRequestError& error) {
            outcome.raised = true;
            outcome.status = error.StatusCode();
            outcome.transient = ApiHttpHandler::TransientErrors(error);
        } catch (const std::exception& error) {
            outcome.raised = true;
            outcome.transient = ApiHttpHandler::TransientErrors(error);
        }
        return outcome;
    }
};

TEST_F(TavlinApiServiceFailuresTest, EveryOperationKeepsItsContractOnRefusalsServerErrorsNoConnectionAndTimeOut) {
    const auto refusing = MakeService(RefusingBaseUrl());
    // The short limit keeps the rounds with a hanging answer quick; the other two clients keep the
    // default time-out.
    const auto impatient = MakeService(server.BaseUrl(), 150ms);
    const Failure failures[] = {Failure::Refused400, Failure::Failed500, Failure::ConnectionRefused, Failure::TimedOut};
    for (const Case& c : Cases()) {
        for (const Failure failure : failures) {
            SCOPED_TRACE(std::string(c.name) + " / failure " + std::to_string(static_cast<int>(failure)));
            log->Clear();
            ITavlinApiService* service = api.get();
            switch (failure) {
                case Failure::Refused400:
                    server.Route(c.method, c.route).Respond(ScriptedResponse::Error(400, "Refused here"));
                    break;
                case Failure::Failed500:
                    server.Route(c.method, c.route).Respond(ScriptedResponse::Error(500, "Refused here"));
                    break;
                // No route is scripted, since this client never reaches the test server.
                case Failure::ConnectionRefused: service = refusing.get(); break;
                case Failure::TimedOut:
                    server.Route(c.method, c.route).Respond(ScriptedResponse::Hanging());
                    service = impatient.get();
                    break;
            }
            const Outcome outcome = Run(c, *service);
            // Lets go of the connections that a hanging answer kept open, so they do not last into
            // the next round.
            server.ReleaseHangingConnections();

            const bool raises = c.contract == Contract::Raises || c.contract == Contract::RaisesUnlogged;
            const bool network = failure == Failure::ConnectionRefused || failure == Failure::TimedOut;
            EXPECT_EQ(outcome.raised, raises);
            if (raises) {
                // Transient has to match the network faults exactly: a refusal or a server error
                // must not look like something that passes by itself.
                EXPECT_EQ(outcome.transient, network);
                if (!network) {
                    EXPECT_EQ(outcome.status, failure == Failure::Refused400 ? 400 : 500);
                }
            } else {
                EXPECT_EQ(outcome.result, ExpectedResult(c, failure));
            }
            EXPECT_EQ(Problems(), ExpectedProblems(c, failure));
            for (const LogEvent& event : log->Events()) {
                // Lines that report a failed request must carry the exception's text. Other
                // warnings are exempt, such as the one for a cancel answered with 500, where no
                // exception need be involved.
                if (event.Level >= LogLevel::Warning && event.Template.rfind("Error ", 0) == 0) {
                    EXPECT_FALSE(event.ExceptionMessage.empty()) << event.Template;
                }
            }
        }
    }
}

}  // namespace
}  // namespace tavlin::testing
