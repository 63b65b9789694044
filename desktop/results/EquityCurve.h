#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include "core/time/DateTime.h"
#include "desktop/results/AxisLabels.h"
#include "desktop/results/PresampledSeries.h"

class QPainter;

namespace tavlin {

// The equity of a backtest bar by bar: a line over a shaded area, an optional buy-and-hold benchmark,
// a dotted line at the initial capital, dollar labels at the right, a legend strip on top and a
// read-out of the value under the pointer. Paints in device-independent units under the interface
// scale and looks every colour up at each paint. UI thread only.
class EquityCurve : public QWidget {
    Q_OBJECT

public:
    static constexpr double LegendHeight = 22;
    static constexpr double LabelWidth = 60;
    static constexpr double CornerRadius = 5;

    struct Range {
        double Min = 0;
        double Max = 1;
    };

    struct HoverReadout {
        int Index = 0;
        QPointF Point;
        QString DateText;  // empty without times
        QString ValueText;
        QRectF Box;
    };

    explicit EquityCurve(QWidget* parent = nullptr);

    // Fewer than 2 equity values (after dropping a series that holds no finite value) leave the control
    // as it is. A benchmark of fewer than 2 values counts as none; empty times as none. Values that are
    // not finite take the value before them (the first finite one at the start), so a gap in the data
    // draws flat instead of tearing the line.
    void SetData(std::span<const double> equity, std::span<const double> benchmark, std::span<const DateTime> times,
                 double initialCapital);

    // Forgets the values, benchmark, times and initial capital and repaints the empty state.
    void Clear();

    const QString& Label() const { return label_; }
    void SetLabel(const QString& label) { label_ = label; }
    bool UseLocalTime() const { return useLocalTime_; }
    void SetUseLocalTime(bool on) { useLocalTime_ = on; }
    bool Use12Hour() const { return use12Hour_; }
    void SetUse12Hour(bool on) { use12Hour_ = on; }

    bool HasData() const { return hasData_; }
    const std::vector<double>& Equity() const { return equity_; }
    const std::vector<double>& Benchmark() const { return benchmark_; }
    static QString EmptyStateText() { return QStringLiteral("Run a backtest to see the equity curve."); }

    // The value range of the plot: both series widened by 8 % of their spread; a flat one spans 1.
    static Range ValueRange(std::span<const double> equity, std::span<const double> benchmark);
    // The values of the dollar labels of a range, and the step between them.
    static std::vector<double> LabelValues(Range range, double* step = nullptr);
    // The dollar labels as a control of `size` DIPs draws them; none without a plot.
    AxisLabels ValueLabels(QSizeF size) const;
    // Red when the strategy trails its benchmark, or without one ends below its initial capital.
    bool IsBehind() const;
    QColor LineColor() const;

    // What the pointer at `pointer` (DIPs, relative to the control) shows on a control of `size` DIPs.
    std::optional<HoverReadout> HoverAt(QSizeF size, QPointF pointer) const;

    // Paints the whole control into a painter set up in DIPs.
    void Render(QPainter& painter, QSizeF size) const;
    // Simulates the pointer for tests and benchmarks (DIPs); nullopt is the pointer leaving.
    void SetHover(std::optional<QPointF> pointer);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::vector<double> equity_;
    std::vector<double> benchmark_;
    std::vector<DateTime> times_;
    double initialCapital_ = 10000;
    QString label_ = QStringLiteral("Strategy");
    bool hasData_ = false;
    bool useLocalTime_ = true;
    bool use12Hour_ = false;
    std::optional<QPointF> hover_;
    // Derived from the data alone, so kept until the next SetData: the value range, both series prepared
    // for the downsampling at any width, and the indices it keeps for the last two plot widths (a repaint
    // under a moving pointer reuses them, and so does a resize back and forth across a width at which the
    // results are laid out anew).
    Range range_;
    PresampledSeries equityLevel_;
    PresampledSeries benchmarkLevel_;
    struct KeptIndices {
        int Budget = -1;
        std::vector<int> Equity;
        std::vector<int> Benchmark;
    };
    mutable std::array<KeptIndices, 2> kept_;
    // The indices for a plot of `budget` points, kept.
    const KeptIndices& IndicesFor(int budget) const;
    void ForgetIndices();
};

}  // namespace tavlin
