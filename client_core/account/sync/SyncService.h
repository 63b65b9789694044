#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <stop_token>

#include "client_core/account/IAccountData.h"
#include "client_core/account/SyncSettings.h"
#include "client_core/account/sync/ISyncService.h"
#include "client_core/account/sync/SyncTimings.h"
#include "client_core/api/ITavlinApiService.h"
#include "client_core/async/AsyncSemaphore.h"
#include "client_core/logging/Logger.h"

namespace tavlin {

// Pull, push in batches, pull again; one run at a time. Runs start 1.5 s after the last local
// write, at once on an account switch and on the server's notice, and again after failures with
// growing delays. A run whose account changed under it is dropped without a trace, so one
// account's answer never reaches another account's store.
//
// Runs started by the timer continue on the thread that made the service, which must run an event
// loop; Schedule may be called from any thread.
class SyncService : public ISyncService {
    Q_OBJECT

public:
    static constexpr const char* SettingsKind = "settings";
    static constexpr const char* SettingsKey = "main";

    SyncService(IAccountData& scope, std::shared_ptr<ITavlinApiService> api, Logger logger, SyncTimings timings = {});
    ~SyncService() override;

    std::optional<std::string> LastError() const override;
    std::optional<DateTime> LastSyncedAt() const override;
    void Start() override;
    bool SyncStrategiesAndPortfolios() const override;
    QCoro::Task<> SetSyncStrategiesAndPortfoliosAsync(bool on) override;
    QCoro::Task<> SyncNowAsync() override;

    // The user hub's "SyncChanged": the server holds something new for this account.
    void OnServerSyncChanged() { Schedule(std::chrono::milliseconds(0)); }

    // A run is waiting or under way; the owner waits for none before it destroys the service.
    bool IsBusy() const { return activeRuns_->load() > 0; }

    static SyncSettings GetSettings(IAccountItemStore& store);
    static std::set<std::string> EnabledKinds(IAccountItemStore& store);

private:
    void OnSwitched();
    void OnLocalChanged() { Schedule(timings_.Debounce); }
    void Schedule(std::chrono::milliseconds delay);
    void Fire(std::uint64_t generation);
    QCoro::Task<> PullAsync(std::shared_ptr<IAccountItemStore> store);
    QCoro::Task<> PushAsync(std::shared_ptr<IAccountItemStore> store);
    void ThrowIfSwitched(const std::shared_ptr<IAccountItemStore>& store) const;

    IAccountData& scope_;
    std::shared_ptr<ITavlinApiService> api_;
    Logger logger_;
    SyncTimings timings_;

    mutable std::mutex stateMutex_;
    std::optional<std::string> lastError_;
    std::optional<DateTime> lastSyncedAt_;
    int failures_ = 0;

    AsyncSemaphore gate_{1, 1};
    // Stopped by the destructor: a run still queued at the gate then ends instead of waiting on a gate
    // that is gone.
    std::stop_source closing_;

    struct TimerState;
    std::shared_ptr<TimerState> timer_;

    std::shared_ptr<IAccountItemStore> observed_;
    QMetaObject::Connection observedConnection_;
    bool started_ = false;
    // Shared with the runs, which may end after the service is gone.
    std::shared_ptr<std::atomic<int>> activeRuns_ = std::make_shared<std::atomic<int>>(0);
    // Expires with the service; a run that resumes after it touches nothing of it.
    std::shared_ptr<const int> lifetime_ = std::make_shared<const int>(0);
};

}  // namespace tavlin
