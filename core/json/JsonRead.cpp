/*
 * Looks up members of a JSON object and converts them to C++ values, turning each mismatch into an
 * error that names the member. A caller gets the node from FindMember or RequireMember and passes
 * it to a reader with the same name, which the reader uses only in its error text.
 */
#include "core/json/JsonRead.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "core/errors/Errors.h"

namespace tavlin::json {

namespace {
std::string Quoted(std::string_view name) { return "'" + std::string(name) + "'"; }
}  // namespace

const Json* FindMember(const Json& object, std::string_view name) {
    if (!object.is_object()) {
        throw JsonFormatError("Expected a JSON object holding the member " + Quoted(name) + ".");
    }
    const auto found = object.find(name);
    // The pointer leads into the object itself, so it holds only while the object lives and gains
    // or loses no members.
    return found == object.end() ? nullptr : &*found;
}

const Json& RequireMember(const Json& object, std::string_view name) {
    if (const Json* member = FindMember(object, name)) return *member;
    throw MissingKeyError("The JSON member " + Quoted(name) + " is missing.");
}

std::int32_t ReadInt32(const Json& value, std::string_view name) {
    if (value.is_number_integer()) {
        // Signed and unsigned storage get separate range tests, made before the cast: 4294967295
        // is refused here instead of wrapping to -1.
        if (value.is_number_unsigned()) {
            const auto number = value.get<std::uint64_t>();
            if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
                return static_cast<std::int32_t>(number);
            }
        } else {
            const auto number = value.get<std::int64_t>();
            if (number >= std::numeric_limits<std::int32_t>::min() &&
                number <= std::numeric_limits<std::int32_t>::max()) {
                return static_cast<std::int32_t>(number);
            }
        }
    }
    // Floating tokens and integers out of range both end up here.
    throw JsonFormatError("The JSON member " + Quoted(name) + " must be an integer within 32 bits.");
}

double ReadDouble(const Json& value, std::string_view name) {
    if (!value.is_number()) throw JsonFormatError("The JSON member " + Quoted(name) + " must be a number.");
    return NumberAsDouble(value);
}

std::optional<std::string> ReadStringOrNull(const Json& value, std::string_view name) {
    if (value.is_null()) return std::nullopt;
    if (!value.is_string()) throw JsonFormatError("The JSON member " + Quoted(name) + " must be a string.");
    return value.get<std::string>();
}

}  // namespace tavlin::json
