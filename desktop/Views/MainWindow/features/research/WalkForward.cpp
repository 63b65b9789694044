/*
 * Checks that a walk-forward run can start, sends it through the window's research runs and draws
 * the result. A run that fails a check ends in StopWith, which leaves one line in the header;
 * otherwise OnWalkForward fills the request and the run's callback hands the typed result to
 * RenderWalkForward. Both ends write to the same WfHost and WfHeader and empty the host first, so
 * a message never stands above an older table. Rendering reads nothing but the result it is given,
 * so it does not depend on the current setup.
 */
#include "desktop/Views/MainWindow/features/research/WalkForward.h"

#include <QLocale>
#include <QStringList>
#include <cmath>
#include <memory>

#include "api_contracts/registry/ApiJsonContext.h"
#include "api_contracts/research/requests/WalkForwardJobRequest.h"
#include "api_contracts/research/results/WalkForwardJobResult.h"
#include "backtesting/strategy/model/Strategy.h"
#include "client_core/text/NumberFormats.h"
#include "core/enums/EnumInfo.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/research/OptSweepGrid.h"
#include "desktop/Views/MainWindow/features/research/ResearchResults.h"
#include "desktop/Views/MainWindow/features/research/ResearchRuns.h"
#include "desktop/Views/MainWindow/features/strategy/ResultTexts.h"

namespace tavlin {

namespace {

// The header and each row are separate grids, so their cells line up only while all of them take
// their columns from here.
std::vector<Grid::Definition> TableColumns() {
    return {{GridLength::Star(2)}, {GridLength::Star()}, {GridLength::Star()}};
}

// "P1" and "P0" of the current culture.
QString PercentText(double fraction, int decimals) {
    const QLocale locale;
    // These two return before the percent sign is added, so they show without one. An ordinary
    // value is scaled by 100 here: 0.123 with one decimal gives 12.3 and the locale's sign.
    if (std::isnan(fraction)) return QStringLiteral("NaN");
    if (std::isinf(fraction)) return QString::fromUtf8(fraction > 0 ? "∞" : "-∞");
    return locale.toString(fraction * 100, 'f', decimals) + locale.percent();
}

}  // namespace

WalkForward::WalkForward(MainWindow& window) : window_(window) {}

// The loss test must come first: with -0.10 in sample and -0.02 out of it, the second test alone
// would pass, as -0.02 is above -0.05. With 0.10 in sample, 0.06 out passes and 0.04 is mixed. A
// NaN makes each comparison it enters false, so a NaN out-of-sample return falls through to MIXED,
// while a NaN in-sample return still fails when the other is zero or less.
WalkForward::Verdict WalkForward::VerdictOf(double in, double out) {
    if (out <= 0) {
        return {QStringLiteral("FAIL"), "AccentRed",
                QString::fromUtf8("Lost money out-of-sample — likely overfit to the train window.")};
    }
    if (out >= 0.5 * in) {
        return {QStringLiteral("PASS"), "AccentGreen", QStringLiteral("The optimized params held up out-of-sample.")};
    }
    return {QStringLiteral("MIXED"), "Amber",
            QString::fromUtf8("Out-of-sample is positive but much weaker than in-sample — treat with caution.")};
}

QString WalkForward::HeaderText(const WalkForwardJobResult& result) {
    // Static, so the references below stay valid when the result carries no list.
    static const std::vector<std::string> none;
    const std::vector<std::string>& names = result.ParameterDisplayNames ? *result.ParameterDisplayNames : none;
    const std::vector<std::string>& values = result.BestFormattedValues ? *result.BestFormattedValues : none;
    QStringList pairs;
    // Stops at the shorter list: three names with two values give two pairs. With no pairs the
    // header simply ends after "best on train: ".
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
        pairs << QString::fromStdString(names[i]) + QStringLiteral(" = ") + QString::fromStdString(values[i]);
    }
    return QStringLiteral("Train ") + QString::number(result.TrainBarCount) + QString::fromUtf8(" bars → test ") +
           QString::number(result.TestBarCount) + QString::fromUtf8(" bars · best on train: ") +
           pairs.join(QStringLiteral(", "));
}

void WalkForward::StopWith(const QString& text) {
    MainWindow& w = window_;
    ResearchResults::EmptyHost(w.WfHost);
    w.ResearchResults().SetHeader(w.WfHeader, text);
    w.Results().SelectTab(QStringLiteral("wf"), true);
}

// The same command starts and cancels: when a walk-forward is running, the call cancels it and
// does nothing else. Stale results are dropped before the checks, so that happens even when a
// check then stops the run.
void WalkForward::OnWalkForward() {
    MainWindow& w = window_;
    // 1.
    if (w.Runs().CancelIfRunning(ResearchRuns::Tool::WalkForward)) return;
    // 2.
    w.ResearchResults().DropStaleToolResults();
    // 3. Four candles for the split; the chart's own sentence checks only for two.
    if (!w.Live().IsChartReady(4) || w.EntryConditionCount() == 0) {
        // The chart may have no reason to give, as with three candles or a strategy without entry
        // conditions; the general sentence then stands in.
        const std::optional<std::string> reason = w.Live().ChartNotReadyReason();
        StopWith(reason ? QString::fromStdString(*reason)
                        : QStringLiteral("Build a base strategy first, then walk-forward needs enough candles for a "
                                         "70/30 split."));
        return;
    }
    // 4.
    std::vector<OptimizationParameterDto> specs = w.SweepSetup().SelectedOptSpecs();
    // Tested before the usage report, so only runs that got past the checks are counted, and
    // before the list is moved into the request.
    if (specs.empty()) {
        StopWith(
            QString::fromUtf8("Tick at least one parameter in the Research drawer — walk-forward sweeps it on the "
                              "first 70%."));
        return;
    }
    // 5.
    w.Usage().ReportFeatureUsed("walkforward");
    // 6.
    auto request = std::make_shared<WalkForwardJobRequest>();
    request->TrainFraction = TrainFraction;
    request->Parameters = std::move(specs);
    request->Target = EnumToString(w.SweepSetup().Objective());
    w.Runs().FillWindowRequest(*request, w.Backtests().BuildStrategy());
    // 7. The earlier result goes before the running text shows (the procedure writes it right after).
    ResearchResults::EmptyHost(w.WfHost);
    // 8. Rendered before the run button and the overlay are reset.
    ResearchRuns::Options options;
    options.RenderBeforeReset = true;
    w.Runs().Start(
        ResearchRuns::Tool::WalkForward, request, ApiJsonContext::RequireTypeInfo<WalkForwardJobResult>(),
        [this](std::shared_ptr<void> result) {
            // The cast is unchecked: it holds only while the type info passed to Start names the
            // same result type. Change both together.
            RenderWalkForward(*std::static_pointer_cast<WalkForwardJobResult>(result));
        },
        std::move(options));
}

void WalkForward::RenderWalkForward(const WalkForwardJobResult& result) {
    MainWindow& w = window_;
    // Stands in for a side the result lacks, so its cells show the default figures. It must
    // outlive the two references, which may point to it until the end of the method.
    const ResearchMetricsDto none;
    const ResearchMetricsDto& in = result.InSample ? *result.InSample : none;
    const ResearchMetricsDto& out = result.OutOfSample ? *result.OutOfSample : none;
    // 1.
    ResearchResults::EmptyHost(w.WfHost);
    // 2.
    w.ResearchResults().SetHeader(w.WfHeader, HeaderText(result));
    // 3.
    const Verdict verdict = VerdictOf(in.TotalReturn, out.TotalReturn);
    // The verdict weighs total return alone; the other figures are shown in the table but do not
    // change it.
    auto* word = new TextBlock(verdict.Word);
    word->setObjectName(QStringLiteral("WfVerdict"));
    word->Foreground(verdict.Brush).FontSize(20).Weight(700);
    w.WfHost->AddWithMargin(word, {0, 2, 0, 2});
    // 4.
    auto* sentence = new TextBlock(verdict.Sentence);
    sentence->setObjectName(QStringLiteral("WfSentence"));
    sentence->Foreground("TextSecondary").FontSize(12);
    sentence->setWordWrap(true);
    w.WfHost->AddWithMargin(sentence, {0, 0, 0, 6});
    // 5.
    auto* head = new Grid();
    head->setObjectName(QStringLiteral("WfTableHeader"));
    head->Columns(TableColumns());
    ResultsViews::AddTradeCell(head, 0, QStringLiteral("Metric"), "TextSecondary");
    ResultsViews::AddTradeCell(head, 1, QStringLiteral("In-Sample"), "TextSecondary");
    ResultsViews::AddTradeCell(head, 2, QStringLiteral("Out-of-Sample"), "TextSecondary");
    w.WfHost->AddWithMargin(head, {0, 2, 0, 4});
    // 6.
    const auto signedPercent = [](double x) { return NumberFormats::FormatSignedPercent(x, 1); };
    // The out-of-sample cell is coloured by its own sign, with zero counted as green and NaN as
    // red.
    AddWfRow(QStringLiteral("Total Return"), signedPercent(in.TotalReturn), signedPercent(out.TotalReturn),
             out.TotalReturn >= 0 ? "AccentGreen" : "AccentRed");
    AddWfRow(QStringLiteral("Sharpe"), ResultTexts::FormatRatio(in.SharpeRatio),
             ResultTexts::FormatRatio(out.SharpeRatio), "TextPrimary");
    AddWfRow(QStringLiteral("Sortino"), ResultTexts::FormatRatio(in.SortinoRatio),
             ResultTexts::FormatRatio(out.SortinoRatio), "TextPrimary");
    // Drawdown is red whatever its size, as it measures a loss.
    AddWfRow(QStringLiteral("Max Drawdown"), PercentText(in.MaxDrawdown, 1), PercentText(out.MaxDrawdown, 1),
             "AccentRed");
    AddWfRow(QStringLiteral("Profit Factor"), ResultTexts::FormatRatio(in.ProfitFactor),
             ResultTexts::FormatRatio(out.ProfitFactor), "TextPrimary");
    AddWfRow(QStringLiteral("Trades"), QString::number(in.TotalTrades), QString::number(out.TotalTrades),
             "TextPrimary");
    AddWfRow(QStringLiteral("Win Rate"), PercentText(in.WinRate, 0), PercentText(out.WinRate, 0), "TextPrimary");
    AddWfRow(QStringLiteral("Alpha vs B&H"), signedPercent(in.AlphaVsBenchmark), signedPercent(out.AlphaVsBenchmark),
             out.AlphaVsBenchmark >= 0 ? "AccentGreen" : "AccentRed");
    // Refreshed last, once the host holds the new result.
    w.ResearchResults().RefreshToolHints();
    w.ResearchTabs().RefreshToolsTabChevron();
}

// Appends to the end of WfHost, so the order of the calls is the order on screen. Only the
// out-of-sample cell takes the caller's brush.
void WalkForward::AddWfRow(const QString& label, const QString& inSample, const QString& outOfSample,
                           ColorRef outBrush) {
    auto* row = new Grid();
    row->setObjectName(QStringLiteral("WfRow"));
    row->Columns(TableColumns());
    ResultsViews::AddTradeCell(row, 0, label, "TextSecondary");
    ResultsViews::AddTradeCell(row, 1, inSample, "TextPrimary");
    ResultsViews::AddTradeCell(row, 2, outOfSample, std::move(outBrush));
    window_.WfHost->AddWithMargin(row, {0, 2, 0, 2});
}

}  // namespace tavlin
