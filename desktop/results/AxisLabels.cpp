/*
 * Fits value labels into an axis column in one pass: it measures the texts, settles one font size
 * for all of them, places a box per text, then drops the ones that collide.
 */
#include "desktop/results/AxisLabels.h"

#include <QFontMetricsF>
#include <algorithm>

#include "desktop/theme/ChartFonts.h"

namespace tavlin {

AxisLabels AxisLabels::Place(const std::vector<Wanted>& wanted, const Column& column, double fontSize) {
    AxisLabels out;
    double widest = 0;
    for (const Wanted& w : wanted) {
        widest = std::max(widest, QFontMetricsF(ChartFonts::Font(fontSize)).horizontalAdvance(w.Text));
    }
    // Text widths grow in steps with the size, so the shrunk size is checked and stepped down again.
    double size = fontSize;
    if (widest > column.Width && widest > 0 && column.Width > 0) {
        // A widest text of 60 in a column of 40 takes size 11 to 11 * 40 / 60 = 7.33, which then
        // drops by 0.25 up to eight times while the text is still too wide.
        size = std::max(1.0, fontSize * column.Width / widest);
        for (int i = 0; i < 8; ++i) {
            const QFontMetricsF metrics(ChartFonts::Font(size));
            double w = 0;
            for (const Wanted& label : wanted) w = std::max(w, metrics.horizontalAdvance(label.Text));
            if (w <= column.Width || size <= 1) break;
            size = std::max(1.0, size - 0.25);
        }
    }
    out.fontSize_ = size;
    const QFontMetricsF metrics(ChartFonts::Font(size));
    const double height = metrics.height();

    std::vector<Placed> placed;
    for (const Wanted& w : wanted) {
        const double lowest = column.Bottom - height;
        double top = std::min(w.CentreY - height / 2, lowest);
        top = std::max(top, column.Top);
        placed.push_back({w.Text, QRectF(column.Left, top, metrics.horizontalAdvance(w.Text), height)});
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return a.Box.top() > b.Box.top(); });
    for (const Placed& p : placed) {
        // Boxes come lowest first: above a kept box starting at 100, one ending at 99 stays and
        // one ending at 99.5 is dropped.
        if (out.labels_.empty() || p.Box.bottom() + 1 <= out.labels_.back().Box.top()) {
            out.labels_.push_back(p);
        }
    }
    return out;
}

}  // namespace tavlin
