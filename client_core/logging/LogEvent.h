#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavlin {

// Levels in rising order; the minimum in use is Information, so Debug and Verbose lines are dropped
// by the sinks that the program installs.
enum class LogLevel { Verbose, Debug, Information, Warning, Error, Critical };

// One named hole of a message template with the text of the value that filled it.
struct LogProperty {
    std::string Name;
    std::string Value;
};

// A structured log line: the template keeps its holes ("{Method} {Url}") so that sinks can index
// the properties; RenderMessage fills them in.
struct LogEvent {
    LogLevel Level = LogLevel::Information;
    std::string Category;
    std::string Template;
    std::vector<LogProperty> Properties;
    // The attached exception's type and text, empty when there is none.
    std::string ExceptionType;
    std::string ExceptionMessage;

    // The template with each hole replaced by its property; holes without a value stay as written.
    std::string RenderMessage() const;
    // The names of the holes of a template, in order ("{{" and "}}" are literal braces).
    static std::vector<std::string> HoleNames(std::string_view messageTemplate);
};

// Where log events go. Implementations must accept events from any thread.
class ILogSink {
public:
    virtual ~ILogSink() = default;
    virtual bool IsEnabled(LogLevel level) const = 0;
    virtual void Emit(const LogEvent& event) = 0;
};

}  // namespace tavlin
