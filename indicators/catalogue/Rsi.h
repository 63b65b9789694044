/*
 * Declares the relative strength index as an indicator with one period and one output, built on
 * the base class for such indicators.
 */
#pragma once

#include <memory>
#include <string_view>

#include "indicators/catalogue/SingleComponentIndicator.h"

namespace tavlin {

// Relative strength index of the closes.
class Rsi final : public SingleComponentIndicator {
public:
    // Keep this equal to DefaultPeriod, which reports the default separately from the value held.
    Rsi() : SingleComponentIndicator(14) {}

    IndicatorType Type() const override { return IndicatorType::Rsi; }
    std::string_view Description() const override;
    int DefaultPeriod() const override { return 14; }
    std::string_view PeriodDescription() const override;
    // Copies the whole object, including a period changed since construction.
    std::shared_ptr<IIndicator> Clone() const override { return std::make_shared<Rsi>(*this); }

protected:
    IndicatorPointList ComputeCore(const CandleList& candles) const override;
    std::optional<std::vector<IndicatorSeries>> ComputeSeriesCore(const CandleList& candles) const override;
};

}  // namespace tavlin
