/*
 * Runs the timing robustness job after a backtest and shows its answer. UpdateRobustness cancels
 * the previous job, fills a request and starts RunAsync, which waits for the answer and hands it
 * to RenderRobustness if the run is still the current one. Rendering sets the gauge and number
 * directly, and passes a RobustnessState to SetRobustnessState, which keeps it for the summary's
 * cell and the explainer. Each job has its own stop source, shared between the member and the
 * coroutine, so a job that ends late can tell whether it is still the latest.
 */
#include "desktop/Views/MainWindow/features/strategy/TimingRobustness.h"

#include <exception>

#include "api_contracts/research/requests/RobustnessJobRequest.h"
#include "api_contracts/research/results/RobustnessJobResult.h"
#include "backtesting/strategy/model/Strategy.h"
#include "client_core/async/FireAndForget.h"
#include "client_core/research/IResearchJobClient.h"
#include "client_core/text/NumberFormats.h"
#include "desktop/Views/MainWindow/MainWindow.h"

namespace tavlin {

TimingRobustness::TimingRobustness(MainWindow& window) : window_(window) {}

TimingRobustness::~TimingRobustness() { CancelRobustness(); }

const QString& TimingRobustness::NotEnoughTradesText() {
    // Built on the first call and kept for good, so the reference handed out stays valid.
    static const QString text =
        QString::fromUtf8("Timing robustness \u2014 not enough trades across start points to assess.");
    return text;
}

const QString& TimingRobustness::ExplanationText() {
    static const QString text = QStringLiteral(
        "How much the result depends on WHEN you start (the engine holds one position at a time, so a signal that "
        "fires mid-trade is skipped). Tight spread = a robust edge; wide = timing luck.");
    return text;
}

QString TimingRobustness::VerdictWord(const QString& verdict) {
    // The comparison is exact and case-sensitive: "robust" would give "Fragile".
    if (verdict == QLatin1String("Robust")) return QStringLiteral("Solid");
    if (verdict == QLatin1String("Moderate")) return QStringLiteral("Moderate");
    return QStringLiteral("Fragile");
}

ColorRef TimingRobustness::VerdictBrush(const QString& word) {
    // Expects the word from VerdictWord, not the server's verdict: "Robust" itself would come out
    // red.
    if (word == QLatin1String("Solid")) return "AccentGreen";
    if (word == QLatin1String("Moderate")) return "Amber";
    return "AccentRed";
}

void TimingRobustness::CancelRobustness() {
    // This only asks the job to stop. The source stays in place until RunAsync ends, so IsRunning
    // can still be true right after a cancel.
    if (inFlight_) inFlight_->request_stop();
}

void TimingRobustness::UpdateRobustness(const Strategy& strategy, int run) {
    // 1.
    if (!window_.Feed().IsChartReady(MinCandles)) {
        // With fewer candles than the job needs, the gauge and the cell are hidden rather than
        // left with an older run's score.
        SetRobustnessVisible(false);
        return;
    }
    // 2.
    CancelRobustness();
    auto source = std::make_shared<std::stop_source>();
    // Set before the coroutine starts; RunAsync clears it at the end only if it still holds this
    // very source, so an older job cannot clear a newer one's.
    inFlight_ = source;
    // 3.
    auto request = std::make_shared<RobustnessJobRequest>();
    request->Offsets = Offsets;
    try {
        window_.Runs().FillWindowRequest(*request, strategy);
    } catch (const std::exception&) {
        // No coroutine was started to clear it, so IsRunning would stay true without this.
        inFlight_.reset();  // silent, as every failure of the job
        return;
    }
    FireAndForget(RunAsync(std::move(request), run, std::move(source)));
}

QCoro::Task<> TimingRobustness::RunAsync(std::shared_ptr<const RobustnessJobRequest> request, int run,
                                         std::shared_ptr<std::stop_source> source) {
    // Taken before the first wait, because the window may close while the job runs.
    const WindowLifetime::Token alive = window_.Lifetime().Watch();
    // The coroutine's own reference keeps the client alive across the wait.
    const std::shared_ptr<IResearchJobClient> client = window_.Runs().Client();
    std::optional<RobustnessJobResult> answer;
    try {
        // 4.
        auto job = client->RunAsync<RobustnessJobResult>("robustness", std::move(request), {}, source->get_token());
        answer = co_await job;
    } catch (const std::exception&) {
        // 6. Failed or cancelled: what is shown stays.
    }
    // Must come before any use of a member or of the window after the wait.
    if (alive.expired()) co_return;
    // 7.
    if (inFlight_ == source) inFlight_.reset();
    // 5.
    if (answer && run == window_.Backtests().RunGeneration()) RenderRobustness(*answer);
}

void TimingRobustness::RenderRobustness(const RobustnessJobResult& answer) {
    MainWindow& w = window_;
    // 1.
    SetRobustnessVisible(true);
    RobustnessState state;
    state.Shown = true;
    // With MinTraded at 3, an answer with 2 traded start points gets the dash and no score.
    if (answer.TradedCount >= MinTraded) {
        // 2.
        w.ResRobustGauge->SetValue(answer.Score);
        w.ResRobustGauge->SetHasValue(true);
        const QString score = QString::number(answer.Score);
        w.ResRobustNum->setText(score);
        const QString word = VerdictWord(QString::fromStdString(answer.Verdict));
        const QString spread = QStringLiteral("Across ") + QString::number(answer.TradedCount) +
                               QString::fromUtf8(" start points \u2014 median ") +
                               NumberFormats::FormatSignedPercent(answer.MedianReturn, 1) + QStringLiteral(", best ") +
                               NumberFormats::FormatSignedPercent(answer.BestReturn, 1) + QStringLiteral(", worst ") +
                               NumberFormats::FormatSignedPercent(answer.WorstReturn, 1) + QStringLiteral(".");
        // With a score of 82 and the verdict "Robust", the first line reads "Timing robustness:
        // Solid (82/100)".
        const QString tip = QStringLiteral("Timing robustness: ") + word + QStringLiteral(" (") + score +
                            QStringLiteral("/100)\n") + spread + QLatin1Char('\n') + ExplanationText();
        w.ResRobustGauge->setToolTip(tip);
        w.ResRobustNum->setToolTip(tip);
        state.Text = word;
        state.Brush = VerdictBrush(word);
        state.Detail = {word + QString::fromUtf8(" \u2014 ") + score + QStringLiteral(" out of 100."), spread,
                        ExplanationText()};
    } else {
        // 3.
        w.ResRobustGauge->SetHasValue(false);
        w.ResRobustNum->setText(QString::fromUtf8("\u2014"));
        w.ResRobustGauge->setToolTip(NotEnoughTradesText());
        w.ResRobustNum->setToolTip(NotEnoughTradesText());
        state.Text = QString::fromUtf8("\u2014");
        state.Brush = "TextSecondary";
        state.Detail = {NotEnoughTradesText()};
    }
    // 4.
    SetRobustnessState(std::move(state));
}

void TimingRobustness::SetRobustnessVisible(bool visible) {
    MainWindow& w = window_;
    for (QWidget* part : {static_cast<QWidget*>(w.ResRobustGauge), static_cast<QWidget*>(w.ResRobustNum),
                          static_cast<QWidget*>(w.ResRobustLabel)}) {
        part->setVisible(visible);
    }
    if (!visible) {
        // Only the flag changes; the text, colour and detail of the last answer stay in the state.
        RobustnessState hidden = state_;
        hidden.Shown = false;
        SetRobustnessState(std::move(hidden));
    }
    // The robustness line's share of the gauges' height (the line before it, index 9): none when hidden,
    // so the other gauges share it.
    w.ResGauges->SetRow(9, {visible ? GridLength::Star() : GridLength::Pixels(0)});
}

void TimingRobustness::SetRobustnessState(RobustnessState state) {
    // Stored before the cell is looked up, so State and the explainer have the answer even when
    // there is no cell to fill.
    state_ = std::move(state);
    QWidget* cell = window_.ResultViews().RobustnessCell();
    if (cell == nullptr) return;
    cell->setVisible(state_.Shown);
    if (!state_.Shown) return;
    TextBlock* value = window_.ResultViews().RobustnessValue();
    value->setText(state_.Text);
    value->Foreground(state_.Brush);
}

void TimingRobustness::ShowRobustnessExplainer(QWidget* anchor) {
    if (!state_.Shown) return;
    window_.Tools().ShowExplainer(QStringLiteral("Timing Robustness"), state_.Detail, anchor);
}

}  // namespace tavlin
