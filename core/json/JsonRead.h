#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/Json.h"

namespace tavlin::json {

// Reading the program's hand-written documents: member names match case-sensitively, numbers must be
// JSON numbers, and integers must be integer tokens. The errors name the member they concern.

// The member, or null when the object has none. JsonFormatError when the node is not an object.
const Json* FindMember(const Json& object, std::string_view name);
// The member; MissingKeyError "The JSON member '<name>' is missing." when absent.
const Json& RequireMember(const Json& object, std::string_view name);

// JsonFormatError unless the value is an integer token within 32 bits (2.0 and 1e3 are refused).
std::int32_t ReadInt32(const Json& value, std::string_view name);
// JsonFormatError unless the value is a JSON number (integer or floating).
double ReadDouble(const Json& value, std::string_view name);
// The text, or nothing for null; JsonFormatError for any other kind of value.
std::optional<std::string> ReadStringOrNull(const Json& value, std::string_view name);

}  // namespace tavlin::json
