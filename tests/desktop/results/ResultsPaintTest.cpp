/*
 * Compares ResultsPaint::FillUnderLine, which fills the area under a line in strips, with a single
 * polygon drawn over the same outline. Line makes the points, Filled paints either version on an
 * equal transparent image, and the test counts the pixels that differ. The painter settings in
 * Filled are what make a gap or an overlap visible.
 */
#include "desktop/results/ResultsPaint.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <cmath>
#include <functional>
#include <vector>

namespace tavlin::testing {
namespace {

// The area under a line, filled by `fill` without anti-aliasing in a faint colour, so that a pixel filled
// twice shows darker than one filled once.
QImage Filled(const std::function<void(QPainter&)>& fill, double scale) {
    // The image is in device pixels and stays 420 x 180 at any scale. At 1.5 the bottom edge falls
    // at 225, outside it, so that case compares the line and the seams only.
    QImage image(420, 180, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(scale, scale);
    // With anti-aliasing, two strips sharing an edge would each cover its pixels in part and blend
    // differently from one polygon.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    // Alpha 60 leaves room to darken: a second pass over a pixel raises it to about 106.
    painter.setBrush(QColor(40, 120, 220, 60));
    fill(painter);
    return image;
}

std::vector<QPointF> Line(int count, double width, const std::function<double(int)>& y) {
    std::vector<QPointF> line;
    // The points run evenly from 0 to `width` inclusive: three points over 400 lie at 0, 200 and
    // 400. The max avoids a division by zero for a single point.
    for (int i = 0; i < count; ++i) line.emplace_back(width * i / std::max(1, count - 1), y(i));
    return line;
}

// The strips together cover exactly the pixels of the one polygon: no seam left empty, none filled twice.
TEST(ResultsPaintTest, TheAreaUnderALineFillsTheSamePixelsAsOnePolygon) {
    // The order matters: the outline comes along the bottom from the right, meets (8, 150), climbs
    // the rounded corner to (0, 142) and closes at the line's first point.
    const std::vector<QPointF> corner = {{8, 150}, {4, 149}, {1.1, 146}, {0, 142}};
    const struct Case {
        const char* name;
        std::vector<QPointF> line;
        double scale;
    } cases[] = {
        {"a jagged line of a thousand points", Line(1000, 400, [](int i) { return i % 2 ? 20.0 : 140.0; }), 1},
        {"a wave at fractional positions", Line(257, 399.3, [](int i) { return 80 + 60 * std::sin(i / 7.0); }), 1},
        {"the same at a device scale of 1.5", Line(257, 266, [](int i) { return 50 + 40 * std::sin(i / 7.0); }), 1.5},
        {"a line of three points", Line(3, 400, [](int i) { return 30.0 + 40 * i; }), 1},
        {"a strip's worth of points inside the corner", Line(70, 6, [](int i) { return 100.0 + i % 5; }), 1},
        {"a line of one strip and one point", Line(33, 400, [](int i) { return 60.0 + i; }), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double bottom = 150;
        const QImage strips =
            Filled([&](QPainter& p) { ResultsPaint::FillUnderLine(p, c.line, bottom, corner); }, c.scale);
        const QImage whole = Filled(
            [&](QPainter& p) {
                std::vector<QPointF> polygon = c.line;
                polygon.emplace_back(c.line.back().x(), bottom);
                polygon.insert(polygon.end(), corner.begin(), corner.end());
                p.drawPolygon(polygon.data(), static_cast<int>(polygon.size()));
            },
            c.scale);
        // Counting gives one number per case instead of a failure for each pixel.
        int differing = 0;
        for (int y = 0; y < whole.height(); ++y) {
            for (int x = 0; x < whole.width(); ++x) differing += strips.pixel(x, y) != whole.pixel(x, y) ? 1 : 0;
        }
        EXPECT_EQ(differing, 0);
    }
}

}  // namespace
}  // namespace tavlin::testing
