#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <optional>
#include <span>

#include <QRect>

#include "desktop/panes/DrawablePaneBase.h"
#include "desktop/panes/PixelLayer.h"

namespace tavlin {

// The Tide oscillator's pane: on one scale symmetric around zero, an RSI regime glow, guides at ±50, the
// zero line, the fast and slow waves as areas and lines, the band of their difference, the money-flow area
// coloured by its sign and the signal markers riding on the slow wave.
class TavlinTidePane : public DrawablePaneBase {
    Q_OBJECT

public:
    enum class RsiState : std::uint8_t { Neutral = 0, Green = 1, Red = 2 };
    enum class LegendGlyph { Line = 0, Area = 1, Band = 2, Dot = 3, Ring = 4, GoldDot = 5 };
    struct LegendItem {
        LegendGlyph Glyph = LegendGlyph::Line;
        QColor Color;
        std::optional<QColor> Color2;
        QString Text;
        bool operator==(const LegendItem&) const = default;
    };
    // What every layer of the pane means, for the window to show.
    static const std::vector<LegendItem>& Legend();

    explicit TavlinTidePane(QWidget* parent = nullptr);

    void SetData(PaneSeries wave1, PaneSeries wave2, PaneSeries moneyFlow, PaneSeries rsi, PaneSeries buySignal,
                 PaneSeries sellSignal, PaneSeries goldBuy, PaneSeries bullDiv, PaneSeries bearDiv);
    // The nine series again from slot `from` on, in SetData's order: each tail holds the new values of the
    // slots from `from` to the new slot count, the same for all nine. The caller vouches that the slots
    // before `from` are unchanged; what is shown is then what SetData with the whole series shows.
    void SetDataFrom(int from, std::span<PaneSeries, 9> tails);
    const PaneSeries& Wave1() const { return wave1_; }
    // The series in SetData's order.
    std::array<const PaneSeries*, 9> Series() const {
        return {&wave1_, &wave2_, &moneyFlow_, &rsi_, &buy_, &sell_, &gold_, &bullDiv_, &bearDiv_};
    }

    QString Title;
    bool ShowTitle = true;
    // The glow follows the raw RSI (true) or its 14-slot average (false).
    bool RawRsiTrigger = false;
    // Where slots are narrower than the pixels, the waves, the band and the money flow are written
    // straight into a pixel layer (true) or drawn through the painter (false: the slower reference).
    bool DirectPixels = true;

    // The regime of every slot at the last paint, for the legend.
    const std::vector<RsiState>& RsiStates() const { return states_; }

    // The display smoothing of the money flow: the mean of the values present among slots i − 2 .. i + 2.
    static void SmoothMoneyFlow(std::span<const std::optional<double>> flow, PaneSeries& out);
    // The mean of the 14 RSI values ending at each slot, none unless all 14 are present.
    static void AverageRsi(std::span<const std::optional<double>> rsi, PaneSeries& out);
    // The running sum and count of the average after each slot, from which it goes on bit for bit.
    struct RsiAverageState {
        std::vector<double> Sums;
        std::vector<std::uint8_t> Counts;
    };
    // AverageRsi again from slot `from` on, out and kept holding what an earlier call gave for the
    // slots before it (every slot when from is 0).
    static void AverageRsiFrom(std::span<const std::optional<double>> rsi, std::size_t from, PaneSeries& out,
                               RsiAverageState& kept);
    // The regime per slot: entered below 30 (Green) or above 70 (Red), held until the RSI is back at 50.
    static void ComputeRsiStates(std::span<const std::optional<double>> rsi, std::vector<RsiState>& out);
    // ComputeRsiStates again from slot `from` on, out holding the regimes of the slots before it.
    static void ComputeRsiStatesFrom(std::span<const std::optional<double>> rsi, std::size_t from,
                                     std::vector<RsiState>& out);
    // Half the height of the symmetric range for the visible slots, never below 100.
    static double RangeHalf(std::span<const std::optional<double>> wave1, std::span<const std::optional<double>> wave2,
                            std::span<const std::optional<double>> smoothedFlow, int from, int end);

    // The part of the pane a change of the data asked to repaint on its own, in the pane's pixels: none
    // when the whole pane is to be repainted (or nothing waits).
    std::optional<QRect> PartialRepaint() const {
        return pending_ ? std::optional<QRect>(pending_->Area) : std::nullopt;
    }

    QString FormatValue(double value) const override;
    std::optional<std::vector<PaneLegendEntry>> LegendValuesAt(int index) const override;
    void Render(QPainter& painter, QSizeF size) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The mapping of a paint apart from the device's pixel ratio: the slots, the plot, the symmetric range,
    // the trigger of the regimes and the colours not of the pane's own.
    struct MappingKey {
        int From = 0, End = 0, S = 0, N = 0;
        std::size_t Count = 0;
        double W = 0, H = 0, Range = 0;
        bool Raw = false;
        QRgb Background = 0, Guide = 0;
        bool operator==(const MappingKey&) const = default;
    };
    // The mapping a paint would have now (none without a frame); works out the smoothing and the range.
    std::optional<MappingKey> MappingNow();
    // The first slot of the new series that differs from the current ones, the slot count when none does,
    // 0 when the lengths differ.
    int FirstChange(const PaneSeries* const* next) const;
    // Keeps what the slots before the first changed one worked out, and asks for the repaint.
    void DataChangedFrom(int changed);
    // Asks for a repaint of what a change of the data from the given slot on alters while the mapping of
    // the last paint stands, of the whole pane otherwise.
    void UpdateChangedFrom(int changed);
    // A repaint that a change of the data asked for: the area, the mapping it was worked out under and the
    // first slot the layers are painted again from.
    struct Pending {
        QRect Area;
        MappingKey Key;
        int LayerFrom = 0;
    };
    std::optional<Pending> pending_;
    // The mapping of the last paint on screen and its pixel ratio.
    std::optional<MappingKey> shown_;
    double shownRatio_ = 0;
    // Set by paintEvent for a partial repaint: the layers are painted from this slot on.
    std::optional<Pending> partial_;
    std::optional<MappingKey> rendered_;
    double renderedRatio_ = 0;

    template <class Values>
    void FillRuns(QPainter& painter, const Frame& frame, double y0, Values&& valueAt, int clipTop = INT_MIN,
                  int clipBottom = INT_MAX);
    void SmoothVisibleMoneyFlow(int from, int end);
    void PaintGlow(QPainter& painter, const Frame& frame);
    void PaintMoneyFlowLine(QPainter& painter, const Frame& frame);
    void PaintMarkers(QPainter& painter, const Frame& frame);
    // The waves, band, money flow and markers: through the layer where they are dense, else the painter.
    void PaintLayers(QPainter& painter, const Frame& frame, double y0, QSizeF size);

    PaneSeries wave1_, wave2_, moneyFlow_, rsi_, buy_, sell_, gold_, bullDiv_, bearDiv_;
    // Recomputed at each paint; kept so that a paint allocates nothing once the sizes settle.
    PaneSeries smoothed_, averagedRsi_;
    RsiAverageState rsiAverage_;
    std::vector<RsiState> states_;
    int smoothedFrom_ = 0, smoothedEnd_ = 0;
    bool smoothedValid_ = false;
    // The half range for the smoothed slots, valid until they change; rangeMax_[i - smoothedFrom_] is the
    // largest magnitude among the visible slots up to i, from which the range goes on after a change.
    double rangeHalf_ = 100;
    bool rangeValid_ = false;
    std::vector<double> rangeMax_;
    bool statesValid_ = false;
    bool statesRaw_ = false;
    // The first slot whose data changed since the smoothing, the regimes and the markers' flags were
    // worked out (INT_MAX: none); those before it are kept as they are.
    int smoothStale_ = 0, statesStale_ = 0, marksStale_ = 0;
    std::vector<QLineF> upLines_, downLines_;
    std::vector<QRect> rects_;
    // In use during a paint when direct (see DirectPixels).
    PixelLayer layer_;
    bool direct_ = false;
    // What the layer's last picture shows, while it can be laid again: the data (counted by SetData), the
    // slots, the plot and the range. The painter's mapping the layer checks itself.
    struct LayerKey {
        std::uint64_t Data = 0;
        int From = 0, End = 0;
        double Left = 0, Top = 0, Right = 0, Bottom = 0, Width = 0, Height = 0, Range = 0;
        bool operator==(const LayerKey&) const = default;
    };
    std::optional<LayerKey> layerKey_;
    std::uint64_t dataGeneration_ = 0;
    // The last PaintLayers went through the layer.
    bool layered_ = false;
    // The signal markers as the painter draws them, at eight sub-pixel positions a side, for stamping
    // into the layer: kind * 64 + row phase * 8 + column phase; made when first used at a scale.
    enum class Marker : std::uint8_t { BearRing, BullRing, SellDot, BuyDot, GoldDot, GoldRing };
    void StampMarker(Marker marker, QPointF centre);
    std::vector<PixelLayer::Sprite> sprites_;
    // Per slot, the markers it carries (bear, bull, sell, buy, gold as bits 0 to 4), valid before marksStale_.
    std::vector<std::uint8_t> marks_;
    double spriteScale_ = 0;
};

}  // namespace tavlin
