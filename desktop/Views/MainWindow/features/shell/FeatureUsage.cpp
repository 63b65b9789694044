/*
 * Sends feature reports to the server as detached tasks: a report is dropped when nobody is signed
 * in or no client can be had, otherwise a coroutine that owns the client carries it.
 */
#include "desktop/Views/MainWindow/features/shell/FeatureUsage.h"

#include "client_core/api/ITavlinApiService.h"
#include "client_core/async/FireAndForget.h"
#include "client_core/auth/IAuthSession.h"

namespace tavlin {

FeatureUsage::FeatureUsage(IAuthSession& session, ApiSource api) : session_(session), api_(std::move(api)) {}

std::optional<std::string> FeatureUsage::FeatureUsageKey(int kind) {
    switch (kind) {
        case 0: return "optimization";
        case 1: return "walkforward";
        case 2: return "conditionsearch";
        case 3:
        case 4: return "compare";
        case 5: return "portfolio";
        case 6: return "discovery";
        default: return std::nullopt;
    }
}

void FeatureUsage::ReportFeatureUsed(const std::string& name) {
    if (!session_.IsSignedIn()) return;
    // The source is asked at each report, so a report goes through whichever client it gives at
    // that moment; an empty source counts as no client.
    std::shared_ptr<ITavlinApiService> api = api_ ? api_() : nullptr;
    if (!api) return;
    // The client stays alive for the report's whole way: the task holds it.
    FireAndForget([](std::shared_ptr<ITavlinApiService> client, std::string feature) -> QCoro::Task<> {
        auto report = client->ReportFeatureUsedAsync(std::move(feature));
        co_await report;
    }(std::move(api), name));
}

}  // namespace tavlin
