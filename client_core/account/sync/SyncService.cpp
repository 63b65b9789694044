/*
 * Runs synchronisation for the current account: local writes, account switches and server notices
 * all go through Schedule, which keeps a single pending timer. When it expires, the call is posted
 * to the service's thread, where Fire starts SyncNowAsync. A run passes the gate, pulls, pushes
 * and pulls again on the store it captured, then records the result and emits signals. After each
 * wait it checks that the service still exists and then that the store is still current. Failures
 * schedule a retry.
 */
#include "client_core/account/sync/SyncService.h"

#include <QMetaObject>
#include <algorithm>

#include "api_contracts/sync/SyncKinds.h"
#include "client_core/account/ClientJsonContext.h"
#include "client_core/async/DeadlineScheduler.h"
#include "client_core/async/FireAndForget.h"
#include "client_core/async/OperationCanceledError.h"
#include "core/errors/Errors.h"

namespace tavlin {

namespace {

// Thrown inside a run when the account changed under it; never leaves SyncNowAsync.
struct RunAbandoned {};

// A scheduled run nobody awaits: what escapes it is logged here, and anything else goes to the
// unobserved-task handler.
QCoro::Task<> RunScheduled(SyncService* service, Logger logger) {
    // The logger is a by-value parameter and lives in the coroutine's frame, so the handler can
    // use it even if the service has gone.
    try {
        auto run = service->SyncNowAsync();
        co_await run;
    } catch (const std::exception& error) {
        logger.Error(error, "SyncService: a scheduled run failed");
    }
}

}  // namespace

// Shared with the deadline callbacks, which may run after the service is gone.
struct SyncService::TimerState {
    std::mutex mutex;
    // Cleared by the destructor under the mutex; callbacks check it before using the service
    // pointer.
    bool alive = true;
    // Zero until the first Schedule. It is not cleared when the timer fires.
    DeadlineScheduler::Id pending = 0;
    std::uint64_t generation = 0;
};

SyncService::SyncService(IAccountData& scope, std::shared_ptr<ITavlinApiService> api, Logger logger,
                         SyncTimings timings)
    : scope_(scope),
      api_(std::move(api)),
      logger_(std::move(logger)),
      timings_(std::move(timings)),
      timer_(std::make_shared<TimerState>()) {}

SyncService::~SyncService() {
    // Releases the runs queued at the gate before the gate itself is destroyed.
    closing_.request_stop();
    // A callback holds this mutex while it posts to the service, so locking here waits for one
    // already past its checks; later ones find alive false.
    std::lock_guard lock(timer_->mutex);
    timer_->alive = false;
    if (timer_->pending != 0) {
        DeadlineScheduler::Instance().Cancel(timer_->pending);
    }
}

std::optional<std::string> SyncService::LastError() const {
    std::lock_guard lock(stateMutex_);
    return lastError_;
}

std::optional<DateTime> SyncService::LastSyncedAt() const {
    std::lock_guard lock(stateMutex_);
    return lastSyncedAt_;
}

void SyncService::Start() {
    if (started_) {
        return;
    }
    started_ = true;
    // Connected before the first call below, which handles an account that is already open.
    connect(&scope_, &IAccountData::Switched, this, &SyncService::OnSwitched, Qt::DirectConnection);
    OnSwitched();
}

void SyncService::OnSwitched() {
    if (observed_) {
        disconnect(observedConnection_);
    }
    // The service shares ownership of the store it observes until the next switch replaces it.
    observed_ = scope_.Store();
    observedConnection_ =
        connect(observed_.get(), &IAccountItemStore::Changed, this, &SyncService::OnLocalChanged, Qt::DirectConnection);
    {
        std::lock_guard lock(stateMutex_);
        // Time, error and failure count belong to the previous account; keeping the count would
        // start the new one with a long retry delay.
        lastSyncedAt_.reset();
        lastError_.reset();
        failures_ = 0;
    }
    if (scope_.HasAccount()) {
        Schedule(std::chrono::milliseconds(0));
    }
}

void SyncService::Schedule(std::chrono::milliseconds delay) {
    if (!scope_.HasAccount()) {
        return;
    }
    // The timer callback takes this same mutex, so the scheduler's Cancel must not wait for a
    // running callback while it is held here.
    std::lock_guard lock(timer_->mutex);
    auto& scheduler = DeadlineScheduler::Instance();
    // Each call replaces the pending timer. With a 1.5 s delay, writes at 0 s and 1 s give one run
    // at 2.5 s.
    if (timer_->pending != 0) {
        scheduler.Cancel(timer_->pending);
    }
    // Cancel can come too late for a callback that has already started; its older number then
    // marks it as outdated.
    const std::uint64_t generation = ++timer_->generation;
    std::weak_ptr<TimerState> weak = timer_;
    timer_->pending = scheduler.ScheduleAfter(delay, [weak, generation, this] {
        const auto state = weak.lock();
        if (!state) {
            return;
        }
        std::lock_guard callbackLock(state->mutex);
        if (!state->alive || state->generation != generation) {
            return;
        }
        // Posted to the service's own thread; Qt drops the call if the service is destroyed first.
        QMetaObject::invokeMethod(
            this, [this, generation] { Fire(generation); }, Qt::QueuedConnection);
    });
}

void SyncService::Fire(std::uint64_t generation) {
    {
        std::lock_guard lock(timer_->mutex);
        if (timer_->generation != generation) {
            return;  // a later Schedule replaced this timer while its call was on the way
        }
    }
    FireAndForget(RunScheduled(this, logger_));
}

void SyncService::ThrowIfSwitched(const std::shared_ptr<IAccountItemStore>& store) const {
    // The store object stands for the account: a different pointer means the answer just received
    // belongs to another one.
    if (scope_.Store() != store) {
        throw RunAbandoned{};
    }
}

SyncSettings SyncService::GetSettings(IAccountItemStore& store) {
    const auto payload = store.Get(SettingsKind, SettingsKey);
    // A missing, empty or unreadable item gives the default, which is off. Errors from the store
    // itself still reach the caller.
    if (!payload || payload->empty()) {
        return {};
    }
    try {
        return ClientJsonContext::ReadSyncSettings(*payload).value_or(SyncSettings{});
    } catch (const JsonFormatError&) {
        return {};
    } catch (const MissingKeyError&) {
        return {};
    }
}

std::set<std::string> SyncService::EnabledKinds(IAccountItemStore& store) {
    const auto& all = SyncKinds::All();
    std::set<std::string> kinds(all.begin(), all.end());
    // While the switch is off these kinds are neither applied by a pull nor collected for a push.
    if (!GetSettings(store).SyncStrategiesAndPortfolios) {
        for (const auto& kind : SyncKinds::StrategyKinds()) {
            kinds.erase(kind);
        }
    }
    return kinds;
}

bool SyncService::SyncStrategiesAndPortfolios() const {
    try {
        return GetSettings(*scope_.Store()).SyncStrategiesAndPortfolios;
    } catch (const std::exception&) {
        // A store that fails to answer is reported as off instead of raising an error to the
        // caller.
        return false;
    }
}

QCoro::Task<> SyncService::SyncNowAsync() {
    if (!scope_.HasAccount()) {
        co_return;
    }
    // The service may be destroyed while a run waits: after each wait the run looks first, and touches
    // nothing of the service once it is gone.
    const std::weak_ptr<const int> alive = lifetime_;
    // Counted before the gate, so IsBusy also covers runs that are still queued.
    ++*activeRuns_;
    // Lowers the count on every way out, exceptions included. It owns a share of the counter, so
    // this works after the service is gone.
    struct Finished {
        std::shared_ptr<std::atomic<int>> runs;
        ~Finished() { --*runs; }
    } finished{activeRuns_};
    auto wait = gate_.WaitAsync(closing_.get_token());
    try {
        co_await wait;
    } catch (const OperationCanceledError&) {
        co_return;  // the service is going
    }
    if (alive.expired()) {
        co_return;
    }
    // Taken after the gate, since the account may have changed or closed while this run was
    // queued.
    const std::shared_ptr<IAccountItemStore> store = scope_.Store();
    bool abandoned = false;
    std::optional<std::string> failure;
    try {
        if (!scope_.HasAccount()) {
            throw RunAbandoned{};
        }
        // Pulling first brings in the server's changes before local ones are sent; the second pull
        // fetches what the server gained in the meantime.
        auto pull = PullAsync(store);
        co_await pull;
        auto push = PushAsync(store);
        co_await push;
        auto pullAgain = PullAsync(store);
        co_await pullAgain;
    } catch (const RunAbandoned&) {
        abandoned = true;
    } catch (const std::exception& error) {
        // A store closed by a switch fails its next operation: that is an abandoned run too.
        if (alive.expired() || scope_.Store() != store) {
            abandoned = true;
        } else {
            failure = error.what();
        }
    }
    // Even the gate is left alone here, because it was a member of the destroyed service.
    if (alive.expired()) {
        co_return;
    }
    if (abandoned) {
        // The gate must still be freed for the next run, but no status is recorded, no signal sent
        // and no retry scheduled.
        gate_.Release();
        co_return;
    }
    bool good = false;
    {
        std::lock_guard lock(stateMutex_);
        if (failure) {
            // Counts failures in a row and sets the retry delay; a good run or an account switch
            // returns it to zero.
            ++failures_;
            lastError_ = failure;
        } else {
            failures_ = 0;
            lastSyncedAt_ = DateTime::UtcNow();
            lastError_.reset();
            good = true;
        }
    }
    if (failure) {
        int failures = 0;
        {
            std::lock_guard lock(stateMutex_);
            failures = failures_;
        }
        const auto delay = timings_.RetryDelay(failures);
        logger_.Warning("Sync failed ({Error}); retrying in {Delay}s", *failure,
                        std::chrono::duration<double>(delay).count());
        Schedule(delay);
    }
    // Freed before the signals, so a slot that starts another run does not find the gate held by
    // this one.
    gate_.Release();
    emit StatusChanged();
    if (good) {
        emit Synced();
    }
}

QCoro::Task<> SyncService::PullAsync(std::shared_ptr<IAccountItemStore> store) {
    const std::weak_ptr<const int> alive = lifetime_;
    for (;;) {
        // Read from the store each round, so completed pages stay counted if a later one fails.
        const std::int64_t since = store->GetLastRev();
        auto call = api_->PullSyncAsync(since);
        SyncPullResponse answer = co_await call;
        // Must come before ThrowIfSwitched, which reads a member of the service.
        if (alive.expired()) {
            throw RunAbandoned{};
        }
        ThrowIfSwitched(store);

        std::vector<SyncItemDto> settings;
        std::vector<SyncItemDto> others;
        if (answer.Items) {
            for (auto& item : *answer.Items) {
                (item.Kind == SettingsKind ? settings : others).push_back(std::move(item));
            }
        }
        // Settings go first because they decide which other kinds are enabled: a page that turns
        // the switch on can then have its strategies applied too.
        std::set<std::string> changed = store->ApplyRemote(settings);
        const std::set<std::string> enabled = EnabledKinds(*store);
        std::erase_if(others, [&](const SyncItemDto& item) { return enabled.count(item.Kind) == 0; });
        const std::set<std::string> changedOthers = store->ApplyRemote(others);
        changed.insert(changedOthers.begin(), changedOthers.end());
        // Stored only after both applies. If one throws, the old revision remains and the next run
        // fetches the page again.
        store->SetLastRev(answer.Rev);
        if (!changed.empty()) {
            scope_.NotifyRemoteChanged(changed);
        }
        if (!answer.HasMore) {
            co_return;
        }
        // From revision 40, a page ending at 55 with more to come continues from 55, while one
        // ending at 40 raises the error. An unchanged revision on the last page is normal and has
        // already returned above.
        if (answer.Rev <= since) {
            // Pulling again from the same revision would fetch the same page for ever.
            throw InvalidOperationError("The server's sync revision did not advance past " + std::to_string(since) +
                                        ".");
        }
    }
}

QCoro::Task<> SyncService::PushAsync(std::shared_ptr<IAccountItemStore> store) {
    const std::weak_ptr<const int> alive = lifetime_;
    const std::vector<SyncItemDto> dirty = store->GetDirty(EnabledKinds(*store));
    // A configured size of 0 would never advance the loop, so at least one item is sent at a time.
    const std::size_t batchSize = std::max<std::size_t>(timings_.PushBatchSize, 1);
    // With 120 items and a batch size of 50 the ranges are 0–50, 50–100 and 100–120.
    for (std::size_t start = 0; start < dirty.size(); start += batchSize) {
        const std::size_t end = std::min(dirty.size(), start + batchSize);
        std::vector<SyncItemDto> batch(dirty.begin() + static_cast<std::ptrdiff_t>(start),
                                       dirty.begin() + static_cast<std::ptrdiff_t>(end));
        auto call = api_->PushSyncAsync(batch);
        SyncPushResponse answer = co_await call;
        if (alive.expired()) {
            throw RunAbandoned{};
        }
        ThrowIfSwitched(store);
        // Done per batch, so if a later batch fails the earlier ones are already recorded as sent.
        store->MarkSynced(batch);
        if (answer.Rejected && !answer.Rejected->empty()) {
            // Rejected items in the answer are applied like pulled ones, and listeners are told
            // only if that changed something.
            const auto changed = store->ApplyRemote(*answer.Rejected);
            if (!changed.empty()) {
                scope_.NotifyRemoteChanged(changed);
            }
        }
    }
}

QCoro::Task<> SyncService::SetSyncStrategiesAndPortfoliosAsync(bool on) {
    // Held for the whole change, so the setting goes to the account it was made for even if the
    // user switches meanwhile.
    const std::shared_ptr<IAccountItemStore> store = scope_.Store();
    if (GetSettings(*store).SyncStrategiesAndPortfolios == on) {
        co_return;
    }
    const std::weak_ptr<const int> alive = lifetime_;
    const auto& kinds = SyncKinds::StrategyKinds();
    std::size_t removed = 0;
    std::exception_ptr failure;
    try {
        if (!on) {
            // The index outlives the loop: after a failure it tells how many kinds were removed
            // for certain.
            for (; removed < kinds.size(); ++removed) {
                auto call = api_->RemoveSyncedAsync(kinds[removed]);
                co_await call;
                if (alive.expired()) {
                    co_return;
                }
            }
        }
        // Written only after every removal succeeded, so a failed switch-off leaves the setting
        // on.
        store->Put(SettingsKind, SettingsKey, ClientJsonContext::Write(SyncSettings{on}), 0);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The server already dropped its copies of the kinds removed so far, and perhaps of the one
        // whose answer was lost, while the switch stays on: push them again, or they would be missing
        // from the server and every other device. Pushing a copy the server still has is harmless.
        const std::size_t touched = on ? 0 : std::min(removed + 1, kinds.size());
        // With two kinds, a failure on the second gives removed 1 and touched 2. If both were
        // removed and the Put failed, removed is 2 and the minimum keeps touched at 2.
        for (std::size_t i = 0; i < touched; ++i) {
            store->MarkAllDirty(kinds[i]);
        }
        std::rethrow_exception(failure);
    }
    for (const auto& kind : kinds) {
        if (on) {
            // Marks items that were held back while the switch was off, so the run below pushes
            // them.
            store->MarkAllDirty(kind);
        } else {
            store->ResetKind(kind);
        }
    }
    // A failure of this run is not thrown to the caller; it is recorded in LastError and retried.
    auto run = SyncNowAsync();
    co_await run;
}

}  // namespace tavlin
