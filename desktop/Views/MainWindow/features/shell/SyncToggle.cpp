/*
 * Ties the settings switch for account backup to the sync service and keeps the line under it in
 * step. The service's stored setting decides what the switch shows, while a user's flip becomes a
 * request whose outcome is then reported. Setting the switch from code happens with setting events
 * suppressed, and the change handler tests for that first, so showing the stored value sends no
 * request. Account announcements from the hub are queued to this object's thread before the
 * account is refreshed.
 */
#include "desktop/Views/MainWindow/features/shell/SyncToggle.h"

#include <QPointer>
#include <exception>

#include "client_core/account/sync/ISyncService.h"
#include "client_core/async/FireAndForget.h"
#include "client_core/hubs/IUserHubService.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/shell/FormatAgo.h"

namespace tavlin {

namespace {

const char* const WiredTag = "wired";

}  // namespace

SyncToggle::SyncToggle(MainWindow& window, ISyncService& sync, IUserHubService& userHub)
    : window_(window), sync_(sync), userHub_(userHub) {}

SyncToggle::~SyncToggle() {
    // The id is set only once WireAccountSync has run. The hub's callback captures this object, so
    // it has to be withdrawn here.
    if (accountChanged_) userHub_.AccountChanged.Unsubscribe(*accountChanged_);
}

QString SyncToggle::SyncStatusLine(bool on, const std::optional<std::string>& lastError,
                                   const std::optional<DateTime>& lastSyncedAt, DateTime now) {
    if (!on) return {};
    // An error outranks an earlier success: with both present the offline sentence shows, not the
    // time of the last sync.
    if (lastError)
        return QStringLiteral("Offline — changes are saved on this device and will sync when you're back online.");
    if (lastSyncedAt) return QStringLiteral("Last synced ") + FormatAgo(now - *lastSyncedAt) + QStringLiteral(".");
    return {};
}

void SyncToggle::BuildSyncToggle() {
    ToggleSwitch* toggle = window_.SyncStrategiesToggle;
    if (toggle == nullptr) return;
    // The tag marks the switch as connected. Without it a second build would connect again and
    // send each flip twice.
    if (toggle->property("tag").toString() != QLatin1String(WiredTag)) {
        toggle->setProperty("tag", QString::fromLatin1(WiredTag));
        connect(toggle, &QAbstractButton::toggled, this, [this] { FireAndForget(OnSyncToggleChanged()); });
    }
    ShowStoredSetting();
    RenderSyncStatus();
}

void SyncToggle::RenderSyncStatus() {
    if (window_.SyncStatusText == nullptr) return;
    ShowStoredSetting();
    ShowLine(SyncStatusLine(sync_.SyncStrategiesAndPortfolios(), sync_.LastError(), sync_.LastSyncedAt(),
                            DateTime::UtcNow()));
}

QCoro::Task<> SyncToggle::OnSyncToggleChanged() {
    if (window_.Settings().SuppressSettingEvents()) co_return;
    // Both are taken before the wait, because the window and this object may be gone when the
    // coroutine resumes.
    const QPointer<MainWindow> window(&window_);
    ISyncService& sync = sync_;
    const bool on = window_.SyncStrategiesToggle->isChecked();
    window_.SyncStrategiesToggle->setEnabled(false);
    ShowLine(on ? QStringLiteral("Backing up…") : QStringLiteral("Removing from your account…"));
    bool done = true;
    try {
        auto change = sync.SetSyncStrategiesAndPortfoliosAsync(on);
        co_await change;
    } catch (const std::exception&) {
        done = false;
    }
    if (!window) co_return;  // closed meanwhile
    SyncToggle& self = window->Sync();
    if (done) {
        self.ShowLine(on ? QStringLiteral("Backed up to your account.")
                         : QStringLiteral("Removed from your account — still on this device."));
    } else {
        // The setting stayed as it was: the switch shows what is stored, not merely the opposite of the wish.
        self.ShowStoredSetting();
        self.ShowLine(QStringLiteral("Couldn't reach Tavlin — try again when you're online."));
    }
    window->SyncStrategiesToggle->setEnabled(true);
}

void SyncToggle::WireAccountSync(bool startServices) {
    // Raised on the hub thread: only posted here.
    accountChanged_ = userHub_.AccountChanged.Subscribe([this] {
        QMetaObject::invokeMethod(
            this, [this] { FireAndForget(window_.AccountData().RefreshAccountAsync()); }, Qt::QueuedConnection);
    });
    // Subscribing comes first, so an announcement made right after the start isn't missed.
    if (!startServices) return;
    userHub_.Start();
    sync_.Start();
}

void SyncToggle::ShowLine(const QString& text) {
    window_.SyncStatusText->setText(text);
    window_.SyncStatusText->setVisible(!text.isEmpty());
}

void SyncToggle::ShowStoredSetting() {
    // Lives to the end of the function, so the toggled signal from setChecked finds events
    // suppressed and OnSyncToggleChanged returns at once.
    const auto suppressed = window_.Settings().SuppressEvents();
    window_.SyncStrategiesToggle->setChecked(sync_.SyncStrategiesAndPortfolios());
}

}  // namespace tavlin
