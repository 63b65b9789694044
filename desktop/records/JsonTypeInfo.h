#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavlin {

// The stored JSON form of one record type: a writer and a reader fixed at build time, shared by every
// caller. Both are plain functions without state, so an entry may be used from any thread.
template <typename T>
class JsonTypeInfo {
public:
    using Writer = std::string (*)(const std::optional<T>&);
    using Reader = std::optional<T> (*)(std::string_view);

    constexpr JsonTypeInfo(Writer writer, Reader reader) : writer_(writer), reader_(reader) {}

    // Compact JSON; "null" for nothing. ArgumentError for a number that is not finite.
    std::string Serialize(const std::optional<T>& value) const { return writer_(value); }
    // The record, or nothing for the text null. JsonFormatError for malformed text or a member of the
    // wrong JSON type; nothing partial is returned.
    std::optional<T> Deserialize(std::string_view text) const { return reader_(text); }

private:
    Writer writer_;
    Reader reader_;
};

}  // namespace tavlin
