#pragma once

#include "desktop/panes/DrawablePaneBase.h"

namespace tavlin {

// The MACD under the candle chart: histogram bars around a zero line, the MACD line and its signal line, on
// a scale symmetric around zero and fitted to the visible slots.
class MacdPane : public DrawablePaneBase {
    Q_OBJECT

public:
    explicit MacdPane(QWidget* parent = nullptr);

    void SetSeries(PaneSeries macd, PaneSeries signal, PaneSeries histogram);
    const PaneSeries& MacdLine() const { return macd_; }

    QString Title;
    bool ShowTitle = true;

    // Half the height of the symmetric range for the visible slots [from, end), 0 when nothing there has a
    // value other than zero.
    static double RangeHalf(std::span<const std::optional<double>> macd, std::span<const std::optional<double>> signal,
                            std::span<const std::optional<double>> histogram, int from, int end);

    QString FormatValue(double value) const override;
    std::optional<std::vector<PaneLegendEntry>> LegendValuesAt(int index) const override;
    void Render(QPainter& painter, QSizeF size) override;

private:
    PaneSeries macd_, signal_, histogram_;
};

}  // namespace tavlin
