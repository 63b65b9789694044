#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "discovery_contracts/records/DiscoveryResultDto.h"
#include "discovery_contracts/records/DiscoveryRunRequest.h"
#include "discovery_contracts/records/DiscoveryStatusDto.h"

namespace tavlin {
class CandleDto;
}  // namespace tavlin

namespace tavlin::devserver {
class HttpServer;
}  // namespace tavlin::devserver

namespace tavlin::devdiscovery {

// The development discovery service's runs: one at a time, each on a thread of its own that fetches the
// market's candles from the API and searches them (DiscoverySearch), reporting its progress as it goes.
// A completed run's results replace the stored results of its market and timeframe, kept in the data
// folder (one file per market and timeframe) and read back when the service starts.
//
// Routes: POST /discovery/run (409 while a run is going), GET /discovery/status[?runId=],
// GET /discovery/results[?symbol=&exchange=&market=], POST /discovery/results/clear?symbol=&exchange=&market=,
// POST /discovery/cancel[?runId=].
class DiscoveryRunService {
public:
    struct Settings {
        QString ApiBase;     // where the candles come from (TAVLIN_API)
        QString DataFolder;  // the results go to its "results" folder
        int CandleLimit = 2000;
        unsigned Workers = 0;  // zero: the machine's cores
        std::chrono::milliseconds CandleTimeLimit{20'000};
    };

    static constexpr const char* BusyText = "A discovery run is already in progress.";

    DiscoveryRunService(devserver::HttpServer& server, Settings settings);
    // Cancels the run still going and waits for it.
    ~DiscoveryRunService();
    DiscoveryRunService(const DiscoveryRunService&) = delete;
    DiscoveryRunService& operator=(const DiscoveryRunService&) = delete;

    // The stored results: all markets (sorted by market and timeframe), or one market's.
    std::vector<DiscoveryResultDto> Results(const std::optional<std::string>& symbol, TavlinExchange exchange,
                                            TavlinMarket market) const;
    // Whether a user's run is going (the background worker waits for it).
    bool RunGoing() const;
    // Searches one market and timeframe as a run does and stores its results, outside the runs (no run
    // id, no refusal of a user's run); false, with the message set, when it could not.
    bool ScanMarket(const DiscoveryRunRequest& request, const std::atomic<bool>& stop, std::string& message);
    // The same over candles already fetched (FetchCandles), so that the next market's candles can load while
    // this one is searched.
    bool ScanMarket(const DiscoveryRunRequest& request, const std::vector<CandleDto>& candles,
                    const std::atomic<bool>& stop, std::string& message);
    // The market's candles from the API, or nothing with the message set. Its network objects live and end
    // on the calling thread.
    std::optional<std::vector<CandleDto>> FetchCandles(const DiscoveryRunRequest& request, std::string& message) const;
    // How many results are stored for a market and timeframe.
    std::size_t StoredCount(const std::string& key) const;
    const Settings& Options() const { return settings_; }

    // The key a market and timeframe is stored under.
    static std::string StoreKey(const std::string& symbol, TavlinExchange exchange, TavlinMarket market,
                                const std::string& timeframe);

private:
    struct Run {
        DiscoveryStatusDto Status;
        DiscoveryRunRequest Request;
        std::atomic<bool> Canceled{false};
    };

    void Start(const std::shared_ptr<Run>& run);
    void Execute(const std::shared_ptr<Run>& run);
    // Nothing, with the message set, when the candles can't be had.
    void Store(const std::string& key, std::vector<DiscoveryResultDto> results);
    void LoadStored();
    QString ResultsFolder() const;

    Settings settings_;
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<Run>> runs_;
    std::shared_ptr<Run> current_;
    std::map<std::string, std::vector<DiscoveryResultDto>> stored_;
    int nextRun_ = 0;
    std::jthread runner_;
};

}  // namespace tavlin::devdiscovery
