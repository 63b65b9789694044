/*
 * Pairs open times with values held by shared pointers, so several lists can use one time vector.
 * The constructors settle size_, and the header's indexing trusts it without a bounds check.
 */
#include "backtesting/engine/results/SeriesPointList.h"

#include <algorithm>
#include <utility>

namespace tavlin {

namespace {

const std::vector<DateTime> NoTimes;

}  // namespace

SeriesPointList::SeriesPointList(std::shared_ptr<const std::vector<DateTime>> times,
                                 std::shared_ptr<const Values> values)
    : times_(std::move(times)), values_(std::move(values)) {
    // A null pointer on either side gives size 0, so begin equals end and no element is read.
    size_ = times_ && values_ ? std::min(times_->size(), values_->size()) : 0;
}

SeriesPointList::SeriesPointList(std::shared_ptr<const std::vector<DateTime>> times,
                                 std::shared_ptr<const std::vector<double>> column,
                                 std::shared_ptr<const std::vector<std::uint8_t>> present)
    : times_(std::move(times)), column_(std::move(column)) {
    // An empty flag vector is dropped; kept, it would cut size_ to 0 below instead of meaning that
    // all values are present.
    if (present && !present->empty()) present_ = std::move(present);
    size_ = times_ && column_ ? std::min(times_->size(), column_->size()) : 0;
    if (present_) size_ = std::min(size_, present_->size());
}

SeriesPointList::SeriesPointList(const std::vector<IndicatorSeriesPoint>& points) {
    auto times = std::make_shared<std::vector<DateTime>>();
    auto values = std::make_shared<Values>();
    times->reserve(points.size());
    values->reserve(points.size());
    for (const IndicatorSeriesPoint& point : points) {
        times->push_back(point.Time);
        values->push_back(point.Value);
    }
    times_ = std::move(times);
    values_ = std::move(values);
    size_ = points.size();
}

const std::vector<DateTime>& SeriesPointList::Times() const { return times_ ? *times_ : NoTimes; }

// Compares point by point, so lists with different storage can be equal.
bool SeriesPointList::operator==(const SeriesPointList& other) const {
    if (size_ != other.size_) return false;
    for (std::size_t n = 0; n < size_; ++n) {
        if (!((*this)[n] == other[n])) return false;
    }
    return true;
}

}  // namespace tavlin
