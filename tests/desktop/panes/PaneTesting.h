/*
 * Shared helpers for the pane tests: a locale guard, builders for times and series, and functions
 * that paint a pane into an image and inspect it. Tests hand the built series to a pane, paint it
 * with PaintPane and compare pixels or mapped positions.
 */
#pragma once

#include <cmath>
#include <optional>
#include <vector>

#include <QImage>
#include <QLocale>
#include <QPainter>

#include "../chart/ChartTesting.h"
#include "core/time/TimeSpan.h"
#include "desktop/panes/DrawablePaneBase.h"

namespace tavlin::testing {

// Sets the current culture for the length of a test.
class ScopedLocale {
public:
    // The old default is saved in the initializer, before the body replaces it. Guards must
    // therefore end in reverse order, as nested locals do.
    explicit ScopedLocale(const QLocale& locale) : previous_(QLocale()) { QLocale::setDefault(locale); }
    ~ScopedLocale() { QLocale::setDefault(previous_); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    QLocale previous_;
};

inline QLocale EnglishLocale() { return QLocale(QLocale::English, QLocale::UnitedStates); }

inline std::vector<DateTime> DailyTimes(int n, DateTime first = DateTime::Utc(2024, 1, 1)) {
    std::vector<DateTime> times;
    for (int i = 0; i < n; ++i) times.push_back(first.AddTicks(i * TimeSpan::TicksPerDay));
    return times;
}

// NaN stands for a gap and becomes an empty entry. To hand a pane a real NaN, build the PaneSeries
// directly.
inline PaneSeries Series(std::initializer_list<double> values) {
    PaneSeries series;
    for (const double v : values) {
        if (std::isnan(v))
            series.emplace_back(std::nullopt);
        else
            series.emplace_back(v);
    }
    return series;
}

// Period and phase are in slots: with period 40 and phase 0, index 10 holds the peak.
inline PaneSeries Sine(int n, double amplitude, double period, double phase = 0) {
    PaneSeries series;
    for (int i = 0; i < n; ++i) series.emplace_back(amplitude * std::sin((i + phase) * 2 * M_PI / period));
    return series;
}

// Paints a pane once at its size over a sentinel colour, as the window would.
inline QImage PaintPane(DrawablePaneBase& pane, QColor sentinel = QColor(1, 2, 3)) {
    QImage image(pane.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(sentinel);
    QPainter painter(&image);
    pane.Render(painter, pane.size());
    return image;
}

// Every pixel of the picture is the one colour.
inline bool IsUniform(const QImage& image, QColor colour) {
    // Alpha is ignored, and an image without pixels counts as uniform.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).rgb() != colour.rgb()) return false;
    return true;
}

}  // namespace tavlin::testing
