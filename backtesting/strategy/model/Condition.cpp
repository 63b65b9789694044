/*
 * Builds conditions and derives changed copies of them. The factories and the lookback variants
 * all go through the one constructor, which clamps the lookback, refuses a missing source and
 * gathers the indicators, so these rules hold for each object made. A variant shares its source
 * and target series with the condition it came from.
 */
#include "backtesting/strategy/model/Condition.h"

#include <algorithm>

#include "core/errors/Errors.h"
#include "indicators/catalogue/IIndicator.h"
#include "indicators/catalogue/SeriesRef.h"

namespace tavlin {

Condition::Condition(std::shared_ptr<const SeriesRef> source, ConditionOperator op,
                     std::shared_ptr<const SeriesRef> targetSeries, bool targetIsEntryPrice, double targetOffsetPct,
                     std::optional<double> targetValue, int lookbackBars, tavlin::LookbackMode lookbackMode)
    : source_(std::move(source)),
      targetSeries_(std::move(targetSeries)),
      targetOffsetPct_(targetOffsetPct),
      operator_(op),
      lookbackBars_(std::max(lookbackBars, 0)),
      lookbackMode_(lookbackMode),
      targetIsEntryPrice_(targetIsEntryPrice),
      targetValue_(targetValue) {
    // Every evaluation and the document read the source; refusing a missing one here keeps a faulty
    // builder from crashing a later backtest.
    if (!source_) throw ArgumentError("A condition needs a source series.");
    // Has to follow the initialisation of both series, which it reads. The list is built once, as
    // neither series changes afterwards.
    indicators_ = CollectIndicators();
}

std::shared_ptr<const Condition> Condition::Trend(std::shared_ptr<const SeriesRef> source, bool rising) {
    return std::make_shared<Condition>(std::move(source),
                                       rising ? ConditionOperator::Rising : ConditionOperator::Falling);
}

std::shared_ptr<const Condition> Condition::Fires(std::shared_ptr<const SeriesRef> source) {
    return std::make_shared<Condition>(std::move(source), ConditionOperator::Fires);
}

std::shared_ptr<const Condition> Condition::Compare(std::shared_ptr<const SeriesRef> source, ConditionOperator op,
                                                    double value) {
    // The null, false and 0 stand for no target series, no entry price and no offset, leaving the
    // constant as the target.
    return std::make_shared<Condition>(std::move(source), op, nullptr, false, 0, value);
}

std::shared_ptr<const Condition> Condition::WithLookback(int bars, tavlin::LookbackMode mode) const {
    return std::make_shared<Condition>(source_, operator_, targetSeries_, targetIsEntryPrice_, targetOffsetPct_,
                                       targetValue_, bars, mode);
}

std::shared_ptr<const Condition> Condition::WithoutLookback() const {
    // Negative counts were stored as 0, so this covers every condition without a lookback. One in
    // All mode keeps that mode, which gives the same answer over a single bar.
    if (lookbackBars_ == 0) {
        // A condition not owned by a shared pointer cannot hand itself out; a copy behaves the same.
        if (auto self = weak_from_this().lock()) return self;
        return WithLookback(0, lookbackMode_);
    }
    return WithLookback(0, tavlin::LookbackMode::Any);
}

// An indicator behind both the source and the target is listed twice, and a series without one
// adds nothing, so the result has zero to two entries.
std::vector<std::shared_ptr<IIndicator>> Condition::CollectIndicators() const {
    std::vector<std::shared_ptr<IIndicator>> indicators;
    if (source_ && source_->Indicator()) indicators.push_back(source_->Indicator());
    if (targetSeries_ && targetSeries_->Indicator()) indicators.push_back(targetSeries_->Indicator());
    return indicators;
}

}  // namespace tavlin
