/*
 * Searches for single conditions that could fill the entry or exit slot of the strategy being
 * built, and lists the candidates in a sortable table. A search sends the strategy with the chosen
 * slot and objective; its result fills a map from candidate index to condition JSON and a list of
 * rows. Sorting redraws from that list, while a click on a row goes through the map, puts the
 * condition into the builder and starts a backtest. The slot is shared by the chips, the request,
 * the header text and the applying of a row.
 */
#include "desktop/Views/MainWindow/features/research/ConditionSearch.h"

#include <QLayout>
#include <algorithm>
#include <cctype>
#include <memory>
#include <nlohmann/json.hpp>

#include "api_contracts/registry/ApiJsonContext.h"
#include "api_contracts/research/requests/ConditionSearchJobRequest.h"
#include "api_contracts/research/results/ConditionSearchJobResult.h"
#include "backtesting/strategy/model/Condition.h"
#include "backtesting/strategy/model/Strategy.h"
#include "core/enums/EnumInfo.h"
#include "core/json/Json.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/research/MetricSort.h"
#include "desktop/Views/MainWindow/features/research/ResearchResults.h"
#include "desktop/Views/MainWindow/features/research/ResearchRuns.h"
#include "desktop/Views/MainWindow/features/research/SweepSpecs.h"
#include "desktop/controls/ToggleChip.h"
#include "desktop/elements/MarginItem.h"
#include "desktop/elements/PointerHooks.h"

namespace tavlin {

namespace {

// The slot chips: (label, slot value), in order.
constexpr std::pair<const char*, const char*> SlotChips[] = {{"Entry", "entry"}, {"Exit", "exit"}};

// The table's columns: the number, the condition, the seven metrics.
std::vector<Grid::Definition> RowColumns() {
    std::vector<Grid::Definition> columns{{GridLength::Pixels(36)}, {GridLength::Star(2)}};
    // The resize appends seven equal columns to the first two, and the metric cells start at index
    // 2 accordingly.
    columns.resize(9, {GridLength::Star()});
    return columns;
}

}  // namespace

ConditionSearch::ConditionSearch(MainWindow& window) : window_(window) {}

// Each call adds another pair of chips to the host and to the list, so it is meant for one call
// per host.
void ConditionSearch::BuildSearchChips() {
    WrapPanel* host = window_.SearchSlotHost;
    for (const auto& [label, value] : SlotChips) {
        // The slot text is copied into the handler. A click changes the slot and the chip styles
        // but starts no search.
        Border* chip = ToggleChip(QString::fromLatin1(label), [this, slot = std::string(value)] {
            slot_ = slot;
            RefreshSearchChips();
        });
        chip->setObjectName(QStringLiteral("SearchSlotChip_") + QString::fromLatin1(label));
        chips_.emplace_back(chip, value);
        chip->setParent(host);
        host->Layout()->addItem(new MarginItem(chip, ChipMargin));
        // Qt hides a widget when its parent changes, so the chip must be shown explicitly.
        chip->show();
    }
    RefreshSearchChips();
}

void ConditionSearch::RefreshSearchChips() {
    for (const auto& [chip, value] : chips_) StyleChip(chip, value == slot_);
}

// The text is taken unchecked and must be in lower case: anything but "entry" or "exit" highlights
// no chip, and the other methods treat it as entry.
void ConditionSearch::SetSearchSlot(std::string slot) {
    slot_ = std::move(slot);
    RefreshSearchChips();
}

// Pressing the button while a search runs cancels that search and does nothing more.
void ConditionSearch::OnConditionSearch() {
    MainWindow& w = window_;
    // 1.
    if (w.Runs().CancelIfRunning(ResearchRuns::Tool::Search)) return;
    // 2.
    w.ResearchResults().DropStaleToolResults();
    // 3.
    if (!w.Live().IsChartReady(2) || w.EntryConditionCount() == 0) {
        // Without a reason from the chart, what is lacking is an entry condition, which is needed
        // for an exit search too.
        const std::optional<std::string> reason = w.Live().ChartNotReadyReason();
        w.ResearchResults().SetHeader(
            w.SearchHeader, reason ? QString::fromStdString(*reason)
                                   : QString::fromUtf8("Build a base strategy first (at least one entry condition) — "
                                                       "search keeps the other slot fixed."));
        ResearchResults::EmptyHost(w.SearchHost);
        w.Results().SelectTab(QStringLiteral("search"), true);
        return;
    }
    // 4.
    w.Usage().ReportFeatureUsed("conditionsearch");
    // 5.
    auto request = std::make_shared<ConditionSearchJobRequest>();
    request->Slot = slot_ == "exit" ? "Exit" : "Entry";
    request->Target = EnumToString(objective_);
    w.Runs().FillWindowRequest(*request, w.Backtests().BuildStrategy());
    // 6. The earlier rows stay under the overlay while the search runs, and after a failed one (7).
    w.Runs().Start(
        ResearchRuns::Tool::Search, request, ApiJsonContext::RequireTypeInfo<ConditionSearchJobResult>(),
        [this](std::shared_ptr<void> result) {
            // The cast from void is unchecked, so its type must be the one named in the type info
            // passed to Start.
            ShowSearchResult(*std::static_pointer_cast<ConditionSearchJobResult>(result));
        },
        ResearchRuns::Options());
}

// The rows are used for the map and counted for the header before they are moved into the table;
// moving them sooner would leave both with nothing.
void ConditionSearch::ShowSearchResult(const ConditionSearchJobResult& result, const std::optional<QString>& prefix) {
    MainWindow& w = window_;
    std::vector<ConditionSearchRowDto> rows = result.Rows ? *result.Rows : std::vector<ConditionSearchRowDto>();
    // 1. A later row of one index replaces the earlier one's condition.
    conditionJson_.clear();
    for (const ConditionSearchRowDto& row : rows) conditionJson_[row.CandidateIndex] = row.ConditionJson;
    // 2.
    w.ResearchResults().SetHeader(w.SearchHeader,
                                  prefix.value_or(QString()) +
                                      (slot_ == "exit" ? QStringLiteral("Exit") : QStringLiteral("Entry")) +
                                      QString::fromUtf8(" slot · ") + QString::number(rows.size()) +
                                      QString::fromUtf8(" candidates · click a column to sort, a row to "
                                                        "apply it"));
    // 3.
    SetSearchRows(std::move(rows));
    // 4.
    w.Results().SelectTab(QStringLiteral("search"), true);
}

// New rows appear in the order they came, with no column marked as sorted. The pointers are taken
// after the move because they must lead into rows_. Drawing comes before the sort marks, as it
// sets up the header cells that the marks are put on.
void ConditionSearch::SetSearchRows(std::vector<ConditionSearchRowDto> rows) {
    rows_ = std::move(rows);
    sortKey_.reset();
    descending_ = true;
    window_.SearchColHeader->show();
    std::vector<const ConditionSearchRowDto*> order;
    order.reserve(rows_.size());
    for (const ConditionSearchRowDto& row : rows_) order.push_back(&row);
    RenderSearchRows(order);
    RefreshSearchSortMarks();
}

void ConditionSearch::RenderSearchRows(const std::vector<const ConditionSearchRowDto*>& rows) {
    MainWindow& w = window_;
    MetricHeaders::EnsureMetricHeaders(w.SearchColHeader, headerCells_,
                                       [this](const std::string& key) { SortSearch(key); });
    ResearchResults::EmptyHost(w.SearchHost);
    // Built hidden and shown together, so the host lays out once.
    const std::vector<Grid::Definition> columns = RowColumns();
    w.SearchHost->setUpdatesEnabled(false);
    int number = 0;
    for (const ConditionSearchRowDto* row : rows) {
        // Numbers the position in the current order, not the candidate, so the first line is 1
        // after every sort.
        ++number;
        auto* line = new Border();
        line->setObjectName(QStringLiteral("SearchRow"));
        line->Background(QColor(Qt::transparent));
        line->setCursor(Qt::PointingHandCursor);
        auto* grid = line->SetChild(new Grid());
        grid->Columns(columns);
        ResultsViews::AddTradeCell(grid, 0, QString::number(number), "TextSecondary");
        const QString text = QString::fromStdString(row->DisplayText);
        // A long condition ends in an ellipsis, so the metric columns stay in line; the tooltip holds it whole.
        TextBlock* condition = ResultsViews::AddTradeCell(grid, 1, text, "TextPrimary");
        condition->CharacterEllipsis();
        condition->setToolTip(text);
        MetricHeaders::RenderMetricCells(grid, *row, 2);
        UiKit::WireRowHover(line);
        // The index is captured instead of the row pointer, which would dangle once rows_ is
        // replaced or cleared.
        OnPointerPressed(line, [this, index = row->CandidateIndex](QObject*, QEvent*) { ApplySearchRow(index); });
        w.SearchHost->AddWithMargin(line, {0, 2, 0, 2});
    }
    w.SearchHost->setUpdatesEnabled(true);
    w.ResearchResults().RefreshToolHints();
    w.ResearchTabs().RefreshToolsTabChevron();
}

// A column sorts downwards on the first click and flips on each further one; another column starts
// downwards again. The rows in rows_ keep their arrival order, as just a list of pointers is
// sorted.
void ConditionSearch::SortSearch(const std::string& key) {
    if (rows_.empty()) return;
    if (sortKey_ == key) {
        descending_ = !descending_;
    } else {
        sortKey_ = key;
        descending_ = true;
    }
    RenderSearchRows(MetricSort::Sorted(rows_, key, descending_));
    RefreshSearchSortMarks();
}

void ConditionSearch::RefreshSearchSortMarks() {
    for (const auto& [key, cell] : headerCells_) {
        MetricHeaders::StyleSortHeader(cell.Text, cell.Icon, key, sortKey_, descending_);
    }
}

void ConditionSearch::ApplySearchRow(std::int32_t index) {
    MainWindow& w = window_;
    // 1.
    const auto found = conditionJson_.find(index);
    // An index that is not in the map of the latest result does nothing.
    if (found == conditionJson_.end()) return;
    // 2. Unreadable text does nothing, without a message.
    std::shared_ptr<const Condition> condition;
    try {
        condition = Condition::FromJson(json::Parse(found->second));
    } catch (const std::exception&) {
        return;
    }
    if (!condition) return;
    // 3. The side logics between groups stay.
    ConditionBuilder& builder = w.Builder();
    // The condition replaces all groups of the chosen slot with a single one: three entry groups
    // become one, while the exit groups are passed back as they were.
    const bool exitSlot = slot_ == "exit";
    ConditionGroup group;
    group.Conditions.push_back(condition);
    group.Logic = exitSlot ? ConditionLogic::Or : ConditionLogic::And;
    std::vector<ConditionGroup> entry = builder.EntryGroupModels();
    std::vector<ConditionGroup> exitGroups = builder.ExitGroupModels();
    (exitSlot ? exitGroups : entry) = {group};
    // The groups are set without an automatic run because the backtest is started explicitly
    // below.
    w.AutoRuns().WithoutAutoRun([&] {
        builder.SetGroups(std::move(entry), std::move(exitGroups), builder.EntryGroupLogic(), builder.ExitGroupLogic());
    });
    // 4.
    builder.RenderConditionGroups();
    w.Backtests().RunBacktest();
    w.Results().SelectTab(QStringLiteral("results"), true);
}

void ConditionSearch::RestoreSearchSetup(const ConditionSearchJobRequest& request) {
    std::string slot = request.Slot;
    // Requests carry "Exit" or "Entry", while the chips use lower case. The unsigned char matters
    // because tolower is undefined for negative values. Other text falls back to entry.
    std::transform(slot.begin(), slot.end(), slot.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    slot_ = slot == "exit" ? "exit" : "entry";
    RefreshSearchChips();
    // A target that cannot be parsed leaves the current objective in place.
    if (const std::optional<OptimizationTarget> target = SweepSpecs::ParseTarget(request.Target)) objective_ = *target;
    window_.ResearchResults().SetHeader(window_.SearchHeader, QString());
    // Comes last, so that the snapshot is taken with the restored slot and objective.
    window_.ResearchResults().SnapshotToolConfig();
}

// With no rows left, clicks on the column headers do nothing. Lines already drawn and their
// conditions stay.
void ConditionSearch::ForgetRows() {
    rows_.clear();
    sortKey_.reset();
}

}  // namespace tavlin
