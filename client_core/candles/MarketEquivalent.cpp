/*
 * Picks from a ticker list the entry that stands for a base asset on a given market. Find drops
 * tickers that are inactive, on another market or of another base, then gives each one left a
 * score from its exchange and its quote and returns a copy of the best. BaseAsset supplies the
 * base for tickers that carry none. Names are trimmed, upper-cased or compared without case along
 * the way, and no state is kept between calls.
 */
#include "client_core/candles/MarketEquivalent.h"

#include <algorithm>
#include <array>

#include "core/text/TextCase.h"

namespace tavlin {

namespace {

// A longer suffix that ends in a shorter one comes first, so "FDUSD" is stripped whole.
constexpr std::array<std::string_view, 9> QuoteSuffixes = {"FDUSD", "USDT", "USDC", "BUSD", "USD",
                                                           "EUR",   "GBP",  "BTC",  "ETH"};
// The order is the ranking: Find uses a quote's index here as its rank, so moving an entry changes
// which ticker wins.
constexpr std::array<std::string_view, 3> PreferredQuotes = {"USD", "USDT", "USDC"};

std::string Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

template <class T, class F>
std::optional<T> TryParse(const std::string& text, F parse) {
    try {
        return parse(text);
    } catch (const std::exception&) {
        return std::nullopt;  // a name that does not parse counts as no value
    }
}

}  // namespace

std::string MarketEquivalent::BaseAsset(std::string_view symbol) {
    const std::string text = ToUpperInvariant(Trimmed(symbol));
    for (const std::string_view suffix : QuoteSuffixes) {
        // The strict size test keeps a full match from leaving an empty base: "ETHBTC" gives "ETH"
        // (3 < 6), while "BTC" stays "BTC" because 3 is not below 3.
        if (suffix.size() < text.size() && std::string_view(text).ends_with(suffix)) {
            return text.substr(0, text.size() - suffix.size());
        }
    }
    return text;
}

std::optional<TickerDto> MarketEquivalent::Find(const std::vector<TickerDto>& tickers, std::string_view baseAsset,
                                                TavlinMarket market, TavlinExchange preferredExchange) {
    const std::string wanted = ToUpperInvariant(Trimmed(baseAsset));
    // Points into the caller's list, so only the winner is copied, at the end.
    struct Candidate {
        const TickerDto* ticker;
        int group;
        int rank;
    };
    std::vector<Candidate> candidates;
    for (const TickerDto& ticker : tickers) {
        if (!ticker.IsActive) continue;
        const auto parsedMarket = TryParse<TavlinMarket>(
            ticker.MarketType, [](const std::string& t) { return MarketWireNames::ParseWireName(t); });
        if (!parsedMarket || *parsedMarket != market) continue;
        // Only a missing base is derived from the symbol; one that is present but empty is
        // compared as it is.
        const std::string base = ticker.BaseAsset ? *ticker.BaseAsset : BaseAsset(ticker.Symbol);
        if (!EqualsIgnoreCase(base, wanted)) continue;
        // An exchange name that does not parse does not drop the ticker; it only puts it in group
        // 1 with the other exchanges.
        const auto exchange = TryParse<TavlinExchange>(
            ticker.ExchangeName, [](const std::string& t) { return ExchangeWireNames::ParseWireName(t); });
        const std::string quote = ToUpperInvariant(ticker.QuoteAsset.value_or(""));
        // An unlisted or missing quote is not found, and the end position gives it rank 3, behind
        // USD (0), USDT (1) and USDC (2).
        const auto found = std::find(PreferredQuotes.begin(), PreferredQuotes.end(), quote);
        candidates.push_back({&ticker, exchange && *exchange == preferredExchange ? 0 : 1,
                              static_cast<int>(found - PreferredQuotes.begin())});
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        // The exchange outweighs the quote: an EUR ticker on the preferred exchange (0, 3) comes
        // before a USD one elsewhere (1, 0).
        return a.group != b.group ? a.group < b.group : a.rank < b.rank;
    });
    if (candidates.empty()) return std::nullopt;
    return *candidates.front().ticker;
}

}  // namespace tavlin
