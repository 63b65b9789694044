#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavlin {

enum class CrashLevel { Debug, Info, Warning, Error, Fatal };

// One entry of the trail of recent activity that travels with each report.
struct Breadcrumb {
    std::chrono::system_clock::time_point Timestamp;
    std::optional<std::string> Message;
    std::optional<std::string> Type;
    std::string Category;
    CrashLevel Level = CrashLevel::Info;
    std::optional<std::map<std::string, std::optional<std::string>>> Data;
};

struct CrashException {
    std::string Type;
    std::string Value;
    // Which handler caught it; "generic" for a report the program made itself.
    std::string Mechanism = "generic";
    bool Handled = true;
    // Set for fatal signals: the signal's number.
    std::optional<int> Signal;
};

// A report as the program builds it; the client fills in the scope (release, environment, user,
// tags, breadcrumbs) when it is captured.
struct CrashEvent {
    std::string EventId;
    std::chrono::system_clock::time_point Timestamp;
    CrashLevel Level = CrashLevel::Error;
    std::string Logger;
    // The raw message (a log template) and its filled-in form.
    std::optional<std::string> Message;
    std::optional<std::string> Formatted;
    std::vector<CrashException> Exceptions;
    std::map<std::string, std::string> Tags;
    std::map<std::string, std::string> Extra;
    std::string Release;
    std::string Environment;
    std::optional<std::string> UserId;
    std::vector<Breadcrumb> Breadcrumbs;
};

const char* CrashLevelName(CrashLevel level);
CrashLevel CrashLevelFromName(const std::string& name);

}  // namespace tavlin
