#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/time/DateTime.h"

namespace tavlin {

// An ordered query: keys keep the place where they were first set, values are escaped on Build and
// keys written as they are. Use a fresh builder for each query.
class QueryStringBuilder {
public:
    // Sets the key's value (nothing: the key is left out of the text), replacing an earlier one in place.
    QueryStringBuilder& Add(const std::string& key, std::optional<std::string> value);
    QueryStringBuilder& Add(const std::string& key, const char* value) { return Add(key, std::string(value)); }
    // The time as its round-trip text (2024-01-02T03:04:05.0000000Z); nothing stores nothing under the
    // key. An empty key is ignored.
    QueryStringBuilder& Add(const std::string& key, const std::optional<DateTime>& value);

    // key=value pieces of the keys with a value, in order, joined by "&".
    std::string Build() const;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> entries_;
};

}  // namespace tavlin
