#pragma once

#include <memory>
#include <vector>

#include "client_core/logging/LogEvent.h"

namespace tavlin {

// The program's log: what every Logger of the client services and the window writes to. It passes
// information and above to each of its providers (the console and the structured file logger),
// so debug and trace entries are dropped everywhere.
class LogPipeline final : public ILogSink {
public:
    explicit LogPipeline(std::vector<std::shared_ptr<ILogSink>> providers);

    bool IsEnabled(LogLevel level) const override;
    void Emit(const LogEvent& event) override;

private:
    std::vector<std::shared_ptr<ILogSink>> providers_;
};

}  // namespace tavlin
