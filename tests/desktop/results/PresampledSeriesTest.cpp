/*
 * Compares the point selection of a PresampledSeries, which prepares a long series once and then
 * reduces it to a target count, with the direct reduction by ChartMath::LttbIndices. Short series
 * and very fine targets must give identical indices. For long series the indices may differ, so
 * both selections are drawn with Plot and their pixels compared. Prepare comes before LttbIndices
 * throughout, and Walk supplies repeatable data.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QPointF>

#include "desktop/chart/ChartMath.h"
#include "desktop/results/PresampledSeries.h"

namespace tavlin::testing {
namespace {

// The same seed gives the same walk on each run, since unsigned arithmetic wraps in a defined way.
// The upper 53 bits of the state become a fraction from 0 up to 1, so a step changes the value by
// at most about 0.2 % plus a slight upward drift. Values stay positive, and n = 0 gives an empty
// list.
std::vector<double> Walk(int n, int seed) {
    std::vector<double> values;
    std::uint64_t state = 0x9E3779B97F4A7C15ULL * static_cast<std::uint64_t>(seed + 1);
    double v = 10000;
    for (int i = 0; i < n; ++i) {
        values.push_back(v);
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        v *= 1 + 0.00001 + 0.004 * (static_cast<double>(state >> 11) * 0x1.0p-53 - 0.5);
    }
    return values;
}

// The kept points as a one-pixel anti-aliased line across a plot of `width` x `height`.
QImage Plot(const std::vector<double>& values, const std::vector<int>& kept, int width, int height) {
    // The scale comes from the whole series, not from the kept points, so two selections of the
    // same values line up. The values must not all be equal, as the height is divided by their
    // spread.
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    std::vector<QPointF> points;
    for (const int i : kept) {
        points.emplace_back(static_cast<double>(i) / static_cast<double>(values.size() - 1) * width,
                            height - (values[static_cast<std::size_t>(i)] - *lo) / (*hi - *lo) * height);
    }
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 0));
    painter.drawPolyline(points.data(), static_cast<int>(points.size()));
    return image;
}

TEST(PresampledSeriesTest, ShortSeriesAndFineTargetsKeepExactlyTheFullReduction) {
    for (const int n : {0, 1, 2, 50, 5000, 4 * PresampledSeries::FineBuckets}) {
        const std::vector<double> values = Walk(n, 1);
        PresampledSeries level;
        level.Prepare(values);
        for (const int target : {2, 3, 300, 1140}) {
            EXPECT_EQ(level.LttbIndices(target), ChartMath::LttbIndices(values, target)) << n << " " << target;
        }
    }
    // Too fine for the prepared buckets: the whole series is read.
    const std::vector<double> values = Walk(100'000, 2);
    PresampledSeries level;
    level.Prepare(values);
    // The smallest target above half the bucket count.
    const int fine = PresampledSeries::FineBuckets / 2 + 1;
    EXPECT_EQ(level.LttbIndices(fine), ChartMath::LttbIndices(values, fine));
}

TEST(PresampledSeriesTest, LongSeriesDrawTheSameLineAsTheFullReduction) {
    for (const int seed : {1, 2, 3}) {
        const std::vector<double> values = Walk(100'000, seed);
        PresampledSeries level;
        level.Prepare(values);
        for (const int width : {300, 1139, 1140}) {
            SCOPED_TRACE(::testing::Message() << "seed " << seed << ", width " << width);
            const std::vector<int> kept = level.LttbIndices(width);
            ASSERT_EQ(kept.size(), static_cast<std::size_t>(width));
            EXPECT_EQ(kept.front(), 0);
            EXPECT_EQ(kept.back(), 99'999);
            EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end()));
            // Equal neighbours are enough to find duplicates here, as the line above has checked
            // the order.
            EXPECT_EQ(std::adjacent_find(kept.begin(), kept.end()), kept.end()) << "an index kept twice";

            const QImage exact = Plot(values, ChartMath::LttbIndices(values, width), width, 278);
            const QImage prepared = Plot(values, kept, width, 278);
            // White on black makes the three colour channels equal, so red alone measures the
            // difference. At a width of 1140 there are 316,920 pixels, of which at most 950 may
            // differ by more than 24 levels.
            long long beyond = 0;
            for (int y = 0; y < exact.height(); ++y) {
                const auto* a = reinterpret_cast<const QRgb*>(exact.constScanLine(y));
                const auto* b = reinterpret_cast<const QRgb*>(prepared.constScanLine(y));
                for (int x = 0; x < exact.width(); ++x) beyond += std::abs(qRed(a[x]) - qRed(b[x])) > 24;
            }
            // A bare one-pixel line at full contrast shows every point picked differently, unlike a chart
            // with its fill and glow (its goldens allow 0.2 % of the pixels beyond 24 levels): here a few
            // tenths of a percent of the pixels may differ, no more.
            EXPECT_LE(static_cast<double>(beyond) / (exact.width() * exact.height()), 0.003) << beyond << " pixels";
        }
    }
}

TEST(PresampledSeriesTest, ASpikeInALongSeriesIsKept) {
    std::vector<double> values = Walk(100'000, 4);
    // Neighbouring values differ by about 0.2 % at most, so both changed values stand far out.
    // With 1140 points kept of 100,000, each stands for some 88 values, and these two must win
    // their place.
    values[54'321] *= 3;
    values[77'777] /= 3;
    PresampledSeries level;
    level.Prepare(values);
    const std::vector<int> kept = level.LttbIndices(1140);
    EXPECT_TRUE(std::binary_search(kept.begin(), kept.end(), 54'321));
    EXPECT_TRUE(std::binary_search(kept.begin(), kept.end(), 77'777));
}

}  // namespace
}  // namespace tavlin::testing
