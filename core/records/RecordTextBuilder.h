#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/enums/EnumInfo.h"
#include "core/time/DateTime.h"
#include "core/time/TimeSpan.h"

namespace tavlin {

// Numbers in the text form of records: shortest round-trip digits with "." in every locale, laid out as
// JSON numbers are (1E-07, 1E+15), and NaN, Infinity and -Infinity by name.
std::string RecordNumberText(double value);

// Builds the text form of a value record, for logs and test failures: the type name, then each member as
// "Name = value" in member order, in braces: "Trade { EntryTime = 2024-01-02T03:04:05.0000000Z,
// EntryPrice = 100 }". A missing value shows nothing after "= "; a record without members reads "Name { }".
class RecordTextBuilder {
public:
    explicit RecordTextBuilder(std::string_view typeName);

    // A member whose value the caller has written already.
    RecordTextBuilder& AddText(std::string_view name, std::string_view value);
    RecordTextBuilder& Add(std::string_view name, double value);
    RecordTextBuilder& Add(std::string_view name, const std::optional<double>& value);
    // True or False.
    RecordTextBuilder& Add(std::string_view name, bool value);
    // The round-trip text with seven fraction digits.
    RecordTextBuilder& Add(std::string_view name, DateTime value);
    RecordTextBuilder& Add(std::string_view name, const std::optional<TimeSpan>& value);

    template <class TEnum>
    requires std::is_enum_v<TEnum> RecordTextBuilder& Add(std::string_view name, TEnum value) {
        return AddText(name, EnumToString(value));
    }

    std::string Str() const { return text_ + " }"; }

private:
    std::string text_;
    bool empty_ = true;
};

}  // namespace tavlin
