#pragma once

#include <span>
#include <vector>

namespace tavlin {

// A long series prepared once for the largest-triangle-three-buckets reduction at any plot width. The
// reduction's buckets change with the width, so while a window is resized it would read every value of
// the series at every frame; prepared, it reads only the lowest and the highest value of each of a few
// thousand fine buckets (the points a bucket's largest triangle almost always lands on) and takes each
// bucket's mean from running sums. Within a fine bucket, narrower than a pixel at any width this is used
// for, the picture is the same. Series short enough to be read whole go to ChartMath::LttbIndices as
// they are, and so give exactly its indices.
class PresampledSeries {
public:
    static constexpr int FineBuckets = 8192;

    // Prepares for `values`, which must stay alive and unchanged until the next Prepare or Clear.
    void Prepare(std::span<const double> values);
    void Clear();

    // The indices to keep for a plot of `target` points, as ChartMath::LttbIndices gives them.
    std::vector<int> LttbIndices(int target) const;

private:
    std::span<const double> values_;
    // Ascending indices of each fine bucket's lowest and highest value; empty for a short series.
    std::vector<int> candidates_;
    // prefix_[i]: the sum of values_[0..i) less i times values_[0] (kept small, so differences stay exact).
    std::vector<double> prefix_;
};

}  // namespace tavlin
