/*
 * Numbers the entry order kinds and lists their names as compile-time data in an EnumInfo
 * specialisation.
 */
#pragma once

#include <string_view>
#include <utility>

#include "core/enums/EnumInfo.h"

namespace tavlin {

// How an entry order is placed.
enum class OrderType { Market = 0, Limit = 1, Stop = 2, StopLimit = 3 };

template <>
struct EnumInfo<OrderType> {
    static constexpr std::string_view Name = "OrderType";
    // The pairs are written by hand, so a new order kind must be added here too.
    static constexpr std::pair<OrderType, std::string_view> Members[] = {
        {OrderType::Market, "Market"},
        {OrderType::Limit, "Limit"},
        {OrderType::Stop, "Stop"},
        {OrderType::StopLimit, "StopLimit"},
    };
};

}  // namespace tavlin
