#pragma once

#include <filesystem>
#include <memory>

#include "client_core/logging/LogEvent.h"

namespace tavlin {

// The program's log as the composition root registers it (start-up step 2, inside
// CrashReporting::Install): the console and the structured file logger, whose entries also feed
// the crash-report client.
class LogSetup {
public:
    // The structured logger over the daily files in `logsDir`, forwarding to CrashReporting's client.
    static std::shared_ptr<ILogSink> CreateFileLogger(const std::filesystem::path& logsDir);
    // The whole pipeline: console, then the file logger of CreateFileLogger.
    static std::shared_ptr<ILogSink> CreatePipeline(const std::filesystem::path& logsDir);
};

}  // namespace tavlin
