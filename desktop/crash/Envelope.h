#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "desktop/crash/CrashEvent.h"
#include "desktop/crash/CrashScope.h"
#include "desktop/crash/CrashSession.h"

namespace tavlin {

// The service's envelope format: a header line, then one header line and one payload per item.
// Every text of every item passes through EmailScrubber on its way in, whatever field it sits in,
// so no address leaves the machine or reaches the cache.
class Envelope {
public:
    static std::string ForEvent(const CrashEvent& event, const std::optional<CrashSession>& session,
                                const std::string& dsn);
    static std::string ForSession(const CrashSession& session, const std::string& dsn);

    // The scope and session as the fatal-signal handler writes them into its report, and back.
    static std::string ScopeSnapshot(const CrashScope& scope, const CrashSession& session);
    struct Restored {
        CrashEvent Event;
        std::optional<CrashSession> Session;
    };
    // Nothing when the snapshot is not readable (a crash in the middle of writing it).
    static std::optional<Restored> FromScopeSnapshot(const std::string& snapshot);

    // The event id the envelope's header names; empty when it has none.
    static std::string EventIdOf(const std::string& envelope);

    static std::string NewId();
    static std::string Timestamp(std::chrono::system_clock::time_point time);
};

}  // namespace tavlin
