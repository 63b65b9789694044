#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "client_core/async/CompletionSource.h"
#include "client_core/logging/Logger.h"
#include "desktop/Views/MainWindow/features/discovery/DiscoveryAccessStore.h"
#include "desktop/discovery/DiscoveryServiceProcess.h"

namespace tavlin {

class DiscoveryApiService;
class ILocalStorageService;
class MainWindow;

// The waits of the discovery drawer's top; tests shorten them.
struct DiscoveryTimings {
    // Between two availability refreshes while the drawer is open.
    std::chrono::milliseconds WatchInterval{5'000};
    // After asking a service started elsewhere to shut down, before looking whether it still answers.
    std::chrono::milliseconds ShutdownPause{400};
};

// How a window reaches the local discovery service: the launcher's settings (its port is also the one
// the window's client talks to) and the drawer's waits.
struct DiscoveryOptions {
    DiscoveryServiceSettings Launcher;
    DiscoveryTimings Timings;

    // The client's base address: nothing for the default port (the client's own default).
    std::optional<QUrl> ServiceAddress() const;
};

// The top of the discovery drawer: opening and closing the drawer, the availability watch that asks
// the service for its health while the drawer is open, the service switch with its status dot and line,
// the service-access card (e-mail and password) and the re-authorize link. The password lives only in
// its field and in the started service's environment. Every flow stops at its next resumption once the
// window has closed or gone.
class DiscoveryAvailability {
public:
    // Refreshes that may find the service down while it starts, beyond the first.
    static constexpr int StartingRefreshLimit = 5;

    static constexpr const char* ReadyText = "Service ready · v";
    static constexpr const char* StartingText = "Starting the service…";
    static constexpr const char* OfflineText = "Service offline";
    static constexpr const char* AuthorizedHint = "This device is authorized — you can leave the password blank.";
    static constexpr const char* AuthorizeHint = "Enter your password once to authorize this device, then Run.";
    static constexpr const char* NeedEmailText = "Enter your account email.";
    static constexpr const char* NeedPasswordText = "Enter your password to authorize this device (first time only).";
    static constexpr const char* StartedText = "Starting the discovery service…";
    static constexpr const char* StoppedText = "Service stopped.";
    static constexpr const char* ReauthText =
        "Re-enter your password, then toggle the service Off and On to re-authorize.";

    DiscoveryAvailability(MainWindow& window, DiscoveryApiService& client, DiscoveryServiceProcess& launcher,
                          ILocalStorageService& store, std::string apiBase, DiscoveryTimings timings, Logger log);
    ~DiscoveryAvailability();
    DiscoveryAvailability(const DiscoveryAvailability&) = delete;
    DiscoveryAvailability& operator=(const DiscoveryAvailability&) = delete;

    // The rail button, the library's "Configure / run a search" button and the drawer restore: opens the
    // drawer (filled, its watch started, the bottom panel on discovery) or closes it.
    void OnDiscoveryToggle();
    // Ends the running watch, if any; showing any drawer but this one calls it.
    void EndDiscoveryWatch();
    // Ends the previous watch and starts a new one, whose first refresh runs at once.
    void RestartDiscoveryWatch();
    // Asks the service for its health once and shows the answer on the drawer.
    QCoro::Task<> RefreshDiscoveryAvailabilityAsync();

    void UpdateDiscoveryTargetLabel();
    void LoadDiscoveryCredentials();
    void UpdateDiscoveryAccessUi();

    // The service switch changed: starts the service when it does not answer, or stops it.
    void OnToggleDiscoveryService(bool on);
    // The same, awaited to its end.
    QCoro::Task<> ToggleDiscoveryServiceAsync(bool on);
    void OnDiscoveryReauth();

    // The window's closing hook: no flow resumes into the window any more, and the service this window
    // started stops (one started elsewhere runs on).
    void OnWindowClosing();

    bool WatchRunning() const { return watch_.has_value(); }
    bool LastKnownAvailable() const { return lastAvailable_; }
    bool Starting() const { return starting_; }
    int StartingCount() const { return startingCount_; }
    // Set while a discovery run or scan is under way (the discovery runs set it).
    bool RunInProgress() const { return runInProgress_; }
    void SetRunInProgress(bool running) { runInProgress_ = running; }

private:
    QCoro::Task<> WatchDiscoveryAvailabilityAsync(std::stop_token token);
    void StartDiscoveryService();
    QCoro::Task<> StopDiscoveryServiceAsync();
    // Ends early, with OperationCanceledError, when the token stops or the window goes.
    QCoro::Task<> DelayAsync(std::chrono::milliseconds delay, std::stop_token token);
    void EndStarting();
    QString TypedEmail() const;

    // Operations of the pieces still to come, called where this drawer calls them.
    void ShowDiscoveryCenter();
    void ReloadDiscoveryList();

    MainWindow& window_;
    DiscoveryApiService& client_;
    DiscoveryServiceProcess& launcher_;
    DiscoveryAccessStore store_;
    QString apiBase_;
    DiscoveryTimings timings_;
    Logger log_;
    std::optional<std::stop_source> watch_;
    bool lastAvailable_ = false;
    bool starting_ = false;
    int startingCount_ = 0;
    bool serviceSwitchGuard_ = false;
    bool runInProgress_ = false;
    // The delays still waiting: abandoned when the window goes, so that their awaiters end.
    std::vector<CompletionSource<bool>> pending_;
    // Read by every flow after it resumes: false once the window closed or went.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tavlin
