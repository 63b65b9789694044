/*
 * Ties the JSON member names of the stored-candle answers to the getters of their value classes
 * and defines the hashes of those classes. Each layout table pairs a wire name with a getter, and
 * the macros below hand the tables to the record codec under the contracts the headers declare.
 * The hashes cover the same members as the tables, so a member added to one of these classes has
 * to be added to its table to travel, and to its hash to count there.
 */
#include "api_contracts/json/ApiRecordCodec.h"
#include "api_contracts/storedcandles/StoredCandleLayoutDto.h"
#include "api_contracts/storedcandles/StoredCandlesPageDto.h"
#include "api_contracts/storedcandles/StoredHistoryChangeDto.h"
#include "api_contracts/storedcandles/StoredHistoryChangesDto.h"
#include "api_contracts/storedcandles/StoredTierDto.h"
#include "core/records/ValueEquality.h"

namespace tavlin {

namespace {

// The data members are private, so the table binds getters; the properties stand in the order of
// the constructor's parameters.
constexpr auto TierLayout =
    ApiLayout(ApiProperty("timeframe", &StoredTierDto::Timeframe), ApiProperty("firstMs", &StoredTierDto::FirstMs),
              ApiProperty("lastMs", &StoredTierDto::LastMs), ApiProperty("count", &StoredTierDto::Count));

constexpr auto CandleLayoutLayout = ApiLayout(ApiProperty("tickerId", &StoredCandleLayoutDto::TickerId),
                                              ApiProperty("latestChangeId", &StoredCandleLayoutDto::LatestChangeId),
                                              ApiProperty("tiers", &StoredCandleLayoutDto::Tiers));

constexpr auto PageLayout = ApiLayout(ApiProperty("tickerId", &StoredCandlesPageDto::TickerId),
                                      ApiProperty("rows", &StoredCandlesPageDto::Rows),
                                      ApiProperty("nextFromMs", &StoredCandlesPageDto::NextFromMs));

// The envelope around the list of changes; a single entry of that list has its own table,
// ChangeLayout.
constexpr auto ChangesLayout = ApiLayout(ApiProperty("tickerId", &StoredHistoryChangesDto::TickerId),
                                         ApiProperty("latestChangeId", &StoredHistoryChangesDto::LatestChangeId),
                                         ApiProperty("changes", &StoredHistoryChangesDto::Changes));

constexpr auto ChangeLayout =
    ApiLayout(ApiProperty("id", &StoredHistoryChangeDto::Id), ApiProperty("fromMs", &StoredHistoryChangeDto::FromMs),
              ApiProperty("toMs", &StoredHistoryChangeDto::ToMs));

}  // namespace

// The list types are declared as contracts of their own in the headers, so each needs a form here
// beside the record of its element.
TAVLIN_API_JSON_VALUE_RECORD(StoredTierDto, TierLayout)
TAVLIN_API_JSON_VALUE_FORM(ReadOnlyList<StoredTierDto>)
TAVLIN_API_JSON_VALUE_RECORD(StoredCandleLayoutDto, CandleLayoutLayout)
TAVLIN_API_JSON_VALUE_RECORD(StoredCandlesPageDto, PageLayout)
TAVLIN_API_JSON_VALUE_FORM(ReadOnlyList<std::vector<double>>)
TAVLIN_API_JSON_VALUE_RECORD(StoredHistoryChangesDto, ChangesLayout)
TAVLIN_API_JSON_VALUE_RECORD(StoredHistoryChangeDto, ChangeLayout)
TAVLIN_API_JSON_VALUE_FORM(ReadOnlyList<StoredHistoryChangeDto>)

}  // namespace tavlin

using tavlin::HashCombine;

// Starts from the text's hash and folds each number into the same seed, which HashCombine updates
// in place.
std::size_t std::hash<tavlin::StoredTierDto>::operator()(const tavlin::StoredTierDto& tier) const noexcept {
    std::size_t seed = std::hash<std::string>{}(tier.Timeframe());
    HashCombine(seed, std::hash<std::int64_t>{}(tier.FirstMs()));
    HashCombine(seed, std::hash<std::int64_t>{}(tier.LastMs()));
    HashCombine(seed, std::hash<std::int32_t>{}(tier.Count()));
    return seed;
}

std::size_t std::hash<tavlin::StoredCandleLayoutDto>::operator()(
    const tavlin::StoredCandleLayoutDto& layout) const noexcept {
    std::size_t seed = std::hash<std::int32_t>{}(layout.TickerId());
    HashCombine(seed, std::hash<std::int64_t>{}(layout.LatestChangeId()));
    // The list counts by its address, not its contents: two layouts with equal tiers held in
    // separate lists will normally hash differently. A null list hashes as a null pointer.
    HashCombine(seed, std::hash<const void*>{}(layout.Tiers().get()));
    return seed;
}

std::size_t std::hash<tavlin::StoredCandlesPageDto>::operator()(
    const tavlin::StoredCandlesPageDto& page) const noexcept {
    std::size_t seed = std::hash<std::int32_t>{}(page.TickerId());
    HashCombine(seed, std::hash<const void*>{}(page.Rows().get()));
    // The added 1 keeps a present zero apart from an absent value: where the integer hash is the
    // number itself, a present 0 contributes 1 and an absent value 0.
    HashCombine(seed, page.NextFromMs() ? std::hash<std::int64_t>{}(*page.NextFromMs()) + 1 : 0);
    return seed;
}

std::size_t std::hash<tavlin::StoredHistoryChangesDto>::operator()(
    const tavlin::StoredHistoryChangesDto& changes) const noexcept {
    std::size_t seed = std::hash<std::int32_t>{}(changes.TickerId());
    HashCombine(seed, std::hash<std::int64_t>{}(changes.LatestChangeId()));
    // By address again, so hashing costs the same however long the list of changes is.
    HashCombine(seed, std::hash<const void*>{}(changes.Changes().get()));
    return seed;
}

std::size_t std::hash<tavlin::StoredHistoryChangeDto>::operator()(
    const tavlin::StoredHistoryChangeDto& change) const noexcept {
    std::size_t seed = std::hash<std::int64_t>{}(change.Id());
    HashCombine(seed, std::hash<std::int64_t>{}(change.FromMs()));
    HashCombine(seed, std::hash<std::int64_t>{}(change.ToMs()));
    return seed;
}
