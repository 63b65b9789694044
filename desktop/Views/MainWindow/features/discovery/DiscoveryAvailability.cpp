/*
 * Follows whether the local discovery service answers and keeps the drawer's status, switch and
 * access card in step with it. Opening the drawer starts a watch, a coroutine that refreshes,
 * pauses and repeats until its stop token fires. The service switch starts or stops the service
 * through the launcher and, when turned on, ends with the same refresh. Coroutines can outlive
 * this object, so each holds a copy of the alive pointer and tests it after a wait before touching
 * members.
 */
#include "desktop/Views/MainWindow/features/discovery/DiscoveryAvailability.h"

#include <QTimer>
#include <algorithm>
#include <exception>
#include <utility>

#include "client_core/async/FireAndForget.h"
#include "client_core/async/OperationCanceledError.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/discovery/DiscoveryApiService.h"

namespace tavlin {

// None stands for the default port, so only a different port yields an address, on the loopback
// interface.
std::optional<QUrl> DiscoveryOptions::ServiceAddress() const {
    if (Launcher.Port == DiscoveryServiceSettings::DefaultPort) return std::nullopt;
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(Launcher.Port));
}

DiscoveryAvailability::DiscoveryAvailability(MainWindow& window, DiscoveryApiService& client,
                                             DiscoveryServiceProcess& launcher, ILocalStorageService& store,
                                             std::string apiBase, DiscoveryTimings timings, Logger log)
    : window_(window),
      client_(client),
      launcher_(launcher),
      store_(store, apiBase, log),
      apiBase_(QString::fromStdString(apiBase)),
      timings_(timings),
      log_(std::move(log)) {}

// The flag falls before any wait is ended, so a coroutine resumed from here sees it and leaves the
// members alone. Its own copy of the pointer keeps the flag readable after destruction.
DiscoveryAvailability::~DiscoveryAvailability() {
    *alive_ = false;
    EndDiscoveryWatch();
    for (const CompletionSource<bool>& wait : pending_) wait.Abandon();
}

// --- The drawer -------------------------------------------------------------------------------------

void DiscoveryAvailability::OnDiscoveryToggle() {
    // Any other open drawer counts as not open here, so the toggle replaces it with the discovery
    // drawer.
    const bool open = window_.CurrentDrawer() != LayoutPersistence::Discovery;
    window_.Layout().SetDrawerState(open ? LayoutPersistence::Discovery : LayoutPersistence::NoDrawer);
    if (!open) {
        window_.Results().SetPanelMode(0);
        return;
    }
    UpdateDiscoveryTargetLabel();
    LoadDiscoveryCredentials();
    RestartDiscoveryWatch();
    window_.Results().SetPanelMode(3);
    window_.Results().SelectTab(QStringLiteral("discovery"), false);
    if (!runInProgress_) ShowDiscoveryCenter();
}

void DiscoveryAvailability::UpdateDiscoveryTargetLabel() {
    const ChartSelection& chart = window_.ChartLoad().Selection();
    window_.DiscoveryTargetLabel->setText(QString::fromStdString(chart.Symbol) + QStringLiteral(" · ") +
                                          QString::fromStdString(chart.Timeframe.DisplayName()));
}

// The e-mail field is filled before the update, which reads the field rather than the store.
void DiscoveryAvailability::LoadDiscoveryCredentials() {
    window_.DiscoveryEmail->setText(QString::fromStdString(store_.Email()));
    window_.DiscoveryPassword->clear();
    UpdateDiscoveryAccessUi();
}

QString DiscoveryAvailability::TypedEmail() const { return window_.DiscoveryEmail->text().trimmed(); }

void DiscoveryAvailability::UpdateDiscoveryAccessUi() {
    // Both parts are needed: emptying the e-mail field brings the access card back even though the
    // device is still stored as authorized.
    const bool authorized = store_.Bootstrapped() && !TypedEmail().isEmpty();
    window_.DiscoveryAccessCard->setVisible(!authorized);
    window_.DiscoveryReauth->setVisible(authorized);
}

// --- The availability watch -------------------------------------------------------------------------

void DiscoveryAvailability::EndDiscoveryWatch() {
    if (!watch_) return;
    // Resetting the source alone would not end the watch, because the coroutine's token keeps the
    // stop state alive. The request also cancels a pause in progress.
    watch_->request_stop();
    watch_.reset();
}

// Ends the previous watch first, so reopening the drawer does not leave two of them polling side
// by side. After closing, the alive test refuses a new one.
void DiscoveryAvailability::RestartDiscoveryWatch() {
    EndDiscoveryWatch();
    if (!*alive_) return;
    watch_.emplace();
    FireAndForget(WatchDiscoveryAvailabilityAsync(watch_->get_token()));
}

// The token is taken by value because the source it came from may be reset while the coroutine is
// suspended.
QCoro::Task<> DiscoveryAvailability::WatchDiscoveryAvailabilityAsync(std::stop_token token) {
    const std::shared_ptr<bool> alive = alive_;
    try {
        while (*alive && !token.stop_requested()) {
            auto refresh = RefreshDiscoveryAvailabilityAsync();
            co_await refresh;
            // Tested before timings_ is read, since the object may have gone during the refresh.
            if (!*alive || token.stop_requested()) break;
            auto pause = DelayAsync(timings_.WatchInterval, token);
            co_await pause;
        }
    } catch (const OperationCanceledError&) {
        // The watch ended, or the window went, while it waited.
    } catch (const std::exception& error) {
        // A failure ends the watch; the next opening of the drawer starts a new one.
        if (*alive) log_.Warning(error, "MainWindow: the discovery availability watch ended");
    }
}

// Ends normally when the time is up, or throws OperationCanceledError when the token is stopped.
// Whichever comes first settles the wait, and the Try calls make the later one harmless.
QCoro::Task<> DiscoveryAvailability::DelayAsync(std::chrono::milliseconds delay, std::stop_token token) {
    const CompletionSource<bool> elapsed;
    // Settled waits are dropped here, so pending_ does not grow by one entry with each round of
    // the watch.
    std::erase_if(pending_, [](const CompletionSource<bool>& wait) { return wait.IsCompleted(); });
    pending_.push_back(elapsed);
    QTimer::singleShot(delay, &window_, [elapsed] { elapsed.TrySetResult(true); });
    // With a token already stopped, the callback runs inside this constructor and the wait below
    // ends at once.
    const std::stop_callback cancel(token, [elapsed] { elapsed.TrySetCanceled(); });
    co_await elapsed;
}

// One pass from health answer to screen. The order of the steps matters: several read flags that a
// later step changes, and the alive test after the first wait covers everything up to the last
// one.
QCoro::Task<> DiscoveryAvailability::RefreshDiscoveryAvailabilityAsync() {
    const std::shared_ptr<bool> alive = alive_;
    // 1.
    auto asked = client_.GetHealthAsync();
    const std::optional<DiscoveryHealthDto> health = co_await asked;
    if (!*alive) co_return;
    // No answer and an answer that is not Ok both count as down.
    const bool available = health && health->Ok;
    // 2.
    window_.DiscoveryStatusDot->Fill(available ? "AccentGreen" : "Amber");
    window_.DiscoveryStatusDot->update();
    // 3.
    const QString email = TypedEmail();
    const QString suffix =
        store_.Bootstrapped() && !email.isEmpty() ? QStringLiteral(" (") + email + QLatin1Char(')') : QString();
    // 4.
    if (available) {
        window_.DiscoveryServiceStatus->setText(
            QString::fromUtf8(ReadyText) + QString::fromStdString(health->Version.value_or(std::string())) + suffix);
    } else {
        window_.DiscoveryServiceStatus->setText(QString::fromUtf8(starting_ ? StartingText : OfflineText));
    }
    // 5. At most six refreshes that find the service down show it starting; the sixth ends that.
    if (available) {
        // Clearing the flag here lets step 6 set the switch to on in this same pass.
        starting_ = false;
        startingCount_ = 0;
    } else if (starting_ && ++startingCount_ > StartingRefreshLimit) {
        // The count rises before the comparison, so the flag falls on refresh StartingRefreshLimit
        // + 1. Step 4 has already shown the starting text in that pass; the offline text follows
        // with the next refresh.
        starting_ = false;
    }
    // 6. While starting, the switch stays as the user set it.
    if (!starting_) {
        // The guard makes OnToggleDiscoveryService ignore a change that comes from setChecked;
        // without it, showing the state could start or stop the service.
        serviceSwitchGuard_ = true;
        window_.DiscoveryServiceToggle->setChecked(available);
        serviceSwitchGuard_ = false;
    }
    // 7.
    if (available) {
        if (health->Bootstrapped) {
            // Only true is written: a service that reports itself not authorized changes the hint
            // but leaves the stored flag. Written before step 8, which reads it, but after step 3,
            // so a first authorization shows its e-mail suffix one refresh later.
            store_.SaveBootstrapped(true);
            window_.DiscoveryCredHint->setText(QString::fromUtf8(AuthorizedHint));
        } else {
            window_.DiscoveryCredHint->setText(QString::fromUtf8(AuthorizeHint));
        }
    }
    // 8.
    UpdateDiscoveryAccessUi();
    // 9.
    if (available && !lastAvailable_) {
        // Runs only on the change from down to up; while the service stays up, later refreshes do
        // not reload the list.
        ReloadDiscoveryList();
        if (window_.DiscoveryDrawer->isVisible() && !runInProgress_) ShowDiscoveryCenter();
    }
    // 10.
    lastAvailable_ = available;
    // 11. and 12.
    window_.DiscWorker().EnableWorkerSwitch(available);
    // Last on purpose: nothing after this wait touches a member, so no alive test follows.
    auto worker = window_.DiscWorker().RefreshWorkerAvailabilityAsync(available);
    co_await worker;
}

// --- The service switch -----------------------------------------------------------------------------

void DiscoveryAvailability::OnToggleDiscoveryService(bool on) {
    if (serviceSwitchGuard_ || !*alive_) return;
    FireAndForget(ToggleDiscoveryServiceAsync(on));
}

QCoro::Task<> DiscoveryAvailability::ToggleDiscoveryServiceAsync(bool on) {
    const std::shared_ptr<bool> alive = alive_;
    if (!on) {
        // Cleared before the stop, so a refresh by the watch meanwhile shows offline rather than
        // starting.
        starting_ = false;
        auto stop = StopDiscoveryServiceAsync();
        co_await stop;
        co_return;
    }
    auto asked = client_.IsAvailableAsync();
    const bool answers = co_await asked;
    if (!*alive) co_return;
    // A service that already answers is not launched again; the refresh below just shows it.
    if (!answers) {
        // Set before the launch because StartDiscoveryService takes it back through EndStarting
        // when nothing could be started.
        starting_ = true;
        startingCount_ = 0;
        StartDiscoveryService();
    }
    auto refresh = RefreshDiscoveryAvailabilityAsync();
    co_await refresh;
}

void DiscoveryAvailability::EndStarting() {
    starting_ = false;
    startingCount_ = 0;
}

void DiscoveryAvailability::StartDiscoveryService() {
    const QString email = TypedEmail();
    QString password = window_.DiscoveryPassword->text();
    // Nothing starts, so nothing is starting: the line under the switch says offline at once.
    if (email.isEmpty()) {
        window_.DiscoveryStatusText->setText(QString::fromUtf8(NeedEmailText));
        EndStarting();
        return;
    }
    const bool authorized = store_.Bootstrapped();
    // A password of only white space counts as none, which is accepted once the device is
    // authorized. Any other password is passed on untrimmed.
    if (password.trimmed().isEmpty()) {
        if (!authorized) {
            window_.DiscoveryStatusText->setText(QString::fromUtf8(NeedPasswordText));
            EndStarting();
            return;
        }
        password.clear();
    }
    // Saved before the launch, so the address is kept even when the start fails.
    store_.SaveEmail(email.toStdString());
    // An empty result means the launch succeeded; otherwise it holds the text to show.
    const std::optional<QString> failure = launcher_.Start(apiBase_, email, password);
    window_.DiscoveryStatusText->setText(failure.value_or(QString::fromUtf8(StartedText)));
    if (failure) EndStarting();
}

QCoro::Task<> DiscoveryAvailability::StopDiscoveryServiceAsync() {
    const std::shared_ptr<bool> alive = alive_;
    // Our own child stops whether it answers yet or not: one that never became healthy would otherwise
    // run on until the window closes.
    if (launcher_.IsRunning()) {
        launcher_.Stop();
        window_.DiscoveryStatusText->setText(QString::fromUtf8(StoppedText));
        co_return;
    }
    auto asked = client_.IsAvailableAsync();
    const bool answers = co_await asked;
    if (!*alive || !answers) co_return;
    // Started elsewhere: asked to end, never killed from here.
    auto shutdown = client_.ShutdownAsync();
    co_await shutdown;
    if (!*alive) co_return;
    // A default token can never be stopped, so ending the watch does not cut this pause short. It
    // gives the service time to go before it is asked again.
    auto pause = DelayAsync(timings_.ShutdownPause, std::stop_token());
    co_await pause;
    if (!*alive) co_return;
    auto again = client_.IsAvailableAsync();
    const bool stillAnswers = co_await again;
    if (!*alive) co_return;
    window_.DiscoveryStatusText->setText(
        QString::fromUtf8(stillAnswers ? DiscoveryServiceProcess::StartedElsewhereText : StoppedText));
}

void DiscoveryAvailability::OnDiscoveryReauth() {
    // The stored flag is cleared first because the update reads it; the access card is then
    // visible before its password field takes the focus.
    store_.SaveBootstrapped(false);
    UpdateDiscoveryAccessUi();
    window_.DiscoveryPassword->setFocus(Qt::OtherFocusReason);
    window_.DiscoveryStatusText->setText(QString::fromUtf8(ReauthText));
}

void DiscoveryAvailability::ShowDiscoveryCenter() { FireAndForget(window_.DiscCenter().ShowDiscoveryCenterAsync()); }

void DiscoveryAvailability::ReloadDiscoveryList() { window_.DiscList().OnDiscoveryFilter(); }

// Does the destructor's work early and also stops the launched service. Emptying pending_ leaves
// the destructor no wait to abandon a second time.
void DiscoveryAvailability::OnWindowClosing() {
    *alive_ = false;
    EndDiscoveryWatch();
    for (const CompletionSource<bool>& wait : pending_) wait.Abandon();
    pending_.clear();
    launcher_.Stop();
}

}  // namespace tavlin
