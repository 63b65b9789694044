/*
 * Walks the process-wide CrashReporting through one long scenario: installed with reports off,
 * switched on, followed through sign-in and sign-out, switched off and on again, and finally
 * started without a DSN. The services given to Install are backed by local variables, so the test
 * steers the setting and the account from outside. The steps build on each other: the server keeps
 * all requests, and later checks count events from the start of the test.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <exception>
#include <stdexcept>

#include "IngestServer.h"
#include "MemoryKeyValueStore.h"
#include "desktop/crash/CrashReportClient.h"
#include "desktop/crash/CrashReportSink.h"
#include "desktop/crash/CrashReporting.h"
#include "desktop/crash/HttpsEnvelopeTransport.h"
#include "desktop/logging/LogPipeline.h"
#include "tavlin_testing/CapturedLog.h"

namespace tavlin::testing {
namespace {

using namespace std::chrono_literals;

// CrashReporting is one per process, so its whole life in this process is this one test.
TEST(CrashReportingSettingTest, TheSettingStartsAndStopsReportsAndTheScopeFollowsTheSession) {
    IngestServer server;
    QTemporaryDir temp;
    // Set before Install, so that the DSN is in place whenever the client is started.
    ASSERT_EQ(::setenv("TAVLIN_SENTRY_DSN", server.Dsn().c_str(), 1), 0);
    ::unsetenv("TAVLIN_SENTRY_DEBUG");
    auto store = std::make_shared<MemoryKeyValueStore>();
    // Reports must already be off when Install runs, otherwise the client could start there and
    // the check for silence below would fail.
    store->Set("crash_reports", std::string("0"));
    auto captured = std::make_shared<CapturedLog>();
    // Each line goes both to the captured log and to the crash sink. The sink shares the
    // process-wide client, so it begins to forward as soon as that client runs, with no need to
    // rebuild the logger.
    const Logger log(std::make_shared<LogPipeline>(std::vector<std::shared_ptr<ILogSink>>{
                         captured, std::make_shared<CrashReportSink>(CrashReporting::Client())}),
                     "CrashReporting");
    std::optional<std::string> account;
    // Receives the callback that CrashReporting subscribes, so the test can announce a session
    // change by calling it.
    std::function<void()> sessionChanged;

    const auto previousTerminate = std::get_terminate();
    CrashReporting::Install([&] {
        CrashReportingServices services;
        services.KeyValueStore = store;
        services.SentryCacheDir = temp.path().toStdString() + "/sentry";
        services.ApiBase = "https://api.tavlin.example";
        services.AppVersion = "2.0.0";
        services.Log = log;
        // Reads the local variable at the time of the call, so a changed account is seen without a
        // new Install. The reference is valid just while this test runs.
        services.CurrentAccountId = [&] { return account; };
        services.SubscribeToSessionChanges = [&](std::function<void()> callback) { sessionChanged = callback; };
        services.Transport =
            std::make_shared<HttpsEnvelopeTransport>(QList<QSslCertificate>{IngestServer::Certificate()});
        return services;
    });
    // Puts back the terminate handler saved before Install, so that whatever Install set does not
    // stay in force for the rest of the process.
    std::set_terminate(previousTerminate);
    ASSERT_TRUE(sessionChanged);  // subscribed even with reports off

    // "0": the client never starts and nothing is sent.
    EXPECT_FALSE(CrashReporting::Client()->IsRunning());
    log.Error("while off");
    // Nothing should arrive, so this waits out the full 300 ms before it returns false.
    EXPECT_FALSE(server.WaitForRequests(1, 300ms));

    struct Case {
        std::optional<std::string> stored;
        bool enabled;
    };
    // Only the exact text "0" turns reports off. A missing or empty value, "false" and even "0 "
    // with a trailing space count as on.
    const Case cases[] = {{std::nullopt, true}, {"", true}, {"1", true}, {"false", true}, {"0 ", true}, {"0", false}};
    for (const auto& c : cases) {
        store->Set("crash_reports", c.stored);
        EXPECT_EQ(CrashReporting::IsEnabled(), c.enabled) << c.stored.value_or("(none)");
    }

    // Turned on without a restart; the user follows sign-in and sign-out.
    CrashReporting::SetEnabled(true);
    EXPECT_EQ(store->Get("crash_reports", ""), "1");
    ASSERT_TRUE(CrashReporting::Client()->IsRunning());
    account = "0f8fad5b-d9cb-469f-a165-70867728950e";
    // The account is changed first and announced second, because the callback carries no id and
    // the new one has to be fetched through CurrentAccountId.
    sessionChanged();
    log.Error("signed in");
    account.reset();
    sessionChanged();
    log.Error("signed out");
    ASSERT_TRUE(CrashReporting::Client()->Flush(5s));
    auto events = server.Payloads("event");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["user"]["id"], "0f8fad5b-d9cb-469f-a165-70867728950e");
    // The API base has no "localhost" in it, which makes this production.
    EXPECT_EQ(events[0]["environment"], "production");
    EXPECT_EQ(events[0]["release"], "tavlin-desktop@2.0.0");
    EXPECT_FALSE(events[1].contains("user"));

    // Off stops the client at once; on again starts it again.
    CrashReporting::SetEnabled(false);
    EXPECT_EQ(store->Get("crash_reports", ""), "0");
    EXPECT_FALSE(CrashReporting::Client()->IsRunning());
    log.Error("off again");
    CrashReporting::SetEnabled(true);
    EXPECT_TRUE(CrashReporting::Client()->IsRunning());
    log.Error("on again");
    ASSERT_TRUE(CrashReporting::Client()->Flush(5s));
    events = server.Payloads("event");
    // Two events from before plus "on again". The line logged while reports were off is missing
    // for good, so the newest event sits at index 2.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2]["message"]["formatted"], "on again");

    // A failure of a task nobody awaited is logged, and the program goes on.
    captured->Clear();
    CrashReporting::OnUnobservedTaskException(std::make_exception_ptr(std::runtime_error("lost")));
    // The exception's text is kept apart from the message, which is why it is checked separately.
    EXPECT_EQ(captured->Count(LogLevel::Error, "Unobserved task exception"), 1u);
    EXPECT_EQ(captured->Events()[0].ExceptionMessage, "lost");

    // Stops the running client, so the final check cannot see the one started earlier.
    CrashReporting::SetEnabled(false);

    // An empty variable falls back to the built-in DSN, which this build does not have.
    ASSERT_EQ(::setenv("TAVLIN_SENTRY_DSN", "", 1), 0);
    EXPECT_EQ(CrashReporting::Dsn(), std::nullopt);
    CrashReporting::Start();
    EXPECT_FALSE(CrashReporting::Client()->IsRunning());
    ::unsetenv("TAVLIN_SENTRY_DSN");
}

}  // namespace
}  // namespace tavlin::testing
