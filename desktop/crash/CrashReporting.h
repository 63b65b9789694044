#pragma once

#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "client_core/logging/Logger.h"
#include "desktop/crash/CrashEvent.h"

namespace tavlin {

class CrashReportClient;
class IEnvelopeTransport;
class ILocalStorageService;

// What crash reporting needs from the composition root, which the start-up builds inside Install.
struct CrashReportingServices {
    // The global key-value store with the setting "crash_reports"; lives for the whole run.
    std::shared_ptr<ILocalStorageService> KeyValueStore;
    std::filesystem::path SentryCacheDir;
    std::string ApiBase;
    std::string AppVersion;
    // The logger of the "CrashReporting" category, over the program's log pipeline.
    Logger Log;
    // The signed-in account's id in its grouped form (8-4-4-4-12 lower-case hex), nothing while
    // signed out.
    std::function<std::optional<std::string>()> CurrentAccountId;
    // Subscribes the callback to the sign-in session's change notification (sign-in, token
    // refresh, sign-out).
    std::function<void(std::function<void()>)> SubscribeToSessionChanges;
    // How reports leave; HTTPS with the system's certificates when empty.
    std::shared_ptr<IEnvelopeTransport> Transport;
};

// The program's link to the crash-report service: process-wide handlers for failures nobody
// caught, the client started and stopped by the user's setting, the account id in the report
// scope, and every e-mail address scrubbed from what leaves the machine.
class CrashReporting {
public:
    // Start-up step 2, called by the program entry right after the updater's start-up hook and
    // before the application object exists: installs the terminate handler, runs `buildServices`
    // (which builds the composition root and with it the log pipeline), subscribes SyncUser to
    // session changes, and starts the client when the setting allows it.
    static void Install(const std::function<CrashReportingServices()>& buildServices);
    // Start-up step 3: only when TAVLIN_CRASH_TEST is exactly "1", a thread "crash-test" throws
    // after `delay`, and nothing catches it.
    static void ScheduleTestCrashIfRequested(std::chrono::milliseconds delay = std::chrono::seconds(5));

    // "crash_reports" is anything but "0", or absent.
    static bool IsEnabled();
    // Stores the setting; starts the client, or closes a running one. UI thread.
    static void SetEnabled(bool on);
    // TAVLIN_SENTRY_DSN when set and not empty, else the built-in one, else nothing.
    static std::optional<std::string> Dsn();
    // Starts the client when it is not running and a DSN exists. UI thread.
    static void Start();
    // Copies the signed-in account's id, or an empty user, into the report scope.
    static void SyncUser();

    // Before-send hook: message, formatted message, exception values, tags, extra values and
    // breadcrumbs scrubbed of e-mail addresses and the home folder (ReportScrubber).
    static CrashEvent ScrubEvent(CrashEvent event);
    // Before-breadcrumb hook: a scrubbed copy, never dropped.
    static Breadcrumb Scrub(const Breadcrumb& crumb);

    // The unhandled path: logs the exception as critical, reports it as unhandled, ends the session
    // as crashed, waits at most 2 s for the report to leave and exits with code 1. Called by the
    // terminate handler, and by the application object for an exception that escapes an event
    // handler (its notify override).
    [[noreturn]] static void OnUnhandledException(std::exception_ptr error);
    // A failure of a task nobody awaited: logged as an error; the program goes on. Called by the
    // client services' fire-and-forget helper.
    static void OnUnobservedTaskException(std::exception_ptr error);

    // The process's one client, also what the log's crash-report sink forwards to.
    static const std::shared_ptr<CrashReportClient>& Client();

    static std::string ReleaseName(const std::string& appVersion);
    static std::string EnvironmentName(const std::string& apiBase);
};

}  // namespace tavlin
