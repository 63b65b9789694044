/*
 * Defines the three search levels and the compile-time table that gives each its text.
 */
#pragma once

#include <string_view>
#include <utility>

#include "core/enums/EnumInfo.h"

namespace tavlin {

// How thoroughly the discovery service searches.
enum class DiscoveryThoroughness { Quick = 0, Standard = 1, Thorough = 2 };

template <>
struct EnumInfo<DiscoveryThoroughness> {
    static constexpr std::string_view Name = "DiscoveryThoroughness";
    // The pairs name the enumerators explicitly, so reordering them cannot attach a text to the
    // wrong level.
    static constexpr std::pair<DiscoveryThoroughness, std::string_view> Members[] = {
        {DiscoveryThoroughness::Quick, "Quick"},
        {DiscoveryThoroughness::Standard, "Standard"},
        {DiscoveryThoroughness::Thorough, "Thorough"},
    };
};

}  // namespace tavlin
