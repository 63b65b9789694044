#pragma once

#include <cstddef>
#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/time/DateTime.h"
#include "indicators/service/IIndicatorPoint.h"

namespace tavlin {

// The output points of one indicator computation, one per candle, whatever their record type. Copies
// share the same immutable points; reading a point never allocates.
class IndicatorPoints {
public:
    IndicatorPoints() = default;

    template <class TPoint>
    explicit IndicatorPoints(std::vector<TPoint> points) {
        auto owned = std::make_shared<const std::vector<TPoint>>(std::move(points));
        data_ = owned->data();
        size_ = owned->size();
        type_ = &typeid(TPoint);
        at_ = &PointAt<TPoint>;
        timestampAt_ = &TimestampAt<TPoint>;
        owner_ = std::move(owned);
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const IIndicatorPoint& operator[](std::size_t index) const { return at_(data_, index); }
    // The candle open time the point belongs to.
    DateTime Timestamp(std::size_t index) const { return timestampAt_(data_, index); }

    // The points as their own record type, or null when they are of another type.
    template <class TPoint>
    const std::vector<TPoint>* As() const {
        if (type_ == nullptr || *type_ != typeid(TPoint)) return nullptr;
        return static_cast<const std::vector<TPoint>*>(owner_.get());
    }

private:
    template <class TPoint>
    static const IIndicatorPoint& PointAt(const void* data, std::size_t index) {
        return static_cast<const TPoint*>(data)[index];
    }
    template <class TPoint>
    static DateTime TimestampAt(const void* data, std::size_t index) {
        return static_cast<const TPoint*>(data)[index].Timestamp();
    }

    std::shared_ptr<const void> owner_;
    const void* data_ = nullptr;
    std::size_t size_ = 0;
    const std::type_info* type_ = nullptr;
    const IIndicatorPoint& (*at_)(const void*, std::size_t) = nullptr;
    DateTime (*timestampAt_)(const void*, std::size_t) = nullptr;
};

}  // namespace tavlin
