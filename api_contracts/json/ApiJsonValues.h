#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api_contracts/json/ApiJsonContract.h"
#include "api_contracts/values/Uuid.h"
#include "core/json/Json.h"
#include "core/time/DateTime.h"

namespace tavlin {

// The plain values and value lists that the API reads and writes on their own (a call that answers
// with a bare number, a list of symbols). A text read from null is "", a list read from null is empty.
TAVLIN_API_JSON_CONTRACT(bool, "Boolean");
TAVLIN_API_JSON_CONTRACT(double, "Double");
TAVLIN_API_JSON_CONTRACT(std::int32_t, "Int32");
TAVLIN_API_JSON_CONTRACT(std::int64_t, "Int64");
TAVLIN_API_JSON_CONTRACT(std::optional<std::int64_t>, "Nullable<Int64>");
TAVLIN_API_JSON_CONTRACT(DateTime, "DateTime");
TAVLIN_API_JSON_CONTRACT(std::optional<DateTime>, "Nullable<DateTime>");
TAVLIN_API_JSON_CONTRACT(Uuid, "Uuid");
TAVLIN_API_JSON_CONTRACT(std::string, "String");
TAVLIN_API_JSON_CONTRACT(json::Json, "JsonValue");
TAVLIN_API_JSON_CONTRACT(std::vector<double>, "List<Double>");
TAVLIN_API_JSON_CONTRACT(std::vector<std::string>, "List<String>");

}  // namespace tavlin
