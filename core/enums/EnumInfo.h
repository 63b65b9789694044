#pragma once

#include <string>
#include <string_view>
#include <type_traits>

namespace tavlin {

// What the program knows of an enum's declaration: its short type name and its members in
// declaration order. Specialise it beside each enum that needs saved names or member names:
//
//   template <> struct EnumInfo<TavlinMarket> {
//       static constexpr std::string_view Name = "TavlinMarket";
//       static constexpr std::pair<TavlinMarket, std::string_view> Members[] = {{TavlinMarket::Spot, "Spot"}, ...};
//   };
template <class TEnum>
struct EnumInfo;

template <class TEnum>
std::string_view EnumMemberName(TEnum value) {
    for (const auto& [member, name] : EnumInfo<TEnum>::Members) {
        if (member == value) return name;
    }
    return {};
}

// The member name, or the number for a value outside the declaration (as a cast integer would print).
template <class TEnum>
std::string EnumToString(TEnum value) {
    const std::string_view name = EnumMemberName(value);
    if (!name.empty()) return std::string(name);
    return std::to_string(static_cast<std::underlying_type_t<TEnum>>(value));
}

}  // namespace tavlin
