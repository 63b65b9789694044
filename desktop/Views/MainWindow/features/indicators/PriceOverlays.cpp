/*
 * Computes the indicator lines drawn over the candles and keeps the legend chips above them in
 * step. Applying the overlays recomputes every line from the loaded candles, hands the lines to
 * the chart, stores the same values by overlay index, and then refreshes the legend. Hover changes
 * skip the computing: they look up the stored values at the hovered index and rewrite the texts,
 * for the overlay chips and for the lower panes' readouts. The setup's overlay list, the stored
 * values and the chip texts are parallel by index, which holds as long as each change to the setup
 * is followed by a new apply.
 */
#include "desktop/Views/MainWindow/features/indicators/PriceOverlays.h"

#include <algorithm>
#include <exception>

#include "client_core/candles/ChartCandles.h"
#include "client_core/candles/ChartSlots.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/indicators/IndicatorComputation.h"
#include "desktop/Views/MainWindow/features/indicators/IndicatorKinds.h"
#include "desktop/Views/MainWindow/features/indicators/KeptCandleColumns.h"
#include "desktop/Views/MainWindow/features/indicators/LayoutClearing.h"
#include "desktop/Views/MainWindow/features/indicators/LegendChip.h"
#include "desktop/elements/PointerHooks.h"
#include "desktop/panes/PaneText.h"

namespace tavlin {

namespace {

// Up to 6 overlays get a chip each. From 7 on, 5 chips are followed by a count of the rest, so 7
// overlays give "+2 more" and the count never reads 1.
constexpr std::size_t MaxChipsShownWhole = 6;
constexpr std::size_t ChipsBeforeMore = 5;

// A colour that is unset or cannot be parsed falls back to the palette entry for the overlay's
// position. Such an overlay can therefore change colour when one before it is removed.
QColor OverlayColor(const OverlaySpec& spec, std::size_t index) {
    if (spec.Color) {
        if (const auto parsed = IndicatorKinds::ParseColor(*spec.Color)) return *parsed;
    }
    return QColor(IndicatorKinds::IndicatorPalette()[index % IndicatorKinds::IndicatorPalette().size()]);
}

// Returns -1 when nothing is hovered. Callers must test for that before casting the index to an
// unsigned type.
int HoveredIndex() {
    const auto hover = CandleChart::Hover();
    return hover.Hovered ? hover.Index : -1;
}

}  // namespace

PriceOverlays::PriceOverlays(MainWindow& window) : window_(window) {}

void PriceOverlays::ApplyOverlays() {
    // 1.
    std::vector<ChartOverlaySeries> series;
    // Gets one entry per overlay, an empty one if it yields no lines, so that index i still means
    // overlay i when the legend reads it. Without candles it stays empty, and the code below then
    // clears the chart's lines and the readouts.
    std::vector<std::vector<Values>> values;
    const IndicatorSetup::OverlayList& overlays = window_.Indicators().Overlays();
    const std::vector<CandleDto>* candles = window_.ChartLoad().Candles();
    // 2. The chart's candles are copied into columns once for all overlays drawn on them.
    if (candles != nullptr && !candles->empty()) {
        const std::shared_ptr<const ChartSlots>& slotMap = window_.ChartLoad().ChartSlotMap();
        const ChartSlots& slotGrid = slotMap ? *slotMap : *ChartSlots::Empty();
        const CandleList chart = window_.Panes().ChartColumns().List(*candles, &window_.ChartLoad().ChartData());
        StrategyIndicators& mtf = window_.StrategyIndicators();
        for (std::size_t i = 0; i < overlays.size(); ++i) {
            const OverlaySpec& spec = *overlays[i];
            // Both are filled inside the try and handed on after it, so a failure halfway cannot
            // leave part of an overlay on the chart.
            std::vector<Values> kept;
            std::vector<ChartOverlaySeries> drawn;
            try {
                const QColor colour = OverlayColor(spec, i);
                QColor faint = colour;
                faint.setAlpha(150);
                // A null result means computing on the chart's own candles, and the label then
                // carries no timeframe. The suffix dereferences spec.Tf, so a non-null result
                // requires the spec to have a timeframe.
                const std::vector<CandleDto>* other = mtf.MtfCandlesFor(spec.Tf);
                const QString suffix = other != nullptr ? QStringLiteral(" @") + *spec.Tf : QString();
                std::vector<Values> computed;
                if (other != nullptr) {
                    const IndicatorCandles source(*other);
                    for (const Values& line : IndicatorComputation::OverlayComponents(spec, source.List())) {
                        // Values computed per candle of the other timeframe are first mapped to
                        // the chart's candles. The slot alignment below expects one value per
                        // chart candle, so this has to come first.
                        computed.push_back(IndicatorComputation::AlignMtfValues(line, *other, *candles));
                    }
                } else {
                    computed = IndicatorComputation::OverlayComponents(spec, chart);
                }
                // After this the index is a chart slot, which is what the hovered index is
                // compared with later.
                for (Values& line : computed) line = slotGrid.Align(std::move(line));
                const QString period = QString::number(spec.Period);
                switch (spec.Kind) {
                    case OverlayKind::Sma:
                    case OverlayKind::Ema:
                    case OverlayKind::St: {
                        if (computed.empty()) break;
                        QString label = IndicatorKinds::OverlayShortName(spec.Kind) + QLatin1Char(' ') + period;
                        if (spec.Kind == OverlayKind::St) label += QLatin1Char(',') + PaneText::Format(spec.Std, 0, 1);
                        // Copies the line for the chart before the next statement moves it into
                        // the kept values; the other way round the chart would get an emptied
                        // line.
                        drawn.push_back({computed[0], colour, label + suffix});
                        kept.push_back(std::move(computed[0]));
                        break;
                    }
                    case OverlayKind::Bb:
                    case OverlayKind::Dc: {
                        if (computed.size() < 3) break;
                        const QString label = IndicatorKinds::OverlayShortName(spec.Kind) + QLatin1Char(' ') + period;
                        drawn.push_back({computed[0], colour, label + suffix});
                        // The outer lines, 0 and 2, take the full colour and the middle line, 1,
                        // the fainter one. Just the first line has a label, so the group is named
                        // once. The kept values stay in computed order, which is the order of the
                        // readouts.
                        drawn.push_back({computed[2], colour, QString()});
                        drawn.push_back({computed[1], faint, QString()});
                        kept = std::move(computed);
                        break;
                    }
                }
            } catch (const std::exception&) {
                // 5. Only this overlay goes without lines and values.
                kept.clear();
                drawn.clear();
            }
            for (ChartOverlaySeries& line : drawn) series.push_back(std::move(line));
            values.push_back(std::move(kept));
        }
    }
    // 3.
    overlayValues_ = std::move(values);
    window_.Chart->SetOverlays(std::move(series));
    // 4.
    BuildOverlayLegend();
    // Has to follow the rebuild, which writes plain labels without values; this puts the readouts
    // back if the pointer is still over the chart.
    UpdateOverlayLegendValues();
}

// Reuses the existing chips when their number is unchanged and otherwise empties the host and
// builds them anew. The strategy pill sits in the same host, so the shape check counts it as one
// more item.
void PriceOverlays::BuildOverlayLegend() {
    StackPanel* host = window_.OverlayLegendHost;
    const IndicatorSetup::OverlayList& overlays = window_.Indicators().Overlays();
    const std::size_t n = overlays.size();
    const std::size_t chips = n <= MaxChipsShownWhole ? n : ChipsBeforeMore;
    // 2. The same shape: texts and colours in place.
    const bool sameShape = n <= MaxChipsShownWhole && overlayLegendTexts_.size() == n &&
                           host->Layout()->count() == static_cast<int>(n) + (window_.StrategyPills().Pill() ? 1 : 0) &&
                           std::all_of(overlayLegendTexts_.begin(), overlayLegendTexts_.end(),
                                       [](const QPointer<TextBlock>& text) { return !text.isNull(); });
    if (sameShape) {
        // Only what changed is repainted: a live candle changes neither.
        for (std::size_t i = 0; i < n; ++i) {
            const QColor colour = OverlayColor(*overlays[i], i);
            TextBlock& text = *overlayLegendTexts_[i];
            text.setText(IndicatorKinds::OverlayLegendLabel(*overlays[i]));
            // A foreground set by theme key counts as different even if it resolves to the same
            // colour, so the text ends up with a fixed colour. The dot is repainted along with the
            // text.
            const bool recoloured = !text.ForegroundRef().Key().empty() || text.ForegroundRef().Resolve() != colour;
            if (!recoloured) continue;
            text.Foreground(colour);
            if (i < overlayLegendDots_.size() && overlayLegendDots_[i]) overlayLegendDots_[i]->Background(colour);
        }
        return;
    }
    // 3.
    ClearLayoutLater(host->Layout());
    // Dropped together with the widgets they point to, so that both lists again match the chips
    // built below, index by index.
    overlayLegendTexts_.clear();
    overlayLegendDots_.clear();
    for (std::size_t i = 0; i < chips; ++i) {
        const std::shared_ptr<OverlaySpec> spec = overlays[i];
        const QColor colour = OverlayColor(*spec, i);
        auto* label = new TextBlock(IndicatorKinds::OverlayLegendLabel(*spec));
        label->setObjectName(QStringLiteral("OverlayLegendText"));
        label->Foreground(colour).FontSize(11).Weight(600);
        overlayLegendTexts_.emplace_back(label);
        auto* dot = new Border();
        dot->setObjectName(QStringLiteral("OverlayLegendDot"));
        dot->Width(8).Height(8).CornerRadius(4).Background(colour);
        overlayLegendDots_.emplace_back(dot);
        // The chip acts on the overlay it was built for, whatever index it has by then.
        const std::weak_ptr<OverlaySpec> weak = spec;
        // The chip holds the spec weakly, so it does not keep a removed overlay alive. If the
        // overlay is gone, the caller still gets an empty widget rather than null.
        auto settings = [this, weak]() -> QWidget* {
            const std::shared_ptr<OverlaySpec> live = weak.lock();
            return live ? window_.IndicatorPanels().BuildOverlayRow(live) : new QWidget();
        };
        auto remove = [this, weak] {
            const std::shared_ptr<OverlaySpec> live = weak.lock();
            // A spec that has left the setup changes nothing and saves nothing. The locked pointer
            // keeps the spec alive while it is being removed.
            if (!live || !window_.Indicators().RemoveOverlay(live.get())) return;
            window_.IndicatorMenu().RenderOverlayList();
            // This rebuilds the legend, and so clears the chip whose action is still running. The
            // clearing must not destroy the chip at once, because the save below still uses what
            // this lambda captured.
            ApplyOverlays();
            window_.Indicators().SaveIndicatorPrefs();
        };
        host->Add(LegendChip::Build(label, dot, settings, {}, remove), Qt::AlignLeft);
    }
    // 4.
    if (n > MaxChipsShownWhole) {
        auto* more = new TextBlock(QStringLiteral("+%1 more").arg(n - ChipsBeforeMore));
        more->setObjectName(QStringLiteral("OverlayLegendMore"));
        more->Foreground("Brand").FontSize(11).Weight(600);
        Clickable(more, QStringLiteral("Edit indicators"));
        OnPointerPressed(more, [this](QObject*, QEvent*) {
            if (Flyout* flyout = window_.FxButton->AttachedFlyout()) flyout->Open();
        });
        host->AddWithMargin(more, {2, 1, 0, 0}, Qt::AlignLeft);
    }
    // 5.
    window_.StrategyPills().RefreshStrategyPill();
}

void PriceOverlays::UpdateOverlayLegendValues() {
    const int h = HoveredIndex();
    const IndicatorSetup::OverlayList& overlays = window_.Indicators().Overlays();
    // Bounded by both lists: with more than 6 overlays there are fewer texts than overlays, and
    // the setup may already be shorter than the legend.
    for (std::size_t i = 0; i < overlayLegendTexts_.size() && i < overlays.size(); ++i) {
        if (!overlayLegendTexts_[i]) continue;
        QString text = IndicatorKinds::OverlayLegendLabel(*overlays[i]);
        // Lines too short for the index and slots without a value are left out. A band with three
        // values at the hovered slot shows them as "a / b / c" after its label; with no values the
        // label stands alone.
        if (h >= 0 && i < overlayValues_.size()) {
            QString joined;
            for (const Values& line : overlayValues_[i]) {
                if (static_cast<std::size_t>(h) < line.size() && line[static_cast<std::size_t>(h)]) {
                    if (!joined.isEmpty()) joined += QStringLiteral(" / ");
                    joined += IndicatorKinds::FormatLegendValue(*line[static_cast<std::size_t>(h)]);
                }
            }
            if (!joined.isEmpty()) text += QStringLiteral("  ") + joined;
        }
        if (overlayLegendTexts_[i]->text() != text) overlayLegendTexts_[i]->setText(text);
    }
}

void PriceOverlays::UpdatePaneLegendValues() {
    const int h = HoveredIndex();
    for (const LowerPanes::PaneEntry& entry : window_.Panes().OscPanes()) {
        if (!entry.Values) continue;
        std::optional<std::vector<PaneLegendEntry>> readouts;
        // Without a hover, or once the pane is gone, there are no readouts; the count is then 0
        // and the row is emptied.
        if (h >= 0 && entry.Pane) readouts = entry.Pane->LegendValuesAt(h);
        const std::size_t count = readouts ? readouts->size() : 0;
        QBoxLayout* layout = entry.Values->Layout();
        // The hover moves often: the readouts of the same shape are rewritten in place.
        if (static_cast<std::size_t>(layout->count()) != count) {
            // The new texts are read back by position below, so the old items must leave the
            // layout at once, whenever their widgets are deleted.
            ClearLayoutLater(layout);
            for (std::size_t k = 0; k < count; ++k) {
                auto* text = new TextBlock();
                text->FontSize(11).Weight(600);
                entry.Values->Add(text, Qt::AlignVCenter);
            }
        }
        for (std::size_t k = 0; k < count; ++k) {
            auto* text = qobject_cast<TextBlock*>(layout->itemAt(static_cast<int>(k))->widget());
            if (text == nullptr) continue;
            const PaneLegendEntry& readout = (*readouts)[k];
            if (text->text() != readout.Text) text->setText(readout.Text);
            text->Foreground(readout.Color);
            text->update();
        }
    }
}

// Call this once: a second call would add a second connection and do the work twice per hover. The
// window is the connection's context, so Qt drops the connection with it, but this object must
// live as long as the window does.
void PriceOverlays::WireLegendHover() {
    QObject::connect(&CandleChart::HoverNotifier(), &ChartHoverNotifier::HoverChanged, &window_, [this] {
        UpdateOverlayLegendValues();
        UpdatePaneLegendValues();
    });
}

// Holds one entry per chip, not per overlay, and an entry is null if its widget has been
// destroyed.
std::vector<TextBlock*> PriceOverlays::LegendTexts() const {
    std::vector<TextBlock*> texts;
    for (const QPointer<TextBlock>& text : overlayLegendTexts_) texts.push_back(text.data());
    return texts;
}

}  // namespace tavlin
