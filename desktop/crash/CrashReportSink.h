#pragma once

#include <memory>

#include "client_core/logging/LogEvent.h"

namespace tavlin {

class CrashReportClient;

// Log entries into crash reports: error and above become events (template, filled-in message,
// properties as extra data, the exception), information and above become breadcrumbs. It never
// starts the client; while the client is stopped it forwards nothing.
class CrashReportSink final : public ILogSink {
public:
    explicit CrashReportSink(std::shared_ptr<CrashReportClient> client);

    bool IsEnabled(LogLevel level) const override;
    void Emit(const LogEvent& event) override;

    // While one lives on a thread, that thread's entries become breadcrumbs only: the unhandled
    // path logs its exception and then captures it itself, and the report must not arrive twice.
    class BreadcrumbsOnly {
    public:
        BreadcrumbsOnly();
        ~BreadcrumbsOnly();
        BreadcrumbsOnly(const BreadcrumbsOnly&) = delete;
        BreadcrumbsOnly& operator=(const BreadcrumbsOnly&) = delete;
    };

private:
    void Forward(const LogEvent& event);

    std::shared_ptr<CrashReportClient> client_;
};

}  // namespace tavlin
