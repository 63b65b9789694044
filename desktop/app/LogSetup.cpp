/*
 * Builds the program's log sinks: a pipeline over a console sink and a file logger, where the file
 * logger also carries a crash sink.
 */
#include "desktop/app/LogSetup.h"

#include "desktop/crash/CrashReportSink.h"
#include "desktop/crash/CrashReporting.h"
#include "desktop/logging/ConsoleLogSink.h"
#include "desktop/logging/FileLogger.h"
#include "desktop/logging/LogPipeline.h"

namespace tavlin {

std::shared_ptr<ILogSink> LogSetup::CreateFileLogger(const std::filesystem::path& logsDir) {
    FileLoggerOptions options;
    options.Folder = logsDir;
    // The sink is made from what Client() gives at this moment, once for each logger created.
    options.CrashSink = std::make_shared<CrashReportSink>(CrashReporting::Client());
    return FileLogger::Create(std::move(options));
}

std::shared_ptr<ILogSink> LogSetup::CreatePipeline(const std::filesystem::path& logsDir) {
    return std::make_shared<LogPipeline>(
        std::vector<std::shared_ptr<ILogSink>>{std::make_shared<ConsoleLogSink>(), CreateFileLogger(logsDir)});
}

}  // namespace tavlin
