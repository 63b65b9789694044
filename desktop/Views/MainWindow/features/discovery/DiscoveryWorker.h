#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "api_contracts/market/TickerDto.h"
#include "discovery_contracts/records/DiscoveryScanTarget.h"
#include "discovery_contracts/records/DiscoveryWorkerStatusDto.h"

namespace tavlin {

class DiscoveryApiService;
class IWatchlistService;
class MainWindow;

// The "Background Scanning" block of the discovery drawer: the worker switch and its status line, and
// the watchlist sent to the discovery service as the worker's scan set whenever it changes. The worker's
// state lives in the service; the switch mirrors the last status the window received. Every flow stops
// at its next resumption once the window has closed or gone.
class DiscoveryWorker {
public:
    static constexpr const char* UnavailableText = "Unavailable";
    static constexpr const char* OffText = "Off";
    static constexpr const char* NoRunsText = "No runs yet, Weekly";
    static constexpr const char* ServiceDownText = "Start the service to enable background scanning";

    DiscoveryWorker(MainWindow& window, DiscoveryApiService& client, IWatchlistService& watchlist);
    ~DiscoveryWorker();
    DiscoveryWorker(const DiscoveryWorker&) = delete;
    DiscoveryWorker& operator=(const DiscoveryWorker&) = delete;

    // Subscribes the change handler to the watchlist once; a change raised on another thread is posted
    // to the window's thread first.
    void WireWatchlistForDiscovery();

    // The worker switch changed.
    void OnToggleWorker(bool on);
    // The same, awaited to its end.
    QCoro::Task<> ToggleWorkerAsync(bool on);
    // The watchlist changed: the scan set goes to a service that answers, and the drawer shows the status.
    QCoro::Task<> OnWatchlistChangedForDiscovery();
    // Sends the watched markets, in watchlist order; whether the service accepted them.
    QCoro::Task<bool> PushWatchlistScanSetAsync();
    // A status, or "Unavailable" for none (the switch then stays).
    void ApplyDiscoveryWorkerStatus(const std::optional<DiscoveryWorkerStatusDto>& status);
    // The status line of an enabled worker, in the window's clock settings.
    QString DiscoveryWorkerStatusText(const DiscoveryWorkerStatusDto& status) const;
    static QString DiscoveryWorkerStatusText(const DiscoveryWorkerStatusDto& status, bool local, bool twelveHour);

    // The watched markets that can be scanned, in watchlist order: ids missing from the tickers and
    // tickers with an unknown exchange or market are left out.
    static std::vector<DiscoveryScanTarget> BuildScanSet(const std::vector<std::int32_t>& watched,
                                                         const std::map<std::int32_t, TickerDto>& tickers);

    // Steps 11 and 12 of the availability refresh: the switch enabled exactly when the service is up, and
    // the worker's status, or its off state with the sentence asking to start the service.
    void EnableWorkerSwitch(bool available);
    QCoro::Task<> RefreshWorkerAvailabilityAsync(bool available);

    void OnWindowClosing() { *alive_ = false; }

private:
    void SetSwitchQuietly(bool checked);

    MainWindow& window_;
    DiscoveryApiService& client_;
    IWatchlistService& watchlist_;
    bool wired_ = false;
    // Set while the window itself changes the switch, so that the switch's handler ignores the change.
    bool switchGuard_ = false;
    // The context of the watchlist subscription: it ends with this feature.
    QObject context_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tavlin
