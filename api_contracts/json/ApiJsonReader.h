#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "api_contracts/json/ApiJsonPath.h"
#include "api_contracts/json/ApiNumberForm.h"
#include "api_contracts/json/FunctionRef.h"
#include "api_contracts/values/Uuid.h"
#include "core/json/Json.h"
#include "core/time/DateTime.h"

namespace tavlin {

// The value forms of the server API on reading, one node at a time. Every failure is a JsonFormatError
// "The JSON value at <path> cannot be read as <what>."; nothing here keeps a partly read value.
class ApiJsonReader {
public:
    // Parses the text (JsonFormatError when it is not JSON) and hands its root to the body.
    static void ReadDocument(std::string_view text, FunctionRef<void(const json::Json&)> body);

    static bool IsNull(const json::Json& node);

    // Text, with null read as "" (the program never keeps a null in a text member that cannot be null).
    static std::string ReadString(const json::Json& node, const ApiJsonPath& path);
    static std::optional<std::string> ReadNullableString(const json::Json& node, const ApiJsonPath& path);
    // An integer token in range, or under the standard form a string holding one.
    static std::int32_t ReadInt32(const json::Json& node, const ApiJsonPath& path, ApiNumberForm form);
    static std::int64_t ReadInt64(const json::Json& node, const ApiJsonPath& path, ApiNumberForm form);
    // A number, "NaN", "Infinity" or "-Infinity", or under the standard form a string holding a finite number.
    static double ReadDouble(const json::Json& node, const ApiJsonPath& path, ApiNumberForm form);
    // The number a string member stands for under ReadDouble's rules; nothing when it stands for none.
    static std::optional<double> DoubleFromText(std::string_view text, ApiNumberForm form);
    // The integer a string member stands for under the standard form; nothing when it stands for none.
    static std::optional<std::int64_t> Int64FromText(std::string_view text);
    static bool ReadBool(const json::Json& node, const ApiJsonPath& path);
    // ISO 8601; an offset or Z fixes the instant, text without one is the UTC wall clock. Kind Utc.
    static DateTime ReadDateTime(const json::Json& node, const ApiJsonPath& path);
    // The 36-character form, either case.
    static Uuid ReadUuid(const json::Json& node, const ApiJsonPath& path);

    // Calls the visitor for each member of an object in document order; `what` names the expected value.
    static void ForEachMember(const json::Json& node, const ApiJsonPath& path, std::string_view what,
                              FunctionRef<void(std::string_view name, const json::Json& value)> visitor);
    // Calls the visitor for each element of an array; returns nothing and visits nothing for null.
    static void ForEachElement(
        const json::Json& node, const ApiJsonPath& path,
        FunctionRef<void(std::size_t count, std::size_t index, const json::Json& value)> visitor);

    [[noreturn]] static void Fail(const ApiJsonPath& path, std::string_view what);
};

}  // namespace tavlin
