/*
 * Fills the window's results area from one backtest result, and its market statistics from a list
 * of candles. UpdateResults is the entry point for a run: it stores the result and then feeds the
 * gauges, headline figures, notes, equity chart, trade rows, summary, monthly table and chart
 * markers from that stored copy. UpdateStats needs no run and reads the candles alone. The summary
 * and monthly panels are emptied before they are rebuilt, so a further run replaces their rows.
 * The notes stay in a member because the button and its flyout read them later.
 */
#include "desktop/Views/MainWindow/features/strategy/ResultsViews.h"

#include <QDate>
#include <QLayout>
#include <algorithm>
#include <cmath>
#include <map>

#include "backtesting/engine/score/TavlinScore.h"
#include "client_core/candles/ChartCandles.h"
#include "client_core/text/NumberFormats.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/indicators/KeptCandleColumns.h"
#include "desktop/Views/MainWindow/features/strategy/ChartFeed.h"
#include "desktop/Views/MainWindow/features/strategy/ResultTexts.h"
#include "desktop/elements/Flyout.h"
#include "desktop/elements/PointerHooks.h"
#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/IconGeometry.h"
#include "desktop/theme/IconView.h"
#include "desktop/theme/StyleClasses.h"

namespace tavlin {

namespace {

const QColor kClear{255, 255, 255, 0};

// Removes and drops every child of a panel; the widgets go once the current event is done.
void ClearPanel(QWidget* panel) {
    QLayout* layout = panel->layout();
    // takeAt hands over the layout item, which therefore has to be deleted here; the widget inside
    // is not owned by it. Hiding the widget at once matters because deleteLater leaves it alive
    // for a while, and it would show beside its replacement.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
}

// Fixed pixel columns come first, followed by star columns of equal width: {44} with 12 stars
// gives column 0 for a label and columns 1 to 12 for the months. The grid has no parent yet, so
// the caller has to place it.
Grid* RowGrid(const std::vector<double>& fixed, int stars) {
    auto* grid = new Grid();
    std::vector<Grid::Definition> columns;
    for (double width : fixed) columns.push_back({GridLength::Pixels(width)});
    for (int i = 0; i < stars; ++i) columns.push_back({GridLength::Star()});
    grid->Columns(std::move(columns));
    return grid;
}

// The score's breakdown as tooltip text: the header, then one line per component.
QString BreakdownTip(const ScoreBreakdown& breakdown) {
    QStringList lines{QString::fromStdString(breakdown.Header)};
    for (const ScoreBreakdownRow& row : breakdown.Rows) {
        QStringList cells{QString::fromStdString(row.Label), QString::fromStdString(row.Value)};
        // Points and weight are left out when empty, so a line has two to four cells.
        if (!row.Points.empty()) cells << QString::fromStdString(row.Points);
        if (!row.Weight.empty()) cells << QString::fromStdString(row.Weight);
        lines << cells.join(QStringLiteral("   "));
    }
    return lines.join(QLatin1Char('\n'));
}

// The change of the last close against the latest candle at or before (last open − span); none when there
// is no such candle or its close is 0.
std::optional<double> ChangeOver(const std::vector<CandleDto>& candles, TimeSpan span) {
    // The list must not be empty, since back() is read without a check; UpdateStats returns before
    // calling this for an empty one.
    const CandleDto& last = candles.back();
    const DateTime cutoff = last.OpenTime() - span;
    // Walks from newest to oldest, so the first hit is the latest candle that is old enough; this
    // relies on ascending open times. If the candle exactly one span back is missing, the one
    // before it is used. Closes of 100 then and 110 now give 0.1.
    for (auto it = candles.rbegin(); it != candles.rend(); ++it) {
        if (it->OpenTime() <= cutoff) {
            if (it->Close() == 0) return std::nullopt;
            return (last.Close() - it->Close()) / it->Close();
        }
    }
    return std::nullopt;
}

}  // namespace

ResultsViews::ResultsViews(MainWindow& window) : window_(window) {}

// The monthly returns table uses this as well, for its month names, years and values.
TextBlock* ResultsViews::AddTradeCell(Grid* row, int column, const QString& text, ColorRef brush) {
    auto* cell = new TextBlock(text);
    cell->Foreground(std::move(brush)).FontSize(12);
    row->Place(cell, 0, column);
    return cell;
}

void ResultsViews::SetGauge(LinearScoreGauge* gauge, TextBlock* number, const QString& text, double fraction) {
    // The bar is held within 0 to 1, with NaN drawn as 0 and positive infinity as full, while the
    // text beside it still shows the real figure.
    if (std::isnan(fraction) || fraction < 0) fraction = 0;
    if (fraction > 1) fraction = 1;
    gauge->SetValue(fraction * 100);
    gauge->SetHasValue(true);
    number->setText(text);
    // An earlier run without closed trades may have left its explanation as a tooltip through
    // SetGaugeEmpty; it has to go once there is a value.
    gauge->setToolTip(QString());
    number->setToolTip(QString());
}

void ResultsViews::SetGaugeEmpty(LinearScoreGauge* gauge, TextBlock* number, const QString& tip) {
    // The gauge is marked as having no value rather than set to 0, which would look like a real,
    // bad result.
    gauge->SetHasValue(false);
    number->setText(QStringLiteral("—"));
    gauge->setToolTip(tip);
    number->setToolTip(tip);
}

Grid* ResultsViews::BuildMetricGrid(const std::vector<MetricEntry>& entries) {
    auto* grid = RowGrid({}, 6);
    // Rounds up to whole rows of six: 5 entries need (5 + 5) / 6 = 1 row and 7 entries need 2, the
    // seventh landing in row 1, column 0.
    const int rows = static_cast<int>((entries.size() + 5) / 6);
    std::vector<Grid::Definition> definitions(static_cast<std::size_t>(rows), Grid::Definition{GridLength::Auto()});
    grid->Rows(std::move(definitions));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto* cell = new StackPanel();
        cell->setObjectName(QStringLiteral("MetricCell"));
        auto* label = cell->Add(new TextBlock(entries[i].Label));
        label->Foreground("TextSecondary").FontSize(11);
        auto* value = cell->Add(new TextBlock(entries[i].Value));
        // UpdateSummary finds the robustness value by this name in order to move it, so the two
        // have to stay the same.
        value->setObjectName(QStringLiteral("MetricValue"));
        value->Foreground(entries[i].Brush).FontSize(15).Weight(700);
        grid->PlaceWithMargin(cell, static_cast<int>(i / 6), static_cast<int>(i % 6), {0, 0, 8, 10}, Qt::AlignTop);
    }
    return grid;
}

void ResultsViews::UpdateResults(BacktestResult incoming) {
    lastResult_ = std::move(incoming);
    // The argument has been moved from, so everything below reads the stored copy. The reference
    // holds until the next run replaces that copy.
    const BacktestResult& result = *lastResult_;
    // A position that is still open does not count here, so a run with nothing else gets dashes
    // for the figures that need a closed trade.
    const bool noClosed = result.Trades().empty();
    const QString noClosedTip = QString::fromUtf8(NoClosedTradeTip);

    // The factor after each ratio sets where its bar is full: a Sharpe or Calmar ratio at 3, a
    // Sortino ratio at 4. A Sharpe ratio of 1.5 fills half.
    SetGauge(window_.ResSharpe, window_.ResSharpeNum, ResultTexts::FormatRatio(result.SharpeRatio()),
             result.SharpeRatio() / 3);
    SetGauge(window_.ResSortino, window_.ResSortinoNum, ResultTexts::FormatRatio(result.SortinoRatio()),
             result.SortinoRatio() * 0.25);
    SetGauge(window_.ResCalmar, window_.ResCalmarNum, ResultTexts::FormatRatio(result.CalmarRatio()),
             result.CalmarRatio() / 3);
    if (noClosed) {
        SetGaugeEmpty(window_.ResPf, window_.ResPfNum, noClosedTip);
    } else {
        // A profit factor of 1, where wins and losses cancel out, is the empty end of the bar; 2
        // fills half and 3 fills it. Losing runs below 1 are clamped to empty.
        SetGauge(window_.ResPf, window_.ResPfNum, ResultTexts::FormatRatio(result.ProfitFactor()),
                 (result.ProfitFactor() - 1) * 0.5);
    }

    const auto [score, breakdown] = TavlinScore::DetailFor(result);
    window_.ResScore->SetValue(score);
    window_.ResScore->SetHasValue(true);
    window_.ResScoreNum->setText(QString::number(score));
    window_.ResScore->setToolTip(BreakdownTip(breakdown));
    window_.ResScoreNum->setToolTip(BreakdownTip(breakdown));
    // Comes after the score has been written, so that a run without a closed trade ends up with
    // the dash and its explanation instead of the number and the breakdown.
    if (noClosed) SetGaugeEmpty(window_.ResScore, window_.ResScoreNum, noClosedTip);

    window_.ResReturn->setText(ResultTexts::SignedGroupedPercent(result.TotalReturn(), 2));
    window_.ResReturn->Foreground(UiKit::SignBrush(result.TotalReturn()));
    window_.ResMaxDd->setText(ResultTexts::Percent(result.MaxDrawdown(), 2));
    if (noClosed) {
        window_.ResWin->setText(QStringLiteral("—"));
        window_.ResWin->setToolTip(noClosedTip);
    } else {
        // The bracket holds winners and losers, not winners and total: 3 won and 2 lost read
        // "(3/2)".
        window_.ResWin->setText(ResultTexts::Percent(result.WinRate(), 0) +
                                QStringLiteral(" (%1/%2)").arg(result.WinningTrades()).arg(result.LosingTrades()));
        window_.ResWin->setToolTip(QString());
    }
    // The number covers closed trades; an open one is added in words, as in "12 (+1 open)".
    QString trades = QString::number(result.Trades().size());
    if (result.OpenPosition()) trades += QStringLiteral(" (+1 open)");
    window_.ResTrades->setText(trades);
    if (noClosed) {
        window_.ResAvgTrade->setText(QStringLiteral("—"));
        window_.ResAvgTrade->Foreground("TextSecondary");
    } else {
        window_.ResAvgTrade->setText(NumberFormats::FormatSignedPercent(result.AvgTradeReturn(), 2));
        window_.ResAvgTrade->Foreground(UiKit::SignBrush(result.AvgTradeReturn()));
    }

    // The notes have to be stored before the refresh, which takes the button's visibility and
    // colour from them.
    notes_ = ResultTexts::BuildResultNotes(result);
    RefreshResultNotesButton();

    UpdateEquity(result);
    RenderTradeRows(result.Trades(), result.OpenPosition());
    UpdateSummary(result);
    UpdateReturns(result);
    UpdateMarkers(result);
    // These are the texts whose foreground this update can change; they are asked to repaint after
    // all of them have been filled.
    for (QWidget* text : {static_cast<QWidget*>(window_.ResReturn), static_cast<QWidget*>(window_.ResAvgTrade),
                          static_cast<QWidget*>(window_.ResAlpha), static_cast<QWidget*>(window_.ResSharpeDelta),
                          static_cast<QWidget*>(window_.ResBenchHold)}) {
        text->update();
    }
}

void ResultsViews::UpdateEquity(const BacktestResult& result) {
    const std::vector<EquityPoint>& curve = result.EquityCurve();
    EquityCurve* chart = window_.ResEquity;
    const QString none = QStringLiteral("—");
    // One point makes no line, and an empty curve would break the values.front() call further
    // down.
    if (curve.size() < 2) {
        // A curve of another run would sit beside this run's figures: show none.
        chart->Clear();
        window_.ResBenchHold->setText(none);
        window_.ResAlpha->setText(none);
        window_.ResSharpeDelta->setText(none);
        return;
    }
    std::vector<double> values;
    std::vector<DateTime> times;
    values.reserve(curve.size());
    times.reserve(curve.size());
    for (const EquityPoint& point : curve) {
        values.push_back(point.Equity);
        times.push_back(point.Time);
    }
    // A benchmark of fewer than two points is treated as missing: the vector stays empty, and the
    // three comparison texts show a dash although the equity curve itself is drawn.
    std::vector<double> benchmark;
    if (result.BenchmarkCurve().size() >= 2) {
        benchmark.reserve(result.BenchmarkCurve().size());
        for (const EquityPoint& point : result.BenchmarkCurve()) benchmark.push_back(point.Equity);
    }
    // The window's clock settings (local time on, 12-hour clock off until the settings hold others).
    chart->SetUseLocalTime(true);
    chart->SetUse12Hour(false);
    chart->SetData(values, benchmark, times, values.front());
    if (benchmark.empty()) {
        window_.ResBenchHold->setText(none);
        window_.ResAlpha->setText(none);
        window_.ResSharpeDelta->setText(none);
        return;
    }
    window_.ResBenchHold->setText(NumberFormats::FormatSignedPercent(result.BuyHoldReturn(), 1));
    window_.ResBenchHold->Foreground("TextPrimary");
    // The plain difference of the two total returns, not a regression figure: 0.12 for the
    // strategy against 0.08 for holding gives 0.04.
    const double alpha = result.TotalReturn() - result.BuyHoldReturn();
    window_.ResAlpha->setText(NumberFormats::FormatSignedPercent(alpha, 1));
    window_.ResAlpha->Foreground(UiKit::SignBrush(alpha));
    const double sharpeDelta = result.SharpeRatio() - result.BuyHoldSharpe();
    window_.ResSharpeDelta->setText(ResultTexts::SignedFixed(sharpeDelta, 2));
    window_.ResSharpeDelta->Foreground(UiKit::SignBrush(sharpeDelta));
}

void ResultsViews::UpdateMarkers(const BacktestResult& result) {
    std::vector<TradeMarker> markers;
    // Room for an entry and an exit per closed trade, plus the entry of an open one.
    markers.reserve(result.Trades().size() * 2 + 1);
    int number = 0;
    for (const Trade& trade : result.Trades()) {
        ++number;
        const QString info = ResultTexts::TradeMarkerInfo(number, trade);
        // The flag flips between the two markers: a long trade gives true at the entry and false
        // at the exit, a short trade the reverse. Both share the trade's number and tooltip.
        const bool isLong = trade.Direction == TradeDirection::Long;
        markers.push_back({trade.EntryTime, isLong, number, info});
        markers.push_back({trade.ExitTime, !isLong, number, info});
    }
    if (const auto& open = result.OpenPosition()) {
        // After the loop number equals the count of closed trades, so the open one takes the next:
        // 13 after 12 closed. It has an entry marker but no exit.
        markers.push_back({open->EntryTime, open->Direction == TradeDirection::Long, number + 1,
                           ResultTexts::OpenTradeMarkerInfo(number + 1, *open)});
    }
    window_.Chart->SetTradeMarkers(std::move(markers));
}

void ResultsViews::RenderTradeRows(const std::vector<Trade>& trades, const std::optional<OpenPositionInfo>& open) {
    // The list is created with the first result and then reused for later runs.
    if (!tradeRows_) tradeRows_ = std::make_unique<TradeRowList>(window_.TradesHost, window_.TradesContent);
    tradeRows_->Show(trades, open);
}

void ResultsViews::UpdateSummary(const BacktestResult& result) {
    StackPanel* host = window_.SummaryHost;
    ClearPanel(host);
    host->Add(UiKit::SectionCaption(QStringLiteral("PER-TRADE")));
    // Takes the text and its colour from the same amount, so they cannot disagree. The label is
    // left blank for the lines below to fill.
    const auto dollars = [](double x) {
        return MetricEntry{QString(), ResultTexts::FormatDollars(x), UiKit::SignBrush(x)};
    };
    MetricEntry best = dollars(result.BestTradePnL());
    best.Label = QStringLiteral("Best Trade");
    MetricEntry worst = dollars(result.WorstTradePnL());
    worst.Label = QStringLiteral("Worst Trade");
    MetricEntry winner = dollars(result.AvgWinnerPnL());
    winner.Label = QStringLiteral("Avg Winner");
    MetricEntry loser = dollars(result.AvgLoserPnL());
    loser.Label = QStringLiteral("Avg Loser");
    const int wins = result.MaxConsecutiveWins();
    const int losses = result.MaxConsecutiveLosses();
    host->Add(BuildMetricGrid(
        {best,
         worst,
         winner,
         loser,
         {QStringLiteral("R-Multiple"), ResultTexts::FormatRatio(result.RMultiple()), "TextPrimary"},
         {QStringLiteral("Max Win Streak"), QString::number(wins), wins > 0 ? "AccentGreen" : "TextSecondary"},
         {QStringLiteral("Max Loss Streak"), QString::number(losses), losses > 0 ? "AccentRed" : "TextSecondary"}}));
    host->Add(UiKit::SectionCaption(QStringLiteral("RISK / EXPOSURE")));
    // Timing Robustness has to stay fifth, because the code below picks its cell at row 0, column
    // 4. Its "…" stands in until a robustness state is set.
    Grid* risk = BuildMetricGrid(
        {{QStringLiteral("Max DD Duration"), ResultTexts::FormatSpan(result.MaxDrawdownDuration()), "TextPrimary"},
         {QStringLiteral("Time in Market"), ResultTexts::Percent(result.TimeInMarket(), 0), "TextPrimary"},
         {QStringLiteral("In-Market Sharpe"), ResultTexts::FormatRatio(result.InMarketSharpe()), "TextPrimary"},
         {QStringLiteral("In-Market Sortino"), ResultTexts::FormatRatio(result.InMarketSortino()), "TextPrimary"},
         {QStringLiteral("Timing Robustness"), QStringLiteral("…"), "TextSecondary"}});
    host->Add(risk);

    // The last cell's value moves into a row beside the info button that explains it.
    auto* cell = static_cast<StackPanel*>(risk->Layout()->itemAtPosition(0, 4)->widget());
    auto* value = cell->findChild<TextBlock*>(QStringLiteral("MetricValue"));
    // The value leaves the cell's layout before it joins the new row, so that two layouts do not
    // manage one widget.
    cell->Layout()->removeWidget(value);
    auto* line = new StackPanel(Qt::Horizontal);
    line->Add(value, Qt::AlignVCenter);
    auto* info = new Border();
    info->setObjectName(QStringLiteral("RobustnessInfo"));
    StyleClasses::Add(info, QStringLiteral("iconBtn"));
    info->Background(kClear).Padding({2, 2, 2, 2});
    info->SetChild(IconGeometry::Icon(
        {IconShape::Styled(
            IconGeometry::FromText("M22 12 A10 10 0 1 1 2 12 A10 10 0 1 1 22 12 Z M12 16 V12 M12 8 H12.01"),
            {QStringLiteral("icon")})},
        13));
    Clickable(info, QStringLiteral("What this means"));
    OnPointerPressed(info, [this, info](QObject*, QEvent*) { window_.Robustness().ShowRobustnessExplainer(info); });
    line->AddWithMargin(info, {5, 0, 0, 0}, Qt::AlignVCenter);
    // The stretch takes up the spare width and keeps the value and its button together at the
    // left.
    line->Layout()->addStretch(1);
    cell->Add(line);
    // ClearPanel has queued the previous cell for deletion, so both pointers are renewed with
    // every rebuild, before the robustness state is applied again.
    robustnessCell_ = cell;
    robustnessValue_ = value;
    // The verdict shown so far stays until this run's robustness check answers.
    window_.Robustness().SetRobustnessState(window_.Robustness().State());
}

void ResultsViews::UpdateReturns(const BacktestResult& result) {
    StackPanel* host = window_.ReturnsHost;
    ClearPanel(host);
    const std::vector<MonthlyReturn>& months = result.MonthlyReturns();
    // The old table is already gone at this point, so the message stands alone.
    if (months.empty()) {
        window_.ReturnsHeader->setText(
            QStringLiteral("No monthly returns yet — run a backtest spanning at least a month."));
        return;
    }
    window_.ReturnsHeader->setText(QStringLiteral("Monthly Returns (compounded within each month)"));
    Grid* header = RowGrid({44}, 12);
    for (int month = 1; month <= 12; ++month) {
        // Year and day are placeholders, since the pattern prints just the month. The C locale
        // keeps the names in English.
        AddTradeCell(header, month, QLocale::c().toString(QDate(2000, month, 1), QStringLiteral("MMM")),
                     "TextSecondary");
    }
    host->Add(header);
    // The ordered maps put the years in ascending order and make gaps within a year easy to find.
    // If a month were listed twice, the later entry would win.
    std::map<int, std::map<int, double>> years;
    for (const MonthlyReturn& month : months) years[month.Year][month.Month] = month.Return;
    for (const auto& [year, byMonth] : years) {
        Grid* row = RowGrid({44}, 12);
        row->setObjectName(QStringLiteral("ReturnsYear"));
        AddTradeCell(row, 0, QString::number(year), "TextPrimary");
        for (int month = 1; month <= 12; ++month) {
            const auto found = byMonth.find(month);
            if (found == byMonth.end()) {
                // A dot marks a month without data, which a return of zero, printed as a
                // percentage, must not be confused with.
                AddTradeCell(row, month, QStringLiteral("·"), "TextSecondary");
                continue;
            }
            const double value = found->second;
            // 0.0005 is 0.05 %, half of the last digit shown. A return of 0.0004 would print as
            // zero at one decimal, so it stays grey instead of green.
            const ColorRef brush = std::abs(value) < 0.0005 ? ColorRef("TextSecondary")
                                   : value > 0              ? ColorRef("AccentGreen")
                                                            : ColorRef("AccentRed");
            AddTradeCell(row, month, NumberFormats::FormatSignedPercent(value, 1), brush);
        }
        host->AddWithMargin(row, {0, 1, 0, 1});
    }
}

void ResultsViews::UpdateStats(const std::vector<CandleDto>& candles) {
    // Without candles the previous texts remain. The rest relies on at least one candle, both for
    // back() and for the division by count at the end.
    if (candles.empty()) return;
    const CandleDto& last = candles.back();
    window_.StatSymbol->setText(QString::fromStdString(window_.Feed().CurrentMarket().Symbol));
    window_.StatPrice->setText(ResultTexts::FormatDollars(last.Close()));
    const struct {
        TextBlock* Cell;
        int Days;
    } spans[] = {{window_.Stat24h, 1}, {window_.Stat7d, 7}, {window_.Stat30d, 30}};
    for (const auto& span : spans) {
        const std::optional<double> change = ChangeOver(candles, TimeSpan::FromDays(span.Days));
        // No change comes back when the history is shorter than the span, and the cell then shows
        // a dash. A change of exactly 0 is coloured green.
        if (change) {
            span.Cell->setText(NumberFormats::FormatSignedPercent(*change, 2));
            span.Cell->Foreground(*change >= 0 ? "AccentGreen" : "AccentRed");
        } else {
            span.Cell->setText(QStringLiteral("—"));
            span.Cell->Foreground("TextSecondary");
        }
    }
    // Starting from the infinities lets the first candle replace both bounds without a special
    // case.
    double high = -INFINITY;
    double low = INFINITY;
    const ChartCandles& chart = window_.ChartLoad().ChartData();
    // Compares addresses, not contents: the kept columns belong to the chart's own list, and a
    // copy with equal candles takes the slower loop below.
    if (&candles == &chart.Candles()) {
        // The chart's price columns, kept for its indicators and brought up to date by this change
        // already: the same highs and lows, read one after the other.
        const CandleColumns columns = window_.Panes().ChartColumns().List(candles, &chart).CopyColumns(false);
        const double* highs = columns.HighColumn();
        const double* lows = columns.LowColumn();
        for (std::size_t i = 0; i < columns.Size(); ++i) {
            high = std::max(high, highs[i]);
            low = std::min(low, lows[i]);
        }
    } else {
        for (const CandleDto& candle : candles) {
            high = std::max(high, candle.High());
            low = std::min(low, candle.Low());
        }
    }
    window_.StatHigh->setText(ResultTexts::FormatDollars(high));
    window_.StatLow->setText(ResultTexts::FormatDollars(low));
    // The volume is averaged over the last 30 candles, or over all of them when there are fewer:
    // 12 candles are summed and divided by 12. The window counts candles, not days, so its length
    // depends on the timeframe.
    const std::size_t count = std::min<std::size_t>(30, candles.size());
    double volume = 0;
    for (std::size_t i = candles.size() - count; i < candles.size(); ++i) volume += candles[i].Volume();
    window_.StatVol->setText(ResultTexts::Fixed(volume / static_cast<double>(count), 0, true));
}

void ResultsViews::ClearResultNotes() {
    notes_.clear();
    RefreshResultNotesButton();
}

void ResultsViews::RefreshResultNotesButton() {
    // The mode is read at the time of the call, so a change of mode shows on the button only after
    // another refresh.
    window_.ResultNotesBtn->setVisible(window_.Results().Mode() == 1 && !notes_.empty());
    // One warning among the notes is enough to tint the icon; an empty list gives the neutral
    // colour.
    const bool warning = std::any_of(notes_.begin(), notes_.end(), [](const ResultNote& note) { return note.Warning; });
    window_.ResultNotesIcon->Stroke(warning ? "Amber" : "TextSecondary");
    window_.ResultNotesIcon->update();
}

// The panel is built from the stored notes each time it is opened, so it shows those of the latest
// result.
void ResultsViews::OnResultNotes() {
    auto* panel = new StackPanel();
    panel->setObjectName(QStringLiteral("ResultNotesPanel"));
    panel->Spacing(12);
    // Qt's own margin and width setters take pixels, so these sizes are scaled by hand.
    const int margin = InterfaceScale::ToPixelsRounded(6);
    panel->setContentsMargins(margin, margin, margin, margin);
    panel->setMaximumWidth(InterfaceScale::ToPixelsRounded(360));
    panel->Add(UiKit::Caption(QStringLiteral("ABOUT THESE RESULTS")));
    for (const ResultNote& note : notes_) {
        auto* block = panel->Add(new StackPanel());
        block->Spacing(3);
        auto* title = block->Add(new TextBlock(note.Title));
        title->Foreground(note.Warning ? "Amber" : "TextPrimary").FontSize(13).Weight(600);
        title->setWordWrap(true);
        auto* detail = block->Add(new TextBlock(note.Detail));
        detail->Foreground("TextSecondary").FontSize(12);
        detail->setWordWrap(true);
    }
    auto* flyout = new Flyout(window_.ResultNotesBtn, Flyout::Placement::BottomEdgeAlignedRight);
    flyout->setObjectName(QStringLiteral("ResultNotesFlyout"));
    flyout->SetContent(panel);
    notesFlyout_ = flyout;
    QObject::connect(flyout, &Flyout::Closed, flyout, [this, flyout] {
        // A newer flyout may have taken the member by the time this one closes, so it is reset
        // only if it still points here. The flyout is in the middle of emitting its own signal,
        // which is why its deletion is deferred.
        if (notesFlyout_ == flyout) notesFlyout_ = nullptr;
        flyout->deleteLater();
    });
    flyout->Open();
}

}  // namespace tavlin
