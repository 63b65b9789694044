/*
 * Runs CrashReportClient end to end against a local TLS server and checks what arrives there, what
 * stays in the cache folder and what the client writes to its own log. Some tests feed it through
 * a Logger whose FileLogger passes lines on to a CrashReportSink, others call the client or the
 * sink directly. Tests that expect a delivery call Flush before they read the server, because its
 * request list is complete only after that. Clients started within one test share the fixture's
 * cache folder, which is how a later client finds what an earlier one could not deliver.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "IngestServer.h"
#include "core/json/Json.h"
#include "desktop/crash/CrashReportClient.h"
#include "desktop/crash/CrashReportSink.h"
#include "desktop/crash/CrashReporting.h"
#include "desktop/crash/HttpsEnvelopeTransport.h"
#include "desktop/crash/ReportScrubber.h"
#include "desktop/logging/FileLogger.h"
#include "tavlin_testing/CapturedLog.h"

namespace tavlin::testing {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

// The privacy tests put this address into every kind of input they use and then search the sent
// bytes for it.
constexpr const char* planted = "planted.person@example.com";

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The error code overload makes a missing folder count as zero instead of throwing, which matters
// for tests where the client never started and may not have created the cache. The extension
// includes its dot, as in ".envelope".
std::size_t CountFiles(const std::filesystem::path& folder, const std::string& extension) {
    std::size_t count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        count += entry.path().extension() == extension ? 1 : 0;
    }
    return count;
}

class CrashReportClientTest : public ::testing::Test {
protected:
    // Builds options close to real use: both scrubbing hooks are set, so the text the tests see on
    // the server has passed through them. The transport is given the test server's self-signed
    // certificate, without which the TLS handshake would have no reason to accept it.
    CrashReportOptions Options(const std::string& dsn) const {
        CrashReportOptions options;
        options.Dsn = dsn;
        options.Release = "tavlin-desktop@1.2.3+abc";
        options.Environment = "development";
        options.CacheDir = cache;
        options.BeforeSend = &CrashReporting::ScrubEvent;
        options.BeforeBreadcrumb = &CrashReporting::Scrub;
        options.Transport =
            std::make_shared<HttpsEnvelopeTransport>(QList<QSslCertificate>{IngestServer::Certificate()});
        // Keeps crash signals out of the client's hands, so that a crash in the test program is
        // not handled by the code under test.
        options.HandleFatalSignals = false;
        return options;
    }
    // A DSN whose port nobody listens on.
    static std::string RefusingDsn() {
        std::string dsn;
        {
            // The server picks a free port, and its destructor joins the listening thread at the
            // end of this block. The DSN therefore stays well formed while connections to its port
            // are refused.
            IngestServer closed;
            dsn = closed.Dsn();
        }
        return dsn;
    }

    QTemporaryDir temp;
    // Initialised from temp, so it must stay declared after it: members are initialised in
    // declaration order. The folder vanishes with temp when the test ends, so nothing cached
    // carries over to the next test.
    std::filesystem::path cache = std::filesystem::path(temp.path().toStdString()) / "sentry";
};

TEST_F(CrashReportClientTest, AnErrorLogLineArrivesAsAnEventWithReleaseEnvironmentUserAndTrail) {
    IngestServer server;
    // The client logs its own troubles here and not to the logger under test, so the last check
    // can show that a good run produces none.
    auto [captured, ownLog] = CapturedLog::Make("CrashReporting");
    auto client = std::make_shared<CrashReportClient>(ownLog);
    ASSERT_TRUE(client->Start(Options(server.Dsn())));
    client->SetUser("0f8fad5b-d9cb-469f-a165-70867728950e");

    FileLoggerOptions fileOptions;
    fileOptions.Folder = std::filesystem::path(temp.path().toStdString()) / "logs";
    fileOptions.CrashSink = std::make_shared<CrashReportSink>(client);
    const Logger log(FileLogger::Create(fileOptions), "TavlinApiService");
    // Debug lines lie below what becomes a breadcrumb. Of the three lines logged here the
    // information line is the single breadcrumb expected, and the error line becomes the event.
    log.Debug("not a breadcrumb");
    log.Information("GET {Url}", "/api/tickers");
    log.Error(std::runtime_error("503 from the server"), "Error {OperationName}", "GetTickers");
    ASSERT_TRUE(client->Flush(5s));

    const auto requests = server.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].RequestLine, "POST /api/42/envelope/ HTTP/1.1");
    EXPECT_EQ(requests[0].Headers.at("content-type"), "application/x-sentry-envelope");
    EXPECT_NE(requests[0].Headers.at("x-sentry-auth").find(std::string("sentry_key=") + IngestServer::PublicKey),
              std::string::npos);

    const auto events = server.Payloads("event");
    // The count is asserted fatally because the next line indexes the first element.
    ASSERT_EQ(events.size(), 1u);
    const Json& event = events[0];
    EXPECT_EQ(event["level"], "error");
    EXPECT_EQ(event["logger"], "TavlinApiService");
    EXPECT_EQ(event["release"], "tavlin-desktop@1.2.3+abc");
    EXPECT_EQ(event["environment"], "development");
    EXPECT_EQ(event["user"], (Json{{"id", "0f8fad5b-d9cb-469f-a165-70867728950e"}}));
    // The template and the filled-in text travel separately. "Error {OperationName}" stays the
    // same for every operation, while the formatted text reads "Error GetTickers" and the property
    // is repeated under extra.
    EXPECT_EQ(event["message"]["message"], "Error {OperationName}");
    EXPECT_EQ(event["message"]["formatted"], "Error GetTickers");
    EXPECT_EQ(event["extra"]["OperationName"], "GetTickers");
    EXPECT_EQ(event["exception"]["values"][0]["type"], "std::runtime_error");
    EXPECT_EQ(event["exception"]["values"][0]["value"], "503 from the server");
    EXPECT_EQ(event["exception"]["values"][0]["mechanism"]["handled"], true);
    // An event carries the trail as it was before its own log line, so the error itself is missing
    // from it.
    ASSERT_EQ(event["breadcrumbs"]["values"].size(), 1u);
    EXPECT_EQ(event["breadcrumbs"]["values"][0]["message"], "GET /api/tickers");
    EXPECT_EQ(event["breadcrumbs"]["values"][0]["category"], "TavlinApiService");

    const auto sessions = server.Payloads("session");
    // Before Close the server has just the session start. Close adds a second update with the same
    // sid, which ends the session and carries the error count of 1.
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0]["init"], true);
    EXPECT_EQ(sessions[0]["status"], "ok");
    EXPECT_EQ(sessions[0]["attrs"]["release"], "tavlin-desktop@1.2.3+abc");

    client->Close();
    const auto closed = server.Payloads("session");
    ASSERT_EQ(closed.size(), 2u);
    EXPECT_EQ(closed[1]["status"], "exited");
    EXPECT_EQ(closed[1]["errors"], 1);
    EXPECT_EQ(closed[1]["sid"], closed[0]["sid"]);
    // A delivered envelope leaves the cache, so an empty folder means nothing would be sent again
    // on a later start.
    EXPECT_EQ(CountFiles(cache, ".envelope"), 0u);
    EXPECT_TRUE(captured->Events().empty());
}

TEST_F(CrashReportClientTest, NoAddressPlantedAnywhereLeavesTheMachine) {
    IngestServer server;
    auto client = std::make_shared<CrashReportClient>();
    ASSERT_TRUE(client->Start(Options(server.Dsn())));
    FileLoggerOptions fileOptions;
    fileOptions.Folder = std::filesystem::path(temp.path().toStdString()) / "logs";
    fileOptions.CrashSink = std::make_shared<CrashReportSink>(client);
    const Logger log(FileLogger::Create(fileOptions), "AuthSession");

    client->SetTag("contact", planted);
    // The key holds the address as well as the value in the line above, since scrubbing values
    // alone would still let it out.
    client->SetTag(std::string("key ") + planted, "value");
    client->SetExtra("account", std::string("owner ") + planted);
    Breadcrumb crumb;
    crumb.Message = std::string("Signed in as ") + planted;
    crumb.Data = std::map<std::string, std::optional<std::string>>{{"who", planted}};
    client->AddBreadcrumb(crumb);
    log.Information("Welcome {Email}", planted);
    log.Error(std::runtime_error(std::string("no account for ") + planted), "Sign-in failed for {Email}", planted);
    // Here the address is the entire exception text, and the exception goes straight to the client
    // without passing through the log.
    client->CaptureException(std::invalid_argument(planted), false, "AppDomain.UnhandledException");
    ASSERT_TRUE(client->Flush(5s));
    client->Close();

    // Searches whole requests, headers included, rather than parsed fields, so a leak in an
    // unexpected place is found too.
    const std::string all = server.AllBytes();
    ASSERT_EQ(server.Payloads("event").size(), 2u);
    EXPECT_EQ(all.find(planted), std::string::npos);
    // Catches an address that was cut or partly replaced, which the search for the full text would
    // miss.
    EXPECT_EQ(all.find("planted.person"), std::string::npos);
    // Shows that the reports did arrive with a placeholder. Without this, the searches above would
    // also pass if the texts had simply been dropped.
    EXPECT_NE(all.find("Sign-in failed for [email]"), std::string::npos);
    EXPECT_NE(all.find("no account for [email]"), std::string::npos);
    // The log file itself keeps the address.
    EXPECT_NE(ReadFile(*std::filesystem::directory_iterator(fileOptions.Folder)).find(planted), std::string::npos);
}

// What every information line carries into the trail, and what tags and extra values hold, leaves the
// machine without an address, the home folder or a piece of a body that failed to read.
TEST_F(CrashReportClientTest, BreadcrumbsTagsAndExtraLeaveWithoutAddressHomeOrBodyFragment) {
    IngestServer server;
    auto client = std::make_shared<CrashReportClient>();
    ASSERT_TRUE(client->Start(Options(server.Dsn())));
    FileLoggerOptions fileOptions;
    fileOptions.Folder = std::filesystem::path(temp.path().toStdString()) / "logs";
    fileOptions.CrashSink = std::make_shared<CrashReportSink>(client);
    const Logger log(FileLogger::Create(fileOptions), "SyncService");

    const std::string home = ReportScrubber::HomeFolder();
    const std::string fragment = "Midnight momentum secret";
    // The string and the object are left unclosed, so parsing must fail. The fragment sits right
    // where the parser stops, which is where an error message would be likely to quote it.
    const std::string body = "{\"kind\":\"strategy\",\"name\":\"" + fragment;
    client->SetTag("data_folder", home + "/.local/share/Tavlin");
    client->SetExtra("contact", planted);
    log.Information("Opened the settings at {Path}", home + "/.local/share/Tavlin/tavlin-api.db");
    log.Information("Signed in as {Email}", planted);
    log.Warning("Sync: page {Page} could not be read", 2);
    try {
        // If this did not throw, no error would be logged and the count of one event below would
        // fail.
        json::Parse(body);
    } catch (const std::exception& error) {
        log.Error(error, "Sync failed for {Folder}", home + "/work");
    }
    ASSERT_TRUE(client->Flush(5s));
    client->Close();

    const auto events = server.Payloads("event");
    ASSERT_EQ(events.size(), 1u);
    // Two information lines and one warning make three. The error line is not part of its own
    // trail.
    EXPECT_EQ(events[0]["breadcrumbs"]["values"].size(), 3u);
    EXPECT_EQ(events[0]["tags"]["data_folder"], "~/.local/share/Tavlin");
    EXPECT_EQ(events[0]["extra"]["Folder"], "~/work");
    // The exception text still says what went wrong, although the quoted piece of the body must be
    // gone.
    EXPECT_NE(events[0]["exception"]["values"][0]["value"].get<std::string>().find("not valid JSON"),
              std::string::npos);
    const std::string all = server.AllBytes();
    // The slash restricts the search to paths below the home folder.
    EXPECT_EQ(all.find(home + "/"), std::string::npos);
    EXPECT_EQ(all.find(planted), std::string::npos);
    EXPECT_EQ(all.find("Midnight"), std::string::npos);
    EXPECT_NE(all.find("~/.local/share/Tavlin/tavlin-api.db"), std::string::npos);
}

TEST_F(CrashReportClientTest, AHangingServerCostsAtMostTheFlushLimitAndTheReportWaitsForTheNextRun) {
    {
        // Declared before the client, so it outlives it: the client is destroyed while its server
        // still holds the connection open.
        IngestServer hanging(IngestServer::Mode::Hang);
        CrashReportClient client;
        ASSERT_TRUE(client.Start(Options(hanging.Dsn())));
        client.CaptureEvent(CrashEvent{});
        const auto started = std::chrono::steady_clock::now();
        // The server reads the request but never answers, so the queue cannot empty and Flush
        // gives up after its limit. The 4 second bound covers Flush and Close together, leaving
        // about 2 seconds of slack over the 2 second limit.
        EXPECT_FALSE(client.Flush(2s));
        client.Close(0ms);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 4s);
    }
    // The session start, the event and the session end are still waiting.
    EXPECT_EQ(CountFiles(cache, ".envelope"), 3u);

    IngestServer server;
    CrashReportClient next;
    // Uses the same cache folder but another port, so the three waiting envelopes are sent to the
    // address of the new DSN.
    ASSERT_TRUE(next.Start(Options(server.Dsn())));
    ASSERT_TRUE(next.Flush(5s));
    EXPECT_EQ(server.Payloads("event").size(), 1u);
    EXPECT_EQ(server.Payloads("session").size(), 3u);  // two of the first run, one of this
    EXPECT_EQ(CountFiles(cache, ".envelope"), 0u);
    next.Close();
}

TEST_F(CrashReportClientTest, RefusedAndFailingDeliveriesStayCachedWithinTheBound) {
    {
        CrashReportClient client;
        auto options = Options(RefusingDsn());
        // Six events plus the session start and end make eight envelopes, well above the bound, so
        // exactly three files must remain.
        options.MaxCachedEnvelopes = 3;
        ASSERT_TRUE(client.Start(options));
        for (int i = 0; i < 6; ++i) {
            client.CaptureEvent(CrashEvent{});
        }
        // The result is not checked, as this part is about what stays on disk and not about how
        // Flush ends when connections are refused.
        client.Flush(5s);
        client.Close(0ms);
    }
    EXPECT_EQ(CountFiles(cache, ".envelope"), 3u);
    {
        IngestServer failing(IngestServer::Mode::ServerError);
        CrashReportClient client;
        ASSERT_TRUE(client.Start(Options(failing.Dsn())));
        // Flush succeeds although the server answers 503 to every request, so true means that the
        // queue was worked through and not that reports were accepted. The hanging server above
        // makes it return false.
        ASSERT_TRUE(client.Flush(5s));
        client.Close(0ms);
        // At least the three envelopes left by the first client must have been tried again.
        EXPECT_GE(failing.Requests().size(), 3u);
    }
    EXPECT_GE(CountFiles(cache, ".envelope"), 3u);
}

TEST_F(CrashReportClientTest, ABadDsnKeepsTheClientStoppedWithOneWarning) {
    // In turn: a scheme other than https, a missing key, and text that is no URL.
    const char* dsns[] = {"http://key@127.0.0.1:1/42", "https://127.0.0.1/42", "nonsense"};
    for (const char* dsn : dsns) {
        // A fresh log for each DSN, so that the count of one warning applies to that DSN alone.
        auto [captured, ownLog] = CapturedLog::Make("CrashReporting");
        CrashReportClient client(ownLog);
        EXPECT_FALSE(client.Start(Options(dsn))) << dsn;
        EXPECT_FALSE(client.IsRunning());
        EXPECT_EQ(captured->Events().size(), 1u);
        EXPECT_EQ(captured->Events()[0].Level, LogLevel::Warning);
        // Capturing on a stopped client is allowed and returns an empty id.
        EXPECT_EQ(client.CaptureEvent(CrashEvent{}), "");
    }
    EXPECT_EQ(CountFiles(cache, ".envelope"), 0u);
}

TEST_F(CrashReportClientTest, KeepsTheHundredNewestBreadcrumbs) {
    IngestServer server;
    CrashReportClient client;
    ASSERT_TRUE(client.Start(Options(server.Dsn())));
    // Steps 0 to 129 are added and the oldest 30 must fall out, which leaves step 30 at the front
    // and step 129 at the back.
    for (int i = 0; i < 130; ++i) {
        Breadcrumb crumb;
        crumb.Message = "step " + std::to_string(i);
        client.AddBreadcrumb(crumb);
    }
    client.CaptureEvent(CrashEvent{});
    ASSERT_TRUE(client.Flush(5s));
    client.Close();
    const auto crumbs = server.Payloads("event").at(0)["breadcrumbs"]["values"];
    ASSERT_EQ(crumbs.size(), 100u);
    EXPECT_EQ(crumbs.front()["message"], "step 30");
    EXPECT_EQ(crumbs.back()["message"], "step 129");
}

TEST_F(CrashReportClientTest, TheSinkForwardsNothingWhileTheClientIsStopped) {
    IngestServer server;
    auto client = std::make_shared<CrashReportClient>();
    CrashReportSink sink(client);
    LogEvent before;
    before.Level = LogLevel::Error;
    before.Template = "before the start";
    // This error is dropped and not held back for later. It shows up neither as an event nor as a
    // breadcrumb once the client runs.
    sink.Emit(before);
    ASSERT_TRUE(client->Start(Options(server.Dsn())));
    LogEvent during;
    during.Level = LogLevel::Critical;
    during.Template = "while running";
    sink.Emit(during);
    ASSERT_TRUE(client->Flush(5s));
    client->Close();
    const auto events = server.Payloads("event");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["message"]["formatted"], "while running");
    // Critical in the log corresponds to "fatal" in the report.
    EXPECT_EQ(events[0]["level"], "fatal");
    EXPECT_FALSE(events[0].contains("breadcrumbs"));  // its own breadcrumb comes after it
}

}  // namespace
}  // namespace tavlin::testing
