/*
 * Collects key and value pairs in a list and turns them into query text on Build, without a
 * leading "?". A linear search on each Add keeps the keys unique.
 */
#include "client_core/api/QueryStringBuilder.h"

#include "client_core/api/UriEscape.h"

namespace tavlin {

QueryStringBuilder& QueryStringBuilder::Add(const std::string& key, std::optional<std::string> value) {
    for (auto& entry : entries_) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return *this;
        }
    }
    // An absent value is stored too, so the key holds its place: adding a=nothing, b=2, then a=1
    // builds "a=1&b=2".
    entries_.emplace_back(key, std::move(value));
    return *this;
}

QueryStringBuilder& QueryStringBuilder::Add(const std::string& key, const std::optional<DateTime>& value) {
    if (key.empty()) {
        return *this;
    }
    return Add(key, value ? std::optional<std::string>(value->ToRoundTripString()) : std::nullopt);
}

std::string QueryStringBuilder::Build() const {
    std::string query;
    for (const auto& [key, value] : entries_) {
        if (!value) {
            continue;
        }
        if (!query.empty()) {
            query += '&';
        }
        query += key;
        query += '=';
        query += EscapeUriDataString(*value);
    }
    return query;
}

}  // namespace tavlin
