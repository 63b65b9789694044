/*
 * Turns events, exceptions and session updates into envelopes, stores each in a cache folder and
 * sends them from one worker thread. Captured events take on the shared scope, such as user, tags
 * and breadcrumbs, before their file is queued. The worker deletes files the service accepted or
 * refused; the others stay on disk for a later Start to queue. The mutex guards scope, session and
 * queue, and is released while sending. Start has to come first, since captures are ignored until
 * then; Close ends the session, flushes and joins the worker.
 */
#include "desktop/crash/CrashReportClient.h"

#include <QUuid>

#include <cstdio>
#include <typeinfo>
#include <utility>

#include "desktop/crash/Envelope.h"
#include "desktop/crash/FatalSignalHandler.h"
#include "desktop/crash/HttpsEnvelopeTransport.h"
#include "desktop/logging/ExceptionText.h"

namespace tavlin {

namespace {

// 4096 becomes 0x1000. A 64-bit value takes at most 19 characters with prefix and terminator, so
// the buffer is large enough.
std::string HexAddress(unsigned long long address) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", address);
    return text;
}

}  // namespace

CrashReportClient::CrashReportClient(Logger logger) : logger_(std::move(logger)) {}

// With a timeout of 0 nothing waits for the queue to drain; stored envelopes remain in the cache.
CrashReportClient::~CrashReportClient() { Close(std::chrono::milliseconds(0)); }

void CrashReportClient::SetLogger(Logger logger) {
    std::lock_guard lock(mutex_);
    logger_ = std::move(logger);
}

bool CrashReportClient::Start(CrashReportOptions options) {
    std::unique_lock lock(mutex_);
    if (running_) {
        return true;
    }
    auto dsn = Dsn::Parse(options.Dsn);
    if (!dsn) {
        const Logger logger = logger_;
        // The logger is copied and called without the mutex, so logging doesn't hold up other
        // callers.
        lock.unlock();
        logger.Warning("CrashReporting: the crash-report address is not a valid https DSN; crash reports stay off");
        return false;
    }
    options_ = std::move(options);
    dsn_ = std::move(dsn);
    cache_ = std::make_unique<ReportCache>(options_.CacheDir, options_.MaxCachedEnvelopes);
    transport_ = options_.Transport ? options_.Transport : std::make_shared<HttpsEnvelopeTransport>();
    // Each start begins with an empty scope, so user, tags and extras have to be set after it.
    scope_ = CrashScope{};
    const auto now = std::chrono::system_clock::now();
    session_ = CrashSession{QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(),
                            std::nullopt,
                            true,
                            now,
                            now,
                            "ok",
                            0,
                            options_.Release,
                            options_.Environment};
    stop_ = false;
    // Set before the snapshot below, as PublishSnapshotLocked does nothing while the client isn't
    // running.
    running_ = true;

    TakeFatalSignalReports();
    for (const auto& file : cache_->Pending()) {
        queue_.push_back(file);
    }
    // Comes after the loop over Pending because QueueEnvelope both stores and queues; stored
    // earlier, the file would be queued twice.
    QueueEnvelope(Envelope::ForSession(*session_, dsn_->Text));
    // Only the first envelope of a session announces it as new; the closing one is an update.
    session_->Init = false;
    if (options_.HandleFatalSignals) {
        FatalSignalHandler::Install(options_.CacheDir);
        PublishSnapshotLocked();
    }
    Diagnostic("started for " + options_.Release + " (" + options_.Environment + "), sending to " + dsn_->IngestUrl +
               ", " + std::to_string(queue_.size()) + " envelope(s) waiting");
    // Set before the thread exists, because the worker takes it later without holding the mutex.
    afterFirstDelivery_ = options_.AfterFirstDelivery;
    worker_ = std::thread(&CrashReportClient::Worker, this);
    return true;
}

void CrashReportClient::Close(std::chrono::milliseconds flushTimeout) {
    {
        std::lock_guard lock(mutex_);
        if (!running_) {
            return;
        }
    }
    // Must happen while running_ is still true, or the closing envelope would not be written. If
    // the session has already ended, this does nothing and the earlier status stands.
    EndSession("exited");
    Flush(flushTimeout);
    {
        std::lock_guard lock(mutex_);
        running_ = false;
        stop_ = true;
        // Forgets only the queue entries; their files stay in the cache.
        queue_.clear();
        if (options_.HandleFatalSignals) {
            FatalSignalHandler::Uninstall();
        }
    }
    queueChanged_.notify_all();
    // Joined without the mutex, since the worker has to lock it again after a send before it can
    // see stop_.
    if (worker_.joinable()) {
        worker_.join();
    }
    Diagnostic("stopped");
}

bool CrashReportClient::IsRunning() const {
    std::lock_guard lock(mutex_);
    return running_;
}

std::string CrashReportClient::CaptureEvent(CrashEvent event) {
    std::lock_guard lock(mutex_);
    if (!running_) {
        return {};
    }
    if (event.EventId.empty()) {
        event.EventId = Envelope::NewId();
    }
    if (event.Timestamp == std::chrono::system_clock::time_point{}) {
        event.Timestamp = std::chrono::system_clock::now();
    }
    // Release, environment, user and breadcrumbs replace whatever the event carried, unlike tags
    // and extras, where only missing keys are filled in.
    event.Release = options_.Release;
    event.Environment = options_.Environment;
    event.UserId = scope_.UserId;
    for (const auto& [key, value] : scope_.Tags) {
        event.Tags.emplace(key, value);  // the event's own values win
    }
    for (const auto& [key, value] : scope_.Extra) {
        event.Extra.emplace(key, value);
    }
    event.Breadcrumbs.assign(scope_.Breadcrumbs.begin(), scope_.Breadcrumbs.end());
    // Relies on the order of the enum: Error and Fatal count. Published at once, so that a crash
    // right afterwards reports the new number.
    if (session_ && event.Level >= CrashLevel::Error) {
        ++session_->Errors;
        PublishSnapshotLocked();
    }
    // The hook runs with the mutex held and delays other callers, so it should be quick.
    if (options_.BeforeSend) {
        event = options_.BeforeSend(std::move(event));
    }
    // Read after the hook, which may have replaced the event, so that the returned id is the one
    // in the envelope.
    const std::string id = event.EventId;
    QueueEnvelope(Envelope::ForEvent(event, std::nullopt, dsn_->Text));
    Diagnostic("captured event " + id);
    return id;
}

std::string CrashReportClient::CaptureException(const std::exception& error, bool handled, const std::string& mechanism,
                                                CrashLevel level) {
    CrashEvent event;
    // An unhandled exception is Fatal whatever level was passed.
    event.Level = handled ? level : CrashLevel::Fatal;
    event.Exceptions.push_back(
        CrashException{DemangledTypeName(typeid(error).name()), error.what(), mechanism, handled, std::nullopt});
    return CaptureEvent(std::move(event));
}

void CrashReportClient::AddBreadcrumb(Breadcrumb crumb) {
    std::lock_guard lock(mutex_);
    if (!running_) {
        return;
    }
    if (crumb.Timestamp == std::chrono::system_clock::time_point{}) {
        crumb.Timestamp = std::chrono::system_clock::now();
    }
    if (options_.BeforeBreadcrumb) {
        crumb = options_.BeforeBreadcrumb(crumb);
    }
    scope_.Breadcrumbs.push_back(std::move(crumb));
    // The oldest go first: with a limit of 100, the 101st breadcrumb pushes out the first. A limit
    // of 0 keeps none.
    while (scope_.Breadcrumbs.size() > options_.MaxBreadcrumbs) {
        scope_.Breadcrumbs.pop_front();
    }
    PublishSnapshotLocked();
}

void CrashReportClient::SetUser(std::optional<std::string> userId) {
    std::lock_guard lock(mutex_);
    scope_.UserId = std::move(userId);
    if (session_) {
        // The session keeps its own copy of the user, which goes into its closing envelope.
        session_->DistinctId = scope_.UserId;
    }
    PublishSnapshotLocked();
}

void CrashReportClient::SetTag(const std::string& key, const std::string& value) {
    std::lock_guard lock(mutex_);
    scope_.Tags[key] = value;
    PublishSnapshotLocked();
}

void CrashReportClient::SetExtra(const std::string& key, const std::string& value) {
    std::lock_guard lock(mutex_);
    scope_.Extra[key] = value;
    PublishSnapshotLocked();
}

void CrashReportClient::EndSession(const std::string& status) {
    std::lock_guard lock(mutex_);
    if (!running_ || !session_) {
        return;
    }
    session_->Status = status;
    session_->Timestamp = std::chrono::system_clock::now();
    if (status == "crashed") {
        // A crashed session has at least one error: 0 becomes 1, while 3 stays 3.
        session_->Errors = std::max(session_->Errors, 1);
    }
    QueueEnvelope(Envelope::ForSession(*session_, dsn_->Text));
    Diagnostic("session " + session_->Sid + " ended: " + status);
    // From here on events no longer count towards a session and no new snapshots are published.
    session_.reset();
}

bool CrashReportClient::Flush(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // An empty queue isn't enough, as the worker removes a file before sending it. True means that
    // nothing is waiting, not that everything arrived: failed sends leave the queue too.
    const bool drained = queueChanged_.wait_for(lock, timeout, [&] { return queue_.empty() && !sending_; });
    if (!drained) {
        Diagnostic("flush gave up after " + std::to_string(timeout.count()) + " ms; " + std::to_string(queue_.size()) +
                   " envelope(s) stay in the cache");
    }
    return drained;
}

void CrashReportClient::Worker() {
    std::unique_lock lock(mutex_);
    for (;;) {
        queueChanged_.wait(lock, [&] { return stop_.load() || !queue_.empty(); });
        // Stopping wins over a filled queue; what is left remains on disk.
        if (stop_) {
            return;
        }
        const auto file = queue_.front();
        queue_.pop_front();
        sending_ = true;
        // Everything the send needs is copied under the mutex, as captures and setters may run
        // during the network call.
        const auto transport = transport_;
        const EnvelopeRequest request{dsn_->IngestUrl, dsn_->AuthHeader(), {}};
        const auto timeout = options_.SendTimeout;
        lock.unlock();

        const auto body = ReportCache::Read(file);
        // A file that can't be read is skipped without a send.
        if (body) {
            EnvelopeRequest withBody = request;
            withBody.Body = *body;
            const std::string id = Envelope::EventIdOf(*body);
            const std::string name = id.empty() ? file.filename().string() : id;
            switch (transport->Send(withBody, timeout, stop_)) {
                case SendOutcome::Sent:
                    ReportCache::Remove(file);
                    Diagnostic("sent envelope " + name);
                    break;
                case SendOutcome::Rejected:
                    ReportCache::Remove(file);
                    Diagnostic("the service refused envelope " + name + "; dropped");
                    break;
                // Not queued again, so an unreachable service can't keep the worker busy with the
                // same file.
                case SendOutcome::Failed:
                    Diagnostic("couldn't send envelope " + name + "; it stays in the cache for a later run");
                    break;
            }
        }

        // The exchange makes the callback run once, after the first file taken from the queue,
        // whatever the outcome of its send. Flush still waits meanwhile, as sending_ is true.
        if (const auto afterFirst = std::exchange(afterFirstDelivery_, nullptr)) {
            afterFirst();
        }
        lock.lock();
        sending_ = false;
        queueChanged_.notify_all();
    }
}

void CrashReportClient::Enqueue(const std::filesystem::path& file) {
    queue_.push_back(file);
    // The worker and Flush wait on the same condition, so waking just one could miss the worker.
    queueChanged_.notify_all();
}

// Call with the mutex held. The envelope reaches the disk before the queue, so it outlives the
// process; one that can't be stored is not sent.
void CrashReportClient::QueueEnvelope(const std::string& envelope) {
    if (const auto file = cache_->Store(envelope)) {
        Enqueue(*file);
    } else {
        Diagnostic("couldn't write to the cache folder " + cache_->Folder().string());
    }
}

void CrashReportClient::TakeFatalSignalReports() {
    for (auto& report : FatalSignalHandler::PendingReports(options_.CacheDir)) {
        // No signal was recorded, so there is no crash to report and the file is just removed.
        if (report.Signal == 0) {
            ReportCache::Remove(report.File);
            continue;
        }
        auto restored = Envelope::FromScopeSnapshot(report.Snapshot);
        // Without a readable snapshot the report still goes out, with the signal and address but
        // no scope.
        CrashEvent event = restored ? std::move(restored->Event) : CrashEvent{};
        if (event.Release.empty()) {
            event.Release = options_.Release;
            event.Environment = options_.Environment;
        }
        event.EventId = Envelope::NewId();
        event.Timestamp = report.Time;
        event.Level = CrashLevel::Fatal;
        CrashException exception;
        exception.Type = FatalSignalHandler::SignalName(report.Signal);
        exception.Value = std::string(FatalSignalHandler::SignalDescription(report.Signal)) + " at address " +
                          HexAddress(report.Address);
        exception.Mechanism = "signalhandler";
        exception.Handled = false;
        exception.Signal = report.Signal;
        event.Exceptions.push_back(std::move(exception));
        if (options_.BeforeSend) {
            event = options_.BeforeSend(std::move(event));
        }
        std::optional<CrashSession> session;
        // The crashed run couldn't close its own session, so its last known state is closed here
        // and travels with the event.
        if (restored && restored->Session && !restored->Session->Sid.empty()) {
            session = restored->Session;
            session->Init = false;
            session->Status = "crashed";
            session->Errors += 1;
            session->Timestamp = report.Time;
        }
        // Start queues everything in the cache right after this, the new envelope included.
        if (!cache_->Store(Envelope::ForEvent(event, session, dsn_->Text))) {
            Diagnostic("couldn't write to the cache folder " + cache_->Folder().string());
            continue;
        }
        // Removed only after the envelope is stored; a failed write leaves the report for the next
        // start.
        ReportCache::Remove(report.File);
        Diagnostic("found the report of a crash (" + std::string(FatalSignalHandler::SignalName(report.Signal)) +
                   ") of an earlier run");
    }
}

// Call with the mutex held. The snapshot is prepared ahead of time because a signal handler can't
// safely allocate memory or take locks, so each change of scope has to end here.
void CrashReportClient::PublishSnapshotLocked() {
    if (running_ && options_.HandleFatalSignals && session_) {
        FatalSignalHandler::PublishSnapshot(Envelope::ScopeSnapshot(scope_, *session_));
    }
}

void CrashReportClient::Diagnostic(const std::string& text) const {
    // Goes to stderr rather than to logger_, and only in debug mode.
    if (options_.Debug) {
        std::fprintf(stderr, "Tavlin crash reports: %s\n", text.c_str());
    }
}

}  // namespace tavlin
