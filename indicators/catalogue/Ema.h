/*
 * Declares a one-output indicator that takes its period storage from SingleComponentIndicator and
 * adds its type, texts and calculation.
 */
#pragma once

#include <memory>
#include <string_view>

#include "indicators/catalogue/SingleComponentIndicator.h"

namespace tavlin {

// Exponential moving average of the closes.
class Ema final : public SingleComponentIndicator {
public:
    // Keep equal to DefaultPeriod: virtual dispatch does not reach this class while its base is
    // being constructed, hence the argument.
    Ema() : SingleComponentIndicator(20) {}

    IndicatorType Type() const override { return IndicatorType::Ema; }
    std::string_view Description() const override;
    int DefaultPeriod() const override { return 20; }
    std::string_view PeriodDescription() const override;
    std::shared_ptr<IIndicator> Clone() const override { return std::make_shared<Ema>(*this); }

protected:
    IndicatorPointList ComputeCore(const CandleList& candles) const override;
    std::optional<std::vector<IndicatorSeries>> ComputeSeriesCore(const CandleList& candles) const override;
};

}  // namespace tavlin
