/*
 * Turns a log call into a LogEvent and hands it to the sink. The level methods all go through Log,
 * which asks the sink first, then pairs the arguments with the template's holes by position and
 * formats each value to text. Copies of a logger, and those made by ForCategory, share one sink.
 */
#pragma once

#include <QString>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>

#include <fmt/format.h>

#include "client_core/logging/LogEvent.h"

// Lets a QString be passed as a log argument. Parsing is inherited from the string_view formatter,
// so width and alignment work as they do for text.
template <>
struct fmt::formatter<QString> : fmt::formatter<std::string_view> {
    template <typename FormatContext>
    auto format(const QString& value, FormatContext& context) const {
        // The UTF-8 bytes need a name of their own: the string_view below only points into them
        // and must not outlive them.
        const QByteArray utf8 = value.toUtf8();
        return fmt::formatter<std::string_view>::format(std::string_view(utf8.constData(), utf8.size()), context);
    }
};

namespace tavlin {

// A category's handle on the log: cheap to copy, safe from any thread. A default-made logger drops
// everything, so services can be built without a sink in tests that don't look at the log.
//   logger.Information("{Method} {Url}", method, url);
//   logger.Warning(error, "CandleHubService: subscribe failed for {Key}", key);
class Logger {
public:
    Logger() = default;
    Logger(std::shared_ptr<ILogSink> sink, std::string category)
        : sink_(std::move(sink)), category_(std::move(category)) {}

    Logger ForCategory(std::string category) const { return Logger(sink_, std::move(category)); }
    const std::string& Category() const { return category_; }
    const std::shared_ptr<ILogSink>& Sink() const { return sink_; }
    // With no sink this is false, which is how a default-made logger drops everything.
    bool IsEnabled(LogLevel level) const { return sink_ && sink_->IsEnabled(level); }

    template <typename... Args>
    void Log(LogLevel level, const std::exception* error, std::string_view messageTemplate, const Args&... args) const {
        // Checked before any formatting, so a dropped line costs no string work. The arguments
        // themselves have already been evaluated by the caller.
        if (!IsEnabled(level)) {
            return;
        }
        LogEvent event;
        event.Level = level;
        event.Category = category_;
        event.Template = std::string(messageTemplate);
        const auto names = LogEvent::HoleNames(messageTemplate);
        event.Properties.reserve(sizeof...(Args));
        // The comma fold runs left to right, so index follows the order of the arguments. An
        // argument beyond the last hole is named by its position: "{Method}" with two values gives
        // the properties "Method" and "1".
        std::size_t index = 0;
        ((event.Properties.push_back(
              LogProperty{index < names.size() ? names[index] : std::to_string(index), fmt::format("{}", args)}),
          ++index),
         ...);
        if (error != nullptr) {
            // Dereferencing makes typeid report the thrown class rather than std::exception. The
            // text of name() depends on the compiler and may be mangled.
            event.ExceptionType = typeid(*error).name();
            event.ExceptionMessage = error->what();
        }
        // The event is a local object, so a sink that keeps it past this call has to copy it.
        sink_->Emit(event);
    }

    template <typename... Args>
    void Debug(std::string_view messageTemplate, const Args&... args) const {
        Log(LogLevel::Debug, nullptr, messageTemplate, args...);
    }
    template <typename... Args>
    void Debug(const std::exception& error, std::string_view messageTemplate, const Args&... args) const {
        // The exception's address is needed only while Log runs, since its type and text are
        // copied into the event.
        Log(LogLevel::Debug, &error, messageTemplate, args...);
    }
    template <typename... Args>
    void Information(std::string_view messageTemplate, const Args&... args) const {
        Log(LogLevel::Information, nullptr, messageTemplate, args...);
    }
    template <typename... Args>
    void Warning(std::string_view messageTemplate, const Args&... args) const {
        Log(LogLevel::Warning, nullptr, messageTemplate, args...);
    }
    template <typename... Args>
    void Warning(const std::exception& error, std::string_view messageTemplate, const Args&... args) const {
        Log(LogLevel::Warning, &error, messageTemplate, args...);
    }
    template <typename... Args>
    void Error(std::string_view messageTemplate, const Args&... args) const {
        Log(LogLevel::Error, nullptr, messageTemplate, args...);
    }
    template <typename... Args>
    void Error(const std::exception& error, std::string_view messageTemplate, const Args&... args) const {
        Log(LogLevel::Error, &error, messageTemplate, args...);
    }
    template <typename... Args>
    void Critical(const std::exception& error, std::string_view messageTemplate, const Args&... args) const {
        Log(LogLevel::Critical, &error, messageTemplate, args...);
    }

private:
    // Null means no logging; Log reaches the sink only after IsEnabled has tested it.
    std::shared_ptr<ILogSink> sink_;
    std::string category_;
};

}  // namespace tavlin
