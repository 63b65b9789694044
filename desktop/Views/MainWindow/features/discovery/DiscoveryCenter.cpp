/*
 * Fetches the stored discovery results of a symbol and shows them as a header text, three summary
 * figures and a table grouped by timeframe. Fetched results go through RenderDiscoveryResults into
 * results_; RedrawDiscoveryTable then flattens them into lines_, a list of group headers and rows
 * that hold indexes into results_. The virtual list asks BuildTableLine for the widget of a line,
 * which may refill a pooled one. Sorting and opening or closing a group change a field and redraw
 * without fetching. Because the lines are indexes, lines_ has to be rebuilt after results_
 * changes. The coroutines check the window's lifetime token after an await before they touch the
 * window again.
 */
#include "desktop/Views/MainWindow/features/discovery/DiscoveryCenter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLayout>
#include <QLayoutItem>
#include <QLocale>
#include <QMouseEvent>
#include <algorithm>
#include <set>

#include "client_core/async/FireAndForget.h"
#include "client_core/text/NumberFormats.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/discovery/DiscoveryList.h"
#include "desktop/Views/MainWindow/features/discovery/DiscoveryRuns.h"
#include "desktop/Views/MainWindow/features/discovery/DiscoveryTableRules.h"
#include "desktop/Views/MainWindow/features/shell/FormatAgo.h"
#include "desktop/controls/VirtualRowList.h"
#include "desktop/discovery/DiscoveryApiService.h"
#include "desktop/elements/PointerHooks.h"
#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/IconGeometry.h"
#include "desktop/theme/IconView.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin {

namespace {

using Rules = DiscoveryTableRules;

// The fixed part of a column: its header text, and whether header and cells are aligned right.
struct Column {
    const char* Header;
    bool Right;
};
// The position in this array is the column's number throughout: the same index picks the width
// below, the cell that DiscoveryTableRow fills, and the sort column handed to SortDiscRows. Moving
// an entry means changing all of these together.
constexpr Column Columns[Rules::ColumnCount] = {{"#", false},      {"Strategy", false}, {"OOS Verdict", false},
                                                {"IS", true},      {"Return", true},    {"vs B&H", true},
                                                {"Sharpe", true},  {"Max DD", true},    {"Trades", true},
                                                {"Robust", false}, {"Conf", true}};
// Widths in the order of Columns. A width of 0 marks the column that stretches: the other ten add
// up to 660 dips, and Strategy takes what the row has left.
constexpr double ColumnWidthsDips[Rules::ColumnCount] = {34, 0, 116, 44, 72, 74, 64, 72, 58, 76, 50};
constexpr int RobustColumn = 9;
// The table line a pooled widget shows now (its index in the lines).
constexpr const char* LineProperty = "discoveryTableLine";

QString Text(const std::optional<std::string>& text) { return QString::fromStdString(text.value_or(std::string())); }

// The key under which expanded_ remembers a timeframe: upper case, so "4h" and "4H" open and close
// together. A missing code gets the same key as an empty one.
std::string Folded(const std::optional<std::string>& code) {
    return QString::fromStdString(code.value_or(std::string())).toUpper().toStdString();
}

void ClearPanel(StackPanel* panel) {
    QLayout* layout = panel->Layout();
    // Deleted later: a redraw may run inside a press handler of one of these rows.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* child = item->widget()) {
            // Hidden at once, because the widget stays a child of the panel until its deferred
            // deletion runs and would otherwise still be painted there.
            child->hide();
            child->deleteLater();
        }
        // takeAt hands the layout item over to the caller, and deleting the item does not delete
        // the widget it held, so the two are disposed of separately.
        delete item;
    }
}

// The word shown in the Robust column and the name of the theme brush that colours it.
struct RobustLook {
    const char* Word;
    const char* Brush;
};

RobustLook RobustnessLook(RobustnessVerdict verdict) {
    switch (verdict) {
        case RobustnessVerdict::Robust: return {"Solid", "AccentGreen"};
        case RobustnessVerdict::Moderate: return {"Moderate", "Amber"};
        case RobustnessVerdict::Fragile: return {"Fragile", "AccentRed"};
        // A verdict outside the three above shows a dash in the secondary colour instead of a
        // rating.
        default: return {"\u2014", "TextSecondary"};
    }
}

// The width of a text in dips. The font is measured at the rounded pixel size for the current
// interface scale, and the result is divided by the scale factor to come back to dips. The lower
// bound of 1 is there because QFont accepts only pixel sizes above zero.
double MeasureDips(const QString& text, double size, int weight) {
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(std::max(1, InterfaceScale::ToPixelsRounded(size)));
    font.setWeight(static_cast<QFont::Weight>(weight));
    return QFontMetricsF(font).horizontalAdvance(text) / InterfaceScale::Factor();
}

}  // namespace

DiscoveryCenter::DiscoveryCenter(MainWindow& window) : window_(window) {}

// --- Showing -------------------------------------------------------------------------------------------

QCoro::Task<> DiscoveryCenter::ShowDiscoveryCenterAsync() {
    const WindowLifetime::Token alive = window_.Lifetime().Watch();
    // Copied before the await, so the request does not depend on the chart staying as it is.
    const ChartSelection chart = window_.ChartLoad().Selection();
    auto fetched = window_.DiscoveryClient().GetResultsAsync(chart.Symbol, chart.Exchange, chart.Market);
    std::vector<DiscoveryResultDto> results = co_await fetched;
    if (alive.expired()) co_return;
    RenderDiscoveryResults(std::move(results));
}

// Shows the results of a run that has ended. The symbol comes from the run's status and the market
// from the caller, not from the chart, which may show something else by now. The parameters are
// taken by value so that they live in the coroutine's frame across the await.
QCoro::Task<> DiscoveryCenter::FinishDiscoveryCenterAsync(DiscoveryStatusDto status, TavlinExchange exchange,
                                                          TavlinMarket market) {
    const WindowLifetime::Token alive = window_.Lifetime().Watch();
    auto fetched = window_.DiscoveryClient().GetResultsAsync(status.Symbol, exchange, market);
    std::vector<DiscoveryResultDto> results = co_await fetched;
    if (alive.expired()) co_return;
    RenderDiscoveryResults(std::move(results));
}

// Replaces everything the view shows with a new set of results, which it takes over. An empty set
// ends in the "no discoveries" state without a table; otherwise the header, the figures and the
// table are filled in that order.
void DiscoveryCenter::RenderDiscoveryResults(std::vector<DiscoveryResultDto> results) {
    // 1. and 2.
    window_.DiscoveryRunProgress->hide();
    window_.DiscoveryRunStatus->setText(QString());
    // The table's lines point into the results: none until the table is drawn again.
    lines_.clear();
    results_ = std::move(results);
    // 3.
    if (results_.empty()) {
        const ChartSelection& chart = window_.ChartLoad().Selection();
        window_.DiscoveryRunHeader->setText(QStringLiteral("No discoveries yet for ") +
                                            QString::fromStdString(chart.Symbol) + QStringLiteral(" · ") +
                                            QString::fromStdString(chart.Timeframe.DisplayName()));
        window_.DiscoveryRunStatus->setText(QString::fromUtf8(RunASearchText));
        ClearPanel(window_.DiscoveryRunMetricsHost);
        window_.DiscoveryResultsLabel->hide();
        window_.DiscoveryClearBtn->hide();
        // The list is told it has no rows before the pointer is dropped: ClearPanel only schedules
        // its deletion, and until then it should have no line to ask for.
        if (table_ != nullptr) table_->SetRows(0);
        table_ = nullptr;
        headerRow_ = nullptr;
        ClearPanel(window_.DiscoveryResultsHost);
        return;
    }
    // 4.
    const int n = static_cast<int>(results_.size());
    std::vector<std::optional<std::string>> codes;
    for (const DiscoveryResultDto& result : results_) {
        // Gathers the distinct timeframe codes in order of first appearance, comparing them
        // exactly. Their number picks the header text below: 12 results of one timeframe read "12
        // candidate(s)" with symbol and timeframe, while 12 results of two read "12 candidate(s)
        // across 2 timeframes" with the symbol alone.
        if (std::find(codes.begin(), codes.end(), result.Timeframe) == codes.end()) codes.push_back(result.Timeframe);
    }
    const DiscoveryResultDto& first = results_.front();
    if (codes.size() < 2) {
        window_.DiscoveryRunHeader->setText(QStringLiteral("%1 candidate(s) · ").arg(n) + Text(first.Symbol) +
                                            QStringLiteral(" · ") + Text(first.Timeframe));
    } else {
        window_.DiscoveryRunHeader->setText(
            QStringLiteral("%1 candidate(s) across %2 timeframes · ").arg(n).arg(codes.size()) + Text(first.Symbol));
    }
    // 5.
    std::vector<int> scores;
    // Starts from the first score rather than from 0, so the maximum also holds when the scores
    // are negative. The early return above guarantees that there is a first result.
    int best = results_.front().OutOfSampleScore;
    int passed = 0;
    for (const DiscoveryResultDto& result : results_) {
        scores.push_back(result.OutOfSampleScore);
        best = std::max(best, result.OutOfSampleScore);
        // Counts just the Pass verdict; 3 of these among 12 results show as "3/12". The figures
        // cover the whole result set, so they do not change with the Buy & Hold filter, which acts
        // on the table alone.
        if (result.Verdict == WalkForwardVerdict::Pass) ++passed;
    }
    ClearPanel(window_.DiscoveryRunMetricsHost);
    window_.DiscoveryRunMetricsHost->Add(ResultsViews::BuildMetricGrid({
        {QStringLiteral("Best OOS"), QString::number(best), "TextPrimary"},
        {QStringLiteral("Median OOS"), QString::number(Rules::MedianScore(scores)), "TextPrimary"},
        {QStringLiteral("Walk-forward pass"), QStringLiteral("%1/%2").arg(passed).arg(n), "TextPrimary"},
    }));
    // 6.
    expanded_.clear();
    // With a single timeframe its group starts open, since there is nothing to choose between;
    // with several they start collapsed. What the user opened lasts through sorting and other
    // redraws but not through a new set of results.
    if (codes.size() == 1) expanded_.insert(Folded(codes.front()));
    // 7.
    window_.DiscoveryResultsLabel->show();
    window_.DiscoveryClearBtn->show();
    // Has to come last: the redraw reads both results_ and expanded_.
    RedrawDiscoveryTable();
}

bool DiscoveryCenter::IsExpanded(const std::optional<std::string>& code) const {
    return expanded_.count(Folded(code)) > 0;
}

void DiscoveryCenter::ToggleGroup(const std::optional<std::string>& code) {
    const std::string key = Folded(code);
    // erase returns how many keys it removed. A result of 0 means the group was collapsed, so its
    // key is inserted and the group opens.
    if (!expanded_.erase(key)) expanded_.insert(key);
    RedrawDiscoveryTable();
}

// A press on the current sort column reverses its direction. Another column starts descending, so
// the largest figures come first, except Strategy, which is text and starts ascending. Pressing
// Sharpe twice from another column therefore gives descending, then ascending.
void DiscoveryCenter::SortBy(int column) {
    if (column == sortColumn_) {
        sortDescending_ = !sortDescending_;
    } else {
        sortColumn_ = column;
        sortDescending_ = column != Rules::StrategyColumn;
    }
    RedrawDiscoveryTable();
}

// --- The table -----------------------------------------------------------------------------------------

void DiscoveryCenter::RedrawDiscoveryTable() {
    StackPanel* host = window_.DiscoveryResultsHost;
    // 1.
    std::vector<const DiscoveryResultDto*> rows;
    // The rows are pointers into results_, so results_ must not change until the lines are built
    // from them below.
    for (const DiscoveryResultDto& result : results_) {
        if (PassesBhFilter(result, window_.DiscList().BhFilter())) rows.push_back(&result);
    }
    const std::vector<Rules::Group> groups = Rules::GroupByTimeframe(rows);
    // 2. One width for every group's right-hand part, measured once per redraw.
    drawnAt_ = DateTime::UtcNow();
    double widest = 0;
    for (const Rules::Group& group : groups) {
        // BestRow is dereferenced here, which relies on a group having at least one row.
        const DiscoveryResultDto& top = *Rules::BestRow(group.Rows);
        // The two parts are measured with the sizes and weights that BuildGroupHeader gives them:
        // 11 at 400 for the summary, 12 at 600 for the score. section keeps what stands before the
        // first separator, because the header leaves out the fold count that VerdictText may
        // append.
        const double width = MeasureDips(GroupSummary(static_cast<int>(group.Rows.size()), top, drawnAt_), 11, 400) +
                             MeasureDips(VerdictText(top).section(QStringLiteral(" · "), 0, 0), 12, 600);
        widest = std::max(widest, width);
    }
    // The widest header plus 4 dips of slack. With no group at all the former width stays.
    if (!groups.empty()) groupHeaderWidth_ = widest + 4;
    // 3. The lines: each group's header, then the rows of an expanded group (those of a collapsed one are
    // not built at all).
    lines_.clear();
    // Subtracting the start of the array turns a row pointer into its index: a pointer to the
    // eighth result gives 7. This works because the rows point into results_ itself and not at
    // copies.
    const auto at = [this](const DiscoveryResultDto* row) { return static_cast<std::size_t>(row - results_.data()); };
    for (const Rules::Group& group : groups) {
        // A header line carries the index of its group's best row, from which BuildGroupHeader
        // takes the summary and score. For an open group of 3 rows followed by a collapsed one of
        // 5, the lines are header, three rows, header: 5 in all.
        lines_.push_back({true, group.Code, static_cast<int>(group.Rows.size()), at(Rules::BestRow(group.Rows))});
        if (!IsExpanded(group.Code)) continue;
        // SortDiscRows orders the vector in place, so it gets a copy and the group keeps its own
        // order. Sorting happens within a group; the order of the groups does not depend on the
        // sort column.
        std::vector<const DiscoveryResultDto*> sorted = group.Rows;
        Rules::SortDiscRows(sorted, sortColumn_, sortDescending_);
        for (const DiscoveryResultDto* row : sorted) lines_.push_back({false, {}, 0, at(row)});
    }
    // 4.
    if (rows.empty()) {
        if (table_ != nullptr) table_->SetRows(0);
        table_ = nullptr;
        // With both pointers cleared, the next redraw that has rows builds the header and the list
        // anew instead of looking for them in the emptied host.
        headerRow_ = nullptr;
        ClearPanel(host);
        auto* none = new TextBlock(QString::fromUtf8(NoneBeatText));
        none->setObjectName(QStringLiteral("DiscoveryNoneBeat"));
        none->Foreground("TextSecondary").FontSize(12);
        host->AddWithMargin(none, Thickness{8, 6, 8, 0});
        return;
    }
    // 5. The column header and one list of lines, kept while they stay in the host.
    host->setUpdatesEnabled(false);
    // Header row and list are kept or rebuilt as a pair: if either has left the host, both are
    // made again. Keeping them lets a sort or a toggle change the lines without recreating the
    // list.
    if (DiscoveryTable() == nullptr || headerRow_ == nullptr || host->Layout()->indexOf(headerRow_.data()) < 0) {
        if (table_ != nullptr) table_->SetRows(0);
        ClearPanel(host);
        headerRow_ = host->AddWithMargin(BuildDiscoveryHeaderRow(), Thickness{8, 0, 8, 4});
        table_ = new VirtualRowList();
        table_->setObjectName(QStringLiteral("DiscoveryTable"));
        // The builder reads lines_ when it is called, not when it is set, so a redraw needs no new
        // builder: it refills lines_ and passes the new row count.
        table_->SetBuilder([this](int index, QWidget* reused) { return BuildTableLine(index, reused); });
        table_->SetSlotMargins([this](int index) {
            const bool header =
                index >= 0 && index < static_cast<int>(lines_.size()) && lines_[static_cast<std::size_t>(index)].Header;
            return header ? Thickness{0, 0, 0, 2} : Thickness{};
        });
        host->Add(table_.data());
    }
    RefreshDiscoveryHeaderRow();
    // 6.
    table_->SetShapedRows(static_cast<int>(lines_.size()), [this](int index) {
        return index >= 0 && index < static_cast<int>(lines_.size()) && lines_[static_cast<std::size_t>(index)].Header
                   ? 0
                   : 1;
    });
    // Painting was switched off while the host's contents changed, so that no half-built state
    // appears. There is no return between the two calls; one added there would leave the host
    // frozen.
    host->setUpdatesEnabled(true);
}

VirtualRowList* DiscoveryCenter::DiscoveryTable() const {
    // A host emptied by another view (a run starting) has taken the table out of its layout.
    StackPanel* host = window_.DiscoveryResultsHost;
    // Checking the parent is not enough: ClearPanel takes a widget out of the layout, but it keeps
    // its parent until the deferred deletion. Its place in the layout shows whether the table is
    // still in use.
    return table_ != nullptr && table_->parentWidget() == host && host->Layout()->indexOf(table_.data()) >= 0
               ? table_.data()
               : nullptr;
}

// Header row and result rows both take their columns from here, which keeps them aligned. The
// header's side margin of 8 matches the side padding of 8 in a row for the same reason. The grid
// has no parent yet; the caller places it.
Grid* DiscoveryCenter::TableGrid() const {
    auto* grid = new Grid();
    std::vector<Grid::Definition> columns;
    for (const double width : ColumnWidthsDips) {
        columns.push_back({width > 0 ? GridLength::Pixels(width) : GridLength::Star()});
    }
    grid->Columns(std::move(columns));
    return grid;
}

QWidget* DiscoveryCenter::BuildDiscoveryHeaderRow() {
    Grid* grid = TableGrid();
    grid->setObjectName(QStringLiteral("DiscoveryHeaderRow"));
    for (int k = 0; k < Rules::ColumnCount; ++k) {
        auto* cell = new TextBlock(QString::fromUtf8(Columns[k].Header));
        cell->setObjectName(QStringLiteral("DiscoveryHeaderCell"));
        cell->Foreground("TextSecondary").FontSize(11).Weight(600);
        cell->setAlignment(Columns[k].Right ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
        cell->setCursor(Qt::PointingHandCursor);
        OnPointerPressed(cell, [this, k](QObject*, QEvent*) { SortBy(k); });
        grid->PlaceWithMargin(cell, 0, k, {k == RobustColumn ? 12.0 : 0.0, 0, 0, 0});
    }
    return grid;
}

void DiscoveryCenter::RefreshDiscoveryHeaderRow() {
    // Relies on findChildren returning the cells in the order they were created, so that cells[k]
    // is column k.
    const QList<TextBlock*> cells = headerRow_->findChildren<TextBlock*>(QStringLiteral("DiscoveryHeaderCell"));
    for (int k = 0; k < Rules::ColumnCount && k < cells.size(); ++k) {
        QString text = QString::fromUtf8(Columns[k].Header);
        const bool sorted = k == sortColumn_;
        if (sorted) text += sortDescending_ ? QStringLiteral(" \u25BC") : QStringLiteral(" \u25B2");
        // The text is set only when it differs, which spares the cells whose arrow did not change.
        if (cells[k]->text() != text) cells[k]->setText(text);
        cells[k]->Foreground(sorted ? "TextPrimary" : "TextSecondary");
    }
}

// Ends in "Best: " on purpose: BuildGroupHeader places the score directly after it, with no
// spacing in between. A group of 5 after 300 evaluations starts "Top 5 of 300 evaluations";
// without an evaluation count it starts "Top 5" and leaves out the elapsed time as well.
QString DiscoveryCenter::GroupSummary(int n, const DiscoveryResultDto& best, DateTime now) {
    QString scanned;
    // The minimum date stands for an unknown time of discovery, and the "scanned" part is then
    // left out.
    if (best.FoundAtUtc.Ticks() != DateTime::MinValue().Ticks()) {
        scanned = QStringLiteral("scanned ") + FormatAgo(now - best.FoundAtUtc) + QStringLiteral(" · ");
    }
    if (best.EvaluationsRun > 0) {
        return QStringLiteral("Top %1 of ").arg(n) + QLocale().toString(best.EvaluationsRun) +
               QStringLiteral(" evaluations · ") + scanned + QStringLiteral("Time elapsed: ") +
               Rules::FormatDuration(TimeSpan::FromSeconds(std::max(0.0, best.ElapsedSeconds))) +
               QStringLiteral(" · Best: ");
    }
    return QStringLiteral("Top %1 · ").arg(n) + scanned + QStringLiteral("Best: ");
}

QWidget* DiscoveryCenter::BuildTableLine(int index, QWidget* reused) {
    if (index < 0 || index >= static_cast<int>(lines_.size())) return new QWidget();
    const TableLine& line = lines_[static_cast<std::size_t>(index)];
    // results_ can shrink before the lines are rebuilt, as in ClearDiscoveryResultsAsync, so a
    // line may briefly point past its end. It then gets an empty widget.
    if (line.Result >= results_.size()) return new QWidget();
    QWidget* widget = line.Header ? BuildGroupHeader(line, reused) : DiscoveryTableRow(line.Result, reused);
    // Ties the widget to its line. The press handlers are attached once per widget and read this
    // property to find out what it shows now, so it must be set again on each reuse.
    widget->setProperty(LineProperty, index);
    return widget;
}

QWidget* DiscoveryCenter::BuildGroupHeader(const TableLine& line, QWidget* reused) {
    const bool expanded = IsExpanded(line.Code);
    IconShape chevron =
        IconShape::Styled(IconGeometry::FromText(expanded ? "M6 9 L12 15 L18 9" : "M9 18 L15 12 L9 6"), {});
    chevron.Stroke = ThemeManager::GetBrush("TextSecondary");
    chevron.StrokeThickness = 2.57;
    const QString glyphName =
        expanded ? QStringLiteral("DiscoveryGroupExpanded") : QStringLiteral("DiscoveryGroupCollapsed");
    const DiscoveryResultDto& best = results_[line.Result];
    // Uses the time stored by the redraw rather than the current one. A header built later, while
    // scrolling, thus gets the same "scanned" text that its width was measured with.
    const QString summaryText = GroupSummary(line.Count, best, drawnAt_);
    const QString scoreText =
        QString::number(best.OutOfSampleScore) + QStringLiteral(" - ") + Rules::VerdictName(best.Verdict);
    // A pooled header takes the group's texts.
    auto* frame = reused != nullptr && reused->objectName() == QLatin1String("DiscoveryGroupHeader")
                      ? static_cast<Border*>(reused)
                      : nullptr;
    if (frame != nullptr) {
        // Found by type, because the icon's object name changes between expanded and collapsed;
        // the texts have fixed names.
        auto* glyph = frame->findChild<IconView*>();
        auto* label = frame->findChild<TextBlock*>(QStringLiteral("DiscoveryGroupCode"));
        auto* summary = frame->findChild<TextBlock*>(QStringLiteral("DiscoveryGroupSummary"));
        auto* score = frame->findChild<TextBlock*>(QStringLiteral("DiscoveryGroupBest"));
        auto* right = summary != nullptr ? qobject_cast<StackPanel*>(summary->parentWidget()) : nullptr;
        // If one of the parts is missing, the pooled frame is not used and a new header is built
        // below.
        if (glyph != nullptr && label != nullptr && score != nullptr && right != nullptr) {
            glyph->setObjectName(glyphName);
            glyph->MutableContent() = {chevron};
            glyph->update();
            label->setText(Text(line.Code));
            // Set again on reuse, since each redraw with groups measures this width anew.
            right->Width(groupHeaderWidth_);
            summary->setText(summaryText);
            score->setText(scoreText);
            score->Foreground(Rules::VerdictBrush(best.Verdict));
            return frame;
        }
    }
    // 1. and 2.
    auto* header = new Grid();
    header->Columns({{GridLength::Pixels(16)}, {GridLength::Pixels(52)}, {GridLength::Star()}});
    IconView* glyph = IconGeometry::Icon({chevron}, 14);
    glyph->setObjectName(glyphName);
    header->PlaceWithMargin(glyph, 0, 0, {}, Qt::AlignLeft | Qt::AlignVCenter);
    auto* label = new TextBlock(Text(line.Code));
    label->setObjectName(QStringLiteral("DiscoveryGroupCode"));
    label->Foreground("TextPrimary").FontSize(13).Weight(600);
    header->PlaceWithMargin(label, 0, 1, {}, Qt::AlignVCenter);
    auto* right = new StackPanel(Qt::Horizontal);
    // The common width makes the summaries of all headers start at the same position, although the
    // block is aligned to the right. The stretch added last takes up the space a shorter text
    // leaves.
    right->Spacing(0).Width(groupHeaderWidth_);
    auto* summary = new TextBlock(summaryText);
    summary->setObjectName(QStringLiteral("DiscoveryGroupSummary"));
    summary->Foreground("TextSecondary").FontSize(11);
    right->Add(summary, Qt::AlignVCenter);
    auto* score = new TextBlock(scoreText);
    score->setObjectName(QStringLiteral("DiscoveryGroupBest"));
    score->Foreground(Rules::VerdictBrush(best.Verdict)).FontSize(12).Weight(600);
    right->Add(score, Qt::AlignVCenter);
    right->AddStretch();
    header->PlaceWithMargin(right, 0, 2, {}, Qt::AlignRight | Qt::AlignVCenter);
    // 3.
    frame = new Border();
    frame->setObjectName(QStringLiteral("DiscoveryGroupHeader"));
    frame->Background("CardRaised").CornerRadius(4).Padding({8, 6, 8, 6});
    frame->SetChild(header);
    frame->setCursor(Qt::PointingHandCursor);
    // The line the header shows now: a pooled header shows another group later.
    OnPointerPressed(frame, [this](QObject* pressed, QEvent*) {
        const int index = pressed->property(LineProperty).toInt();
        if (index < 0 || index >= static_cast<int>(lines_.size())) return;
        // Copied out of lines_, because the redraw inside ToggleGroup clears and refills that
        // vector.
        const std::optional<std::string> code = lines_[static_cast<std::size_t>(index)].Code;
        ToggleGroup(code);
    });
    return frame;
}

QString DiscoveryCenter::VerdictText(const DiscoveryResultDto& result) {
    QString text =
        QString::number(result.OutOfSampleScore) + QStringLiteral(" - ") + Rules::VerdictName(result.Verdict);
    // The fold count appears only from two folds on: a score of 72 with 3 of 4 folds passed ends
    // in "3/4". RedrawDiscoveryTable cuts the text at this separator, so the two have to change
    // together.
    if (result.FoldsTotal > 1) text += QStringLiteral(" · %1/%2").arg(result.FoldsPassed).arg(result.FoldsTotal);
    return text;
}

QString DiscoveryCenter::VerdictTooltip(const DiscoveryResultDto& r) {
    const QString folds =
        r.FoldsTotal > 1 ? QStringLiteral(
                               "Held up (net-profitable) in %1 of %2 out-of-sample walk-forward folds — consistency "
                               "across sub-periods, not one lucky slice.")
                               .arg(r.FoldsPassed)
                               .arg(r.FoldsTotal)
                         : QStringLiteral("Walk-forward: too little data to split into folds here.");
    const QString lockbox =
        r.LockboxTrades < 3
            ? QStringLiteral(
                  "Lockbox: inconclusive — the strategy took too few trades in the held-out window to judge.")
            : QStringLiteral("Lockbox (final untouched window): ") +
                  NumberFormats::FormatSignedPercent(r.LockboxAlpha, 1) +
                  QStringLiteral(" vs Buy & Hold (%1 trades) — the honest check on never-seen data.")
                      .arg(r.LockboxTrades);
    return folds + QLatin1Char('\n') + lockbox;
}

QString DiscoveryCenter::RobustnessTooltip(const DiscoveryResultDto& r) {
    // Below 3 samples the median, best and worst returns are not shown, and the tooltip says why.
    if (r.RobustnessSamples < 3) {
        return QStringLiteral("Not enough trades across start offsets to assess how start-timing affects this result.");
    }
    return QStringLiteral("Across %1 start offsets — median ").arg(r.RobustnessSamples) +
           NumberFormats::FormatSignedPercent(r.RobustnessMedianReturn, 1) + QStringLiteral(", best ") +
           NumberFormats::FormatSignedPercent(r.RobustnessBestReturn, 1) + QStringLiteral(", worst ") +
           NumberFormats::FormatSignedPercent(r.RobustnessWorstReturn, 1) +
           QStringLiteral(". How much the result depends on when you start trading it.");
}

QString DiscoveryCenter::ConfidenceTooltip(const DiscoveryResultDto& r) {
    const QString folds = r.FoldsTotal > 1
                              ? QStringLiteral("held up in %1/%2 OOS folds").arg(r.FoldsPassed).arg(r.FoldsTotal)
                              : QStringLiteral("single OOS fold");
    const QString lockbox = r.LockboxTrades >= 3
                                ? QStringLiteral("lockbox ") + NumberFormats::FormatSignedPercent(r.LockboxAlpha, 1) +
                                      QStringLiteral(" vs B&H")
                                : QStringLiteral("lockbox inconclusive");
    return QStringLiteral("Confidence it's a real edge, not luck — blends: ") + folds + QStringLiteral("; ") + lockbox +
           QStringLiteral("; and a discount for the ") + QLocale().toString(r.EvaluationsRun) +
           QStringLiteral(" candidates tried (more tries = more flukes). Display-only; never affects ranking.");
}

// Fills a row for one result, in a pooled widget if it fits and otherwise in a new one. Both ways
// end in the same fill calls, so a reused row gets every text, colour and tooltip replaced.
QWidget* DiscoveryCenter::DiscoveryTableRow(std::size_t result, QWidget* reused) {
    const DiscoveryResultDto& r = results_[result];
    auto* row = reused != nullptr && reused->objectName() == QLatin1String("DiscoveryRow")
                    ? static_cast<Border*>(reused)
                    : nullptr;
    QList<TextBlock*> cells;
    if (row != nullptr) cells = row->findChildren<TextBlock*>();
    // A pooled row is taken only if it holds exactly one text block per column, since fill
    // addresses the cells by column number.
    if (row == nullptr || cells.size() != Rules::ColumnCount) {
        row = new Border();
        row->setObjectName(QStringLiteral("DiscoveryRow"));
        row->Padding({8, 6, 8, 6}).CornerRadius(4);
        Grid* grid = TableGrid();
        row->SetChild(grid);
        cells.clear();
        for (int k = 0; k < Rules::ColumnCount; ++k) {
            const bool bold = k == 2 || k == RobustColumn || k == Rules::ColumnCount - 1;
            auto* cell = new TextBlock(QString());
            cell->FontSize(12).Weight(bold ? 600 : 400).CharacterEllipsis();
            cell->setAlignment((Columns[k].Right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            grid->PlaceWithMargin(cell, 0, k, {k == RobustColumn ? 12.0 : 0.0, 0, 0, 0}, Qt::AlignVCenter);
            cells.push_back(cell);
        }
        row->setCursor(Qt::PointingHandCursor);
        // The row the widget shows now: a pooled row shows another result later.
        OnPointerPressed(row, [this](QObject* pressed, QEvent* e) {
            // Other mouse buttons do nothing on a row. The cast relies on the hook delivering
            // mouse events.
            if (static_cast<QMouseEvent*>(e)->button() != Qt::LeftButton) return;
            const int index = pressed->property(LineProperty).toInt();
            if (index < 0 || index >= static_cast<int>(lines_.size())) return;
            const TableLine& line = lines_[static_cast<std::size_t>(index)];
            // The line now at this index may have become a group header, or its result may be
            // gone; neither can be opened as a result.
            if (line.Header || line.Result >= results_.size()) return;
            FireAndForget(window_.DiscList().OnDiscoveryCardClick(results_[line.Result]));
        });
        UiKit::WireHover(row, [] { return false; });
    } else if (!row->underMouse()) {
        // A pooled row may still carry the hover background of its former place, so it goes back
        // to transparent unless the pointer is over it now.
        row->Background(QColor(255, 255, 255, 0));
    }
    const QLocale locale;
    // Text and tooltip are written only when they differ. A column called without a tooltip passes
    // an empty one, which removes what a former result may have left.
    const auto fill = [&cells](int column, const QString& text, ColorRef brush, const QString& tooltip = {}) {
        TextBlock* cell = cells[column];
        if (cell->text() != text) cell->setText(text);
        cell->Foreground(std::move(brush));
        if (cell->toolTip() != tooltip) cell->setToolTip(tooltip);
    };
    fill(0, QString::number(r.Rank), "TextSecondary");
    fill(1, Text(r.SummaryText), "TextPrimary");
    fill(2, VerdictText(r), Rules::VerdictBrush(r.Verdict), VerdictTooltip(r));
    fill(3, QString::number(r.InSampleScore), "TextSecondary");
    fill(4, NumberFormats::FormatSignedPercent(r.TotalReturn, 1), UiKit::SignBrush(r.TotalReturn));
    // The return beyond Buy & Hold. A strategy that made 0.30 while holding made 0.45 gives -0.15,
    // so this column can be negative next to a positive return.
    const double alpha = r.TotalReturn - r.BuyHoldReturn;
    fill(5, NumberFormats::FormatSignedPercent(alpha, 1), UiKit::SignBrush(alpha));
    fill(6, locale.toString(r.SharpeRatio, 'f', 2), "TextSecondary");
    // Drawdown is shown without its sign and as a percentage: -0.1234 becomes 12.3 with a percent
    // sign, using the decimal mark of the locale.
    fill(7, locale.toString(std::abs(r.MaxDrawdown) * 100, 'f', 1) + QLatin1Char('%'), "TextSecondary");
    fill(8, QString::number(r.TotalTrades), "TextSecondary");
    const RobustLook robust = RobustnessLook(r.RobustnessVerdict);
    fill(9, QString::fromUtf8(robust.Word), robust.Brush, RobustnessTooltip(r));
    const int confidence = Rules::DiscoveryConfidence(r);
    fill(10, QString::number(confidence), ColorRef(ThemeManager::ScoreColor(confidence)), ConfidenceTooltip(r));
    return row;
}

// --- Clearing ------------------------------------------------------------------------------------------

void DiscoveryCenter::OnClearDiscoveryResults() {
    if (window_.Lifetime().Ended()) return;
    FireAndForget(ClearDiscoveryResultsAsync());
}

QCoro::Task<> DiscoveryCenter::ClearDiscoveryResultsAsync() {
    const WindowLifetime::Token alive = window_.Lifetime().Watch();
    // 1.
    auto asked = window_.DiscoveryClient().IsAvailableAsync();
    // The service is asked first, so the user is not made to confirm a removal that could not be
    // carried out.
    const bool available = co_await asked;
    if (alive.expired()) co_return;
    if (!available) {
        window_.DiscoveryStatusText->setText(QString::fromUtf8(DiscoveryRuns::ServiceDownText));
        co_return;
    }
    // 2.
    const ChartSelection chart = window_.ChartLoad().Selection();
    auto confirm = window_.Dialogs().ShowConfirmAsync(
        QString::fromUtf8(ClearTitle),
        QStringLiteral("Remove all stored discovery results for ") + QString::fromStdString(chart.Symbol) +
            QStringLiteral(" (every timeframe)? Re-run a search to rebuild them."),
        QStringLiteral("Clear"), QStringLiteral("Cancel"));
    const bool yes = co_await confirm;
    if (alive.expired() || !yes) co_return;
    // 3.
    auto clear = window_.DiscoveryClient().ClearResultsAsync(chart.Symbol, chart.Exchange, chart.Market);
    const bool cleared = co_await clear;
    if (alive.expired()) co_return;
    // 4. and 5.
    if (!cleared) {
        // On failure results_ and the table stay as they were, and only the status line changes.
        window_.DiscoveryStatusText->setText(QString::fromUtf8(ClearFailedText));
        co_return;
    }
    // The local copy is dropped before the list is refreshed. ShowDiscoveryCenterAsync then asks
    // the service again, so what is shown in the end is its answer and not an assumption that
    // nothing is left.
    results_.clear();
    window_.DiscList().OnDiscoveryFilter();
    auto show = ShowDiscoveryCenterAsync();
    co_await show;
}

}  // namespace tavlin
