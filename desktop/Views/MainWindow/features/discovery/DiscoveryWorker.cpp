/*
 * Keeps the background discovery worker's switch and status line in step with the local service,
 * and sends the service the watched tickers as its scan set. Switching on pushes the scan set
 * before the worker is enabled, and a watchlist change pushes it again. The answers end in
 * ApplyDiscoveryWorkerStatus, which sets the switch under a guard so that the update is not taken
 * for a user's click. The coroutines can outlast this object, so they share the alive flag with it
 * and test that flag after an await before touching members.
 */
#include "desktop/Views/MainWindow/features/discovery/DiscoveryWorker.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include "client_core/account/IWatchlistService.h"
#include "client_core/async/FireAndForget.h"
#include "core/errors/Errors.h"
#include "core/market/TavlinExchange.h"
#include "core/market/TavlinMarket.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/discovery/DiscoveryApiService.h"

namespace tavlin {

DiscoveryWorker::DiscoveryWorker(MainWindow& window, DiscoveryApiService& client, IWatchlistService& watchlist)
    : window_(window), client_(client), watchlist_(watchlist) {}

// Coroutines still suspended hold their own reference to the flag, so they can read it after this
// object is gone.
DiscoveryWorker::~DiscoveryWorker() { *alive_ = false; }

void DiscoveryWorker::WireWatchlistForDiscovery() {
    // A second connection would run the handler, and so push the scan set, twice per change.
    if (wired_) return;
    wired_ = true;
    // The context lives on the window's thread: a change raised elsewhere arrives there as a posted call.
    QObject::connect(&watchlist_, &IWatchlistService::Changed, &context_, [this] {
        if (*alive_) FireAndForget(OnWatchlistChangedForDiscovery());
    });
}

// --- The switch -------------------------------------------------------------------------------------

void DiscoveryWorker::OnToggleWorker(bool on) {
    // Calls that arrive while SetSwitchQuietly is moving the switch are dropped; otherwise showing
    // the service's state would send it back as a command.
    if (switchGuard_ || !*alive_) return;
    FireAndForget(ToggleWorkerAsync(on));
}

QCoro::Task<> DiscoveryWorker::ToggleWorkerAsync(bool on) {
    // Copied into the coroutine frame: after a resumption the member itself may no longer exist.
    const std::shared_ptr<bool> alive = alive_;
    if (on) {
        // The scan set first; a refused push still switches the worker on.
        auto push = PushWatchlistScanSetAsync();
        co_await push;
        if (!*alive) co_return;
    }
    auto asked = client_.SetWorkerAsync(on);
    const std::optional<DiscoveryWorkerStatusDto> status = co_await asked;
    if (!*alive) co_return;
    ApplyDiscoveryWorkerStatus(status);
}

// --- The watchlist ----------------------------------------------------------------------------------

QCoro::Task<> DiscoveryWorker::OnWatchlistChangedForDiscovery() {
    const std::shared_ptr<bool> alive = alive_;
    auto asked = client_.IsAvailableAsync();
    const bool answers = co_await asked;
    // With no service answering there is nothing to push to, and the status line is left as it is.
    if (!*alive || !answers) co_return;
    auto push = PushWatchlistScanSetAsync();
    co_await push;
    // The push happens whether or not the drawer is open; the status is read only when someone can
    // see it.
    if (!*alive || !window_.DiscoveryDrawer->isVisible()) co_return;
    auto read = client_.GetWorkerStatusAsync();
    const std::optional<DiscoveryWorkerStatusDto> status = co_await read;
    if (!*alive) co_return;
    ApplyDiscoveryWorkerStatus(status);
}

// Keeps the watchlist's order and leaves out ids without a known ticker: watched 7, 3, 9 with
// tickers for 3 and 7 gives targets 7, 3.
std::vector<DiscoveryScanTarget> DiscoveryWorker::BuildScanSet(const std::vector<std::int32_t>& watched,
                                                               const std::map<std::int32_t, TickerDto>& tickers) {
    std::vector<DiscoveryScanTarget> targets;
    targets.reserve(watched.size());
    for (const std::int32_t id : watched) {
        const auto found = tickers.find(id);
        if (found == tickers.end()) continue;
        const TickerDto& ticker = found->second;
        DiscoveryScanTarget target;
        // Both names are parsed before the target is added, so a failure in either one drops the
        // whole ticker and no half-filled target gets through.
        try {
            target.Exchange = ExchangeWireNames::ParseWireName(ticker.ExchangeName);
            target.Market = MarketWireNames::ParseWireName(ticker.MarketType);
        } catch (const ArgumentError&) {
            continue;  // not a market the service can scan
        }
        target.TickerId = ticker.TickerId;
        target.Symbol = ticker.Symbol;
        targets.push_back(std::move(target));
    }
    return targets;
}

// The scan set is built from members before the first suspension, and only locals are used after
// it, so no alive check is needed here. An empty watchlist still pushes an empty set.
QCoro::Task<bool> DiscoveryWorker::PushWatchlistScanSetAsync() {
    std::vector<DiscoveryScanTarget> targets = BuildScanSet(watchlist_.GetTickerIds(), window_.Live().TickersById());
    auto push = client_.PushScanSetAsync(std::move(targets));
    const bool accepted = co_await push;
    co_return accepted;
}

// --- The status -------------------------------------------------------------------------------------

void DiscoveryWorker::SetSwitchQuietly(bool checked) {
    // The guard has to be up during setChecked, because a direct signal connection runs its
    // handler inside that call.
    switchGuard_ = true;
    window_.DiscoveryWorkerToggle->setChecked(checked);
    switchGuard_ = false;
}

void DiscoveryWorker::ApplyDiscoveryWorkerStatus(const std::optional<DiscoveryWorkerStatusDto>& status) {
    // No status means the request gave no answer: only the text changes and the switch keeps its
    // position.
    if (!status) {
        window_.DiscoveryWorkerStatus->setText(QString::fromUtf8(UnavailableText));
        return;
    }
    SetSwitchQuietly(status->Enabled);
    window_.DiscoveryWorkerStatus->setText(status->Enabled ? DiscoveryWorkerStatusText(*status)
                                                           : QString::fromUtf8(OffText));
}

// Supplies the user's clock settings; the overload below does the formatting from its arguments
// alone.
QString DiscoveryWorker::DiscoveryWorkerStatusText(const DiscoveryWorkerStatusDto& status) const {
    return DiscoveryWorkerStatusText(status, window_.Settings().ClockLocal(), window_.Settings().Clock12h());
}

QString DiscoveryWorker::DiscoveryWorkerStatusText(const DiscoveryWorkerStatusDto& status, bool local,
                                                   bool twelveHour) {
    if (!status.LastActivityUtc) return QString::fromUtf8(NoRunsText);
    // Ticks since the Unix epoch, at 10,000 per millisecond: 10,000,000 ticks become 1000 ms.
    const std::int64_t ms = (status.LastActivityUtc->Ticks() - DateTime::UnixEpochTicks) / 10'000;
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
    const QDateTime shown = local ? utc.toLocalTime() : utc;
    // The C locale keeps month names and AM/PM in English whatever the system language. The same
    // minute reads "2:07 PM" or "14:07", and the UTC suffix is added only when the time was not
    // converted to local.
    QString text = QLocale::c().toString(
        shown, twelveHour ? QStringLiteral("MMM d, yyyy h:mm AP") : QStringLiteral("MMM d, yyyy HH:mm"));
    if (!local) text += QStringLiteral(" UTC");
    return QStringLiteral("Last run: ") + text + QStringLiteral(", Weekly");
}

// --- The availability refresh -----------------------------------------------------------------------

void DiscoveryWorker::EnableWorkerSwitch(bool available) { window_.DiscoveryWorkerToggle->setEnabled(available); }

QCoro::Task<> DiscoveryWorker::RefreshWorkerAvailabilityAsync(bool available) {
    const std::shared_ptr<bool> alive = alive_;
    // Unlike a missing status, a service known to be down also turns the switch off, quietly, so
    // no switch-off command is sent. This path never suspends and needs no alive check.
    if (!available) {
        SetSwitchQuietly(false);
        window_.DiscoveryWorkerStatus->setText(QString::fromUtf8(ServiceDownText));
        co_return;
    }
    auto read = client_.GetWorkerStatusAsync();
    const std::optional<DiscoveryWorkerStatusDto> status = co_await read;
    if (!*alive) co_return;
    ApplyDiscoveryWorkerStatus(status);
}

}  // namespace tavlin
