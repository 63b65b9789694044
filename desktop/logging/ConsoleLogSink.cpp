/*
 * Writes log entries to standard output through a spdlog colour sink. Emit drops entries below
 * information, renders the message, appends any exception text on a new line and gives the result
 * to the sinks held by the logger.
 */
#include "desktop/logging/ConsoleLogSink.h"

#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include "desktop/logging/ExceptionText.h"

namespace tavlin {

namespace {

spdlog::level::level_enum ToSpdlog(LogLevel level) {
    // Indexed by the numeric value of the level, so the order here must match that of LogLevel.
    static constexpr spdlog::level::level_enum levels[] = {spdlog::level::trace, spdlog::level::debug,
                                                           spdlog::level::info,  spdlog::level::warn,
                                                           spdlog::level::err,   spdlog::level::critical};
    return levels[static_cast<int>(level)];
}

}  // namespace

ConsoleLogSink::ConsoleLogSink() {
    auto sink = std::make_shared<spdlog::sinks::stdout_color_sink_mt>();
    sink->set_formatter(std::make_unique<spdlog::pattern_formatter>("%^%l%$: %n: %v", spdlog::pattern_time_type::local,
                                                                    std::string("\n")));
    logger_ = std::make_shared<spdlog::logger>("console", sink);
    logger_->set_level(spdlog::level::info);
}

ConsoleLogSink::~ConsoleLogSink() = default;

bool ConsoleLogSink::IsEnabled(LogLevel level) const { return level >= LogLevel::Information; }

void ConsoleLogSink::Emit(const LogEvent& event) {
    if (!IsEnabled(event.Level)) {
        return;
    }
    std::string text = event.RenderMessage();
    const std::string exception = ExceptionText(event);
    if (!exception.empty()) {
        text += '\n';
        text += exception;
    }
    // The category stands where spdlog puts a logger's name.
    spdlog::details::log_msg msg(spdlog::source_loc{}, event.Category, ToSpdlog(event.Level), text);
    // The sinks are called directly because logging through the logger would print its own name,
    // "console", instead of the category. This also bypasses the logger's level, so the check at
    // the top of Emit does the filtering.
    for (const auto& sink : logger_->sinks()) {
        sink->log(msg);
    }
}

}  // namespace tavlin
