#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/enums/EnumInfo.h"
#include "core/time/DateTime.h"
#include "core/time/TimeSpan.h"

namespace tavlin {

// Builds the text form of a value record: "Trade { EntryTime = 2024-01-02T03:04:05.0000000Z, EntryPrice = 100 }".
// Numbers are written invariantly in shortest round-trip form so the text reads the same everywhere.
class RecordText {
public:
    explicit RecordText(std::string_view typeName);

    RecordText& Add(std::string_view name, double value);
    RecordText& Add(std::string_view name, const std::optional<double>& value);
    RecordText& Add(std::string_view name, bool value);
    RecordText& Add(std::string_view name, DateTime value);
    RecordText& Add(std::string_view name, const std::optional<TimeSpan>& value);

    template <class TEnum>
    requires std::is_enum_v<TEnum> RecordText& Add(std::string_view name, TEnum value) {
        return AddText(name, EnumToString(value));
    }

    std::string Str() const { return text_ + (empty_ ? "}" : " }"); }

private:
    RecordText& AddText(std::string_view name, std::string_view value);

    std::string text_;
    bool empty_ = true;
};

}  // namespace tavlin
