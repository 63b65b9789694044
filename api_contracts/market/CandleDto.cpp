/*
 * Compares and hashes candles over the same nine members, so that equal candles can share a hash
 * bucket; a new member belongs in both functions.
 */
#include "api_contracts/market/CandleDto.h"

#include "core/records/ValueEquality.h"

namespace tavlin {

bool CandleDto::operator==(const CandleDto& other) const {
    return openTime_ == other.openTime_ && timeFrame_ == other.timeFrame_ && SameValue(open_, other.open_) &&
           SameValue(high_, other.high_) && SameValue(low_, other.low_) && SameValue(close_, other.close_) &&
           SameValue(volume_, other.volume_) && isFinalized_ == other.isFinalized_ && closeTime_ == other.closeTime_;
}

}  // namespace tavlin

std::size_t std::hash<tavlin::CandleDto>::operator()(const tavlin::CandleDto& candle) const noexcept {
    using namespace tavlin;
    std::size_t seed = std::hash<std::int64_t>{}(candle.OpenTime().Ticks());
    // A candle without a timeframe adds 0 here.
    HashCombine(seed, candle.TimeFrame() ? std::hash<tavlin::TavlinTimeframe>{}(*candle.TimeFrame()) : 0);
    HashCombine(seed, HashValue(candle.Open()));
    HashCombine(seed, HashValue(candle.High()));
    HashCombine(seed, HashValue(candle.Low()));
    HashCombine(seed, HashValue(candle.Close()));
    HashCombine(seed, HashValue(candle.Volume()));
    HashCombine(seed, candle.IsFinalized() ? 1 : 0);
    // The added 1 sets a close time whose ticks hash to 0 apart from a missing one, which gives 0.
    HashCombine(seed, candle.CloseTime() ? std::hash<std::int64_t>{}(candle.CloseTime()->Ticks()) + 1 : 0);
    return seed;
}

// Fails the build here, rather than in generic code, when CandleDto stops meeting CandleLike.
static_assert(tavlin::CandleLike<tavlin::CandleDto>);
