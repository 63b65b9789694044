#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "api_contracts/market/CandleDto.h"
#include "backtesting/engine/results/BacktestResult.h"
#include "desktop/Views/MainWindow/features/strategy/ResultNote.h"
#include "desktop/Views/MainWindow/features/strategy/TradeRowList.h"
#include "desktop/elements/ColorRef.h"

class QWidget;

namespace tavlin {

class Border;
class Flyout;
class Grid;
class LinearScoreGauge;
class MainWindow;
class TextBlock;

// What a backtest produced, in the bottom panel and on the chart: the Results tab (key figures, gauges,
// the equity curve against buy and hold, the notes, the per-trade and risk summary), the Trades and
// Returns tabs, the numbered trade markers, and the Stats tab of the chart's candles. Every rebuild reads
// the theme's brushes afresh. UI thread only.
class ResultsViews {
public:
    struct MetricEntry {
        QString Label;
        QString Value;
        ColorRef Brush;
    };

    explicit ResultsViews(MainWindow& window);

    void UpdateResults(BacktestResult result);
    void RenderTradeRows(const std::vector<Trade>& trades, const std::optional<OpenPositionInfo>& open);
    void UpdateSummary(const BacktestResult& result);
    void UpdateReturns(const BacktestResult& result);
    // The chart's candles, oldest first; nothing changes for an empty list.
    void UpdateStats(const std::vector<CandleDto>& candles);
    void RefreshResultNotesButton();
    // A cleared drawer has no notes.
    void ClearResultNotes();
    void OnResultNotes();

    static Grid* BuildMetricGrid(const std::vector<MetricEntry>& entries);
    static TextBlock* AddTradeCell(Grid* row, int column, const QString& text, ColorRef brush);
    // The fraction is clamped to 0..1 (+∞ fills, NaN and -∞ empty) and shown as 0..100.
    static void SetGauge(LinearScoreGauge* gauge, TextBlock* number, const QString& text, double fraction);
    static void SetGaugeEmpty(LinearScoreGauge* gauge, TextBlock* number, const QString& tip);

    const std::optional<BacktestResult>& LastResult() const { return lastResult_; }
    const std::vector<ResultNote>& ResultNotes() const { return notes_; }
    // The Trades tab's rows, once a run showed them.
    const TradeRowList* TradeRows() const { return tradeRows_.get(); }
    // The notes flyout while it is open.
    Flyout* NotesFlyout() const { return notesFlyout_; }
    // The timing-robustness cell of the summary and its value, for the robustness check to fill.
    QWidget* RobustnessCell() const { return robustnessCell_; }
    TextBlock* RobustnessValue() const { return robustnessValue_; }

    static constexpr const char* NoClosedTradeTip = "No closed trades yet — the open trade has no final result.";

private:
    void UpdateEquity(const BacktestResult& result);
    void UpdateMarkers(const BacktestResult& result);

    MainWindow& window_;
    std::optional<BacktestResult> lastResult_;
    std::vector<ResultNote> notes_;
    // Made with the first run's rows, once the controls it fills exist.
    std::unique_ptr<TradeRowList> tradeRows_;
    Flyout* notesFlyout_ = nullptr;
    QWidget* robustnessCell_ = nullptr;
    TextBlock* robustnessValue_ = nullptr;
};

}  // namespace tavlin
