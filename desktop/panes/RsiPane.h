#pragma once

#include "desktop/panes/DrawablePaneBase.h"

namespace tavlin {

// The relative strength index under the candle chart: one line on the fixed scale 0 to 100 with dashed
// levels at 30, 50 and 70.
class RsiPane : public DrawablePaneBase {
    Q_OBJECT

public:
    explicit RsiPane(QWidget* parent = nullptr);

    const PaneSeries& Values() const { return values_; }
    void SetValues(PaneSeries values);

    QString Title;
    bool ShowTitle = true;

    // A whole number, an exact half rounding to the even neighbour (49.5 reads 50, 48.5 reads 48).
    QString FormatValue(double value) const override;
    std::optional<std::vector<PaneLegendEntry>> LegendValuesAt(int index) const override;
    void Render(QPainter& painter, QSizeF size) override;

private:
    PaneSeries values_;
};

}  // namespace tavlin
