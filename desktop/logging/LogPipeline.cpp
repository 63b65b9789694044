/*
 * Fans each log entry of information level or above out to a fixed list of sinks, in list order.
 */
#include "desktop/logging/LogPipeline.h"

namespace tavlin {

LogPipeline::LogPipeline(std::vector<std::shared_ptr<ILogSink>> providers) : providers_(std::move(providers)) {}

bool LogPipeline::IsEnabled(LogLevel level) const { return level >= LogLevel::Information; }

void LogPipeline::Emit(const LogEvent& event) {
    if (!IsEnabled(event.Level)) {
        return;
    }
    for (const auto& provider : providers_) {
        // Null providers are skipped, and a provider may be stricter than the pipeline.
        if (provider && provider->IsEnabled(event.Level)) {
            provider->Emit(event);
        }
    }
}

}  // namespace tavlin
