/*
 * Starts a separate program that crashes on purpose and checks how it ends, what it leaves on disk
 * and what reaches a local ingest server. RunChild hands the child its mode, work folder and
 * server settings, waits for its end and returns its status and output. A fatal signal leaves a
 * report in the cache folder, which StartNextRun then sends from the test process by opening a
 * client on the same folder. An unhandled exception is sent by the dying child itself. The work
 * folder is what child, next run and file checks share.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "IngestServer.h"
#include "desktop/crash/CrashReportClient.h"
#include "desktop/crash/CrashReporting.h"
#include "desktop/crash/HttpsEnvelopeTransport.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace tavlin::testing {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

// The user id expected in the events. It must come through the scrubbing unchanged, while mail
// addresses turn into [email].
constexpr const char* accountId = "0f8fad5b-d9cb-469f-a165-70867728950e";

// A child either exits or is killed by a signal: ExitCode stays -1 after a signal, and Signal
// stays 0 after an exit. The defaults, which match neither, are what a failed start returns.
struct ChildResult {
    bool Exited = false;
    int ExitCode = -1;
    int Signal = 0;
    // What it wrote to stdout and stderr.
    std::string Output;
};

// Runs the crash child with the environment of this process plus `extra` (NAME=value).
ChildResult RunChild(const std::string& mode, const std::filesystem::path& work, const std::string& crashReports,
                     std::vector<std::string> extra) {
    // The child's own crash is the point; sanitizers must not turn it into theirs.
    extra.push_back("ASAN_OPTIONS=detect_leaks=0:handle_segv=0:handle_abort=0:allow_user_segv_handler=1");
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        // Compares the name up to and including '=', so NAME= does not match NAME_LONGER=. An
        // inherited variable that `extra` sets again is dropped, since with two entries of one
        // name it is open which one the child reads. Each entry of `extra` needs its '=': without
        // one the compared length is 0 and every inherited variable would match.
        const bool overridden = std::any_of(extra.begin(), extra.end(), [&](const std::string& e) {
            return text.compare(0, e.find('=') + 1, e, 0, e.find('=') + 1) == 0;
        });
        if (!overridden) {
            environment.push_back(text);
        }
    }
    environment.insert(environment.end(), extra.begin(), extra.end());
    // These pointers lead into the strings of `environment`, which must not be changed or resized
    // until the spawn is done.
    std::vector<char*> envp;
    for (auto& e : environment) {
        envp.push_back(e.data());
    }
    // The list has no length of its own; posix_spawn reads up to the null pointer.
    envp.push_back(nullptr);

    // posix_spawn wants pointers to non-const characters, so each argument gets a local string
    // that outlives the call. The child receives mode, work folder, certificate file and the crash
    // report setting, in this order.
    std::string program = TAVLIN_CRASH_CHILD;
    std::string workText = work.string();
    std::string cert = IngestServer::CertificateFile().string();
    std::string reports = crashReports;
    std::string modeText = mode;
    char* argv[] = {program.data(), modeText.data(), workText.data(), cert.data(), reports.data(), nullptr};
    const std::string outputFile = (work / "child-output.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The output goes to a file because it is read after the child has ended; a pipe nobody
    // empties could fill up and block the child.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The actions run in the order they were added: stdout must already point at the file when
    // stderr is made a copy of it.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = 0;
    // The error number is the return value; errno is not used for it.
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "couldn't start " << program;
        return {};
    }
    int status = 0;
    // Blocks until the child has ended, so its output file and its crash report are complete when
    // the caller looks at them.
    waitpid(pid, &status, 0);
    ChildResult result;
    result.Exited = WIFEXITED(status);
    result.ExitCode = result.Exited ? WEXITSTATUS(status) : -1;
    result.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    std::ifstream output(outputFile, std::ios::binary);
    result.Output.assign(std::istreambuf_iterator<char>(output), std::istreambuf_iterator<char>());
    std::filesystem::remove(outputFile);
    return result;
}

// Joins the contents of the files under a folder, subfolders included, in no fixed order, so
// callers search the text for a piece of it. A folder that doesn't exist gives an empty string,
// not an exception.
std::string ReadAll(const std::filesystem::path& folder) {
    std::string all;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            all += std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }
    }
    return all;
}

// Looks at the folder itself, not at its subfolders. The extension includes its dot. A folder that
// doesn't exist counts as 0, which the checks for "nothing cached" rely on.
std::size_t CountFiles(const std::filesystem::path& folder, const std::string& extension) {
    std::size_t count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        count += entry.path().extension() == extension ? 1 : 0;
    }
    return count;
}

class CrashChildProcessTest : public ::testing::Test {
protected:
    // The next start of the program, as far as crash reports go.
    void StartNextRun(const IngestServer& server) {
        CrashReportOptions options;
        options.Dsn = server.Dsn();
        // Release and environment differ from the crashed child's 1.2.3+abc and development, so a
        // test can tell whose values an event carries.
        options.Release = "tavlin-desktop@1.2.4";
        options.Environment = "production";
        // Must be the folder the child cached into, or there is no report to pick up.
        options.CacheDir = work / "sentry";
        options.BeforeSend = &CrashReporting::ScrubEvent;
        options.BeforeBreadcrumb = &CrashReporting::Scrub;
        options.Transport =
            std::make_shared<HttpsEnvelopeTransport>(QList<QSslCertificate>{IngestServer::Certificate()});
        // This client lives in the test runner, which goes on after it and must keep its own
        // signal handling.
        options.HandleFatalSignals = false;
        CrashReportClient next;
        // A failed ASSERT leaves this function but not the test that called it, which then goes on
        // to its own checks.
        ASSERT_TRUE(next.Start(options));
        ASSERT_TRUE(next.Flush(5s));
        next.Close();
    }

    // Must be declared before `work`, which is initialised from its path. Its destructor deletes
    // the folder, so each test starts with an empty one.
    QTemporaryDir temp;
    std::filesystem::path work = temp.path().toStdString();
};

TEST_F(CrashChildProcessTest, AFatalSignalLeavesAReportThatTheNextStartSends) {
    struct Case {
        const char* mode;
        int signal;
        const char* type;
    };
    const Case cases[] = {{"segv", SIGSEGV, "SIGSEGV"}, {"abort", SIGABRT, "SIGABRT"}, {"fpe", SIGFPE, "SIGFPE"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // The cases share one work folder. Without this, a report left by an earlier case would
        // spoil the count of exactly one .crash file below.
        std::filesystem::remove_all(work / "sentry");
        IngestServer server;
        const ChildResult result =
            RunChild(c.mode, work, "1", {"TAVLIN_SENTRY_DSN=" + server.Dsn(), "TAVLIN_SENTRY_DEBUG=0"});
        EXPECT_FALSE(result.Exited);
        EXPECT_EQ(result.Signal, c.signal);
        EXPECT_EQ(result.Output.find("Tavlin crash reports:"), std::string::npos);  // only for exactly "1"
        ASSERT_EQ(CountFiles(work / "sentry", ".crash"), 1u);
        // The crashed process only writes its report; nothing has been sent until the next start.
        EXPECT_EQ(server.Payloads("event").size(), 0u);
        // The report and the log hold account data: owner-only, as the databases are.
        for (const auto& folder : {work / "sentry", work / "logs"}) {
            for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                if (!entry.is_regular_file()) continue;
                EXPECT_EQ(entry.status().permissions(), std::filesystem::perms(0600)) << entry.path();
            }
        }

        StartNextRun(server);
        // Once sent, the report is removed, so a later start doesn't send it again.
        EXPECT_EQ(CountFiles(work / "sentry", ".crash"), 0u);
        const auto events = server.Payloads("event");
        ASSERT_EQ(events.size(), 1u);
        const Json& event = events[0];
        EXPECT_EQ(event["level"], "fatal");
        // Release and environment are those of the run that crashed, not of the one that sends.
        EXPECT_EQ(event["release"], "tavlin-desktop@1.2.3+abc");
        EXPECT_EQ(event["environment"], "development");
        EXPECT_EQ(event["user"]["id"], accountId);
        EXPECT_EQ(event["tags"]["contact"], "[email]");
        const Json& exception = event["exception"]["values"][0];
        EXPECT_EQ(exception["type"], c.type);
        EXPECT_EQ(exception["mechanism"]["type"], "signalhandler");
        EXPECT_EQ(exception["mechanism"]["handled"], false);
        EXPECT_EQ(exception["mechanism"]["meta"]["signal"]["number"], c.signal);
        const auto& crumbs = event["breadcrumbs"]["values"];
        // Also guards the index size() - 2 below, which would wrap around on a shorter list.
        ASSERT_GE(crumbs.size(), 2u);
        EXPECT_EQ(crumbs[crumbs.size() - 2]["message"], "Signed in as [email]");
        EXPECT_EQ(crumbs[crumbs.size() - 1]["message"], "Opened chart BTC-USDT");

        // The crashed run's session is closed as crashed.
        bool crashed = false;
        // The release is compared too, so a session of the sending run, which has release 1.2.4,
        // can't pass for the crashed one.
        for (const auto& session : server.Payloads("session")) {
            crashed = crashed || (session["status"] == "crashed" && session["attrs"]["release"] == event["release"]);
        }
        EXPECT_TRUE(crashed);
        // "planted" is part of the mail address the child puts into its data. Searching all
        // received bytes finds it in any field, not just in those checked above.
        EXPECT_EQ(server.AllBytes().find("planted"), std::string::npos);
    }
}

TEST_F(CrashChildProcessTest, AnUnhandledExceptionIsLoggedReportedAndEndsTheProcessWithCodeOne) {
    IngestServer server;
    const ChildResult result =
        RunChild("unhandled", work, "1", {"TAVLIN_SENTRY_DSN=" + server.Dsn(), "TAVLIN_SENTRY_DEBUG=1"});
    EXPECT_TRUE(result.Exited);
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_NE(result.Output.find("Tavlin crash reports: sent envelope"), std::string::npos) << result.Output;

    // Sent before the process ended, not left for the next run.
    const auto events = server.Payloads("event");
    // StartNextRun is not called in this test, so the event can only have come from the child.
    ASSERT_EQ(events.size(), 1u);
    const Json& event = events[0];
    EXPECT_EQ(event["level"], "fatal");
    EXPECT_EQ(event["release"], "tavlin-desktop@1.2.3+abc");
    EXPECT_EQ(event["environment"], "development");
    EXPECT_EQ(event["user"]["id"], accountId);
    const Json& exception = event["exception"]["values"][0];
    EXPECT_EQ(exception["type"], "std::runtime_error");
    EXPECT_EQ(exception["value"], "sync failed for [email]");
    EXPECT_EQ(exception["mechanism"]["handled"], false);
    EXPECT_EQ(exception["mechanism"]["type"], "AppDomain.UnhandledException");
    const auto sessions = server.Payloads("session");
    ASSERT_FALSE(sessions.empty());
    // The last session payload counts, as a session may have been reported earlier with another
    // status.
    EXPECT_EQ(sessions.back()["status"], "crashed");
    EXPECT_EQ(server.AllBytes().find("planted"), std::string::npos);
    EXPECT_EQ(CountFiles(work / "sentry", ".envelope"), 0u);

    // The log file keeps the whole story, the address included.
    const std::string logText = ReadAll(work / "logs");
    EXPECT_NE(logText.find("[FTL] Unhandled exception — the app is closing\n"
                           "std::runtime_error: sync failed for planted.user@example.com\n"),
              std::string::npos)
        << logText;
}

// A thrown int ends the process like an exception does, with code 1, but leaves neither an event
// nor an [FTL] line in the log.
TEST_F(CrashChildProcessTest, ANonExceptionThrowStillEndsTheProcessWithCodeOneButReportsNothing) {
    IngestServer server;
    const ChildResult result = RunChild("unhandled-int", work, "1", {"TAVLIN_SENTRY_DSN=" + server.Dsn()});
    EXPECT_TRUE(result.Exited);
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_TRUE(server.Payloads("event").empty());
    EXPECT_EQ(ReadAll(work / "logs").find("[FTL]"), std::string::npos);
}

TEST_F(CrashChildProcessTest, TheTestCrashRunsOnlyForExactlyOne) {
    {
        IngestServer server;
        const ChildResult result =
            RunChild("crash-test", work, "1", {"TAVLIN_SENTRY_DSN=" + server.Dsn(), "TAVLIN_CRASH_TEST=1"});
        EXPECT_TRUE(result.Exited);
        EXPECT_EQ(result.ExitCode, 1);
        const auto events = server.Payloads("event");
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0]["exception"]["values"][0]["type"], "tavlin::InvalidOperationError");
        EXPECT_EQ(events[0]["exception"]["values"][0]["value"],
                  "TAVLIN_CRASH_TEST: a deliberate crash to verify crash reporting");
        const std::string logText = ReadAll(work / "logs");
        EXPECT_NE(logText.find("[WRN] TAVLIN_CRASH_TEST is set — crashing on purpose in 5 seconds"), std::string::npos);
    }
    // Near misses must not trigger the crash: "1 " has a trailing space, so the value is compared
    // whole. The child then ends normally with code 0.
    for (const char* value : {"true", "", "1 "}) {
        IngestServer server;
        const ChildResult result = RunChild(
            "crash-test", work, "1", {"TAVLIN_SENTRY_DSN=" + server.Dsn(), std::string("TAVLIN_CRASH_TEST=") + value});
        EXPECT_TRUE(result.Exited) << value;
        EXPECT_EQ(result.ExitCode, 0) << value;
        EXPECT_TRUE(server.Payloads("event").empty()) << value;
    }
}

TEST_F(CrashChildProcessTest, WithReportsTurnedOffNothingLeavesAndNothingIsCached) {
    IngestServer server;
    // Both modes share one server, since it must not have been contacted by either of them.
    for (const char* mode : {"unhandled", "segv"}) {
        const ChildResult result = RunChild(mode, work, "0", {"TAVLIN_SENTRY_DSN=" + server.Dsn()});
        // Turning reports off must not change how the process ends: exit code 1 for the exception,
        // SIGSEGV for the bad access.
        EXPECT_EQ(std::string(mode) == "unhandled" ? result.ExitCode : result.Signal,
                  std::string(mode) == "unhandled" ? 1 : SIGSEGV)
            << mode;
    }
    // Stricter than looking for events: not a single request of any kind may have arrived.
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_EQ(CountFiles(work / "sentry", ".crash"), 0u);
    EXPECT_EQ(CountFiles(work / "sentry", ".envelope"), 0u);
    // The unhandled path still logs.
    EXPECT_NE(ReadAll(work / "logs").find("[FTL] Unhandled exception — the app is closing"), std::string::npos);
}

}  // namespace
}  // namespace tavlin::testing
