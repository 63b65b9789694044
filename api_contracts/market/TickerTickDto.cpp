#include "api_contracts/market/TickerTickDto.h"

#include "api_contracts/records/RecordEquality.h"

namespace tavlin {

bool TickerTickDto::operator==(const TickerTickDto& other) const {
    return exchange_ == other.exchange_ && symbol_ == other.symbol_ && market_ == other.market_ &&
           records::SameDouble(last_, other.last_) && records::SameDouble(changePercent_, other.changePercent_) &&
           records::SameDouble(quoteVolume_, other.quoteVolume_) && timestamp_ == other.timestamp_;
}

}  // namespace tavlin

std::size_t std::hash<tavlin::TickerTickDto>::operator()(const tavlin::TickerTickDto& tick) const noexcept {
    using namespace tavlin::records;
    std::size_t seed = std::hash<std::string>{}(tick.Exchange());
    HashCombine(seed, std::hash<std::string>{}(tick.Symbol()));
    HashCombine(seed, std::hash<std::string>{}(tick.Market()));
    HashCombine(seed, HashDouble(tick.Last()));
    HashCombine(seed, HashDouble(tick.ChangePercent()));
    HashCombine(seed, HashDouble(tick.QuoteVolume()));
    HashCombine(seed, std::hash<std::int64_t>{}(tick.Timestamp().Ticks()));
    return seed;
}
