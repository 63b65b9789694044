/*
 * Declares the money flow index as an indicator with one period and one output; the base class
 * holds what such indicators share.
 */
#pragma once

#include <memory>
#include <string_view>

#include "indicators/catalogue/SingleComponentIndicator.h"

namespace tavlin {

// Money flow index: a volume-weighted RSI.
class Mfi final : public SingleComponentIndicator {
public:
    // The starting period must equal DefaultPeriod, or a new object would differ from its stated
    // default.
    Mfi() : SingleComponentIndicator(14) {}

    IndicatorType Type() const override { return IndicatorType::Mfi; }
    std::string_view Description() const override;
    int DefaultPeriod() const override { return 14; }
    std::string_view PeriodDescription() const override;
    // Copies the current period too, not just the kind.
    std::shared_ptr<IIndicator> Clone() const override { return std::make_shared<Mfi>(*this); }

protected:
    IndicatorPointList ComputeCore(const CandleList& candles) const override;
    std::optional<std::vector<IndicatorSeries>> ComputeSeriesCore(const CandleList& candles) const override;
};

}  // namespace tavlin
