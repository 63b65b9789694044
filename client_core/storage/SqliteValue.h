#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace tavlin {

// One value bound to a statement parameter or read from a column: NULL, integer, real, text or blob.
using SqliteBlob = std::vector<std::uint8_t>;
using SqliteValue = std::variant<std::monostate, std::int64_t, double, std::string, SqliteBlob>;

}  // namespace tavlin
