#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "client_core/logging/LogEvent.h"

namespace spdlog {
class logger;
}

namespace tavlin {

class RollingFileSink;

struct FileLoggerOptions {
    // The application's log folder.
    std::filesystem::path Folder;
    // Tests drive the calendar through it; the system clock otherwise.
    std::function<std::chrono::system_clock::time_point()> Clock;
    // Receives every entry the logger passes (the crash-report sink); may be empty.
    std::shared_ptr<ILogSink> CrashSink;
    std::uint64_t FileSizeLimit = 10'485'760;
    std::size_t RetainedFileCount = 7;
};

// The structured logger behind the log file: information and above, written to the daily rolling
// files in the entry format
//   2026-03-01 14:05:09.120 +01:00 [INF] message
// (the exception, when there is one, on the lines after the message), then handed to the crash
// sink. The category is not written to the file.
class FileLogger final : public ILogSink {
public:
    static std::shared_ptr<FileLogger> Create(FileLoggerOptions options);
    ~FileLogger() override;

    bool IsEnabled(LogLevel level) const override;
    void Emit(const LogEvent& event) override;

private:
    explicit FileLogger(FileLoggerOptions options);

    FileLoggerOptions options_;
    std::shared_ptr<RollingFileSink> fileSink_;
    std::shared_ptr<spdlog::logger> logger_;
};

}  // namespace tavlin
