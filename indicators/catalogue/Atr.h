/*
 * Declares a one-output indicator that leaves the period and its handling to
 * SingleComponentIndicator and adds its type, texts and calculation.
 */
#pragma once

#include <memory>
#include <string_view>

#include "indicators/catalogue/SingleComponentIndicator.h"

namespace tavlin {

// Average true range.
class Atr final : public SingleComponentIndicator {
public:
    // Must equal DefaultPeriod. It is passed as an argument because a base constructor cannot
    // reach this class's override.
    Atr() : SingleComponentIndicator(14) {}

    IndicatorType Type() const override { return IndicatorType::Atr; }
    std::string_view Description() const override;
    int DefaultPeriod() const override { return 14; }
    std::string_view PeriodDescription() const override;
    std::shared_ptr<IIndicator> Clone() const override { return std::make_shared<Atr>(*this); }

protected:
    IndicatorPointList ComputeCore(const CandleList& candles) const override;
    std::optional<std::vector<IndicatorSeries>> ComputeSeriesCore(const CandleList& candles) const override;
};

}  // namespace tavlin
