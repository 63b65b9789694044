#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/json/Json.h"
#include "core/market/WireNames.h"
#include "core/text/TextCase.h"

namespace tavlin::document {

// Shape checks shared by the document reader and the migration, so that a malformed document fails
// with the same JsonFormatError whatever version it claims.
void RequireObject(const json::Json& value, std::string_view name);
void RequireArray(const json::Json& value, std::string_view name);
void RequireElementObject(const json::Json& element, std::string_view arrayName);

// The text of a member that is a JSON string; nothing when it is absent or any other kind of value.
std::optional<std::string> StringOrNothing(const json::Json* value);

// The value a saved name stands for (ignoring case), or nothing for an unknown or missing name.
template <class TEnum>
std::optional<TEnum> TryParseName(const WireNames<TEnum>& table, const std::optional<std::string>& name) {
    if (!name) return std::nullopt;
    for (const auto& [value, savedName] : table.Entries()) {
        if (EqualsIgnoreCase(savedName, *name)) return value;
    }
    return std::nullopt;
}

}  // namespace tavlin::document
