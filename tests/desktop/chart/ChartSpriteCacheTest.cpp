// Kept text and straight fills must give the pixels the painter would, and must not outlive what they
// were made over.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>

#include "desktop/chart/CandleRaster.h"
#include "desktop/chart/ChartSpriteCache.h"
#include "desktop/theme/ChartFonts.h"

namespace tavlin::testing {
namespace {

// Gives the largest difference in red, green or blue, 0 when they agree. Alpha is left out, as the
// images compared here start from an opaque fill. The loops use a's size, so b must be at least as
// large.
int MaxDifference(const QImage& a, const QImage& b) {
    int most = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            most = std::max(
                {most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return most;
}

// A busy ground: stripes of two colours with a diagonal band, as candles and a line under a legend.
QImage Ground(int shift) {
    // shift moves only the stripes: with 0 they cover x 0 to 5 and 11 to 16, with 4 they cover 4
    // to 9 and 15 to 20, so the same text meets other pixels.
    QImage image(240, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(14, 17, 23));
    QPainter painter(&image);
    for (int x = shift; x < 240; x += 11) painter.fillRect(QRect(x, 5, 6, 50), QColor(38, 166, 154));
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QColor(245, 165, 36), 1.5));
    painter.drawLine(QPointF(0, 50), QPointF(240, 10));
    return image;
}

TEST(ChartSpriteCacheTest, TextOverABusyGroundIsKeptOnlyOverTheSamePixels) {
    const QFont font = ChartFonts::Font(14);
    const QString text = QStringLiteral("H 42,123.45");
    const QColor color(239, 83, 80);
    const auto straight = [&](const QImage& ground, QPointF at) {
        QImage image = ground;
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(at, text);
        return image;
    };
    // One cache serves every paint in this test, so a piece made over an earlier ground or
    // position could be picked wrongly later and show up as a difference.
    ChartSpriteCache sprites;
    const auto kept = [&](const QImage& ground, QPointF at) {
        QImage image = ground;
        QPainter painter(&image);
        painter.translate(3, 2);  // a widget's offset in its window
        // The offset is taken off again so that the text lands on the reference's device pixels:
        // (12, 30) is drawn at (9, 28) under the translation of (3, 2).
        sprites.DrawText(painter, font, color, at - QPointF(3, 2), text);
        painter.end();
        sprites.EndPaint();
        return image;
    };
    // The second position is off the pixel grid, where glyph edges may blend differently. Repeated
    // paints let the cache answer from a kept piece, and the limit of 2 per channel leaves room
    // for rounding.
    for (const QPointF at : {QPointF(12, 30), QPointF(20.37, 31.6)}) {
        SCOPED_TRACE(at.x());
        for (int paint = 0; paint < 3; ++paint)
            EXPECT_LE(MaxDifference(kept(Ground(0), at), straight(Ground(0), at)), 2);
        // The same text over other pixels must not show the piece made over the first ones.
        EXPECT_LE(MaxDifference(kept(Ground(4), at), straight(Ground(4), at)), 2);
        EXPECT_LE(MaxDifference(kept(Ground(4), at), straight(Ground(4), at)), 2);
    }
}

// The translation of (2, 3) decides what the edges cut: {97, 1, 2, 9} lands on columns 99 and 100
// and keeps only 99, and {-3, 2, 2, 5} keeps only column 0. The rectangle of width 0 must paint
// nothing.
TEST(ChartSpriteCacheTest, StraightFillsGiveThePaintersPixelsAndKeepToItsClip) {
    // Columns one and two pixels wide (the common candles) too, inside and cut at the edges.
    const std::vector<QRect> rects = {{5, 5, 1, 40},   {3, 10, 5, 12},  {-4, 30, 10, 3}, {90, 40, 30, 30},
                                      {50, 50, 0, 4},  {20, 60, 2, 15}, {-3, 2, 2, 5},   {97, 1, 2, 9},
                                      {30, -8, 1, 12}, {40, 70, 2, 30}};
    const QColor color(38, 166, 154);
    struct Case {
        const char* Name;
        bool Clip;
        QRegion System;
        bool Straight;
    };
    // Straight is the answer expected from FillStraight. A single rectangle to repaint is
    // accepted, while a clip set on the painter or a region of two rectangles is refused.
    const Case cases[] = {
        {"plain", false, QRegion(), true},
        {"painter clip", true, QRegion(), false},
        {"one rectangle to repaint", false, QRegion(0, 0, 60, 35), true},
        {"two rectangles to repaint", false, QRegion(0, 0, 60, 20) + QRegion(70, 30, 20, 40), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QImage expected(100, 80, QImage::Format_ARGB32_Premultiplied);
        expected.fill(QColor(14, 17, 23));
        QImage actual = expected;
        for (QImage* image : {&expected, &actual}) {
            // What a widget's repaint sets up: the region to repaint, in device pixels.
            image->paintEngine()->setSystemClip(c.System);
            QPainter painter(image);
            painter.translate(2, 3);
            if (c.Clip) painter.setClipRect(QRect(0, 0, 40, 40));
            if (image == &actual) {
                // A false return leaves the drawing to the caller, so the actual image then takes
                // the painter's path and must still match.
                EXPECT_EQ(CandleRaster::FillStraight(painter, rects, color), c.Straight);
                if (!c.Straight) {
                    painter.setPen(Qt::NoPen);
                    painter.setBrush(color);
                    painter.drawRects(rects.data(), static_cast<int>(rects.size()));
                }
            } else {
                painter.setPen(Qt::NoPen);
                painter.setBrush(color);
                painter.drawRects(rects.data(), static_cast<int>(rects.size()));
            }
            painter.end();
            image->paintEngine()->setSystemClip(QRegion());
        }
        EXPECT_EQ(MaxDifference(actual, expected), 0);
    }
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    EXPECT_FALSE(CandleRaster::FillStraight(painter, rects, QColor(38, 166, 154, 128)));  // translucent
    // Scaled by 1.5, a column one pixel wide would end in the middle of a pixel, which a
    // whole-pixel fill can't show.
    painter.scale(1.5, 1.5);
    EXPECT_FALSE(CandleRaster::FillStraight(painter, rects, color));
}

// Spans joined as they are added cover exactly the pixels of the spans one by one, and narrow candles in one
// device column come down to one span where they meet.
TEST(ChartSpriteCacheTest, JoinedOpaqueSpansCoverThePixelsOfEachSpan) {
    struct Case {
        const char* Name;
        std::vector<QRect> Spans;
        std::size_t Joined;
    };
    // Spans join when x and width are equal and their rows overlap or touch: 5 to 9 and 10 to 14
    // become one, but 5 to 9 and 11 to 15 leave row 10 free. Among the empty spans, the last
    // shares row 8 with the second, yet the empty one between keeps them apart.
    const Case cases[] = {
        {"overlapping in one column", {{10, 5, 1, 10}, {10, 12, 1, 10}, {10, 2, 1, 4}}, 1},
        {"touching rows", {{10, 5, 1, 5}, {10, 10, 1, 5}}, 1},
        {"a row apart", {{10, 5, 1, 5}, {10, 11, 1, 5}}, 2},
        {"one inside the other", {{10, 5, 2, 20}, {10, 9, 2, 3}}, 1},
        {"next columns", {{10, 5, 1, 10}, {11, 5, 1, 10}}, 2},
        {"other widths", {{10, 5, 3, 10}, {10, 5, 1, 10}, {11, 5, 1, 10}}, 3},
        {"bars down to the bottom", {{20, 40, 1, 30}, {20, 55, 1, 15}, {20, 30, 1, 40}, {21, 50, 1, 20}}, 2},
        {"empty spans kept apart", {{10, 5, 1, 0}, {10, 5, 1, 4}, {10, 9, 0, 4}, {10, 8, 1, 3}}, 4},
        {"off the image", {{-3, -10, 1, 15}, {-3, 4, 1, 6}, {98, 70, 4, 20}}, 2},
    };
    // The colour has to be opaque: rows 12 to 14 of the first case are painted twice span by span
    // but once when joined, which gives equal pixels only without blending.
    const QColor color(38, 166, 154);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<QRect> joined;
        for (const QRect& span : c.Spans) CandleRaster::AddOpaque(joined, span);
        EXPECT_EQ(joined.size(), c.Joined);
        // The joined list is drawn both ways; with straight false the short circuit skips
        // FillStraight and the painter draws.
        for (const bool straight : {true, false}) {
            QImage expected(100, 80, QImage::Format_ARGB32_Premultiplied);
            expected.fill(QColor(14, 17, 23));
            QImage actual = expected;
            for (QImage* image : {&expected, &actual}) {
                const std::vector<QRect>& rects = image == &actual ? joined : c.Spans;
                QPainter painter(image);
                if (!straight || !CandleRaster::FillStraight(painter, rects, color)) {
                    painter.setPen(Qt::NoPen);
                    painter.setBrush(color);
                    painter.drawRects(rects.data(), static_cast<int>(rects.size()));
                }
            }
            EXPECT_EQ(MaxDifference(actual, expected), 0);
        }
    }
}

}  // namespace
}  // namespace tavlin::testing
