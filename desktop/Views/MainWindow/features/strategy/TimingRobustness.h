#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <memory>
#include <stop_token>

#include "desktop/elements/ColorRef.h"

class QWidget;

namespace tavlin {

class MainWindow;
class RobustnessJobRequest;
class RobustnessJobResult;
class Strategy;

// What the timing robustness shows in the summary's cell and its explainer.
struct RobustnessState {
    bool Shown = false;
    QString Text;        // the verdict word or "—"
    ColorRef Brush;      // its colour
    QStringList Detail;  // the explainer's lines
};

// How much a backtest's result depends on when trading starts: after every completed backtest a silent
// "robustness" job on the server replays the strategy from several start points over the chart's window;
// its answer fills the ROBUSTNESS gauge with its number and tooltip and the summary's "Timing Robustness"
// cell, whose info button opens the explainer. A newer backtest cancels the job in flight, and an answer
// for an older run is dropped; failures and cancellations leave what is shown. UI thread only.
class TimingRobustness {
public:
    static constexpr int Offsets = 12;
    static constexpr std::size_t MinCandles = 40;
    static constexpr int MinTraded = 3;

    explicit TimingRobustness(MainWindow& window);
    // Cancels the job in flight.
    ~TimingRobustness();
    TimingRobustness(const TimingRobustness&) = delete;
    TimingRobustness& operator=(const TimingRobustness&) = delete;

    // Started, not awaited, by the backtest run after each completed run n.
    void UpdateRobustness(const Strategy& strategy, int run);
    void RenderRobustness(const RobustnessJobResult& answer);
    void SetRobustnessVisible(bool visible);
    void SetRobustnessState(RobustnessState state);
    void ShowRobustnessExplainer(QWidget* anchor);
    // Cancels the job in flight, if any (the account's data reloads).
    void CancelRobustness();

    const RobustnessState& State() const { return state_; }
    bool IsRunning() const { return inFlight_ != nullptr; }

    // "Solid" for "Robust", "Moderate" for "Moderate", "Fragile" for anything else; and their colours.
    static QString VerdictWord(const QString& verdict);
    static ColorRef VerdictBrush(const QString& word);
    static const QString& NotEnoughTradesText();
    static const QString& ExplanationText();

private:
    QCoro::Task<> RunAsync(std::shared_ptr<const RobustnessJobRequest> request, int run,
                           std::shared_ptr<std::stop_source> source);

    MainWindow& window_;
    RobustnessState state_;
    std::shared_ptr<std::stop_source> inFlight_;
};

}  // namespace tavlin
