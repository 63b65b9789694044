#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/time/DateTime.h"
#include "discovery_contracts/records/DiscoveryScanTarget.h"
#include "discovery_contracts/records/DiscoveryWorkerStatusDto.h"

namespace tavlin::devserver {
class HttpServer;
}  // namespace tavlin::devserver

namespace tavlin::devdiscovery {

class DiscoveryRunService;

// The development discovery service's background worker: while enabled, a pass scans every market of the
// scan set that is due (not scanned for a week) on each timeframe of its list with the Quick search, one
// market at a time, and waits while a user's run is going. The scan set, the switch and when each market
// was last scanned are kept with the results (worker.json in the data folder) and read back on start.
//
// Routes: POST /discovery/scan-set (a JSON array of targets), POST /discovery/worker?enabled=true|false,
// GET /discovery/worker.
class DiscoveryWorkerService {
public:
    struct Settings {
        std::vector<std::string> Timeframes{"1h", "4h", "1d"};
        std::chrono::hours DueAfter{24 * 7};
        // Between two looks for due markets, and while a user's run is going.
        std::chrono::milliseconds Pause{2'000};
        // Whether passes run on a thread of their own; without it only RunPass scans (a benchmark's pass).
        bool Background = true;
    };

    DiscoveryWorkerService(devserver::HttpServer& server, DiscoveryRunService& runs, Settings settings);
    // Stops the pass and waits for it.
    ~DiscoveryWorkerService();
    DiscoveryWorkerService(const DiscoveryWorkerService&) = delete;
    DiscoveryWorkerService& operator=(const DiscoveryWorkerService&) = delete;

    DiscoveryWorkerStatusDto Status() const;
    void SetScanSet(std::vector<DiscoveryScanTarget> targets);
    void SetEnabled(bool enabled);

    // One pass over the due markets, on the calling thread; how many it scanned. The background thread
    // runs it; a benchmark may call it directly.
    int RunPass();

private:
    void Loop();
    struct Loading;
    // The next due market and timeframe (other than the skipped store key), or nothing; under the lock.
    std::optional<std::pair<DiscoveryScanTarget, std::string>> NextDue(DateTime now,
                                                                       const std::string& skipped = {}) const;
    std::unique_ptr<Loading> StartLoading(const std::pair<DiscoveryScanTarget, std::string>& due);
    static std::string Pair(const DiscoveryScanTarget& target, const std::string& timeframe);
    std::string Key(const DiscoveryScanTarget& target, const std::string& timeframe) const;
    QString StateFile() const;
    void Save() const;  // under the lock
    void Load();

    DiscoveryRunService& runs_;
    Settings settings_;
    mutable std::mutex mutex_;
    std::condition_variable_any wake_;
    std::vector<DiscoveryScanTarget> targets_;
    bool enabled_ = false;
    std::map<std::string, DateTime> scanned_;  // by store key
    std::optional<DateTime> lastActivity_;
    std::optional<std::string> lastPair_;
    std::optional<std::string> message_;
    std::atomic<bool> stopping_ = false;
    std::jthread thread_;
};

}  // namespace tavlin::devdiscovery
