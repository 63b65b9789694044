/*
 * Hashes the version answer over all four of its members, two of them optional.
 */
#include "api_contracts/market/VersionInfoDto.h"

#include "core/records/ValueEquality.h"

std::size_t std::hash<tavlin::VersionInfoDto>::operator()(const tavlin::VersionInfoDto& info) const noexcept {
    using tavlin::HashCombine;
    // The added 1 keeps a text that hashes to 0 apart from an absent one.
    const auto optionalHash = [](const std::optional<std::string>& text) {
        return text ? std::hash<std::string>{}(*text) + 1 : 0;
    };
    std::size_t seed = std::hash<std::string>{}(info.Server());
    HashCombine(seed, std::hash<std::string>{}(info.MinimumClient()));
    HashCombine(seed, optionalHash(info.LatestClient()));
    HashCombine(seed, optionalHash(info.DownloadUrl()));
    return seed;
}
