#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "client_core/async/CompletionSource.h"
#include "core/market/TavlinExchange.h"
#include "core/market/TavlinMarket.h"
#include "desktop/Views/MainWindow/features/discovery/DiscBhFilter.h"
#include "desktop/Views/MainWindow/features/discovery/DiscoveryRequestForm.h"
#include "discovery_contracts/records/DiscoveryRunRequest.h"
#include "discovery_contracts/records/DiscoveryStatusDto.h"

namespace tavlin {

class Border;
class MainWindow;

// The discovery drawer's run form and its runs: the depth, thoroughness and buy-and-hold chips, the
// reward-to-risk readout, the request built from the form, a single run followed by its status poll, a
// scan over the ten scan timeframes in turn, cancelling, and the progress shown in the drawer and in the
// discovery centre's header. Every flow stops at its next resumption once the window has gone. UI
// thread only.
class DiscoveryRuns {
public:
    static constexpr std::chrono::milliseconds PollInterval{700};

    static constexpr const char* ServiceDownText = "The local discovery service isn't running.";
    static constexpr const char* BusyText = "Couldn't start — the service may be busy with another run.";
    static constexpr const char* StartingText = "Starting…";
    static constexpr const char* LostContactText = "Lost contact with the discovery service.";

    explicit DiscoveryRuns(MainWindow& window);
    ~DiscoveryRuns();
    DiscoveryRuns(const DiscoveryRuns&) = delete;
    DiscoveryRuns& operator=(const DiscoveryRuns&) = delete;

    // At construction.
    void BuildDiscoveryScopeChips();
    void BuildDiscoveryBhChips();
    // After a theme, accent or strength change.
    void RefreshDiscoveryChips();
    void UpdateDiscoveryRrReadout();

    // The form's values as the steppers and chips hold them.
    DiscoveryRequestForm ReadForm() const;
    DiscoveryRunRequest BuildDiscoveryRequest() const { return ReadForm().BuildDiscoveryRequest(); }

    // The run button: a single run on the chart's market and timeframe, or the scan of all timeframes.
    void OnRunDiscovery();
    QCoro::Task<> RunDiscoveryAsync();
    QCoro::Task<> ScanAllTimeframesAsync();
    void OnCancelDiscovery();
    void OnDiscoveryTab();

    void ShowDiscoveryStatus(const DiscoveryStatusDto& status);
    void RenderDiscoveryRunMetrics(const DiscoveryStatusDto& status);
    void SetDiscoveryRunning(bool running);
    bool Running() const { return running_; }

    int SelectedDepth() const { return depth_; }
    DiscoveryThoroughness SelectedThoroughness() const { return thoroughness_; }
    const std::optional<std::string>& CurrentRunId() const { return runId_; }
    const std::vector<std::pair<Border*, int>>& DepthChips() const { return depthChips_; }
    const std::vector<std::pair<Border*, DiscoveryThoroughness>>& ThoroughChips() const { return thoroughChips_; }
    const std::vector<std::pair<Border*, DiscBhFilter>>& BhChips() const { return bhChips_; }

    // The window's closing hook: nothing resumes into the window any more.
    void OnWindowClosing();

private:
    void BeginDiscoveryRunView();
    void PrepareCentre();
    void StartDiscoveryPolling();
    QCoro::Task<> PollDiscoveryAsync(std::stop_token token, TavlinExchange exchange, TavlinMarket market);
    QCoro::Task<> AwaitRunAsync(std::string runId, std::stop_token token);
    // Ends early, with OperationCanceledError, when the token stops or the window goes.
    QCoro::Task<> DelayAsync(std::chrono::milliseconds delay, std::stop_token token);
    void StyleScopeChips();
    bool Gone() const;

    MainWindow& window_;
    int depth_ = 2;
    DiscoveryThoroughness thoroughness_ = DiscoveryThoroughness::Standard;
    std::vector<std::pair<Border*, int>> depthChips_;
    std::vector<std::pair<Border*, DiscoveryThoroughness>> thoroughChips_;
    std::vector<std::pair<Border*, DiscBhFilter>> bhChips_;
    std::optional<std::string> runId_;
    std::optional<std::stop_source> poll_;
    std::optional<std::stop_source> scan_;
    std::optional<QString> headerOverride_;
    bool running_ = false;
    // The market of the single run being followed, taken when it started.
    TavlinExchange runExchange_ = TavlinExchange::Binance;
    TavlinMarket runMarket_ = TavlinMarket::Spot;
    std::vector<CompletionSource<bool>> pending_;
    bool closed_ = false;
};

}  // namespace tavlin
