#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "client_core/logging/Logger.h"
#include "desktop/crash/CrashEvent.h"
#include "desktop/crash/CrashScope.h"
#include "desktop/crash/CrashSession.h"
#include "desktop/crash/Dsn.h"
#include "desktop/crash/EnvelopeTransport.h"
#include "desktop/crash/ReportCache.h"

namespace tavlin {

struct CrashReportOptions {
    std::string Dsn;
    std::string Release;
    std::string Environment;
    // Reports wait here until sent; fatal-signal reports are written here too.
    std::filesystem::path CacheDir;
    std::size_t MaxBreadcrumbs = 100;
    std::size_t MaxCachedEnvelopes = 30;
    // The client's own diagnostic output on stderr.
    bool Debug = false;
    // Run on every event before it is stored and sent, and on every breadcrumb as it is added.
    std::function<CrashEvent(CrashEvent)> BeforeSend;
    std::function<Breadcrumb(const Breadcrumb&)> BeforeBreadcrumb;
    // How envelopes leave; HTTPS with the system's certificates when empty.
    std::shared_ptr<IEnvelopeTransport> Transport;
    // The longest one delivery may take on the sending thread.
    std::chrono::milliseconds SendTimeout{10000};
    // Handle SIGSEGV and the other fatal signals while running.
    bool HandleFatalSignals = true;
    // Called on the sending thread once the first delivery of a start has been tried, when the
    // network layer's process-wide state exists.
    std::function<void()> AfterFirstDelivery;
};

// The program's crash-report client. One scope for the whole process, shared by every thread;
// a session per run; every report written to the cache first and sent from a thread of its own,
// so capturing never waits for the network. Thread-safe.
class CrashReportClient {
public:
    explicit CrashReportClient(Logger logger = {});
    ~CrashReportClient();
    CrashReportClient(const CrashReportClient&) = delete;
    CrashReportClient& operator=(const CrashReportClient&) = delete;

    void SetLogger(Logger logger);

    // Starts the client: opens a session, queues what earlier runs left in the cache (fatal-signal
    // reports included) and installs the fatal-signal handlers. A DSN that is not an https address
    // of the service leaves the client stopped and logs one warning. Returns whether it runs.
    bool Start(CrashReportOptions options);
    // Ends the session as exited, waits up to `flushTimeout` for the queue and stops. Envelopes
    // not sent by then stay in the cache.
    void Close(std::chrono::milliseconds flushTimeout = std::chrono::seconds(2));
    bool IsRunning() const;

    // Adds the scope and stores the event for sending; returns its id, empty while not running.
    std::string CaptureEvent(CrashEvent event);
    std::string CaptureException(const std::exception& error, bool handled, const std::string& mechanism,
                                 CrashLevel level = CrashLevel::Error);
    void AddBreadcrumb(Breadcrumb crumb);
    void SetUser(std::optional<std::string> userId);
    void SetTag(const std::string& key, const std::string& value);
    void SetExtra(const std::string& key, const std::string& value);
    // Ends the running session with the status ("crashed" on the unhandled path) and queues it.
    void EndSession(const std::string& status);
    // Waits until everything queued has been delivered or given up; false on time-out.
    bool Flush(std::chrono::milliseconds timeout);

private:
    void Worker();
    void Enqueue(const std::filesystem::path& file);
    void QueueEnvelope(const std::string& envelope);
    void TakeFatalSignalReports();
    void PublishSnapshotLocked();
    void Diagnostic(const std::string& text) const;

    Logger logger_;
    mutable std::mutex mutex_;
    std::condition_variable queueChanged_;
    bool running_ = false;
    CrashReportOptions options_;
    std::optional<Dsn> dsn_;
    std::unique_ptr<ReportCache> cache_;
    std::shared_ptr<IEnvelopeTransport> transport_;
    CrashScope scope_;
    std::optional<CrashSession> session_;
    std::deque<std::filesystem::path> queue_;
    bool sending_ = false;
    std::atomic<bool> stop_{false};
    // Only the worker touches it once it runs.
    std::function<void()> afterFirstDelivery_;
    std::thread worker_;
};

}  // namespace tavlin
