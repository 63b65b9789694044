/*
 * Builds the clickable metric headers that a table shows once, and turns the metrics of one row
 * into text and colour. The header cells live in the caller's map under their column key, and the
 * sort state also belongs to the caller, so nothing is remembered here between calls. Headers and
 * row cells are matched by position alone: the order in MetricCellTexts has to follow
 * MetricSort::Columns, or values end up under the wrong title.
 */
#include "desktop/Views/MainWindow/features/research/MetricHeaders.h"

#include <QLocale>
#include <cmath>

#include "api_contracts/research/results/IRankedMetrics.h"
#include "client_core/text/NumberFormats.h"
#include "desktop/Views/MainWindow/features/research/MetricSort.h"
#include "desktop/Views/MainWindow/features/strategy/ResultTexts.h"
#include "desktop/Views/MainWindow/features/strategy/ResultsViews.h"
#include "desktop/elements/Grid.h"
#include "desktop/elements/Path.h"
#include "desktop/elements/PointerHooks.h"
#include "desktop/elements/StackPanel.h"
#include "desktop/elements/TextBlock.h"
#include "desktop/theme/IconGeometry.h"

namespace tavlin {

namespace {

// Zero counts as a gain and is green; NaN fails the comparison and is red.
ColorRef GainBrush(double value) { return value >= 0 ? "AccentGreen" : "AccentRed"; }

}  // namespace

// The filled map is the mark that the headers exist, so a later call neither adds a second set of
// controls nor replaces the sort action given first.
void MetricHeaders::EnsureMetricHeaders(Grid* header, Cells& cells, const SortAction& sort) {
    if (!cells.empty()) return;
    for (std::size_t i = 0; i < MetricSort::Columns.size(); ++i) {
        const MetricSort::Column& column = MetricSort::Columns[i];
        const std::string key(column.Key);
        auto* stack = new StackPanel(Qt::Horizontal);
        stack->setObjectName(QStringLiteral("SortHeader_") + QString::fromStdString(key));
        stack->setCursor(Qt::PointingHandCursor);
        // The title is a string_view, so its length is passed instead of relying on a terminating
        // null.
        auto* text = new TextBlock(QString::fromUtf8(column.Header.data(), static_cast<int>(column.Header.size())));
        text->FontSize(12).Foreground("TextSecondary");
        stack->Add(text, Qt::AlignVCenter);
        auto* icon = new Path(IconGeometry::FromText(NeutralGeometry), 12);
        icon->setObjectName(QStringLiteral("SortIcon"));
        icon->Fill("TextSecondary").Stroke("TextSecondary").StrokeThickness(0.01);
        stack->AddWithMargin(icon, {2.5, -0.5, -1.5, -0.5}, Qt::AlignVCenter);
        stack->AddStretch();
        // The sort action and the key are copied into the handler, because the loop's key and
        // possibly the caller's function object are gone when the click comes.
        OnPointerPressed(stack, [sort, key](QObject*, QEvent*) { sort(key); });
        // The offset leaves columns 0 and 1 to the table itself: "return" at index 0 goes to
        // column 2 and "alpha" at index 6 to column 8.
        header->Place(stack, 0, static_cast<int>(i) + 2);
        cells[key] = {text, icon};
    }
}

void MetricHeaders::StyleSortHeader(TextBlock* text, Path* icon, const std::string& key,
                                    const std::optional<std::string>& sortKey, bool descending) {
    // An empty sort key equals no column key, so without a sort all headers get the neutral mark.
    const bool active = sortKey == key;
    const char* brush = active ? "TextPrimary" : "TextSecondary";
    text->Foreground(brush);
    text->update();
    icon->Fill(brush).Stroke(brush);
    icon->Data(IconGeometry::FromText(!active ? NeutralGeometry : descending ? DescendingGeometry : AscendingGeometry));
    icon->setProperty("sortMark", !active ? "neutral" : descending ? "down" : "up");
}

// What a number format writes for the values without digits.
static std::optional<QString> NonFinite(double value) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value > 0 ? QString::fromUtf8("∞") : QString::fromUtf8("-∞");
    return std::nullopt;
}

// With a point as decimal sign, 1.5 gives "1.50".
QString MetricHeaders::ProfitFactorText(double value) {
    if (const auto text = NonFinite(value)) return *text;
    return QLocale().toString(value, 'f', 2);
}

QString MetricHeaders::DrawdownText(double value) {
    // The check is made on the scaled value, so a number that only overflows through the
    // multiplication is also written as infinity. An ordinary 0.1234 becomes 12.34 and is shown as
    // "12.3%".
    if (const auto text = NonFinite(value * 100)) return *text + QLocale().percent();
    return QLocale().toString(value * 100, 'f', 1) + QLocale().percent();
}

std::array<MetricHeaders::CellText, 7> MetricHeaders::MetricCellTexts(const IRankedMetrics& m) {
    // Only the return and the alpha are coloured by their sign; the other five keep the plain text
    // colour.
    return {{{NumberFormats::FormatSignedPercent(m.TotalReturn, 1), GainBrush(m.TotalReturn)},
             {ResultTexts::FormatRatio(m.SharpeRatio), "TextPrimary"},
             {ResultTexts::FormatRatio(m.SortinoRatio), "TextPrimary"},
             {ResultTexts::FormatRatio(m.CalmarRatio), "TextPrimary"},
             {ProfitFactorText(m.ProfitFactor), "TextPrimary"},
             {DrawdownText(m.MaxDrawdown), "TextPrimary"},
             {NumberFormats::FormatSignedPercent(m.AlphaVsBenchmark, 1), GainBrush(m.AlphaVsBenchmark)}}};
}

void MetricHeaders::RenderMetricCells(Grid* row, const IRankedMetrics& m, int c) {
    // The column moves on with each cell, so a start of 2 fills columns 2 to 8.
    for (const CellText& cell : MetricCellTexts(m)) ResultsViews::AddTradeCell(row, c++, cell.Text, cell.Brush);
}

}  // namespace tavlin
