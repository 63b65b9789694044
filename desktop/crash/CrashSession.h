#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace tavlin {

// One run of the program as the service counts it for crash-free statistics.
struct CrashSession {
    std::string Sid;
    std::optional<std::string> DistinctId;
    // True only in the first update of a session.
    bool Init = true;
    std::chrono::system_clock::time_point Started;
    std::chrono::system_clock::time_point Timestamp;
    // "ok" while running, then "exited" or "crashed".
    std::string Status = "ok";
    int Errors = 0;
    std::string Release;
    std::string Environment;
};

}  // namespace tavlin
