/*
 * Compares saved strategies with each other and with the one in the builder over the chart's
 * current range, as cards, curves and a table. Picking, removing and library changes alter
 * selection_ and go through TriggerCompare, which numbers a new RefreshCompareAsync; that one
 * draws cards at once, runs a server job and draws again from the answer. Three pieces of shared
 * state keep overlapping refreshes apart: generation_ tells whether a refresh is the newest,
 * inFlight_ holds the stop source of the running job, and lastSignature_ remembers the inputs of
 * the comparison on screen so that equal ones are not run again.
 */
#include "desktop/Views/MainWindow/features/research/StrategyComparison.h"

#include <QLayout>
#include <QLocale>
#include <QTimer>
#include <algorithm>
#include <exception>

#include "api_contracts/research/requests/CompareJobRequest.h"
#include "api_contracts/research/results/CompareJobResult.h"
#include "backtesting/engine/score/TavlinScore.h"
#include "backtesting/strategy/model/Strategy.h"
#include "client_core/async/FireAndForget.h"
#include "client_core/async/OperationCanceledError.h"
#include "client_core/research/IResearchJobClient.h"
#include "client_core/research/ResearchJobException.h"
#include "client_core/text/NumberFormats.h"
#include "core/enums/EnumInfo.h"
#include "core/market/TavlinExchange.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/chart/MarketAvailability.h"
#include "desktop/Views/MainWindow/features/strategy/MetricsStrength.h"
#include "desktop/Views/MainWindow/features/strategy/ResultTexts.h"
#include "desktop/Views/MainWindow/features/strategy/StrategyCard.h"
#include "desktop/Views/MainWindow/features/strategy/StrategyPicker.h"
#include "desktop/controls/CoinIconView.h"
#include "desktop/controls/LoadingOverlay.h"
#include "desktop/scale/InterfaceScale.h"

namespace tavlin {

namespace {

// Stands between the parts of a signature, while the fields inside a part are split by a plain
// bar.
const QString kSep = QString::fromUtf8("\u00A6");

// Uses the record's own equality, not just its id, which is what lets RefreshCompareSelection
// notice an entry that was edited under the same id.
bool Holds(const std::vector<SavedStrategy>& list, const SavedStrategy& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

// The columns of the table's header and rows.
Grid* TableGrid() {
    // Header and rows each get their own grid, so they line up only because the shares are the
    // same. The shares add up to 6: at a width of 600, the name column takes 200 and each figure
    // column 100, leaving spacing aside. The caller has to place the grid in a host.
    auto* grid = new Grid();
    grid->Columns({{GridLength::Star(2)},
                   {GridLength::Star()},
                   {GridLength::Star()},
                   {GridLength::Star()},
                   {GridLength::Star()}});
    return grid;
}

}  // namespace

const std::array<QColor, 5>& StrategyComparison::ComparePalette() {
    static const std::array<QColor, 5> palette{QColor("#2196f3"), QColor("#ff9800"), QColor("#b388ff"),
                                               QColor("#26c6da"), QColor("#ec4899")};
    return palette;
}

const QString& StrategyComparison::LoadingText() {
    static const QString text = QString::fromUtf8("Comparing strategies\u2026");
    return text;
}

const QString& StrategyComparison::FailurePrefix() {
    // Put before errors of a general kind; a ResearchJobException's message is shown without it.
    static const QString text = QStringLiteral("Compare failed: ");
    return text;
}

// context_ is the receiver of the delayed overlay calls, so its lifetime decides whether they
// still run.
StrategyComparison::StrategyComparison(MainWindow& window) : window_(window), context_(std::make_unique<QObject>()) {}

// The context goes first: Qt drops single-shot calls whose receiver is destroyed, and those calls
// capture `this`. The running job is then asked to stop, as nobody is left to show its answer.
StrategyComparison::~StrategyComparison() {
    context_.reset();
    CancelCompare();
}

// Only asks for the stop. inFlight_ stays set until the refresh that owns it resumes and clears
// it, or a newer one replaces it.
void StrategyComparison::CancelCompare() {
    if (inFlight_) inFlight_->request_stop();
}

// The order matters: a full selection is reported before an empty library, and the last text is
// left for the case where each candidate is already taking part. The limit is shown as MaxSelected
// + 1 because the chart's own strategy takes part besides the picked ones.
QString StrategyComparison::PickerEmptyText(std::size_t selected, bool libraryEmpty) {
    if (selected >= MaxSelected) {
        return QStringLiteral("Max ") + QString::number(MaxSelected + 1) +
               QString::fromUtf8(" strategies \u2014 remove one first.");
    }
    if (libraryEmpty) return QStringLiteral("No saved strategies yet.");
    return QStringLiteral("All strategies added.");
}

// Zero or less gives an empty string. A count of 1 reads "1 strategy is saved on…", a count of 3
// "3 strategies are saved on…", so the verb changes with the number.
QString StrategyComparison::UnavailableFooter(int count) {
    if (count <= 0) return {};
    const QString subject =
        count == 1 ? QStringLiteral("1 strategy is") : QString::number(count) + QStringLiteral(" strategies are");
    return subject + QStringLiteral(
                         " saved on a market that isn't available any more \u2014 open it and pick another coin to "
                         "compare it.");
}

// An entry condition alone is not enough: without a ready chart there is no range to run the
// builder's strategy over.
bool StrategyComparison::CurrentTakesPart() const {
    return window_.EntryConditionCount() > 0 && window_.Feed().IsChartReady(2);
}

// Sorts the library into what can be offered and what has no market, then opens the picker. The
// picker's callbacks run after this method has returned, so they capture values or `this` and no
// locals by reference.
void StrategyComparison::OnAddCompareStrategy() {
    MainWindow& w = window_;
    StrategyLibrary& library = w.SavedStrategies();
    const bool builderHasEntry = w.EntryConditionCount() > 0;
    // Clean means the builder holds the loaded strategy exactly as saved. Offering that one would
    // compare it with itself; once it has unsaved changes, its saved version is a contestant of
    // its own and is offered.
    const bool clean = builderHasEntry && !library.HasUnsavedStrategyChanges();
    const std::optional<SavedStrategy>& loaded = library.LoadedStrategy();
    // 1.
    std::vector<SavedStrategy> candidates;
    for (const SavedStrategy& s : library.Strategies()) {
        if (Holds(selection_, s)) continue;
        if (clean && loaded && loaded->Id == s.Id) continue;
        candidates.push_back(s);
    }
    // 2. and 3.
    const bool tickersKnown = !w.Live().Tickers().empty();
    int unavailable = 0;
    std::vector<SavedStrategy> offered;
    for (const SavedStrategy& s : candidates) {
        // Until the ticker list has arrived nothing is counted as unavailable, since an empty list
        // would rule out the whole library.
        if (tickersKnown && !w.Live().TickersById().contains(s.TickerId)) {
            ++unavailable;
        } else {
            offered.push_back(s);
        }
    }
    // With the selection full the picker still opens, but empty, so that its text can tell the
    // user to remove one first.
    if (selection_.size() >= MaxSelected) offered.clear();
    // 4.
    const QString empty = PickerEmptyText(selection_.size(), library.Strategies().empty());
    // 5.
    StrategyPicker::Decorate decorate;
    // Tells the saved version apart from the edited one in the builder, which goes by the same
    // name. The label is changed on a copy, so the library's record keeps its name.
    if (builderHasEntry && loaded) {
        decorate = [loadedId = loaded->Id](const SavedStrategy& s) {
            if (s.Id != loadedId) return s;
            SavedStrategy copy = s;
            copy.Name = s.DisplayLabel() + " (saved version)";
            copy.AutoNamed = false;
            return copy;
        };
    }
    // 6.
    StrategyPicker::Extend extend;
    // Left out when the selection is full, because the picker then has its own message and another
    // coin would not help.
    if (unavailable > 0 && selection_.size() < MaxSelected) {
        extend = [unavailable](StackPanel* panel, Flyout*) {
            auto* footer = new TextBlock(UnavailableFooter(unavailable));
            footer->setObjectName(QStringLiteral("ComparePickerFooter"));
            footer->FontSize(12).Foreground("TextSecondary");
            footer->setWordWrap(true);
            footer->setMaximumWidth(InterfaceScale::ToPixelsRounded(280));
            panel->AddWithMargin(footer, {0, 4, 0, 0});
        };
    }
    // 8.
    picker_ = StrategyPicker::ShowStrategyPicker(
        w, w.AddCompareBtn, Flyout::Placement::BottomEdgeAlignedLeft, library.ComparePickerView(), std::move(offered),
        std::move(decorate), [this](const SavedStrategy& s) { PickCompareStrategy(s); }, empty, std::move(extend));
}

void StrategyComparison::PickCompareStrategy(const SavedStrategy& strategy) {
    // 7.
    window_.Backtests().ReportFeatureUsed("compare", false);
    // The note speaks of strategies dropped earlier, so a new pick clears it; the refresh
    // triggered below sets it again if there is a new reason.
    leftOutNote_.reset();
    // Tested again at the moment of the pick, because the selection may have changed while the
    // picker was open. A duplicate or surplus pick adds nothing but still triggers a refresh.
    if (!Holds(selection_, strategy) && selection_.size() < MaxSelected) selection_.push_back(strategy);
    TriggerCompare();
}

void StrategyComparison::Remove(const SavedStrategy& entry) {
    // Done before the refresh is triggered: the entry is a reference into the callback of a card,
    // and the refresh replaces the cards.
    std::erase(selection_, entry);
    TriggerCompare();
}

// The number is passed by value and kept by the refresh. If 7 is waiting for its job when 8 is
// triggered, 7 finds generation_ at 8 when it resumes and draws nothing.
void StrategyComparison::TriggerCompare() { FireAndForget(RefreshCompareAsync(++generation_)); }

// Brings the selection in line with the library after it changed. Each entry is looked up by id
// and replaced by the library's present record; a deleted one falls out, and so does the one now
// loaded in the builder without changes, since it takes part as the current strategy.
void StrategyComparison::RefreshCompareSelection(bool force) {
    StrategyLibrary& library = window_.SavedStrategies();
    // 1.
    const bool clean = window_.EntryConditionCount() > 0 && !library.HasUnsavedStrategyChanges();
    const std::optional<SavedStrategy>& loaded = library.LoadedStrategy();
    // 2.
    std::vector<SavedStrategy> fresh;
    for (const SavedStrategy& entry : selection_) {
        const auto found = std::find_if(library.Strategies().begin(), library.Strategies().end(),
                                        [&](const SavedStrategy& s) { return s.Id == entry.Id; });
        if (found == library.Strategies().end()) continue;
        if (clean && loaded && loaded->Id == found->Id) continue;
        fresh.push_back(*found);
    }
    // 3.
    bool changed = fresh.size() != selection_.size();
    // The size alone would miss an edit. Three entries with one deleted differ by 2 against 3;
    // three entries with one edited have equal sizes, but the edited record is not found in the
    // old selection.
    for (const SavedStrategy& s : fresh) changed = changed || !Holds(selection_, s);
    // 4.
    if (changed) selection_ = std::move(fresh);
    // A forced refresh with an unchanged selection can still end early in RefreshCompareAsync when
    // the signature matches, so force does not by itself start a job.
    if (force || changed) TriggerCompare();
}

// Joins what decides the outcome of a comparison into one text: the chart's market and range, the
// builder's strategy, and each saved one's id, document and market. Stored return and strength are
// left out, as the job computes its own figures.
std::string StrategyComparison::CompareSignature(bool currentTakesPart,
                                                 const std::vector<SavedStrategy>& others) const {
    const ChartFeed::Market& market = window_.Feed().CurrentMarket();
    const std::vector<CandleDto>& candles = window_.Feed().Candles();
    // The first and last open times stand for the whole range, so a candle added at either end
    // gives a new signature. With fewer than two candles the range is left empty.
    const std::string range = candles.size() >= 2 ? candles.front().OpenTime().ToRoundTripString() + "|" +
                                                        candles.back().OpenTime().ToRoundTripString()
                                                  : std::string();
    std::vector<std::string> parts;
    parts.push_back(EnumToString(market.Exchange) + "|" + market.Symbol + "|" + EnumToString(market.Market) + "|" +
                    market.Timeframe.Value() + "|" + range);
    // Without the current strategy an empty part is added rather than none, which keeps the saved
    // ones at the same positions.
    parts.push_back(currentTakesPart ? Strategy::WriteStrategyJson(window_.Backtests().BuildStrategy())
                                     : std::string());
    for (const SavedStrategy& s : others) {
        parts.push_back(s.Id + "|" + s.StrategyJson + "|" + s.Symbol + "|" + s.Timeframe.Value() + "|" +
                        EnumToString(s.Market));
    }
    std::string joined;
    const std::string sep = kSep.toStdString();
    for (std::size_t i = 0; i < parts.size(); ++i) joined += (i == 0 ? std::string() : sep) + parts[i];
    return joined;
}

ResearchStrategyDto StrategyComparison::ToResearchStrategy(const SavedStrategy& s) {
    ResearchStrategyDto dto;
    dto.Id = s.Id;
    dto.Name = s.Name;
    dto.StrategyJson = s.StrategyJson;
    // The exchange goes through its wire name, not EnumToString as the market does, because the
    // server reads it in that form.
    dto.Exchange = ExchangeWireNames::ToWireName(s.Exchange);
    dto.Symbol = s.Symbol;
    dto.Market = EnumToString(s.Market);
    dto.Timeframe = s.Timeframe.Value();
    return dto;
}

// Gives the builder's strategy the shape of a library record so that the same card code can draw
// it. The id is left as constructed, since nothing is saved. The callers wrap it in a try and go
// on without the card if it throws.
SavedStrategy StrategyComparison::CurrentAsSavedStrategy() const {
    const MainWindow& w = window_;
    const ChartFeed::Market& market = w.Feed().CurrentMarket();
    SavedStrategy s;
    s.Name = w.SavedStrategies().CurrentStrategyLabel().toStdString() + " (Current)";
    s.StrategyJson = Strategy::WriteStrategyJson(w.Backtests().BuildStrategy());
    s.TickerId = market.TickerId;
    s.Symbol = market.Symbol;
    s.Exchange = market.Exchange;
    s.Market = market.Market;
    s.Timeframe = market.Timeframe;
    s.SavedAtUtc = DateTime::UtcNow();
    // Taken from the last backtest when there is one; otherwise return and strength stay as
    // constructed.
    if (const std::optional<BacktestResult>& last = w.ResultViews().LastResult()) {
        s.Return = last->TotalReturn();
        s.Strength = TavlinScore::DetailFor(*last).first;
    }
    return s;
}

// Overrides the figures of the last backtest with those of the comparison, so that the card agrees
// with the table's row.
SavedStrategy StrategyComparison::CurrentCardWithMetrics(const IRankedMetrics& metrics) const {
    SavedStrategy s = CurrentAsSavedStrategy();
    s.Return = metrics.TotalReturn;
    s.Strength = MetricsStrength(metrics);
    return s;
}

// Wraps the card in a grid with the colour bar on its left, and the grid in a frame, which is what
// the caller adds to the host. The card gives up its rounded corners so that it meets the bar in a
// straight edge; the frame does the rounding.
Border* StrategyComparison::ColorBarCard(Border* card, const QColor& color) {
    card->CornerRadius(0);
    card->setContentsMargins(0, 0, 0, 0);
    auto* grid = new Grid();
    grid->Columns({{GridLength::Auto()}, {GridLength::Star()}});
    auto* bar = new Border();
    bar->setObjectName(QStringLiteral("CompareColorBar"));
    bar->Width(4).Background(color);
    // Fixed across and expanding down, so the bar keeps its width and follows the height of the
    // card.
    bar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    grid->Place(bar, 0, 0);
    grid->Place(card, 0, 1);
    auto* frame = new Border();
    frame->setObjectName(QStringLiteral("CompareCard"));
    frame->CornerRadius(6).Background("CardRaised").BorderBrush("WhiteHair").BorderThickness(1).Padding(1);
    frame->SetChild(grid);
    return frame;
}

// In a pair, the first record is the entry as selected and the second the one to draw, whose
// figures may differ. Slots are handed out in drawing order: with a current strategy it gets slot
// 0 and the saved ones 1, 2 and on; without one, the first saved card gets slot 0.
void StrategyComparison::RenderCompareCards(const std::optional<SavedStrategy>& current,
                                            const std::vector<CardPair>& pairs) {
    MainWindow& w = window_;
    ResearchResults::EmptyHost(w.CompareCardsHost);
    int slot = 0;
    if (current) {
        StrategyCard::Options options;
        // An empty handler, so a click on a card in this list does nothing.
        options.OnClick = [] {};
        options.Interactive = false;
        Border* card = StrategyCard::BuildStrategyCard(w, *current, std::move(options));
        w.CompareCardsHost->Add(ColorBarCard(card, SlotColor(slot++)));
    }
    for (const CardPair& pair : pairs) {
        StrategyCard::Options options;
        options.OnClick = [] {};
        options.Interactive = false;
        options.EditMode = true;
        options.DeleteTooltip = QStringLiteral("Remove from comparison");
        // Captures a copy of the first record, not the drawn one. Remove looks for an equal entry
        // in selection_, and a record whose return and strength were replaced might not be equal.
        options.OnDelete = [this, entry = pair.first] { Remove(entry); };
        Border* card = StrategyCard::BuildStrategyCard(w, pair.second, std::move(options));
        w.CompareCardsHost->Add(ColorBarCard(card, SlotColor(slot++)));
    }
    // Only the look changes here. The button's click still opens the picker, which explains the
    // limit.
    LoadingOverlay::SetOpacity(*w.AddCompareBtn, selection_.size() >= MaxSelected ? 0.4 : 1.0);
}

void StrategyComparison::SetCompareSeries(const std::vector<Curve>& curves) {
    MainWindow& w = window_;
    std::vector<ComparisonChart::Series> series;
    for (const Curve& curve : curves) {
        // The values are copied into a shared, read-only vector, so the chart's data outlives the
        // caller's curves.
        series.push_back({curve.Name, std::make_shared<const std::vector<double>>(curve.NormReturns), curve.Color});
    }
    w.CompareChart->SetSeries(series);
    // The chart box and the empty text take turns: one of them is shown, decided by whether there
    // are curves.
    w.CompareChartBox->setVisible(!curves.empty());
    w.CompareEmpty->setVisible(curves.empty());
}

// Empties the host first, so a call without rows clears the table. That matters for the next
// refresh, which skips its work only when the host has rows.
void StrategyComparison::RenderCompareTable(const std::vector<Row>& rows, const std::optional<QString>& windowLine) {
    MainWindow& w = window_;
    StackPanel* host = w.CompareGridHost;
    ResearchResults::EmptyHost(host);
    if (rows.empty()) return;
    // 1.
    if (windowLine) {
        auto* line = new TextBlock(*windowLine);
        line->setObjectName(QStringLiteral("CompareWindowLine"));
        line->FontSize(11).Foreground("TextSecondary");
        host->AddWithMargin(line, {0, 2, 0, 0});
    }
    // 2.
    Grid* header = TableGrid();
    const char* headings[] = {"Strategy", "Return", "Sharpe", "Max DD", "Trades"};
    // The headings, the five columns of TableGrid and the cell numbers used in the rows below have
    // to stay in the same order.
    for (int c = 0; c < 5; ++c)
        ResultsViews::AddTradeCell(header, c, QString::fromLatin1(headings[c]), "TextSecondary");
    host->AddWithMargin(header, {0, 6, 0, 4});
    // 3.
    for (const Row& row : rows) {
        Grid* grid = TableGrid();
        grid->setObjectName(QStringLiteral("CompareRow"));
        auto* name = new StackPanel(Qt::Horizontal);
        name->Spacing(7);
        auto* swatch = new Border();
        swatch->setObjectName(QStringLiteral("CompareSwatch"));
        swatch->Width(10).Height(10).CornerRadius(5).Background(row.Color);
        name->Add(swatch, Qt::AlignVCenter);
        const std::string coin = w.Live().ResolveBaseAsset(row.Strategy.Symbol);
        name->Add(CoinIconView::Create(QString::fromStdString(coin), 16, w.CoinIcons()), Qt::AlignVCenter);
        auto* label = new TextBlock(row.Name);
        label->setObjectName(QStringLiteral("CompareRowName"));
        label->FontSize(12).Foreground("TextPrimary").CharacterEllipsis();
        // A long name is cut with an ellipsis at this width, scaled to the interface, and the
        // tooltip carries it in full.
        label->setMaximumWidth(InterfaceScale::ToPixelsRounded(220));
        label->setToolTip(row.Name);
        name->Add(label, Qt::AlignVCenter);
        name->Add(UiKit::Caption(QString::fromStdString(row.Strategy.Timeframe.Value())), Qt::AlignVCenter);
        // The tags can be null, in which case nothing is added for them.
        if (StackPanel* tags = StrategyCard::StrategyTags(row.Strategy)) name->Add(tags, Qt::AlignVCenter);
        // Takes up the spare width, so swatch, icon and name stay together at the left.
        name->Layout()->addStretch(1);
        grid->Place(name, 0, 0);
        const IRankedMetrics& m = row.Metrics;
        // A return of exactly 0 counts as a gain and is drawn green.
        ResultsViews::AddTradeCell(grid, 1, NumberFormats::FormatSignedPercent(m.TotalReturn, 1),
                                   m.TotalReturn >= 0 ? "AccentGreen" : "AccentRed");
        ResultsViews::AddTradeCell(grid, 2, ResultTexts::FormatRatio(m.SharpeRatio), "TextPrimary");
        ResultsViews::AddTradeCell(grid, 3, ResultTexts::Percent(m.MaxDrawdown, 1), "AccentRed");
        ResultsViews::AddTradeCell(grid, 4, QString::number(m.TotalTrades), "TextPrimary");
        host->AddWithMargin(grid, {0, 2, 0, 2});
    }
}

// Adds to the end of the host, so it has to be called after the host was emptied or the table
// drawn. The note is kept afterwards and appears again on later refreshes, until a pick or a reset
// clears it.
void StrategyComparison::ShowLeftOutNote() {
    if (!leftOutNote_) return;
    auto* note = new TextBlock(*leftOutNote_);
    note->setObjectName(QStringLiteral("CompareLeftOutNote"));
    note->FontSize(11).Foreground("TextSecondary");
    note->setWordWrap(true);
    window_.CompareGridHost->AddWithMargin(note, {0, 6, 0, 0});
}

// Waits before covering the result, so a quick answer causes no flicker. When the timer fires, two
// things must hold: no newer refresh has started, and the job is still running, since a finished
// one has cleared inFlight_.
void StrategyComparison::ShowCompareLoadingSoon(int generation) {
    QTimer::singleShot(LoadingDelayMs, context_.get(), [this, generation] {
        if (generation == generation_ && inFlight_)
            window_.ResearchResults().CompareOverlay()->ShowLoading(LoadingText());
    });
}

void StrategyComparison::ShowFailure(const QString& text) {
    MainWindow& w = window_;
    w.ResearchResults().CompareOverlay()->Hide();
    // Forgotten so that the same inputs can be tried again: the failure text also sits in the
    // host, and a kept signature could make the next refresh take it for a finished comparison.
    lastSignature_.reset();
    SetCompareSeries({});
    ResearchResults::EmptyHost(w.CompareGridHost);
    auto* block = new TextBlock(text);
    block->setObjectName(QStringLiteral("CompareFailure"));
    block->FontSize(12).Foreground("TextSecondary");
    block->setWordWrap(true);
    w.CompareGridHost->Add(block);
}

// Raising the number before the stop makes a running refresh out of date whatever its job answers.
// TriggerCompare at the end takes a further number and draws the builder's strategy again if it
// can take part.
void StrategyComparison::ResetCompare() {
    MainWindow& w = window_;
    ++generation_;
    CancelCompare();
    selection_.clear();
    lastSignature_.reset();
    leftOutNote_.reset();
    w.ResearchResults().CompareOverlay()->Hide();
    SetCompareSeries({});
    ResearchResults::EmptyHost(w.CompareGridHost);
    RenderCompareCards(std::nullopt, {});
    TriggerCompare();
}

// One full refresh, with a single long wait at the job. What comes before it runs on the state of
// the call; after it, the window, the generation and the selection may have changed and are looked
// at afresh.
QCoro::Task<> StrategyComparison::RefreshCompareAsync(int generation) {
    MainWindow& w = window_;
    const WindowLifetime::Token alive = w.Lifetime().Watch();
    const StrategyLibrary& library = w.SavedStrategies();
    // 1.
    if (!w.Live().Tickers().empty()) {
        // Runs only once tickers are known, because an empty list would throw out the whole
        // selection.
        QStringList removed;
        std::vector<SavedStrategy> kept;
        for (const SavedStrategy& s : selection_) {
            if (w.Live().TickersById().contains(s.TickerId)) {
                kept.push_back(s);
            } else {
                removed << QString::fromUtf8("\u201C") + QString::fromStdString(s.Name) +
                               QString::fromUtf8("\u201D: ") +
                               QString::fromStdString(MarketAvailability::UnavailableText(s.Symbol, s.Exchange));
            }
        }
        if (!removed.isEmpty()) {
            selection_ = std::move(kept);
            leftOutNote_ = QString::fromUtf8("Left out \u2014 ") + removed.join(QStringLiteral("; "));
            // Cleared so that the early return below cannot skip the drawing that shows the note.
            lastSignature_.reset();
        }
    }
    // 2.
    std::vector<SavedStrategy> others;
    // Follows the library's order, not the order of picking: picked as B, A and stored as A, B,
    // they are sent as A, B. An entry whose library record is no longer equal is left out.
    for (const SavedStrategy& s : library.Strategies()) {
        if (Holds(selection_, s)) others.push_back(s);
    }
    const bool current = CurrentTakesPart();
    // 3.
    const std::string signature = CompareSignature(current, others);
    // Both conditions are needed: the inputs may be the same while the host has been emptied, and
    // then the table must be made again.
    if (lastSignature_ == signature && ResearchResults::HasRows(w.CompareGridHost)) co_return;
    // 4.
    std::optional<SavedStrategy> currentCard;
    // Building the current strategy can throw, for example while it is being edited; its card is
    // then left out and the saved ones are still drawn.
    if (current) {
        try {
            currentCard = CurrentAsSavedStrategy();
        } catch (const std::exception&) {
            currentCard.reset();
        }
    }
    std::vector<CardPair> pairs;
    // Both halves are the same record at this stage, so the cards show the saved figures until the
    // job answers.
    for (const SavedStrategy& s : others) pairs.emplace_back(s, s);
    RenderCompareCards(currentCard, pairs);
    // 5.
    if (!w.CompareContent->isVisibleTo(&w)) co_return;
    // 6.
    const int taking = static_cast<int>(others.size()) + (current ? 1 : 0);
    if (taking < 2 || !w.Feed().IsChartReady(2)) {
        // A job started for an earlier selection has no use now, so it is stopped before the view
        // is cleared.
        CancelCompare();
        w.ResearchResults().CompareOverlay()->Hide();
        SetCompareSeries({});
        ResearchResults::EmptyHost(w.CompareGridHost);
        ShowLeftOutNote();
        co_return;
    }
    // 7.
    ShowCompareLoadingSoon(generation);
    // Has to come before inFlight_ is replaced; afterwards the older job's stop source could no
    // longer be reached from here.
    CancelCompare();
    // Shared between this frame and inFlight_, which allows the later check that the member still
    // holds this refresh's source and not that of a newer one.
    auto source = std::make_shared<std::stop_source>();
    inFlight_ = source;
    // 8.
    auto request = std::make_shared<CompareJobRequest>();
    request->IncludeCurrent = current;
    // Relies on a new request having its Strategies list in place already.
    for (const SavedStrategy& s : others) request->Strategies->push_back(ToResearchStrategy(s));
    std::optional<CompareJobResult> answer;
    std::optional<QString> failure;
    bool canceled = false;
    try {
        // Inside the try, so that a builder strategy or window that cannot be written into the
        // request ends as a failure text. When the current one takes no part, a blank strategy
        // fills its place.
        w.Runs().FillWindowRequest(*request, current ? w.Backtests().BuildStrategy() : Strategy());
        // 9.
        const std::shared_ptr<IResearchJobClient> client = w.Runs().Client();
        auto job = client->RunAsync<CompareJobResult>("compare", request, {}, source->get_token());
        answer = co_await job;
    } catch (const OperationCanceledError&) {
        // Kept apart from a failure, because a stopped job is no error to show the user.
        canceled = true;
    } catch (const ResearchJobException& error) {
        failure = QString::fromUtf8(error.what());
    } catch (const std::exception& error) {
        failure = FailurePrefix() + QString::fromUtf8(error.what());
    }
    // Comes before everything else after the wait, since even inFlight_ and generation_ are
    // members that need the window to be there.
    if (alive.expired()) co_return;
    // 10.
    if (inFlight_ == source) inFlight_.reset();
    // 11.
    if (generation != generation_) co_return;
    // 13.
    if (canceled) co_return;
    // Reached by the newest refresh only, so a failure text cannot replace the result of a later
    // one.
    if (!answer) {
        if (failure) ShowFailure(*failure);
        co_return;
    }
    // 12.
    w.ResearchResults().CompareOverlay()->Hide();
    std::vector<Curve> curves;
    std::vector<Row> rows;
    std::optional<SavedStrategy> shownCurrent;
    std::vector<CardPair> shownPairs;
    int slot = 0;
    // The answer decides whether there is a current row, and it is handled first, so that it takes
    // slot 0 in curves, table and cards alike.
    if (answer->Current) {
        const QColor color = SlotColor(slot++);
        const QString name = library.CurrentStrategyLabel() + QStringLiteral(" (Current)");
        const CompareEntryDto& entry = *answer->Current;
        // Missing metrics become a default record and missing returns an empty curve, so an
        // incomplete entry still has its row.
        const ResearchMetricsDto metrics = entry.Metrics.value_or(ResearchMetricsDto());
        curves.push_back({name, entry.NormReturns.value_or(std::vector<double>()), color});
        try {
            shownCurrent = CurrentCardWithMetrics(metrics);
        } catch (const std::exception&) {
            // Only the card is lost; the row below falls back to a blank strategy and keeps its
            // name and figures.
            shownCurrent.reset();
        }
        rows.push_back({shownCurrent.value_or(SavedStrategy()), name, metrics, color});
    }
    if (answer->Entries) {
        for (const CompareEntryDto& entry : *answer->Entries) {
            // Looked up in the selection as it is now, by id. The slot is taken after this test,
            // so an entry that is skipped leaves no gap: with the current strategy at 0 and the
            // first entry skipped, the second gets slot 1.
            const auto found = std::find_if(selection_.begin(), selection_.end(),
                                            [&](const SavedStrategy& s) { return s.Id == entry.Id; });
            if (found == selection_.end()) continue;
            const QColor color = SlotColor(slot++);
            const ResearchMetricsDto metrics = entry.Metrics.value_or(ResearchMetricsDto());
            const QString name = QString::fromStdString(found->Name);
            curves.push_back({name, entry.NormReturns.value_or(std::vector<double>()), color});
            rows.push_back({*found, name, metrics, color});
            // The figures go onto a copy, while the pair's first half stays equal to the
            // selection's entry, as Remove needs.
            SavedStrategy shown = *found;
            shown.Return = metrics.TotalReturn;
            shown.Strength = MetricsStrength(metrics);
            shownPairs.emplace_back(*found, shown);
        }
    }
    // Replaces the cards drawn before the job, now with the job's figures and in the same colours
    // as curves and rows.
    RenderCompareCards(shownCurrent, shownPairs);
    std::optional<QString> windowLine;
    const std::vector<CandleDto>& candles = w.Feed().Candles();
    // A range needs a first and a last candle, so with fewer than two the line is left out.
    if (candles.size() >= 2) {
        const QLocale locale;
        const QString pattern = QStringLiteral("MMM d, yyyy");
        windowLine = QStringLiteral("Window: ") + ResultTexts::FormatTime(candles.front().OpenTime(), pattern, locale) +
                     QString::fromUtf8(" \u2192 ") +
                     ResultTexts::FormatTime(candles.back().OpenTime(), pattern, locale) +
                     QString::fromUtf8(" \u00B7 the chart's current range");
    }
    SetCompareSeries(curves);
    // Empties the host before filling it, so the note has to be added after it.
    RenderCompareTable(rows, windowLine);
    ShowLeftOutNote();
    if (rows.size() >= 2) {
        // Stores the signature taken before the job, which describes the inputs that were sent.
        // With fewer than two rows it is dropped, so the next refresh asks again instead of
        // keeping a comparison of one.
        lastSignature_ = signature;
    } else {
        lastSignature_.reset();
    }
}

}  // namespace tavlin
