#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "api_contracts/json/ApiNumberForm.h"
#include "api_contracts/values/Uuid.h"
#include "core/json/Json.h"
#include "core/time/DateTime.h"

namespace tavlin {

// Writes the compact JSON text of the server API straight into a string, member by member, without
// building a document first. The writer places the commas; callers give names and values in order.
class ApiJsonWriter {
public:
    explicit ApiJsonWriter(std::string& out) : out_(out) {}

    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    // A member name; plain ASCII names go out as they are.
    void Name(std::string_view name);

    void Null();
    // Bytes that are not valid UTF-8 are written as U+FFFD, so the text stays readable JSON.
    void String(std::string_view text);
    void Int(std::int64_t value);
    // Shortest round-trip form. Standard: ArgumentError for NaN and the infinities; figures: the strings
    // "NaN", "Infinity" and "-Infinity".
    void Double(double value, ApiNumberForm form);
    void Bool(bool value);
    // 2024-05-01T13:45:00Z, with up to seven fraction digits only when there is a fraction. A local
    // time is converted to UTC first; any other is taken as UTC.
    void Time(DateTime value);
    void Id(const Uuid& value);
    // Any JSON, compact and unchanged.
    void Value(const json::Json& node);

private:
    void BeforeValue();

    std::string& out_;
    bool needsComma_ = false;
};

// The API's text form of a date-time, as the writer writes it (without quotes).
std::string FormatApiDateTime(DateTime value);

}  // namespace tavlin
