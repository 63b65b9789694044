#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavlin {

// Native crashes (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL). The handler may run while any lock of
// the process is held and the heap is broken, so it only calls open, write, close, clock_gettime,
// sigaction and raise on memory prepared in advance: it writes a small report (signal, address,
// time, then the last published scope snapshot) to the cache and lets the signal take the process
// down with its usual status. The client turns the report into an event at its next start.
class FatalSignalHandler {
public:
    // Prepares the report file name in the folder and installs the handlers (once per process;
    // a second call only changes the folder).
    static void Install(const std::filesystem::path& folder);
    // Puts the previous handlers back.
    static void Uninstall();
    // The scope the next report carries; copied, so the handler never reads a text being changed.
    static void PublishSnapshot(std::string_view snapshot);

    struct Report {
        std::filesystem::path File;
        int Signal = 0;
        unsigned long long Address = 0;
        std::chrono::system_clock::time_point Time;
        std::string Snapshot;
    };
    // The reports waiting in the folder; nothing for files that are not readable reports.
    static std::vector<Report> PendingReports(const std::filesystem::path& folder);
    static const char* SignalName(int signal);
    static const char* SignalDescription(int signal);
};

}  // namespace tavlin
