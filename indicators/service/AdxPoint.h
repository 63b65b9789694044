#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/time/DateTime.h"
#include "indicators/service/IIndicatorPoint.h"
#include "indicators/service/PointText.h"

namespace tavlin {

// Average directional index with the two directional indicators.
class AdxPoint final : public IIndicatorPoint {
public:
    static constexpr std::array<std::string_view, 3> KeySuffixes{"_ADX", "_+DI", "_-DI"};

    AdxPoint(DateTime timestamp, std::optional<double> adx, std::optional<double> pdi, std::optional<double> mdi)
        : timestamp_(timestamp), adx_(adx), pdi_(pdi), mdi_(mdi) {}

    DateTime Timestamp() const { return timestamp_; }
    std::optional<double> Adx() const { return adx_; }
    std::optional<double> Pdi() const { return pdi_; }
    std::optional<double> Mdi() const { return mdi_; }

    IndicatorValues Values() const override {
        return {{KeySuffixes[0], adx_}, {KeySuffixes[1], pdi_}, {KeySuffixes[2], mdi_}};
    }

    bool operator==(const AdxPoint& other) const {
        return timestamp_ == other.timestamp_ && SameIndicatorValue(adx_, other.adx_) &&
               SameIndicatorValue(pdi_, other.pdi_) && SameIndicatorValue(mdi_, other.mdi_);
    }
    std::string ToString() const {
        return detail::FormatPoint("AdxPoint", timestamp_, {{"Adx", adx_}, {"Pdi", pdi_}, {"Mdi", mdi_}});
    }

private:
    DateTime timestamp_;
    std::optional<double> adx_;
    std::optional<double> pdi_;
    std::optional<double> mdi_;
};

}  // namespace tavlin
