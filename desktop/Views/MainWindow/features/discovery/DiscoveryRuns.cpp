/*
 * Starts discovery runs for the chart's market, follows them by polling the service and shows
 * their progress in the form and the centre. OnRunDiscovery takes one of two paths: a single run,
 * followed by PollDiscoveryAsync, or a scan that runs the timeframes one after another and waits
 * for each in AwaitRunAsync. Both paths share runId_, the running state and ShowDiscoveryStatus.
 * Stop sources end a poll or scan early, and after an await the coroutines test the window's token
 * before touching a member.
 */
#include "desktop/Views/MainWindow/features/discovery/DiscoveryRuns.h"

#include <QLocale>
#include <QTimer>
#include <algorithm>
#include <exception>

#include "client_core/async/FireAndForget.h"
#include "client_core/async/OperationCanceledError.h"
#include "core/enums/EnumInfo.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/discovery/DiscoveryCenter.h"
#include "desktop/Views/MainWindow/features/discovery/DiscoveryList.h"
#include "desktop/Views/MainWindow/features/discovery/DiscoveryTableRules.h"
#include "desktop/Views/MainWindow/features/discovery/DiscoveryTimeframes.h"
#include "desktop/controls/ToggleChip.h"
#include "desktop/discovery/DiscoveryApiService.h"
#include "discovery_contracts/records/DiscoveryRunState.h"

namespace tavlin {

namespace {

// A missing stepper and an empty one both give no value, which lets the request form apply its
// default.
std::optional<double> ValueOf(const TavlinStepper* stepper) {
    if (stepper == nullptr || !stepper->Value()) return std::nullopt;
    return stepper->Value()->ToDouble();
}

void ClearPanel(StackPanel* panel) {
    if (panel == nullptr) return;
    QLayout* layout = panel->Layout();
    // Deleted later: a rebuild may run inside a press handler of one of these children.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* child = item->widget()) {
            child->hide();
            child->deleteLater();
        }
        delete item;
    }
}

// A message wins whenever it is present, even an empty one; the state's name is the fallback.
QString StateText(const DiscoveryStatusDto& status) {
    if (status.Message) return QString::fromStdString(*status.Message);
    return QString::fromStdString(EnumToString(status.State));
}

// The total must be above zero, which callers check. The work is done in double and the result
// truncated, so 2 of 3 gives 66, and a count past the total stays at 100.
int Percent(const DiscoveryStatusDto& status) {
    const double share = static_cast<double>(status.EvaluationsDone) * 100.0 / status.EvaluationsTotal;
    return static_cast<int>(std::clamp(share, 0.0, 100.0));
}

}  // namespace

DiscoveryRuns::DiscoveryRuns(MainWindow& window) : window_(window) {}

// Closing may already have run; doing it again is harmless, since repeated stop requests have no
// effect and pending_ is empty by then. It touches only this object's own members, not the window.
DiscoveryRuns::~DiscoveryRuns() { OnWindowClosing(); }

// Reads members, so after an await callers test their own lifetime token first and rely on the
// short circuit of || to avoid calling this on a destroyed object.
bool DiscoveryRuns::Gone() const { return closed_ || window_.Lifetime().Ended(); }

void DiscoveryRuns::OnWindowClosing() {
    // Set before the stop requests: these run the cancel callbacks of waiting delays
    // synchronously, and a coroutine resumed by one must already find Gone() true.
    closed_ = true;
    if (poll_) poll_->request_stop();
    if (scan_) scan_->request_stop();
    // pending_ keeps a handle to the delays that have not finished, so closing can reach the waits
    // that are still suspended.
    for (const CompletionSource<bool>& wait : pending_) wait.Abandon();
    pending_.clear();
}

// --- The chips and the readout ----------------------------------------------------------------------

void DiscoveryRuns::BuildDiscoveryScopeChips() {
    ClearPanel(window_.DiscoveryDepthChipsHost);
    // Emptied together with the panel, because the old chips are due for deletion and
    // StyleScopeChips must not reach them.
    depthChips_.clear();
    for (const auto& [label, choice] : {std::pair{"1 Condition", 1}, std::pair{"2 Conditions", 2}}) {
        // A copy per iteration for the press handler, which outlives the loop.
        const int value = choice;
        Border* chip = ToggleChip(QString::fromUtf8(label), [this, value] {
            depth_ = value;
            StyleScopeChips();
        });
        depthChips_.emplace_back(chip, value);
        window_.DiscoveryDepthChipsHost->AddWithMargin(chip, ChipMargin);
    }
    ClearPanel(window_.DiscoveryThoroughChipsHost);
    thoroughChips_.clear();
    for (const auto& [label, choice] :
         {std::pair{"Quick", DiscoveryThoroughness::Quick}, std::pair{"Standard", DiscoveryThoroughness::Standard},
          std::pair{"Thorough", DiscoveryThoroughness::Thorough}}) {
        const DiscoveryThoroughness value = choice;
        Border* chip = ToggleChip(QString::fromUtf8(label), [this, value] {
            thoroughness_ = value;
            StyleScopeChips();
        });
        thoroughChips_.emplace_back(chip, value);
        window_.DiscoveryThoroughChipsHost->AddWithMargin(chip, ChipMargin);
    }
    // Styled once both rows exist, so the chips show the current depth and thoroughness from the
    // start.
    StyleScopeChips();
    for (TavlinStepper* stepper :
         {window_.DiscoverySlMin, window_.DiscoverySlMax, window_.DiscoveryTpMin, window_.DiscoveryTpMax}) {
        // The readout is the connection's context object, so the handler is dropped when the
        // readout is destroyed.
        QObject::connect(stepper, &TavlinStepper::ValueChanged, window_.DiscoveryRrReadout,
                         [this] { UpdateDiscoveryRrReadout(); });
    }
    UpdateDiscoveryRrReadout();
}

// Goes over both rows in full, so the chip chosen before loses its highlight in the same pass as
// the new one gains it.
void DiscoveryRuns::StyleScopeChips() {
    for (const auto& [chip, value] : depthChips_) StyleChip(chip, value == depth_);
    for (const auto& [chip, value] : thoroughChips_) StyleChip(chip, value == thoroughness_);
}

void DiscoveryRuns::BuildDiscoveryBhChips() {
    ClearPanel(window_.DiscoveryBhChipsHost);
    bhChips_.clear();
    for (const auto& [label, choice] : {std::pair{"Off", DiscBhFilter::Off}, std::pair{"Return", DiscBhFilter::Return},
                                        std::pair{"Risk-Adj", DiscBhFilter::RiskAdjusted}}) {
        const DiscBhFilter value = choice;
        // The choice is not stored here. DiscoveryList owns the filter, and its SetDiscBhFilter
        // comes back through BhChips() to restyle these chips, which keeps them and the sort menu
        // in agreement.
        Border* chip =
            ToggleChip(QString::fromUtf8(label), [this, value] { window_.DiscList().SetDiscBhFilter(value); });
        bhChips_.emplace_back(chip, value);
        window_.DiscoveryBhChipsHost->AddWithMargin(chip, ChipMargin);
    }
    RefreshDiscoveryChips();
}

void DiscoveryRuns::RefreshDiscoveryChips() {
    StyleScopeChips();
    const DiscBhFilter filter = window_.DiscList().BhFilter();
    for (const auto& [chip, value] : bhChips_) StyleChip(chip, value == filter);
}

// Takes the values as the controls stand at the call; nothing is cached, so a later request can
// differ from an earlier one.
DiscoveryRequestForm DiscoveryRuns::ReadForm() const {
    DiscoveryRequestForm form;
    form.Depth = depth_;
    form.Thoroughness = thoroughness_;
    form.TimeLimitMinutes = ValueOf(window_.DiscoveryTimeLimit);
    form.TrainPct = ValueOf(window_.DiscoveryTrainPct);
    form.TopN = ValueOf(window_.DiscoveryTopN);
    form.StopLossMin = ValueOf(window_.DiscoverySlMin);
    form.StopLossMax = ValueOf(window_.DiscoverySlMax);
    form.TakeProfitMin = ValueOf(window_.DiscoveryTpMin);
    form.TakeProfitMax = ValueOf(window_.DiscoveryTpMax);
    return form;
}

// A largest stop of 20 and a smallest target of 10 show 0.50 in Amber. The colour is chosen from
// the unrounded ratio.
void DiscoveryRuns::UpdateDiscoveryRrReadout() {
    const double ratio = ReadForm().RewardToRisk();
    window_.DiscoveryRrReadout->setText(QString::number(ratio, 'f', 2));
    window_.DiscoveryRrReadout->Foreground(DiscoveryRequestForm::RewardToRiskBrush(ratio));
    window_.DiscoveryRrReadout->update();
}

// --- Running -----------------------------------------------------------------------------------------

void DiscoveryRuns::OnRunDiscovery() {
    if (Gone()) return;
    // The toggle is read at the press and disabled while a run is in progress, so the mode can't
    // change midway.
    if (window_.DiscoveryScanAllToggle->isChecked()) {
        FireAndForget(ScanAllTimeframesAsync());
        return;
    }
    FireAndForget(RunDiscoveryAsync());
}

// Asks whether the service is there, sends the request, and only when it is accepted switches the
// window to its running state. A refusal on the way leaves the form idle with a message.
QCoro::Task<> DiscoveryRuns::RunDiscoveryAsync() {
    const WindowLifetime::Token alive = window_.Lifetime().Watch();
    // 2.
    auto asked = window_.DiscoveryClient().IsAvailableAsync();
    const bool available = co_await asked;
    if (alive.expired() || Gone()) co_return;
    if (!available) {
        auto refresh = window_.Availability().RefreshDiscoveryAvailabilityAsync();
        co_await refresh;
        if (alive.expired() || Gone()) co_return;
        // Written after the refresh has finished, so the refresh can't replace the text.
        window_.DiscoveryStatusText->setText(QString::fromUtf8(ServiceDownText));
        co_return;
    }
    // 3.
    const ChartSelection chart = window_.ChartLoad().Selection();
    DiscoveryRunRequest request = BuildDiscoveryRequest();
    request.TickerId = window_.ChartLoad().ChartTickerId();
    request.Symbol = chart.Symbol;
    request.Exchange = chart.Exchange;
    request.Market = chart.Market;
    request.Timeframe = chart.Timeframe.Value();
    // 4.
    window_.Usage().ReportFeatureUsed("discovery");
    // 5.
    auto started = window_.DiscoveryClient().StartRunAsync(request);
    const std::optional<std::string> runId = co_await started;
    if (alive.expired() || Gone()) co_return;
    // No id means the service did not start the run. runId_ and the running state are untouched,
    // so a run being followed is not lost.
    if (!runId) {
        window_.DiscoveryStatusText->setText(QString::fromUtf8(BusyText));
        co_return;
    }
    // 6. The run's market is remembered: the chart may move on before the run ends.
    runId_ = runId;
    runExchange_ = chart.Exchange;
    runMarket_ = chart.Market;
    window_.DiscoveryStatusText->setText(QString::fromUtf8(StartingText));
    SetDiscoveryRunning(true);
    BeginDiscoveryRunView();
    // Comes last: the poll copies runId_ and takes the exchange and market as it starts, so these
    // must already be set.
    StartDiscoveryPolling();
}

// Common start of a single run and a scan: progress goes back to zero, and the previous metrics,
// results and Clear button leave the centre before it is brought to the front.
void DiscoveryRuns::PrepareCentre() {
    window_.DiscoveryRunProgress->setValue(0);
    window_.DiscoveryRunProgress->show();
    ClearPanel(window_.DiscoveryRunMetricsHost);
    ClearPanel(window_.DiscoveryResultsHost);
    window_.DiscoveryResultsLabel->hide();
    window_.DiscoveryClearBtn->hide();
    window_.Results().SetPanelMode(3);
    window_.Results().SelectTab(QStringLiteral("discovery"), false);
}

void DiscoveryRuns::BeginDiscoveryRunView() {
    const ChartSelection& chart = window_.ChartLoad().Selection();
    window_.DiscoveryRunHeader->setText(QStringLiteral("Searching ") + QString::fromStdString(chart.Symbol) +
                                        QStringLiteral(" · ") + QString::fromStdString(chart.Timeframe.DisplayName()));
    window_.DiscoveryRunStatus->setText(QString::fromUtf8(StartingText));
    PrepareCentre();
}

// The one switch between idle and running. It sets the state outright instead of toggling, so
// calling it twice with the same value does no harm.
void DiscoveryRuns::SetDiscoveryRunning(bool running) {
    running_ = running;
    window_.Availability().SetRunInProgress(running);
    window_.DiscoveryRunBtn->setVisible(!running);
    window_.DiscoveryCancelBtn->setVisible(running);
    window_.DiscoveryScanAllToggle->setEnabled(!running);
    window_.DiscoveryProgress->setVisible(running);
    // Reset at the end, so the next run does not open with the last one's progress.
    if (!running) window_.DiscoveryProgress->setValue(0);
}

// One poll at a time owns the screen. A stop source can't be reset once stopped, so a new one is
// built; the old poll holds its own token and still sees the stop.
void DiscoveryRuns::StartDiscoveryPolling() {
    if (poll_) poll_->request_stop();
    poll_.emplace();
    FireAndForget(PollDiscoveryAsync(poll_->get_token(), runExchange_, runMarket_));
}

// Waits until the delay has passed or the token is stopped, whichever comes first. A stop surfaces
// at the co_await as a cancellation error, which callers catch.
QCoro::Task<> DiscoveryRuns::DelayAsync(std::chrono::milliseconds delay, std::stop_token token) {
    // The copies in pending_, the timer and the stop callback share one completion, and the Try
    // calls let the first to arrive decide while the later one does nothing.
    const CompletionSource<bool> elapsed;
    // Finished waits are dropped here, so a long poll does not grow the list by one entry per
    // round.
    std::erase_if(pending_, [](const CompletionSource<bool>& wait) { return wait.IsCompleted(); });
    pending_.push_back(elapsed);
    // With the window as context, the timer does not fire once the window is destroyed.
    QTimer::singleShot(delay, &window_, [elapsed] { elapsed.TrySetResult(true); });
    // Has to live across the await, as its destruction unregisters the callback. If the token is
    // already stopped, the constructor runs the callback at once and the wait ends without delay.
    const std::stop_callback cancel(token, [elapsed] { elapsed.TrySetCanceled(); });
    co_await elapsed;
}

// Follows one run to its end. The exchange and market are those it was started on and are handed
// on for the final results, wherever the chart has moved since.
QCoro::Task<> DiscoveryRuns::PollDiscoveryAsync(std::stop_token token, TavlinExchange exchange, TavlinMarket market) {
    const WindowLifetime::Token alive = window_.Lifetime().Watch();
    // A private copy: a newer run may replace runId_ while this poll is suspended, and the poll
    // must keep asking about its own run.
    const std::optional<std::string> runId = runId_;
    try {
        while (!token.stop_requested()) {
            // 1.
            auto asked = window_.DiscoveryClient().GetStatusAsync(runId, token);
            const std::optional<DiscoveryStatusDto> status = co_await asked;
            // A reply that arrives after a stop is discarded, because a newer poll may already be
            // showing its own run.
            if (alive.expired() || Gone() || token.stop_requested()) co_return;
            // 2.
            if (!status) {
                window_.DiscoveryStatusText->setText(QString::fromUtf8(LostContactText));
                // Without a status there is nothing left to follow, so the form is released and
                // can be used again.
                SetDiscoveryRunning(false);
                co_return;
            }
            // 3.
            ShowDiscoveryStatus(*status);
            // 4.
            if (status->State == DiscoveryRunState::Running) {
                auto pause = DelayAsync(PollInterval, token);
                co_await pause;
                // The token is not tested here; the loop condition does that next.
                if (alive.expired() || Gone()) co_return;
                continue;
            }
            // 5.
            SetDiscoveryRunning(false);
            if (status->State == DiscoveryRunState::Completed) {
                window_.DiscList().OnDiscoveryFilter();
                // Runs separately, so the poll ends without waiting for the centre. The status is
                // dereferenced into a by-value parameter and does not depend on this coroutine's
                // local.
                FireAndForget(window_.DiscCenter().FinishDiscoveryCenterAsync(*status, exchange, market));
            } else {
                window_.DiscoveryRunProgress->hide();
                window_.DiscoveryRunStatus->setText(StateText(*status));
            }
            co_return;
        }
    } catch (const OperationCanceledError&) {
        // Cancelled by a newer poll, or the window went, while it waited: nothing changes on screen.
        co_return;
    } catch (const std::exception&) {
        // Any other failure ends the poll; the form must not stay stuck in its running state.
    }
    // Reached after a failure or when the loop saw a stop. In the second case the form is left
    // alone, since it may belong to a newer run.
    if (!alive.expired() && !Gone() && !token.stop_requested()) SetDiscoveryRunning(false);
}

// The scan's counterpart to PollDiscoveryAsync: it shows progress but leaves the running state and
// the results to the scan. It returns alike for a finished run, a missing status, a stop or an
// error, so the caller has to check its own token.
QCoro::Task<> DiscoveryRuns::AwaitRunAsync(std::string runId, std::stop_token token) {
    const WindowLifetime::Token alive = window_.Lifetime().Watch();
    try {
        while (!token.stop_requested()) {
            auto asked = window_.DiscoveryClient().GetStatusAsync(runId, token);
            const std::optional<DiscoveryStatusDto> status = co_await asked;
            if (alive.expired() || Gone() || token.stop_requested() || !status) co_return;
            ShowDiscoveryStatus(*status);
            if (status->State != DiscoveryRunState::Running) co_return;
            auto pause = DelayAsync(PollInterval, token);
            co_await pause;
            if (alive.expired() || Gone()) co_return;
        }
    } catch (const std::exception&) {
        // Cancellation, or any failure, ends the wait quietly.
    }
}

// Runs the form's search once per scan timeframe, one after another, as a single long operation:
// the running state is set before the loop and cleared after it, so Cancel stays available between
// timeframes.
QCoro::Task<> DiscoveryRuns::ScanAllTimeframesAsync() {
    const WindowLifetime::Token alive = window_.Lifetime().Watch();
    // 1.
    auto asked = window_.DiscoveryClient().IsAvailableAsync();
    const bool available = co_await asked;
    if (alive.expired() || Gone()) co_return;
    if (!available) {
        auto refresh = window_.Availability().RefreshDiscoveryAvailabilityAsync();
        co_await refresh;
        if (alive.expired() || Gone()) co_return;
        window_.DiscoveryStatusText->setText(QString::fromUtf8(ServiceDownText));
        co_return;
    }
    // 2.
    PrepareCentre();
    SetDiscoveryRunning(true);
    // 3.
    if (scan_) scan_->request_stop();
    scan_.emplace();
    // The scan keeps its own token, which still refers to this scan if scan_ is replaced later.
    const std::stop_token token = scan_->get_token();
    // 4.
    const ChartSelection chart = window_.ChartLoad().Selection();
    const std::int32_t tickerId = window_.ChartLoad().ChartTickerId();
    const QString symbol = QString::fromStdString(chart.Symbol);
    // 5.
    try {
        const int n = static_cast<int>(DiscoveryTimeframes::DiscoveryScanTimeframes.size());
        // Counts from 1 for the "(1 of n)" label; the lookup subtracts one.
        for (int i = 1; i <= n; ++i) {
            if (token.stop_requested()) break;
            const std::string code = DiscoveryTimeframes::DiscoveryScanTimeframes[static_cast<std::size_t>(i - 1)];
            // Kept in a member because ShowDiscoveryStatus rewrites the header with each status
            // and would otherwise replace the scan's text with a plain "Searching".
            headerOverride_ = QStringLiteral("Scanning ") + symbol + QStringLiteral(": ") +
                              DiscoveryTimeframes::TimeframeLabel(code) + QStringLiteral("  (%1 of %2)").arg(i).arg(n);
            window_.DiscoveryRunHeader->setText(*headerOverride_);
            // Built anew each round, so a change to the form during the scan applies from the next
            // timeframe on.
            DiscoveryRunRequest request = BuildDiscoveryRequest();
            request.TickerId = tickerId;
            request.Symbol = chart.Symbol;
            request.Exchange = chart.Exchange;
            request.Market = chart.Market;
            request.Timeframe = code;
            auto started = window_.DiscoveryClient().StartRunAsync(request, token);
            const std::optional<std::string> runId = co_await started;
            if (alive.expired() || Gone()) co_return;
            // A timeframe the service does not start is passed over and the scan goes on with the
            // next.
            if (!runId) continue;
            // Updated per timeframe, so Cancel names the run in progress.
            runId_ = runId;
            auto follow = AwaitRunAsync(*runId, token);
            co_await follow;
            if (alive.expired() || Gone()) co_return;
        }
    } catch (const std::exception&) {
        // A failure ends the loop; the steps below still run.
    }
    // 6.
    if (alive.expired() || Gone()) co_return;
    // Must go before another run starts, or that run's statuses would still carry the scan's
    // header.
    headerOverride_.reset();
    SetDiscoveryRunning(false);
    // Done after a cancelled scan too, as timeframes finished before the stop may have stored
    // results.
    window_.DiscList().OnDiscoveryFilter();
    if (!token.stop_requested()) {
        auto show = window_.DiscCenter().ShowDiscoveryCenterAsync();
        co_await show;
    }
}

// Stopping the scan source ends the loop here, and the request to the service ends the run itself.
// The single-run poll is deliberately not stopped: it reads the final state and releases the form.
// With no scan under way, the stop request has no effect.
void DiscoveryRuns::OnCancelDiscovery() {
    if (scan_) scan_->request_stop();
    FireAndForget(window_.DiscoveryClient().CancelAsync(runId_));
}

void DiscoveryRuns::OnDiscoveryTab() { window_.Results().SelectTab(QStringLiteral("discovery"), true); }

// --- Progress ----------------------------------------------------------------------------------------

void DiscoveryRuns::ShowDiscoveryStatus(const DiscoveryStatusDto& status) {
    const QString text = StateText(status);
    window_.DiscoveryStatusText->setText(text);
    // A total of zero would make the percentage a division by zero, so the bar keeps its value
    // until a total is known.
    if (status.EvaluationsTotal > 0) window_.DiscoveryProgress->setValue(Percent(status));
    window_.DiscoveryRunHeader->setText(headerOverride_.value_or(
        QStringLiteral("Searching ") + QString::fromStdString(status.Symbol.value_or(std::string())) +
        QStringLiteral(" · ") + DiscoveryTimeframes::TimeframeLabel(status.Timeframe)));
    window_.DiscoveryRunStatus->setText(text);
    window_.DiscoveryRunProgress->show();
    if (status.EvaluationsTotal > 0) window_.DiscoveryRunProgress->setValue(Percent(status));
    RenderDiscoveryRunMetrics(status);
}

// Rebuilds the metric grid from scratch for each status. Without a total the evaluations show as
// the plain count, otherwise as done / total, with the locale's digit grouping.
void DiscoveryRuns::RenderDiscoveryRunMetrics(const DiscoveryStatusDto& status) {
    ClearPanel(window_.DiscoveryRunMetricsHost);
    const QLocale locale;
    const QString evaluations =
        status.EvaluationsTotal > 0
            ? locale.toString(status.EvaluationsDone) + QStringLiteral(" / ") + locale.toString(status.EvaluationsTotal)
            : locale.toString(status.EvaluationsDone);
    // Stays a dash until the service reports a start time.
    QString elapsed = QStringLiteral("—");
    if (status.StartedAtUtc) {
        // While the run has no finish time the clock stands in, so the figure grows with each
        // poll: 90 seconds after the start it measures 90 seconds. Once finished, it no longer
        // changes.
        const DateTime end = status.FinishedAtUtc.value_or(DateTime::UtcNow());
        elapsed = DiscoveryTableRules::FormatDuration(end - *status.StartedAtUtc);
    }
    window_.DiscoveryRunMetricsHost->Add(ResultsViews::BuildMetricGrid({
        {QStringLiteral("Evaluations"), evaluations, "TextPrimary"},
        {QStringLiteral("Best OOS score"), QString::number(status.BestScoreSoFar), "TextPrimary"},
        {QStringLiteral("Candidates"), QString::number(status.ResultCount), "TextPrimary"},
        {QStringLiteral("Elapsed"), elapsed, "TextSecondary"},
    }));
}

}  // namespace tavlin
