/*
 * Builds one resizable pane per lower indicator under the chart and keeps them fed. BuildOscPanes
 * clears the grid and lays out a splitter, a pane and a chip for each spec; RefeedOscPanes later
 * sends new values into the same panes. Both go through FeedOscPane, which computes the series and
 * aligns them to the chart's slots. A Tide pane on the chart's own candles takes the shorter way
 * through FeedTide, which hands over only the changed tail. Dragged heights are remembered, so a
 * rebuild brings them back.
 */
#include "desktop/Views/MainWindow/features/indicators/LowerPanes.h"

#include <QEvent>
#include <QMouseEvent>
#include <algorithm>
#include <array>
#include <exception>

#include "client_core/candles/ChartCandles.h"
#include "client_core/candles/ChartSlots.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/indicators/IndicatorComputation.h"
#include "desktop/Views/MainWindow/features/indicators/IndicatorKinds.h"
#include "desktop/Views/MainWindow/features/indicators/KeptCandleColumns.h"
#include "desktop/Views/MainWindow/features/indicators/LegendChip.h"
#include "desktop/panes/MacdPane.h"
#include "desktop/panes/OscillatorPane.h"
#include "desktop/panes/RsiPane.h"
#include "desktop/panes/TavlinTidePane.h"
#include "desktop/scale/InterfaceScale.h"
#include "indicators/catalogue/TruncateToInt32.h"
#include "indicators/own/KeptTideSeries.h"

namespace tavlin {

namespace {

using Values = IndicatorComputation::Values;

// A number outside the enum can reach this code by a cast, so the range is checked before the kind
// is used. Stoch is taken to be the highest member: one added after it would count as unknown
// until this line changes.
bool KnownOsc(OscKind kind) {
    const auto number = static_cast<std::int32_t>(kind);
    return number >= 0 && number <= static_cast<std::int32_t>(OscKind::Stoch);
}

// Title is set through the concrete classes, so each cast is tried in turn and those that don't
// fit give null. A pane class not listed here keeps its old title without any error.
void SetPaneTitle(DrawablePaneBase& pane, const QString& title) {
    if (auto* rsi = qobject_cast<RsiPane*>(&pane)) rsi->Title = title;
    if (auto* macd = qobject_cast<MacdPane*>(&pane)) macd->Title = title;
    if (auto* tide = qobject_cast<TavlinTidePane*>(&pane)) tide->Title = title;
    if (auto* line = qobject_cast<OscillatorPane*>(&pane)) line->Title = title;
}

}  // namespace

// What the feeds keep from one to the next: the chart's price columns, and for each Tide pane fed from the
// chart's own candles what it was handed then and the Tide's series kept from its computation. A Tide
// slot depends only on the candles at or before its own, so after a change from candle k on the series
// are worked out again from a few bars before k (KeptTideSeries) and the pane is handed the slots from k's
// on.
class LowerPanes::Kept {
public:
    struct Tide {
        QPointer<TavlinTidePane> Pane;
        // What the pane was handed at the last feed, from the list at Revision.
        OscSpec Spec;
        // Holding a share keeps the old slot map alive, so a new map can't get the same address.
        // That makes the pointer comparison in FeedTide a reliable test for the same map.
        std::shared_ptr<const ChartSlots> Slots;
        std::size_t SlotCount = 0;
        // The chart's revision the last computation read; none when it read another list or failed.
        std::optional<std::uint64_t> Revision;
        std::unique_ptr<KeptTideSeries> Series;
    };

    KeptCandleColumns Columns;
    std::vector<Tide> Tides;

    // Entries of destroyed panes are dropped first. A new entry has no revision, so its first feed
    // starts from slot 0. The reference points into the vector and is good only until entries are
    // next added or removed.
    Tide& TideFor(TavlinTidePane& pane) {
        std::erase_if(Tides, [](const Tide& tide) { return tide.Pane.isNull(); });
        for (Tide& tide : Tides) {
            if (tide.Pane == &pane) return tide;
        }
        Tide& tide = Tides.emplace_back();
        tide.Pane = &pane;
        return tide;
    }
    // After this the next TideFor for the pane starts from an empty entry.
    void Forget(const TavlinTidePane& pane) {
        std::erase_if(Tides, [&](const Tide& tide) { return tide.Pane.isNull() || tide.Pane == &pane; });
    }
};

// The price columns of the candle lists the panes are computed on, made once for all panes of one feed;
// the chart's own list from the columns kept across feeds.
class LowerPanes::SharedColumns {
public:
    SharedColumns(KeptCandleColumns& chart, const ChartCandles& source) : chart_(chart), source_(source) {}

    // Lists are told apart by address and not by content, so a list must stay where it is and
    // unchanged while one feed runs. Two panes on the same other timeframe then share one set of
    // columns.
    CandleList For(const std::vector<CandleDto>& candles) {
        if (&candles == &source_.Candles()) return chart_.List(candles, &source_);
        for (const auto& kept : kept_) {
            if (&kept->Candles() == &candles) return kept->List();
        }
        // Each entry has its own allocation, so growing the vector does not move the entries made
        // earlier.
        return kept_.emplace_back(std::make_unique<IndicatorCandles>(candles))->List();
    }

private:
    KeptCandleColumns& chart_;
    const ChartCandles& source_;
    std::vector<std::unique_ptr<IndicatorCandles>> kept_;
};

// The drag of one pane's splitter: the pointer's travel up grows the pane below, down shrinks it.
class LowerPanes::SplitterDrag : public QObject {
public:
    // The hit area is the parent and so deletes this object with itself, which is why nobody keeps
    // the pointer.
    SplitterDrag(QWidget* hitArea, QWidget* line, LowerPanes& panes, std::size_t index)
        : QObject(hitArea), hitArea_(hitArea), line_(line), panes_(panes), index_(index) {
        hitArea->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Enter: line_->show(); break;
            case QEvent::Leave:
                // During a drag the pointer easily leaves the thin strip; the line must stay
                // visible until the button is released.
                if (!dragging_) line_->hide();
                break;
            case QEvent::MouseButtonPress: {
                auto* mouse = static_cast<QMouseEvent*>(event);
                const std::optional<double> height = panes_.PaneHeight(index_);
                // Other buttons, and an index that has no pane, are passed on unhandled and start
                // no drag.
                if (mouse->button() != Qt::LeftButton || !height) return false;
                dragging_ = true;
                // Global coordinates are needed because the strip itself moves as the pane is
                // resized; a position relative to it would shift with every step.
                startY_ = mouse->globalPosition().y();
                startHeight_ = *height;
                // With the mouse grabbed, moves and the release still arrive here when the pointer
                // is outside the strip.
                hitArea_->grabMouse();
                return true;
            }
            case QEvent::MouseMove:
                if (dragging_) {
                    auto* mouse = static_cast<QMouseEvent*>(event);
                    // Pixels become unscaled units: at a factor of 1.5, 30 pixels up give -20, and
                    // a pane that started at 120 becomes 140.
                    const double moved = (mouse->globalPosition().y() - startY_) / InterfaceScale::Factor();
                    // Reckoned from the height at the press and not from the last move, so travel
                    // beyond a limit does not add up and the pane follows the pointer again once
                    // it comes back.
                    panes_.SetPaneHeight(index_, startHeight_ - moved);
                    return true;
                }
                break;
            case QEvent::MouseButtonRelease:
                if (dragging_) {
                    dragging_ = false;
                    hitArea_->releaseMouse();
                    line_->hide();
                    return true;
                }
                break;
            default: break;
        }
        return false;
    }

private:
    QWidget* hitArea_;
    QWidget* line_;
    LowerPanes& panes_;
    std::size_t index_;
    bool dragging_ = false;
    double startY_ = 0;
    double startHeight_ = 0;
};

LowerPanes::LowerPanes(MainWindow& window) : window_(window), kept_(std::make_unique<Kept>()) {}

LowerPanes::~LowerPanes() = default;

KeptCandleColumns& LowerPanes::ChartColumns() { return kept_->Columns; }

// Creates the pane for a kind with its fixed look, but without values; those come from
// FeedOscPane. The pane's own title is switched off because the chip over it shows the label.
DrawablePaneBase* LowerPanes::CreateOscPane(const OscSpec& spec) {
    DrawablePaneBase* pane = nullptr;
    const QString title = IndicatorKinds::OscTitle(spec);
    // An unknown kind gets the look of Mfw, so the caller always has a pane to place. FeedOscPane
    // gives such a pane an empty series.
    switch (KnownOsc(spec.Kind) ? spec.Kind : OscKind::Mfw) {
        case OscKind::Rsi: {
            auto* rsi = new RsiPane();
            rsi->ShowTitle = false;
            pane = rsi;
            break;
        }
        case OscKind::Macd: {
            auto* macd = new MacdPane();
            macd->ShowTitle = false;
            pane = macd;
            break;
        }
        case OscKind::TavlinTide: {
            auto* tide = new TavlinTidePane();
            tide->ShowTitle = false;
            pane = tide;
            break;
        }
        // The remaining kinds share one line pane and differ in range and guide levels: symmetric
        // around 0, fitted to the data, or fixed from 0 to 100.
        default: {
            auto* line = new OscillatorPane();
            line->ShowTitle = false;
            const OscKind kind = KnownOsc(spec.Kind) ? spec.Kind : OscKind::Mfw;
            line->LineColor = IndicatorKinds::PaneLineColor(kind);
            switch (kind) {
                case OscKind::Cmf:
                case OscKind::Mfw:
                    line->Symmetric = true;
                    line->Levels = {0};
                    break;
                case OscKind::Atr:
                case OscKind::Rvol:
                    line->AutoRange = true;
                    line->Levels.clear();
                    break;
                case OscKind::Adx:
                    line->Min = 0;
                    line->Max = 100;
                    line->Levels = {25, 50, 75};
                    break;
                default:
                    line->Min = 0;
                    line->Max = 100;
                    line->Levels = {20, 50, 80};
                    break;
            }
            if (spec.Color) {
                // A colour text that can't be parsed leaves the kind's own colour in place.
                if (const auto colour = IndicatorKinds::ParseColor(*spec.Color)) line->LineColor = *colour;
            }
            pane = line;
            break;
        }
    }
    pane->setObjectName(QStringLiteral("OscPane"));
    SetPaneTitle(*pane, title);
    return pane;
}

// Feeds a single pane, for instance after an edit. Columns of other timeframes are made for this
// call alone, while the chart's still come from the kept ones.
void LowerPanes::FeedOscPane(const OscSpec& spec, DrawablePaneBase& pane) {
    SharedColumns columns(kept_->Columns, window_.ChartLoad().ChartData());
    FeedOscPane(spec, pane, columns);
}

void LowerPanes::FeedOscPane(const OscSpec& spec, DrawablePaneBase& pane, SharedColumns& columns) {
    // 1.
    const std::vector<CandleDto>* candles = window_.ChartLoad().Candles();
    // Without candles the pane keeps what it shows.
    if (candles == nullptr || candles->empty()) return;
    try {
        // 2.
        const std::shared_ptr<const ChartSlots>& slotMap = window_.ChartLoad().ChartSlotMap();
        const ChartSlots& slotGrid = slotMap ? *slotMap : *ChartSlots::Empty();
        pane.SetTimes(slotGrid.Times);
        // 3, 4.
        const std::vector<CandleDto>* other = window_.StrategyIndicators().MtfCandlesFor(spec.Tf);
        const QString suffix = other != nullptr ? QStringLiteral(" @") + *spec.Tf : QString();
        SetPaneTitle(pane, IndicatorKinds::OscTitle(spec) + suffix);
        // 5 to 8.
        const CandleList source = columns.For(other != nullptr ? *other : *candles);
        auto* tide = qobject_cast<TavlinTidePane*>(&pane);
        if (tide != nullptr && other == nullptr) {
            FeedTide(spec, *tide, *candles, source, slotMap);
            return;
        }
        // The kept entry describes chart values that this pane is about to lose. If it stayed, a
        // later return to the chart's candles could replace only the tail and leave values of the
        // other timeframe before it.
        if (tide != nullptr) kept_->Forget(*tide);
        std::vector<Values> series = IndicatorComputation::OscComponents(spec, source);
        for (Values& line : series) {
            // The order matters: values of another timeframe are first brought to one per chart
            // candle, and only then can the slot grid, which counts in chart candles, spread them
            // over the slots.
            if (other != nullptr) line = IndicatorComputation::AlignMtfValues(line, *other, *candles);
            line = slotGrid.Align(std::move(line));
        }
        // Moves the series out, so each index may be taken only once. An index the computation did
        // not deliver gives an empty series.
        const auto take = [&](std::size_t k) { return k < series.size() ? std::move(series[k]) : PaneSeries{}; };
        if (auto* rsi = qobject_cast<RsiPane*>(&pane)) {
            rsi->SetValues(take(0));
        } else if (auto* macd = qobject_cast<MacdPane*>(&pane)) {
            PaneSeries line = take(0);
            PaneSeries signal = take(1);
            macd->SetSeries(std::move(line), std::move(signal), take(2));
        } else if (tide != nullptr) {
            tide->RawRsiTrigger = IndicatorKinds::UsesRawRsi(spec, window_.ChartLoad().Selection().Timeframe.Value());
            PaneSeries w1 = take(0), w2 = take(1), flow = take(2), rsi = take(3), buy = take(4), sell = take(5),
                       gold = take(6), bull = take(7);
            tide->SetData(std::move(w1), std::move(w2), std::move(flow), std::move(rsi), std::move(buy),
                          std::move(sell), std::move(gold), std::move(bull), take(8));
        } else if (auto* line = qobject_cast<OscillatorPane*>(&pane)) {
            line->SetValues(KnownOsc(spec.Kind) ? take(0) : PaneSeries{});
        }
        // The Tide pane asks itself for the repaint its new series need.
        if (tide == nullptr) pane.update();
    } catch (const std::exception&) {
        // 9. The pane keeps its previous series; the others are still fed.
    }
}

// Works with two starting points: the first changed candle, for the computation, and the first
// slot to replace, for the pane. The pane may need every slot again although no candle changed,
// for example after a new slot map. A throw is caught in FeedOscPane.
void LowerPanes::FeedTide(const OscSpec& spec, TavlinTidePane& pane, const std::vector<CandleDto>& candles,
                          const CandleList& source, const std::shared_ptr<const ChartSlots>& slotMap) {
    const ChartCandles& chart = window_.ChartLoad().ChartData();
    const ChartSlots& slotGrid = slotMap ? *slotMap : *ChartSlots::Empty();
    const std::size_t slotCount = slotGrid.CandleIndex.size();
    Kept::Tide& kept = kept_->TideFor(pane);
    // The candles the last computation read that are unchanged, and so the slots of the pane that stand
    // while the indicator's settings, the slots and the pane's slot count are those of then.
    const std::size_t unchanged = KeptCandleColumns::ChangedSince(candles, chart, kept.Revision);
    // The pane's own count is checked too, because a tail can only be joined to a pane that really
    // holds the slots before it.
    const bool same =
        kept.Spec == spec && kept.Slots == slotMap && kept.SlotCount == slotCount && pane.Wave1().size() == slotCount;
    const std::size_t from = same ? unchanged : 0;
    // Forgotten until the computation is done: one that throws leaves the pane as it was.
    kept.Revision.reset();
    const int channel = detail::TruncateToInt32(spec.P1);
    const int average = detail::TruncateToInt32(spec.P2);
    const int maLength = detail::TruncateToInt32(spec.P3);
    // The lengths are compared after the cut to whole numbers, so going from 10.2 to 10.7 keeps
    // the computed series. The spec differs all the same, so the pane gets all its slots again.
    if (!kept.Series || kept.Series->Channel() != channel || kept.Series->Average() != average ||
        kept.Series->MaLength() != maLength) {
        kept.Series = std::make_unique<KeptTideSeries>(channel, average, maLength);
    }
    const CandleColumns columns = source.CopyColumns(false);
    const std::vector<ColumnSeries>& series = kept.Series->Update(columns, unchanged);
    // Noted only after Update has returned, so that the next feed builds on a finished
    // computation.
    if (&candles == &chart.Candles()) kept.Revision = chart.Revision();
    // The first slot of those that show a candle from `from` on or none, up to the end.
    std::size_t slot = from == 0 ? 0 : slotCount;
    // Walks back from the end and relies on candle indices that rise with the slots. With indices
    // 0, 1, 2, 3, -1, -1 and a first changed candle of 3, it passes both empty slots and candle 3,
    // stops at candle 2 and leaves slot 3.
    while (slot > 0 &&
           (slotGrid.CandleIndex[slot - 1] == -1 || static_cast<std::size_t>(slotGrid.CandleIndex[slot - 1]) >= from)) {
        --slot;
    }
    // As ChartSlots::Align, for the slots from that one on: wave 1 and 2, money flow, RSI and the five marks
    // (the stochastic pair is not shown).
    const auto aligned = std::min(static_cast<std::size_t>(std::max(slotGrid.AlignedSlots, 0)), slotCount);
    // The positions follow the order in which the pane takes its series, so tails[4] holds
    // computed series 6. Changing one order without the other would draw values as the wrong line.
    constexpr std::size_t shown[] = {0, 1, 2, 3, 6, 7, 8, 9, 10};
    std::array<PaneSeries, 9> tails;
    for (std::size_t k = 0; k < tails.size(); ++k) {
        PaneSeries& tail = tails[k];
        // Filled with empty values first, so slots past the aligned part, slots without a candle
        // and a missing series all end up blank, yet each tail has the full length.
        tail.assign(slotCount - slot, std::nullopt);
        if (shown[k] >= series.size()) continue;
        const ColumnSeries& line = series[shown[k]];
        for (std::size_t s = slot; s < aligned; ++s) {
            const std::int32_t i = slotGrid.CandleIndex[s];
            // A series shorter than the candle list leaves its slots blank and is not read past
            // its end.
            if (i != -1 && static_cast<std::size_t>(i) < line.Size())
                tail[s - slot] = line.At(static_cast<std::size_t>(i));
        }
    }
    pane.RawRsiTrigger = IndicatorKinds::UsesRawRsi(spec, window_.ChartLoad().Selection().Timeframe.Value());
    pane.SetDataFrom(static_cast<int>(slot), tails);
    // Stored after the hand-over, since the next feed compares against these to decide whether the
    // earlier slots still stand.
    kept.Spec = spec;
    kept.Slots = slotMap;
    kept.SlotCount = slotCount;
}

// Rebuilds all panes from the spec list, so it is meant for changes to the list itself; new
// candles need only RefeedOscPanes.
void LowerPanes::BuildOscPanes() {
    Grid* grid = window_.ChartGrid;
    QGridLayout* layout = grid->Layout();
    // 1. Everything but the cell of the chart and its legend.
    QWidget* chartCell = window_.Chart->parentWidget();
    // Goes backwards because taking an item out moves the later ones down; a forward loop would
    // skip some.
    for (int i = layout->count() - 1; i >= 0; --i) {
        QLayoutItem* item = layout->itemAt(i);
        QWidget* widget = item != nullptr ? item->widget() : nullptr;
        if (widget == chartCell) continue;
        // Removes only the layout's item; the widget is a separate object. It is deleted later
        // because this rebuild can be started by a press on a chip that sits in this grid.
        delete layout->takeAt(i);
        if (widget != nullptr) {
            widget->hide();
            widget->deleteLater();
        }
    }
    // 2. The drawing tools' counts of the panes: filled by the drawing tools rail.
    oscPanes_.clear();
    // The old panes still exist until the event loop runs, so their guarded pointers are not null
    // yet and the entries must be dropped by hand.
    kept_->Tides.clear();
    // 3.
    std::vector<Grid::Definition> rows{{GridLength::Star(), 0}};
    const IndicatorSetup::OscList& specs = window_.Indicators().Oscillators();
    // 4.
    struct Built {
        QWidget* HitArea;
        DrawablePaneBase* Pane;
        Border* Chip;
    };
    std::vector<Built> built;
    // Row 0 belongs to the chart. The pane at index i has its splitter in row 1 + 2i and itself in
    // row 2 + 2i, so index 2 uses rows 5 and 6.
    int row = 1;
    // One set for the whole loop, so panes on the same candles don't copy them again.
    SharedColumns columns(kept_->Columns, window_.ChartLoad().ChartData());
    for (std::size_t index = 0; index < specs.size(); ++index) {
        const std::shared_ptr<OscSpec> spec = specs[index];
        // 4.1 to 4.3.
        rows.push_back({GridLength::Auto(), 0});
        auto* hitArea = new Border();
        hitArea->setObjectName(QStringLiteral("PaneSplitter"));
        hitArea->Height(7).Background(QColor(255, 255, 255, 0));
        hitArea->setCursor(Qt::SizeVerCursor);
        hitArea->setToolTip(QStringLiteral("Drag to resize pane"));
        auto* line = new Border();
        line->setObjectName(QStringLiteral("PaneSplitterLine"));
        line->Height(1).Background("Divider");
        hitArea->SetChild(line);
        hitArea->ChildAlignment(index == 0 ? Qt::AlignTop : Qt::AlignVCenter);
        line->hide();
        // The index stays right because each rebuild replaces the splitters together with the
        // entries it points into.
        new SplitterDrag(hitArea, line, *this, index);
        grid->Place(hitArea, row, 0);
        ++row;
        // 4.4.
        DrawablePaneBase* pane = CreateOscPane(*spec);
        FeedOscPane(*spec, *pane, columns);
        // 4.5.
        AttachPaneDrawings(*spec, *pane);
        // 4.6.
        double height = IndicatorKinds::DefaultPaneHeight(spec->Kind);
        // A height kept for an equal spec comes first, then the one stored under the label, then
        // the kind's default. An edited spec no longer equals its old copy, so it falls back to
        // the label.
        const auto remembered = std::find_if(paneHeightsBySpec_.begin(), paneHeightsBySpec_.end(),
                                             [&](const auto& entry) { return entry.first == *spec; });
        if (remembered != paneHeightsBySpec_.end()) {
            height = remembered->second;
        } else if (const auto stored = window_.Layout().PaneHeight(IndicatorKinds::OscLabel(*spec).toStdString())) {
            height = *stored;
        }
        // 4.7.
        rows.push_back({GridLength::Pixels(std::max(MinimumHeight, height)), MinimumHeight});
        grid->Place(pane, row, 0);
        // 4.8.
        auto* label = new TextBlock(IndicatorKinds::OscLabel(*spec));
        label->setObjectName(QStringLiteral("OscPaneLabel"));
        label->Foreground("TextPrimary").FontSize(11).Weight(600);
        auto* values = new StackPanel(Qt::Horizontal);
        values->setObjectName(QStringLiteral("OscPaneValues"));
        values->Spacing(6);
        auto* header = new StackPanel(Qt::Horizontal);
        header->Add(label, Qt::AlignVCenter);
        header->AddWithMargin(values, {8, 0, 0, 0}, Qt::AlignVCenter);
        // The chip's actions hold the spec weakly, so an open chip or flyout does not keep a
        // removed indicator alive. Once it is gone, the builders return an empty widget and the
        // removal does nothing.
        const std::weak_ptr<OscSpec> weak = spec;
        auto settings = [this, weak]() -> QWidget* {
            const std::shared_ptr<OscSpec> live = weak.lock();
            return live ? window_.IndicatorPanels().BuildOscRow(live) : new QWidget();
        };
        auto info = [this, weak]() -> QWidget* {
            const std::shared_ptr<OscSpec> live = weak.lock();
            return live ? window_.IndicatorPanels().OscInfoCard(*live) : new QWidget();
        };
        auto remove = [this, weak] {
            const std::shared_ptr<OscSpec> live = weak.lock();
            // The locked pointer keeps the spec alive through the rest of the action, although the
            // list has let go of it. When the list no longer holds the spec, nothing is redrawn or
            // saved.
            if (!live || !window_.Indicators().RemoveOsc(live.get())) return;
            window_.IndicatorMenu().RenderOscList();
            BuildOscPanes();
            window_.Indicators().SaveIndicatorPrefs();
        };
        Border* chip = LegendChip::Build(header, nullptr, settings, info, remove);
        grid->PlaceWithMargin(chip, row, 0, {4, 2, 0, 0}, Qt::AlignLeft | Qt::AlignTop);
        // 4.9.
        oscPanes_.push_back({spec, pane, label, values, row});
        // Kept aside so that the chips can be raised once every pane is in the grid.
        built.push_back({hitArea, pane, chip});
        ++row;
    }
    // Set once the loop is done, with one definition for each row used: two panes give 1 + 2 * 2 =
    // 5.
    grid->Rows(std::move(rows));
    // The chips lie over their panes.
    for (const Built& b : built) b.Chip->raise();
}

// Keeps the widgets, heights and chips as they are and replaces only the values. An entry whose
// pane is gone is skipped.
void LowerPanes::RefeedOscPanes() {
    SharedColumns columns(kept_->Columns, window_.ChartLoad().ChartData());
    for (const PaneEntry& entry : oscPanes_) {
        if (entry.Pane) FeedOscPane(*entry.Spec, *entry.Pane, columns);
    }
    window_.FeedTimeAxis();
}

// Looks for the very spec object and not an equal one. The result points into the vector, so it
// must not be kept across a rebuild.
const LowerPanes::PaneEntry* LowerPanes::EntryFor(const OscSpec* spec) const {
    for (const PaneEntry& entry : oscPanes_) {
        if (entry.Spec.get() == spec) return &entry;
    }
    return nullptr;
}

// Reads the height from the grid's row, in unscaled units, and gives none when the index or its
// row doesn't exist. The splitter uses that to refuse a drag.
std::optional<double> LowerPanes::PaneHeight(std::size_t index) const {
    if (index >= oscPanes_.size()) return std::nullopt;
    const auto& rows = window_.ChartGrid->RowDefinitions();
    const auto row = static_cast<std::size_t>(oscPanes_[index].Row);
    if (row >= rows.size()) return std::nullopt;
    return rows[row].Length.Value;
}

// Called at each step of a drag. The limited height is the one remembered, so a rebuild shows the
// same size the user saw.
void LowerPanes::SetPaneHeight(std::size_t index, double dips) {
    if (index >= oscPanes_.size()) return;
    const double height = std::clamp(dips, MinimumHeight, MaximumHeight);
    window_.ChartGrid->SetRow(oscPanes_[index].Row, {GridLength::Pixels(height), MinimumHeight});
    RememberPaneHeight(*oscPanes_[index].Spec, height);
}

// Keeps the height twice: here under the full spec, and in the layout under the label. Indicators
// with the same label share the layout's value, where the last one set wins, while this list still
// tells them apart by their settings.
void LowerPanes::RememberPaneHeight(const OscSpec& spec, double dips) {
    const auto known = std::find_if(paneHeightsBySpec_.begin(), paneHeightsBySpec_.end(),
                                    [&](const auto& entry) { return entry.first == spec; });
    if (known != paneHeightsBySpec_.end()) {
        known->second = dips;
    } else {
        paneHeightsBySpec_.emplace_back(spec, dips);
    }
    window_.Layout().RememberPaneHeight(IndicatorKinds::OscLabel(spec).toStdString(), dips);
}

}  // namespace tavlin
