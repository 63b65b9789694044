#pragma once

#include <QColor>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "api_contracts/research/requests/ResearchStrategyDto.h"
#include "api_contracts/research/results/ResearchMetricsDto.h"
#include "client_core/account/SavedStrategy.h"
#include "desktop/elements/Flyout.h"

class QObject;
class QWidget;

namespace tavlin {

class Border;
class CompareJobRequest;
class CompareJobResult;
class MainWindow;

// The comparison research tool: the strategy being built (the current one) beside up to three saved
// strategies, each run on the server on its own market over the chart's window, shown as overlaid return
// curves, a metrics table and one colour-barred card per strategy. It runs by itself, silently, whenever a
// trigger arrives while its result pane shows and its inputs (the signature) changed; a newer trigger
// cancels the job in flight, and an answer for an older generation is dropped. UI thread only.
class StrategyComparison {
public:
    static constexpr std::size_t MaxSelected = 3;
    static constexpr int LoadingDelayMs = 150;
    static const std::array<QColor, 5>& ComparePalette();
    static QColor SlotColor(int slot) { return ComparePalette()[static_cast<std::size_t>(slot) % 5]; }

    // One curve of the chart and one row of the table.
    struct Curve {
        QString Name;
        std::vector<double> NormReturns;
        QColor Color;
    };
    struct Row {
        SavedStrategy Strategy;
        QString Name;
        ResearchMetricsDto Metrics;
        QColor Color;
    };
    using CardPair = std::pair<SavedStrategy, SavedStrategy>;  // the selection entry, the strategy shown

    explicit StrategyComparison(MainWindow& window);
    ~StrategyComparison();
    StrategyComparison(const StrategyComparison&) = delete;
    StrategyComparison& operator=(const StrategyComparison&) = delete;

    // The drawer's "Add a strategy" press: the picker of saved strategies.
    void OnAddCompareStrategy();
    // Picking a strategy in the picker: it joins the selection and a refresh starts.
    void PickCompareStrategy(const SavedStrategy& strategy);
    // A synced change of the library (force false), saving the strategy (force true).
    void RefreshCompareSelection(bool force);
    // A trigger: the generation moves on and a refresh starts.
    void TriggerCompare();
    QCoro::Task<> RefreshCompareAsync(int generation);
    // Cancels the job, empties the selection, forgets the signature and clears what is shown.
    void ResetCompare();
    // Cancels the job in flight, if any.
    void CancelCompare();

    std::string CompareSignature(bool currentTakesPart, const std::vector<SavedStrategy>& others) const;
    void RenderCompareCards(const std::optional<SavedStrategy>& current, const std::vector<CardPair>& pairs);
    void RenderCompareTable(const std::vector<Row>& rows, const std::optional<QString>& windowLine);
    void SetCompareSeries(const std::vector<Curve>& curves);
    void ShowCompareLoadingSoon(int generation);
    void ShowLeftOutNote();
    static ResearchStrategyDto ToResearchStrategy(const SavedStrategy& strategy);
    SavedStrategy CurrentAsSavedStrategy() const;
    SavedStrategy CurrentCardWithMetrics(const IRankedMetrics& metrics) const;
    // The card with its slot colour as a bar at its left.
    static Border* ColorBarCard(Border* card, const QColor& color);

    // Whether the builder's strategy takes part: an entry condition and a chart of 2 candles.
    bool CurrentTakesPart() const;

    // The picker's texts.
    static QString PickerEmptyText(std::size_t selected, bool libraryEmpty);
    // Empty for no unavailable strategy.
    static QString UnavailableFooter(int count);
    static const QString& LoadingText();
    static const QString& FailurePrefix();

    const std::vector<SavedStrategy>& CompareSelection() const { return selection_; }
    int CompareGeneration() const { return generation_; }
    const std::optional<std::string>& LastCompareSignature() const { return lastSignature_; }
    const std::optional<QString>& LeftOutNote() const { return leftOutNote_; }
    bool IsRunning() const { return inFlight_ != nullptr; }
    // The picker while it is open.
    Flyout* Picker() const { return picker_.data(); }

private:
    void Remove(const SavedStrategy& entry);
    void ShowFailure(const QString& text);

    MainWindow& window_;
    std::vector<SavedStrategy> selection_;
    int generation_ = 0;
    std::optional<std::string> lastSignature_;
    std::optional<QString> leftOutNote_;
    std::shared_ptr<std::stop_source> inFlight_;
    QPointer<Flyout> picker_;
    // The loading caption's timers; they go with it.
    std::unique_ptr<QObject> context_;
};

}  // namespace tavlin
