/*
 * Checks the shape of strategy JSON before it is read: the Require functions throw with the
 * member's name in the message, while StringOrNothing reports a wrong kind as nothing, so that
 * callers can choose a fallback.
 */
#include "backtesting/strategy/document/DocumentReading.h"

#include <nlohmann/json.hpp>

#include "core/errors/Errors.h"

namespace tavlin::document {

void RequireObject(const json::Json& value, std::string_view name) {
    if (!value.is_object()) throw JsonFormatError("The JSON member '" + std::string(name) + "' must be an object.");
}

void RequireArray(const json::Json& value, std::string_view name) {
    if (!value.is_array()) throw JsonFormatError("The JSON member '" + std::string(name) + "' must be an array.");
}

// An element has no name of its own, so the message names the array that holds it.
void RequireElementObject(const json::Json& element, std::string_view arrayName) {
    if (!element.is_object()) {
        throw JsonFormatError("Each element of the JSON member '" + std::string(arrayName) + "' must be an object.");
    }
}

std::optional<std::string> StringOrNothing(const json::Json* value) {
    if (value == nullptr || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

}  // namespace tavlin::document
