/*
 * Defines the contracts of bare values and lists: each macro line sends Write and Read through
 * ApiJsonValue in the Standard number form, while a raw JSON node passes through unchanged.
 */
#include "api_contracts/json/ApiJsonValues.h"

#include <nlohmann/json.hpp>

#include "api_contracts/json/ApiRecordCodec.h"

namespace tavlin {

TAVLIN_API_JSON_VALUE_FORM(bool)
TAVLIN_API_JSON_VALUE_FORM(double)
TAVLIN_API_JSON_VALUE_FORM(std::int32_t)
TAVLIN_API_JSON_VALUE_FORM(std::int64_t)
TAVLIN_API_JSON_VALUE_FORM(std::optional<std::int64_t>)
TAVLIN_API_JSON_VALUE_FORM(DateTime)
TAVLIN_API_JSON_VALUE_FORM(std::optional<DateTime>)
TAVLIN_API_JSON_VALUE_FORM(Uuid)
TAVLIN_API_JSON_VALUE_FORM(std::string)
TAVLIN_API_JSON_VALUE_FORM(std::vector<double>)
TAVLIN_API_JSON_VALUE_FORM(std::vector<std::string>)

void ApiJsonContract<json::Json>::Write(ApiJsonWriter& writer, const json::Json& value) { writer.Value(value); }

// Returns a copy, so the result does not depend on the node's lifetime; the path goes unused
// because no node is rejected.
json::Json ApiJsonContract<json::Json>::Read(const json::Json& node, const ApiJsonPath&) { return node; }

std::span<const std::string_view> ApiJsonContract<json::Json>::MemberNames() { return {}; }

}  // namespace tavlin
