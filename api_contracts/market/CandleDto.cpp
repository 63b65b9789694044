#include "api_contracts/market/CandleDto.h"

#include "api_contracts/records/RecordEquality.h"

namespace tavlin {

bool CandleDto::operator==(const CandleDto& other) const {
    return openTime_ == other.openTime_ && timeFrame_ == other.timeFrame_ && records::SameDouble(open_, other.open_) &&
           records::SameDouble(high_, other.high_) && records::SameDouble(low_, other.low_) &&
           records::SameDouble(close_, other.close_) && records::SameDouble(volume_, other.volume_) &&
           isFinalized_ == other.isFinalized_ && closeTime_ == other.closeTime_;
}

}  // namespace tavlin

std::size_t std::hash<tavlin::CandleDto>::operator()(const tavlin::CandleDto& candle) const noexcept {
    using namespace tavlin::records;
    std::size_t seed = std::hash<std::int64_t>{}(candle.OpenTime().Ticks());
    HashCombine(seed, candle.TimeFrame() ? std::hash<tavlin::TavlinTimeframe>{}(*candle.TimeFrame()) : 0);
    HashCombine(seed, HashDouble(candle.Open()));
    HashCombine(seed, HashDouble(candle.High()));
    HashCombine(seed, HashDouble(candle.Low()));
    HashCombine(seed, HashDouble(candle.Close()));
    HashCombine(seed, HashDouble(candle.Volume()));
    HashCombine(seed, candle.IsFinalized() ? 1 : 0);
    HashCombine(seed, candle.CloseTime() ? std::hash<std::int64_t>{}(candle.CloseTime()->Ticks()) + 1 : 0);
    return seed;
}

static_assert(tavlin::CandleLike<tavlin::CandleDto>);
