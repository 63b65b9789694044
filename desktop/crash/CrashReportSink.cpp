/*
 * Turns log entries into crash-report material. Emit drops entries below Information and entries
 * that arrive without a running client, and hands the rest to Forward. Forward captures an event
 * for Error and above, then adds a breadcrumb whether or not there was an event. A per-thread
 * counter, raised by BreadcrumbsOnly objects, switches the event part off.
 */
#include "desktop/crash/CrashReportSink.h"

#include <atomic>
#include <cstdio>
#include <exception>

#include "desktop/crash/CrashReportClient.h"
#include "desktop/logging/ExceptionText.h"

namespace tavlin {

namespace {

// A counter rather than a flag, so that guards can nest: two of them raise it to 2, and events
// resume when both are gone and it is back at 0. Being thread_local, it does not affect entries
// from other threads.
thread_local int breadcrumbsOnlyDepth = 0;

CrashLevel ToCrashLevel(LogLevel level) {
    switch (level) {
        case LogLevel::Verbose:
        case LogLevel::Debug: return CrashLevel::Debug;
        case LogLevel::Information: return CrashLevel::Info;
        case LogLevel::Warning: return CrashLevel::Warning;
        case LogLevel::Error: return CrashLevel::Error;
        case LogLevel::Critical: return CrashLevel::Fatal;
    }
    return CrashLevel::Info;
}

}  // namespace

CrashReportSink::BreadcrumbsOnly::BreadcrumbsOnly() { ++breadcrumbsOnlyDepth; }
CrashReportSink::BreadcrumbsOnly::~BreadcrumbsOnly() { --breadcrumbsOnlyDepth; }

CrashReportSink::CrashReportSink(std::shared_ptr<CrashReportClient> client) : client_(std::move(client)) {}

bool CrashReportSink::IsEnabled(LogLevel level) const { return level >= LogLevel::Information; }

void CrashReportSink::Emit(const LogEvent& event) {
    if (!IsEnabled(event.Level) || !client_ || !client_->IsRunning()) {
        return;
    }
    // Logging never fails the code that logs; a report that cannot be made is lost, said once.
    try {
        Forward(event);
    } catch (const std::exception& error) {
        static std::atomic<bool> reported{false};
        // exchange returns the old value, so the first failure in the process prints and later
        // ones stay silent, even when two threads fail at once.
        if (!reported.exchange(true)) {
            std::fprintf(stderr, "Tavlin: a log entry could not become a crash report (%s)\n", error.what());
        }
    }
}

void CrashReportSink::Forward(const LogEvent& event) {
    const std::string message = event.RenderMessage();
    if (event.Level >= LogLevel::Error && breadcrumbsOnlyDepth == 0) {
        CrashEvent report;
        report.Level = ToCrashLevel(event.Level);
        report.Logger = event.Category;
        // The template is the same text for each occurrence of a log statement; the values that
        // vary go into Formatted and Extra.
        report.Message = event.Template;
        report.Formatted = message;
        for (const auto& property : event.Properties) {
            report.Extra[property.Name] = property.Value;
        }
        if (!event.ExceptionType.empty() || !event.ExceptionMessage.empty()) {
            report.Exceptions.push_back(CrashException{DemangledTypeName(event.ExceptionType), event.ExceptionMessage,
                                                       "generic", true, std::nullopt});
        }
        client_->CaptureEvent(std::move(report));
    }
    // Added after the event, so that it is in the trail of the next report rather than its own.
    Breadcrumb crumb;
    crumb.Message = message;
    crumb.Category = event.Category;
    crumb.Level = ToCrashLevel(event.Level);
    client_->AddBreadcrumb(std::move(crumb));
}

}  // namespace tavlin
