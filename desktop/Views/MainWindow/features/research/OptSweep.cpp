/*
 * Starts a parameter sweep, lists its combinations in a table that builds rows on demand, and puts
 * a clicked combination back into the strategy. A finished run goes through
 * ShowOptimizationResult, which stores the rows and hands an order of pointers to BuildOptTable;
 * sorting repeats only that last step with another order. The pointers in shown_ lead into
 * sweepRows_, so whenever sweepRows_ is replaced or cleared, shown_ has to be renewed or cleared
 * before it is read again.
 */
#include "desktop/Views/MainWindow/features/research/OptSweep.h"

#include <QStringList>
#include <memory>

#include "api_contracts/registry/ApiJsonContext.h"
#include "api_contracts/research/results/OptimizationJobResult.h"
#include "backtesting/strategy/model/Strategy.h"
#include "core/enums/EnumInfo.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/research/MetricSort.h"
#include "desktop/Views/MainWindow/features/research/OptSweepGrid.h"
#include "desktop/Views/MainWindow/features/research/ResearchResults.h"
#include "desktop/Views/MainWindow/features/research/ResearchRuns.h"
#include "desktop/Views/MainWindow/features/research/SweepSpecs.h"
#include "desktop/controls/VirtualRowList.h"
#include "desktop/elements/PointerHooks.h"

namespace tavlin {

namespace {

// The table's columns: the number, the swept values, the seven metrics.
std::vector<Grid::Definition> RowColumns() {
    // The resize fills places 2 to 8 with one star share each, so the swept values get twice the
    // width of a metric.
    std::vector<Grid::Definition> columns{{GridLength::Pixels(36)}, {GridLength::Star(2)}};
    columns.resize(9, {GridLength::Star()});
    return columns;
}

QString JoinValues(const std::optional<std::vector<std::string>>& values) {
    QStringList parts;
    if (values) {
        for (const std::string& value : *values) parts << QString::fromStdString(value);
    }
    return parts.join(QStringLiteral(", "));
}

}  // namespace

OptSweep::OptSweep(MainWindow& window) : window_(window) {}

// The same action starts and cancels: a press during a sweep only cancels it. Stale results are
// dropped only if no sweep was running at the press, which is why that test stands before the
// cancel.
void OptSweep::OnRunOptimizeTab() {
    ResearchRuns& runs = window_.Runs();
    if (!runs.IsRunning(ResearchRuns::Tool::Sweep)) window_.ResearchResults().DropStaleToolResults();
    if (runs.CancelIfRunning(ResearchRuns::Tool::Sweep)) return;
    RunOptimization();
}

void OptSweep::StopWith(const QString& text) {
    MainWindow& w = window_;
    w.OptColHeader->hide();
    ResearchResults::EmptyHost(w.OptHost);
    w.ResearchResults().SetHeader(w.OptHeader, text);
    w.Results().SelectTab(QStringLiteral("opt"), true);
}

void OptSweep::RunOptimization() {
    MainWindow& w = window_;
    // 1.
    if (const std::optional<std::string> reason = w.Live().ChartNotReadyReason()) {
        // The reason takes the place of the result header, and the opt tab is brought forward so
        // that it is seen.
        StopWith(QString::fromStdString(*reason));
        return;
    }
    // 2.
    if (w.EntryConditionCount() == 0) return;
    // 3.
    w.Usage().ReportFeatureUsed("optimization");
    // 4.
    std::vector<OptimizationParameterDto> specs = w.SweepSetup().SelectedOptSpecs();
    if (specs.empty()) {
        StopWith(QStringLiteral("Tick at least one parameter to optimize."));
        return;
    }
    // 5.
    auto request = std::make_shared<OptimizationJobRequest>();
    request->Parameters = std::move(specs);
    request->Target = EnumToString(w.SweepSetup().Objective());
    w.Runs().FillWindowRequest(*request, w.Backtests().BuildStrategy());
    // 6. The rows of an earlier sweep stay under the overlay while the job runs.
    ResearchRuns::Options options;
    // Without a result the rows kept under the overlay go too. The hints are refreshed last, once
    // the host is empty.
    options.OnNoResult = [this] {
        window_.OptColHeader->hide();
        ResearchResults::EmptyHost(window_.OptHost);
        window_.ResearchResults().RefreshToolHints();
    };
    // The job and the callback share this one unchanging request, so the result is labelled with
    // the parameters and objective that were sent, even if the grid is altered during the run.
    const std::shared_ptr<const OptimizationJobRequest> sent = request;
    w.Runs().Start(
        ResearchRuns::Tool::Sweep, sent, ApiJsonContext::RequireTypeInfo<OptimizationJobResult>(),
        [this, sent](std::shared_ptr<void> result) {
            // The result arrives without its type. The cast has to name the same type as the
            // RequireTypeInfo call above; a result without rows is shown as an empty table.
            auto& shown = *std::static_pointer_cast<OptimizationJobResult>(result);
            ShowOptimizationResult(*sent, shown.Rows ? std::move(*shown.Rows) : std::vector<OptimizationRowDto>());
        },
        std::move(options));
}

void OptSweep::ShowOptimizationResult(const OptimizationJobRequest& request, std::vector<OptimizationRowDto> rows,
                                      const std::optional<QString>& prefix) {
    MainWindow& w = window_;
    static const std::vector<OptimizationParameterDto> none;
    const std::vector<OptimizationParameterDto>& parameters = request.Parameters ? *request.Parameters : none;
    // 1.
    sweepRows_ = std::move(rows);
    sweepParamNames_.clear();
    // The names keep the order of the request, because ApplyOptRow pairs them with a row's values
    // by position.
    for (const OptimizationParameterDto& p : parameters) sweepParamNames_.push_back(p.Name);
    // 2.
    QStringList labels;
    for (const std::string& name : sweepParamNames_) labels << SweepSpecs::ParamLabel(name);
    w.OptParamHead->setText(labels.join(QString::fromUtf8(" · ")));
    // 3.
    w.ResearchResults().SetHeader(w.OptHeader, prefix.value_or(QString()) + SweepSpecs::Summary(parameters) +
                                                   QString::fromUtf8(" · ") + QString::number(sweepRows_.size()) +
                                                   QString::fromUtf8(" combos · objective ") +
                                                   SweepSpecs::TargetLabel(request.Target));
    // 4.
    sortKey_.reset();
    // A new result starts unsorted, in the order it was delivered, whatever column the previous
    // one was sorted by.
    descending_ = true;
    // 5.
    std::vector<const OptimizationRowDto*> order;
    order.reserve(sweepRows_.size());
    // The addresses are taken after the rows have moved into sweepRows_, and hold until that
    // vector is next changed.
    for (const OptimizationRowDto& row : sweepRows_) order.push_back(&row);
    BuildOptTable(order);
    RefreshOptSortMarks();
    w.Results().SelectTab(QStringLiteral("opt"), true);
}

// Shows the rows in the given order. The pointers must lead into sweepRows_, because they are kept
// in shown_ and read again whenever the table builds a row or a row is clicked.
void OptSweep::BuildOptTable(const std::vector<const OptimizationRowDto*>& rows) {
    MainWindow& w = window_;
    // 1.
    MetricHeaders::EnsureMetricHeaders(w.OptColHeader, headerCells_, [this](const std::string& key) { SortOpt(key); });
    w.OptColHeader->show();
    // 2. One table, which builds the rows in view; it stays while the host keeps it.
    shown_ = rows;
    if (rows.empty()) {
        ResearchResults::EmptyHost(w.OptHost);
    } else {
        if (OptTable() == nullptr) {
            ResearchResults::EmptyHost(w.OptHost);
            table_ = new VirtualRowList();
            table_->setObjectName(QStringLiteral("OptTable"));
            table_->SetSlotMargin({0, 2, 0, 2});
            table_->SetBuilder([this](int index, QWidget* reused) { return BuildOptRow(index, reused); });
            w.OptHost->Add(table_.data());
        }
        // The table learns only the count and asks the builder for rows by index, so shown_ has to
        // hold the new order before this call.
        table_->SetRows(static_cast<int>(shown_.size()));
    }
    w.ResearchResults().RefreshToolHints();
    w.ResearchTabs().RefreshToolsTabChevron();
}

VirtualRowList* OptSweep::OptTable() const {
    // The QPointer turns null when the table is destroyed; the parent test also rules out a table
    // that has left the host but still exists.
    return table_ != nullptr && table_->parentWidget() == window_.OptHost ? table_.data() : nullptr;
}

QWidget* OptSweep::BuildOptRow(int index, QWidget* reused) {
    // The cast is unchecked and relies on each pooled widget having been made by this builder.
    auto* line = static_cast<Border*>(reused);
    if (line == nullptr) {
        line = new Border();
        line->setObjectName(QStringLiteral("OptRow"));
        line->Background(QColor(Qt::transparent));
        line->setCursor(Qt::PointingHandCursor);
        auto* grid = line->SetChild(new Grid());
        grid->Columns(RowColumns());
        // The cells are created empty in column order, because the refill below finds them by
        // position.
        ResultsViews::AddTradeCell(grid, 0, QString(), "TextSecondary");
        ResultsViews::AddTradeCell(grid, 1, QString(), "TextPrimary");
        for (int column = 2; column < 9; ++column) ResultsViews::AddTradeCell(grid, column, QString(), "TextPrimary");
        UiKit::WireRowHover(line);
        OnPointerPressed(line, [this, line](QObject*, QEvent*) {
            // The place is read at the click and not captured, since a pooled row may by then
            // stand for another index. The range check covers an order that has become shorter
            // meanwhile.
            const int at = line->property("optRow").toInt();
            if (at < 0 || at >= static_cast<int>(shown_.size())) return;
            // A copy, because applying starts a backtest, and a reference into sweepRows_ would
            // dangle if the rows were replaced or cleared on the way.
            const OptimizationRowDto applied = *shown_[static_cast<std::size_t>(at)];
            ApplyOptRow(applied);
        });
    }
    line->setProperty("optRow", index);
    if (index < 0 || index >= static_cast<int>(shown_.size())) return line;
    const OptimizationRowDto& row = *shown_[static_cast<std::size_t>(index)];
    const QList<TextBlock*> cells = line->findChildren<TextBlock*>();
    // The number is the place in the current order, counted from 1, so it stays put when a sort
    // moves the combinations.
    cells[0]->setText(QString::number(index + 1));
    cells[1]->setText(JoinValues(row.FormattedValues));
    int column = 2;
    for (const MetricHeaders::CellText& cell : MetricHeaders::MetricCellTexts(row)) {
        // The colour is set on every refill, as a reused cell may still be green or red from its
        // last row.
        cells[column]->Foreground(cell.Brush);
        cells[column]->setText(cell.Text);
        cells[column++]->update();
    }
    return line;
}

// A first click on "sharpe" sorts descending, a second one ascending, and a click on "pf" then
// starts descending again.
void OptSweep::SortOpt(const std::string& key) {
    if (sweepRows_.empty()) return;
    if (sortKey_ == key) {
        descending_ = !descending_;
    } else {
        sortKey_ = key;
        descending_ = true;
    }
    // Sorting always begins from sweepRows_, so ties fall back to the delivered order and not to
    // that of the previous sort.
    BuildOptTable(MetricSort::Sorted(sweepRows_, key, descending_));
    RefreshOptSortMarks();
}

void OptSweep::RefreshOptSortMarks() {
    for (const auto& [key, cell] : headerCells_) {
        MetricHeaders::StyleSortHeader(cell.Text, cell.Icon, key, sortKey_, descending_);
    }
}

void OptSweep::ApplyOptRow(const OptimizationRowDto& row) {
    MainWindow& w = window_;
    static const std::vector<double> none;
    const std::vector<double>& values = row.ParameterValues ? *row.ParameterValues : none;
    // The inputs change inside WithoutAutoRun, and the one backtest is started explicitly
    // afterwards, when both values are in place.
    w.AutoRuns().WithoutAutoRun([&] {
        // The shorter list sets the limit, so a row with missing values changes only the inputs it
        // has values for.
        for (std::size_t i = 0; i < sweepParamNames_.size() && i < values.size(); ++i) {
            // Fifteen significant digits drop binary noise: 0.30000000000000004 is read as 0.3.
            const std::optional<Decimal> value = Decimal::Parse(QString::number(values[i], 'g', 15));
            if (sweepParamNames_[i] == "StopLossPct") w.InSl->SetValue(value);
            if (sweepParamNames_[i] == "TakeProfitPct") w.InTp->SetValue(value);
        }
        // The gates are synced from the inputs, so this has to follow the loop.
        w.Gates().SyncGatesFromValues();
    });
    w.Backtests().RunBacktest();
    w.Results().SelectTab(QStringLiteral("results"), true);
}

// Both lists go together, since shown_ points into sweepRows_. The table widget is not touched;
// the range checks in BuildOptRow and its click handler cover rows it still holds.
void OptSweep::ForgetRows() {
    shown_.clear();
    sweepRows_.clear();
    sortKey_.reset();
}

}  // namespace tavlin
