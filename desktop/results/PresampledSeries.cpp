/*
 * Splits downsampling into one pass over the data and a cheap selection for each width. Prepare
 * stores the extremes of fine buckets and running sums; LttbIndices walks those candidates once,
 * from left to right, choosing one point per bucket by its triangle with the last kept point and
 * the next bucket's mean. This relies on ascending candidates and on the viewed values staying
 * unchanged.
 */
#include "desktop/results/PresampledSeries.h"

#include <algorithm>
#include <cmath>

#include "desktop/chart/ChartMath.h"

namespace tavlin {

void PresampledSeries::Prepare(std::span<const double> values) {
    values_ = values;
    candidates_.clear();
    prefix_.clear();
    const auto n = static_cast<int>(values.size());
    // Below this the fine buckets would hold a few points each: nothing to gain.
    if (n <= 4 * FineBuckets) return;
    const double base = values[0];
    prefix_.resize(static_cast<std::size_t>(n) + 1);
    prefix_[0] = 0;
    for (int i = 0; i < n; ++i) {
        // Values 100, 101, 103 give sums 0, 0, 1, 4; the mean of the last two is 100 + (4 - 0) / 2
        // = 102.
        prefix_[static_cast<std::size_t>(i) + 1] = prefix_[static_cast<std::size_t>(i)] + (values[i] - base);
    }
    // The first and the last point are always kept; the buckets share out the points between them.
    candidates_.reserve(2 * FineBuckets);
    // With 40962 values the width is 5, so the first bucket holds indices 1 to 5.
    const double width = static_cast<double>(n - 2) / FineBuckets;
    for (int b = 0; b < FineBuckets; ++b) {
        const int from = static_cast<int>(std::floor(b * width)) + 1;
        const int to = std::min(static_cast<int>(std::floor((b + 1) * width)) + 1, n - 1);
        if (from >= to) continue;
        int lo = from;
        int hi = from;
        for (int i = from + 1; i < to; ++i) {
            if (values[i] < values[lo]) lo = i;
            if (values[i] > values[hi]) hi = i;
        }
        // Pushed in index order to keep the list ascending; a flat bucket adds one entry.
        candidates_.push_back(std::min(lo, hi));
        if (lo != hi) candidates_.push_back(std::max(lo, hi));
    }
}

void PresampledSeries::Clear() {
    values_ = {};
    candidates_.clear();
    prefix_.clear();
}

std::vector<int> PresampledSeries::LttbIndices(int target) const {
    const auto n = static_cast<int>(values_.size());
    // Each bucket must span at least two fine buckets to have candidates of its own to choose from.
    if (candidates_.empty() || target <= 2 || target >= n || target > FineBuckets / 2) {
        return ChartMath::LttbIndices(values_, target);
    }
    std::vector<int> kept;
    kept.reserve(static_cast<std::size_t>(target));
    const auto value = [this](int i) { return values_[static_cast<std::size_t>(i)]; };
    const double base = values_[0];
    kept.push_back(0);
    int a = 0;
    std::size_t c = 0;
    // Shares the inner points among target - 2 buckets, as both ends are kept anyway.
    const double w = static_cast<double>(n - 2) / (target - 2);
    for (int i = 0; i < target - 2; ++i) {
        const int j = static_cast<int>(std::floor((i + 1) * w)) + 1;
        const int e = std::min(static_cast<int>(std::floor((i + 2) * w)) + 1, n);
        const int count = std::max(e - j, 1);
        // The next bucket's centre: the mean of its indices and of its values.
        const double ax = (static_cast<double>(j) + static_cast<double>(e - 1)) / 2;
        const double ay = base + (prefix_[static_cast<std::size_t>(e)] - prefix_[static_cast<std::size_t>(j)]) / count;
        const int first = static_cast<int>(std::floor(i * w)) + 1;
        const double va = value(a);
        int best = first;
        double bestArea = -1;
        const auto consider = [&](int k) {
            // Twice the triangle's area; halving would not change which is largest.
            const double area = std::abs((value(k) - va) * (a - ax) - (a - k) * (ay - va));
            if (area > bestArea) {
                bestArea = area;
                best = k;
            }
        };
        while (c < candidates_.size() && candidates_[c] < first) ++c;
        // The cursor only moves forward. A bucket without candidates reads all its values instead.
        if (c < candidates_.size() && candidates_[c] < j) {
            for (; c < candidates_.size() && candidates_[c] < j; ++c) consider(candidates_[c]);
        } else {
            for (int k = first; k < j && k < n; ++k) consider(k);
        }
        kept.push_back(best);
        a = best;
    }
    kept.push_back(n - 1);
    return kept;
}

}  // namespace tavlin
