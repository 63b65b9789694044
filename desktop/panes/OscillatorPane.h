#pragma once

#include "desktop/panes/DrawablePaneBase.h"

namespace tavlin {

// The lower pane of an indicator with one output: a line over dashed reference levels. Bounded
// oscillators use the fixed range, ones swinging around zero the symmetric range, unbounded positive ones
// the range fitted to the visible values.
class OscillatorPane : public DrawablePaneBase {
    Q_OBJECT

public:
    explicit OscillatorPane(QWidget* parent = nullptr);

    const PaneSeries& Values() const { return values_; }
    void SetValues(PaneSeries values);

    QString Title;
    std::vector<double> Levels{20, 50, 80};
    double Min = 0;
    double Max = 100;
    bool ShowTitle = true;
    bool Symmetric = false;  // wins over AutoRange
    bool AutoRange = false;
    QColor LineColor{QStringLiteral("#b388ff")};

    struct Range {
        double Min = 0;
        double Max = 1;
        std::vector<double> Levels;
        bool operator==(const Range&) const = default;
    };
    // The range and levels of a paint over the visible slots [from, end).
    Range ComputeRange(int from, int end) const;

    // A level label: thousands as K, millions as M, billions as B, each "0.##" in the current culture.
    static QString FormatCompact(double value);

    std::optional<std::vector<PaneLegendEntry>> LegendValuesAt(int index) const override;
    void Render(QPainter& painter, QSizeF size) override;

private:
    PaneSeries values_;
};

}  // namespace tavlin
