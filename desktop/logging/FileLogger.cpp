/*
 * Formats log entries and writes them through a spdlog logger to a rolling file sink, then offers
 * them to an optional crash sink. The constructor builds the chain of file sink, formatter and
 * logger once, and Emit sends every accepted entry down it. The entry's time comes from the
 * configured clock and decides both the printed time stamp and the day's file.
 */
#include "desktop/logging/FileLogger.h"

#include <ctime>

#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>

#include "desktop/logging/ExceptionText.h"
#include "desktop/logging/RollingFileSink.h"

namespace tavlin {

namespace {

spdlog::level::level_enum ToSpdlog(LogLevel level) {
    switch (level) {
        case LogLevel::Verbose: return spdlog::level::trace;
        case LogLevel::Debug: return spdlog::level::debug;
        case LogLevel::Information: return spdlog::level::info;
        case LogLevel::Warning: return spdlog::level::warn;
        case LogLevel::Error: return spdlog::level::err;
        case LogLevel::Critical: return spdlog::level::critical;
    }
    return spdlog::level::info;
}

class LevelCodeFlag final : public spdlog::custom_flag_formatter {
public:
    void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
        // The index is spdlog's level number, from trace at 0 to off at 6. Anything beyond the
        // table is written as INF.
        static constexpr const char* codes[] = {"VRB", "DBG", "INF", "WRN", "ERR", "FTL", "FTL"};
        const auto index = static_cast<std::size_t>(msg.level);
        const std::string_view code = codes[index < std::size(codes) ? index : 2];
        dest.append(code.data(), code.data() + code.size());
    }
    std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<LevelCodeFlag>(); }
};

// The UTC offset of each entry's own local time as +hh:mm. spdlog's %z keeps its offset for ten
// seconds, which is wrong for the first entries after a change to or from summer time.
class UtcOffsetFlag final : public spdlog::custom_flag_formatter {
public:
    void format(const spdlog::details::log_msg&, const std::tm& local, spdlog::memory_buf_t& dest) override {
        // The offset is split into digits by hand. For 19800 seconds, minutes is 330, which gives
        // 0 and 5 for the hours, 3 and 0 for the minutes, and so +05:30. The sign is taken first,
        // since the digit arithmetic needs a positive number.
        long minutes = local.tm_gmtoff / 60;
        dest.push_back(minutes < 0 ? '-' : '+');
        minutes = minutes < 0 ? -minutes : minutes;
        const char text[] = {static_cast<char>('0' + minutes / 600), static_cast<char>('0' + minutes / 60 % 10), ':',
                             static_cast<char>('0' + minutes % 60 / 10), static_cast<char>('0' + minutes % 10)};
        dest.append(text, text + sizeof text);
    }
    std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<UtcOffsetFlag>(); }
};

}  // namespace

FileLogger::FileLogger(FileLoggerOptions options) : options_(std::move(options)) {
    if (!options_.Clock) {
        options_.Clock = [] { return std::chrono::system_clock::now(); };
    }
    fileSink_ = std::make_shared<RollingFileSink>(
        RollingFileOptions{options_.Folder, "tavlin-", options_.FileSizeLimit, options_.RetainedFileCount});
    auto formatter = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::local, "\n");
    // Both flags must be registered before set_pattern, which compiles the pattern and looks up
    // '*' and '&' at that moment.
    formatter->add_flag<LevelCodeFlag>('*');
    formatter->add_flag<UtcOffsetFlag>('&');
    formatter->set_pattern("%Y-%m-%d %H:%M:%S.%e %& [%*] %v");
    fileSink_->set_formatter(std::move(formatter));
    logger_ = std::make_shared<spdlog::logger>("tavlin", fileSink_);
    logger_->set_level(spdlog::level::info);
    logger_->flush_on(spdlog::level::trace);
}

FileLogger::~FileLogger() = default;

std::shared_ptr<FileLogger> FileLogger::Create(FileLoggerOptions options) {
    // The constructor is private, so make_shared can't reach it.
    return std::shared_ptr<FileLogger>(new FileLogger(std::move(options)));
}

bool FileLogger::IsEnabled(LogLevel level) const { return level >= LogLevel::Information; }

void FileLogger::Emit(const LogEvent& event) {
    if (!IsEnabled(event.Level)) {
        return;
    }
    std::string text = event.RenderMessage();
    const std::string exception = ExceptionText(event);
    if (!exception.empty()) {
        text += '\n';
        text += exception;
    }
    // The time is passed explicitly so that a replaced clock also drives the date by which the
    // file sink rolls.
    logger_->log(options_.Clock(), spdlog::source_loc{}, ToSpdlog(event.Level), text);
    // The crash sink gets the original event, not the rendered text, and applies its own level
    // check as well.
    if (options_.CrashSink && options_.CrashSink->IsEnabled(event.Level)) {
        options_.CrashSink->Emit(event);
    }
}

}  // namespace tavlin
