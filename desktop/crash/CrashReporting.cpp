/*
 * Connects the crash-report client to the program's life. Install sets the process-wide failure
 * handlers, stores the services that the other methods read, and starts the client if the setting
 * allows it. Start gathers the options, with the scrubbing functions as hooks, and SyncUser then
 * fills in the account id. An uncaught exception ends in OnUnhandledException, which reports it
 * and exits the process, while a failed task is just logged. The client and the services live in
 * statics that are never destroyed, so the handlers can use them until the process ends.
 */
#include "desktop/crash/CrashReporting.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "client_core/async/FireAndForget.h"
#include "client_core/storage/ILocalStorageService.h"
#include "core/errors/Errors.h"
#include "desktop/crash/CrashReportClient.h"
#include "desktop/crash/CrashReportSink.h"
#include "desktop/crash/EmailScrubber.h"
#include "desktop/crash/ReportScrubber.h"

#ifndef TAVLIN_BUILTIN_SENTRY_DSN
#define TAVLIN_BUILTIN_SENTRY_DSN ""
#endif

namespace tavlin {

namespace {

constexpr auto flushLimit = std::chrono::seconds(2);
// Tells the service the report was not handled and which handler caught it.
constexpr const char* unhandledMechanism = "AppDomain.UnhandledException";

// The mutex guards both other fields: Install writes the services, and the sending thread sets the
// exit-hook flag.
struct State {
    std::mutex mutex;
    CrashReportingServices services;
    bool exitHookRegistered = false;
};

State& Shared() {
    static State* state = new State();  // used by the terminate handler, so never destroyed
    return *state;
}

// Returns a copy, so the lock is released before a caller runs one of the stored callbacks or
// logs. Calling them under the lock could deadlock, because the mutex is not recursive and code
// they reach may ask for the services again.
CrashReportingServices Services() {
    std::lock_guard lock(Shared().mutex);
    return Shared().services;
}

// current_exception is null when terminate was called with no exception active;
// OnUnhandledException accepts that.
void OnTerminate() { CrashReporting::OnUnhandledException(std::current_exception()); }

std::string EnvironmentVariable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

void CrashReporting::Install(const std::function<CrashReportingServices()>& buildServices) {
    // Set before buildServices runs, so that an exception escaping from building the services
    // already takes the unhandled path. Services() returns default values until the block below
    // has stored the real ones.
    std::set_terminate(&OnTerminate);
    SetUnobservedTaskHandler(&CrashReporting::OnUnobservedTaskException);
    CrashReportingServices services = buildServices ? buildServices() : CrashReportingServices{};
    // Copied before the services are moved into the shared state; after the move the local object
    // can no longer be relied on.
    const auto subscribe = services.SubscribeToSessionChanges;
    Client()->SetLogger(services.Log);
    {
        std::lock_guard lock(Shared().mutex);
        Shared().services = std::move(services);
    }
    // Done after the lock is released, since SyncUser takes the same mutex through Services().
    if (subscribe) {
        subscribe([] { CrashReporting::SyncUser(); });
    }
    if (IsEnabled()) {
        Start();
    }
}

void CrashReporting::ScheduleTestCrashIfRequested(std::chrono::milliseconds delay) {
    if (EnvironmentVariable("TAVLIN_CRASH_TEST") != "1") {
        return;
    }
    Services().Log.Warning("TAVLIN_CRASH_TEST is set — crashing on purpose in 5 seconds");
    // An exception that leaves a thread's function calls std::terminate, so this throw reaches
    // OnTerminate the way a real crash would. The thread is detached because nothing waits for it.
    std::thread([delay] {
        pthread_setname_np(pthread_self(), "crash-test");
        std::this_thread::sleep_for(delay);
        throw InvalidOperationError("TAVLIN_CRASH_TEST: a deliberate crash to verify crash reporting");
    }).detach();
}

bool CrashReporting::IsEnabled() {
    const auto store = Services().KeyValueStore;
    // Reporting is on by default: with no store, or with no stored value, the result is true.
    return !store || store->Get("crash_reports", "1") != "0";
}

void CrashReporting::SetEnabled(bool on) {
    // Without a store the choice is not remembered, but the client is still started or closed for
    // this run.
    if (const auto store = Services().KeyValueStore) {
        store->Set("crash_reports", std::string(on ? "1" : "0"));
    }
    if (on) {
        Start();
    } else if (Client()->IsRunning()) {
        Client()->Close(flushLimit);
    }
}

std::optional<std::string> CrashReporting::Dsn() {
    std::string dsn = EnvironmentVariable("TAVLIN_SENTRY_DSN");
    // EnvironmentVariable gives an empty string for an unset variable too, so unset and empty both
    // fall through to the built-in value.
    if (dsn.empty()) {
        dsn = TAVLIN_BUILTIN_SENTRY_DSN;
    }
    if (dsn.empty()) {
        return std::nullopt;
    }
    return dsn;
}

void CrashReporting::Start() {
    if (Client()->IsRunning()) {
        return;
    }
    const auto dsn = Dsn();
    if (!dsn) {
        return;
    }
    const CrashReportingServices services = Services();
    CrashReportOptions options;
    options.Dsn = *dsn;
    options.Release = ReleaseName(services.AppVersion);
    options.Environment = EnvironmentName(services.ApiBase);
    options.CacheDir = services.SentryCacheDir;
    options.MaxBreadcrumbs = 100;
    options.Debug = EnvironmentVariable("TAVLIN_SENTRY_DEBUG") == "1";
    options.BeforeSend = &CrashReporting::ScrubEvent;
    options.BeforeBreadcrumb = &CrashReporting::Scrub;
    options.Transport = services.Transport;
    // The exit hook flushes through the network layer, so it must run before the network layer's
    // own process-wide state is torn down at exit. Hooks run in reverse order of registration, so
    // it is registered once that state exists: after the first delivery has been tried.
    options.AfterFirstDelivery = [] {
        std::lock_guard lock(Shared().mutex);
        // Each successful start brings its own first delivery, so switching reporting off and on
        // runs this callback again. The flag keeps the hook to a single registration, which then
        // serves later starts as well.
        if (!Shared().exitHookRegistered) {
            Shared().exitHookRegistered = true;
            std::atexit([] { Client()->Close(flushLimit); });
        }
    };
    if (!Client()->Start(std::move(options))) {
        return;
    }
    // Session changes that came while the client was stopped were ignored by SyncUser, so the
    // current account has to be fetched now.
    SyncUser();
}

void CrashReporting::SyncUser() {
    if (!Client()->IsRunning()) {
        return;
    }
    const auto accountId = Services().CurrentAccountId;
    // A missing callback is treated like being signed out: the user in the scope is cleared.
    Client()->SetUser(accountId ? accountId() : std::nullopt);
}

CrashEvent CrashReporting::ScrubEvent(CrashEvent event) {
    // Looked up once and reused for each text of the event.
    const std::string home = ReportScrubber::HomeFolder();
    const auto scrub = [&](const std::string& text) { return ReportScrubber::Scrub(text, home); };
    if (event.Message) {
        event.Message = scrub(*event.Message);
    }
    if (event.Formatted) {
        event.Formatted = scrub(*event.Formatted);
    }
    for (auto& exception : event.Exceptions) {
        if (!exception.Value.empty()) {
            exception.Value = scrub(exception.Value);
        }
    }
    // Tags and extra values come from log properties and the scope, which hold paths and user texts
    // as readily as messages do; breadcrumbs are scrubbed when added, and again here for any that
    // reached the event another way.
    const auto scrubMap = [&](std::map<std::string, std::string>& entries) {
        // Map keys cannot be changed in place, so a new map is built. If two keys scrub to the
        // same text they become one entry, holding the value of the key that sorts later.
        std::map<std::string, std::string> scrubbed;
        for (const auto& [key, value] : entries) scrubbed[scrub(key)] = scrub(value);
        entries = std::move(scrubbed);
    };
    scrubMap(event.Tags);
    scrubMap(event.Extra);
    for (Breadcrumb& crumb : event.Breadcrumbs) {
        if (crumb.Message) crumb.Message = scrub(*crumb.Message);
        if (crumb.Data) {
            for (auto& [key, value] : *crumb.Data) {
                if (value) value = scrub(*value);
            }
        }
    }
    return event;
}

Breadcrumb CrashReporting::Scrub(const Breadcrumb& crumb) {
    const std::string home = ReportScrubber::HomeFolder();
    Breadcrumb scrubbed;
    // A missing message becomes an empty string and a missing type becomes "default", so those two
    // fields are set in the result. Missing data stays missing, but a null value inside the data
    // turns into an empty string.
    scrubbed.Message = crumb.Message ? ReportScrubber::Scrub(*crumb.Message, home) : std::string();
    scrubbed.Type = crumb.Type.value_or("default");
    if (crumb.Data) {
        scrubbed.Data.emplace();
        for (const auto& [key, value] : *crumb.Data) {
            (*scrubbed.Data)[key] = value ? ReportScrubber::Scrub(*value, home) : std::string();
        }
    }
    scrubbed.Category = crumb.Category;
    scrubbed.Level = crumb.Level;
    // The hook runs as the breadcrumb is added, so the time of adding replaces whatever timestamp
    // the caller had set.
    scrubbed.Timestamp = std::chrono::system_clock::now();
    return scrubbed;
}

void CrashReporting::OnUnhandledException(std::exception_ptr error) {
    // The first caller carries on and makes the report. A later one sleeps 3 s (2 + 1), longer
    // than the 2 s flush below, so that it does not end the process while the report is leaving.
    static std::atomic<bool> leaving{false};
    if (leaving.exchange(true)) {
        // Another thread is already on the unhandled path; give it the time to finish.
        std::this_thread::sleep_for(flushLimit + std::chrono::seconds(1));
        std::_Exit(1);
    }
    const auto& client = Client();
    if (error) {
        // Rethrowing is the standard way to get at the object behind an exception_ptr.
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            {
                CrashReportSink::BreadcrumbsOnly captureBelow;
                Services().Log.Critical(e, "Unhandled exception — the app is closing");
            }
            if (client->IsRunning()) {
                client->CaptureException(e, false, unhandledMechanism);
                client->EndSession("crashed");
            }
        } catch (...) {
            // Not an exception object: nothing to log or report, but the process still ends.
        }
    }
    // _Exit runs no exit hooks and no static destructors, so the Close registered in Start will
    // not happen on this path. This flush is the wait for the report instead.
    client->Flush(flushLimit);
    std::_Exit(1);
}

void CrashReporting::OnUnobservedTaskException(std::exception_ptr error) {
    if (!error) {
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        // No capture call here: the log's crash-report sink already makes an event of an error
        // entry, and a second capture would report it twice.
        Services().Log.Error(e, "Unobserved task exception");
    } catch (...) {
        Services().Log.Error("Unobserved task exception");
    }
}

const std::shared_ptr<CrashReportClient>& CrashReporting::Client() {
    // Allocated and never freed, so the exit hook and the terminate handler can still use the
    // client while other statics are being destroyed.
    static const auto* client = new std::shared_ptr<CrashReportClient>(std::make_shared<CrashReportClient>());
    return *client;
}

std::string CrashReporting::ReleaseName(const std::string& appVersion) { return "tavlin-desktop@" + appVersion; }

std::string CrashReporting::EnvironmentName(const std::string& apiBase) {
    std::string lower = apiBase;
    // The comparison ignores case: "LocalHost:5000" gives "development", and an empty base gives
    // "production". The unsigned char parameter matters because tolower is undefined for negative
    // values.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.find("localhost") != std::string::npos ? "development" : "production";
}

}  // namespace tavlin
