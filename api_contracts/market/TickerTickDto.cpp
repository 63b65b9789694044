/*
 * Compares and hashes ticks over the same seven members, so a new member belongs in both
 * functions.
 */
#include "api_contracts/market/TickerTickDto.h"

#include "core/records/ValueEquality.h"

namespace tavlin {

bool TickerTickDto::operator==(const TickerTickDto& other) const {
    // The prices and volume go through SameValue because plain == would make a tick with a NaN
    // unequal to its own copy.
    return exchange_ == other.exchange_ && symbol_ == other.symbol_ && market_ == other.market_ &&
           SameValue(last_, other.last_) && SameValue(changePercent_, other.changePercent_) &&
           SameValue(quoteVolume_, other.quoteVolume_) && timestamp_ == other.timestamp_;
}

}  // namespace tavlin

std::size_t std::hash<tavlin::TickerTickDto>::operator()(const tavlin::TickerTickDto& tick) const noexcept {
    using namespace tavlin;
    std::size_t seed = std::hash<std::string>{}(tick.Exchange());
    HashCombine(seed, std::hash<std::string>{}(tick.Symbol()));
    HashCombine(seed, std::hash<std::string>{}(tick.Market()));
    // HashValue has to agree with SameValue above, or equal ticks could hash apart.
    HashCombine(seed, HashValue(tick.Last()));
    HashCombine(seed, HashValue(tick.ChangePercent()));
    HashCombine(seed, HashValue(tick.QuoteVolume()));
    HashCombine(seed, std::hash<std::int64_t>{}(tick.Timestamp().Ticks()));
    return seed;
}
