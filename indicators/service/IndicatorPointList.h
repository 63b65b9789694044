#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/time/DateTime.h"
#include "indicators/service/AdxPoint.h"
#include "indicators/service/BollingerBandPoint.h"
#include "indicators/service/DonchianPoint.h"
#include "indicators/service/IIndicatorPoint.h"
#include "indicators/service/IndicatorPoint.h"
#include "indicators/service/MacdPoint.h"
#include "indicators/service/StochRsiPoint.h"
#include "indicators/service/StochasticPoint.h"
#include "indicators/service/TavlinTidePoint.h"

namespace tavlin {

// The points of any one indicator behind a single type, for code that treats every indicator alike
// (an indicator object's computed points, the backtest's series table). Holds the record vector the
// service returned; no copy per point.
class IndicatorPointList {
public:
    using Storage = std::variant<std::vector<IndicatorPoint>, std::vector<AdxPoint>, std::vector<BollingerBandPoint>,
                                 std::vector<DonchianPoint>, std::vector<MacdPoint>, std::vector<StochasticPoint>,
                                 std::vector<StochRsiPoint>, std::vector<TavlinTidePoint>>;

    IndicatorPointList() = default;
    template <class TPoint>
    IndicatorPointList(std::vector<TPoint> points) : points_(std::move(points)) {}  // NOLINT: implicit on purpose

    std::size_t size() const {
        return std::visit([](const auto& points) { return points.size(); }, points_);
    }
    bool empty() const { return size() == 0; }

    const IIndicatorPoint& operator[](std::size_t index) const {
        return std::visit([index](const auto& points) -> const IIndicatorPoint& { return points[index]; }, points_);
    }
    DateTime Timestamp(std::size_t index) const {
        return std::visit([index](const auto& points) { return points[index].Timestamp(); }, points_);
    }
    // The key suffixes of the held record, in component order; known even when there are no points.
    std::span<const std::string_view> KeySuffixes() const {
        return std::visit(
            [](const auto& points) -> std::span<const std::string_view> {
                return std::remove_cvref_t<decltype(points)>::value_type::KeySuffixes;
            },
            points_);
    }

    // The held records when they are of type TPoint, else null.
    template <class TPoint>
    const std::vector<TPoint>* TryGet() const {
        return std::get_if<std::vector<TPoint>>(&points_);
    }

private:
    Storage points_;
};

}  // namespace tavlin
