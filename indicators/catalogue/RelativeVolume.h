/*
 * Declares relative volume as an indicator with one averaging period and one output, leaving the
 * shared handling of both to its base class.
 */
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "indicators/catalogue/SingleComponentIndicator.h"

namespace tavlin {

// Volume over its average of the period.
class RelativeVolume final : public SingleComponentIndicator {
public:
    // The same 20 is returned by DefaultPeriod; change both together so new objects start at their
    // stated default.
    RelativeVolume() : SingleComponentIndicator(20) {}

    IndicatorType Type() const override { return IndicatorType::RelativeVolume; }
    std::string_view Description() const override;
    int DefaultPeriod() const override { return 20; }
    std::string_view PeriodDescription() const override;
    // The clone keeps the current period, even when it differs from 20.
    std::shared_ptr<IIndicator> Clone() const override { return std::make_shared<RelativeVolume>(*this); }

protected:
    IndicatorPointList ComputeCore(const CandleList& candles) const override;
    std::optional<std::vector<IndicatorSeries>> ComputeSeriesCore(const CandleList& candles) const override;
};

}  // namespace tavlin
