#pragma once

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include "desktop/results/AxisLabels.h"

#include "desktop/results/PresampledSeries.h"

class QPainter;

namespace tavlin {

// The cumulative returns of several strategies on one percentage axis, with a dotted zero line,
// percent labels at the right and a hover box listing every series at the pointer. Paints in
// device-independent units under the interface scale. UI thread only.
class ComparisonChart : public QWidget {
    Q_OBJECT

public:
    static constexpr double LabelWidth = 56;

    // One compared strategy; equal when name and colour are, and both share the same return list.
    struct Series {
        QString Name;
        std::shared_ptr<const std::vector<double>> ReturnPct;  // fractions, oldest first (0.05 is +5 %)
        QColor Color;

        bool operator==(const Series& other) const {
            return Name == other.Name && ReturnPct == other.ReturnPct && Color == other.Color;
        }
    };

    struct Range {
        double Min = 0;
        double Max = 0.01;
    };

    struct HoverRow {
        QString Name;
        QString ValueText;
        QColor Color;
        int Index = 0;
        QPointF Point;
    };
    struct HoverBox {
        std::vector<HoverRow> Rows;
        QRectF Box;
        double RowHeight = 0;
    };

    explicit ComparisonChart(QWidget* parent = nullptr);

    // Keeps, in order, the series with at least 2 values of which one is finite, and repaints.
    void SetSeries(std::span<const Series> series);
    const std::vector<Series>& HeldSeries() const { return series_; }
    bool ShowLegend() const { return showLegend_; }
    void SetShowLegend(bool on) { showLegend_ = on; }

    // The plot's range: from 0 and every value, widened by 8 % of the spread; a flat one spans 0.01.
    Range ValueRange() const { return range_; }
    static std::vector<double> LabelValues(Range range, double* step = nullptr);
    // The percent labels as a control of `size` DIPs draws them; none without series or a plot.
    AxisLabels PercentLabels(QSizeF size) const;
    std::optional<HoverBox> HoverAt(QSizeF size, QPointF pointer) const;

    void Render(QPainter& painter, QSizeF size) const;
    void SetHover(std::optional<QPointF> pointer);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::vector<Series> series_;
    // The values drawn: each series with its gaps (values that are not finite) carried forward.
    std::vector<std::vector<double>> values_;
    bool showLegend_ = false;
    std::optional<QPointF> hover_;
    // Derived from the series alone, kept until the next SetSeries: the range, each series prepared for
    // the downsampling at any width and, for the last plot width, the indices it keeps of each series.
    Range range_;
    std::vector<PresampledSeries> levels_;
    mutable int keptBudget_ = -1;
    mutable std::vector<std::vector<int>> kept_;
};

}  // namespace tavlin
