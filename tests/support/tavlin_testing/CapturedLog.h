#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client_core/logging/Logger.h"

namespace tavlin::testing {

// A log sink that keeps every event, at every level, for tests to inspect.
class CapturedLog : public ILogSink {
public:
    bool IsEnabled(LogLevel) const override { return true; }
    void Emit(const LogEvent& event) override {
        std::lock_guard lock(mutex_);
        events_.push_back(event);
    }

    std::vector<LogEvent> Events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    // Events at the level whose rendered message contains the text.
    std::size_t Count(LogLevel level, const std::string& text) const {
        std::lock_guard lock(mutex_);
        return static_cast<std::size_t>(std::count_if(events_.begin(), events_.end(), [&](const LogEvent& e) {
            return e.Level == level && e.RenderMessage().find(text) != std::string::npos;
        }));
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        events_.clear();
    }

    static std::pair<std::shared_ptr<CapturedLog>, Logger> Make(std::string category) {
        auto sink = std::make_shared<CapturedLog>();
        return {sink, Logger(sink, std::move(category))};
    }

private:
    mutable std::mutex mutex_;
    std::vector<LogEvent> events_;
};

}  // namespace tavlin::testing
