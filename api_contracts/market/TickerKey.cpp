/*
 * Builds the lower-case text id of a pair and hashes its key.
 */
#include "api_contracts/market/TickerKey.h"

#include "core/records/ValueEquality.h"
#include "core/text/TextCase.h"

namespace tavlin {

std::string TickerKey::ToId(std::string_view exchange, std::string_view symbol, std::string_view market) {
    std::string id;
    // The 2 is for the underscores: 7 + 7 + 4 + 2 = 20 for binance_btcusdt_spot.
    id.reserve(exchange.size() + symbol.size() + market.size() + 2);
    id += exchange;
    id += '_';
    id += symbol;
    id += '_';
    id += market;
    return ToLowerInvariant(id);
}

}  // namespace tavlin

std::size_t std::hash<tavlin::TickerKey>::operator()(const tavlin::TickerKey& key) const noexcept {
    // Hashes the parts as spelt, like operator==, so keys differing only in case are unequal
    // although their ids match.
    std::size_t seed = std::hash<std::string>{}(key.Exchange());
    tavlin::HashCombine(seed, std::hash<std::string>{}(key.Symbol()));
    tavlin::HashCombine(seed, std::hash<std::string>{}(key.Market()));
    return seed;
}
