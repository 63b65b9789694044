#pragma once

#include <memory>

#include "client_core/logging/LogEvent.h"

namespace spdlog {
class logger;
}

namespace tavlin {

// The console side of the log: level, category and message of every entry from information up,
// on standard output.
class ConsoleLogSink final : public ILogSink {
public:
    ConsoleLogSink();
    ~ConsoleLogSink() override;

    bool IsEnabled(LogLevel level) const override;
    void Emit(const LogEvent& event) override;

private:
    std::shared_ptr<spdlog::logger> logger_;
};

}  // namespace tavlin
