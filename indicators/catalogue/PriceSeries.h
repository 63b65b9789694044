#pragma once

#include <span>
#include <string>
#include <string_view>

#include "indicators/catalogue/SeriesComponent.h"
#include "indicators/catalogue/SeriesRef.h"

namespace tavlin {

// The five price components ("Close", "Open", "High", "Low", "Volume") and their shared references.
struct PriceSeries {
    // In the order above; name and display name are equal.
    static std::span<const SeriesComponent> Components();
    static std::span<const std::string> ComponentNames();

    static const SeriesComponent& Close();
    static const SeriesComponent& Open();
    static const SeriesComponent& High();
    static const SeriesComponent& Low();
    static const SeriesComponent& Volume();

    // The shared reference of a component; the "Close" reference is the default price series.
    static const SeriesRefPtr& CloseRef();
    static const SeriesRefPtr& OpenRef();
    static const SeriesRefPtr& HighRef();
    static const SeriesRefPtr& LowRef();
    static const SeriesRefPtr& VolumeRef();

    // "Price_" + the component name: the key under which backtests file price series.
    static std::string KeyFor(const SeriesComponent& component);
    // The five keys, in the order of the components.
    static std::span<const std::string> Keys();
    // Where key stands in Keys(), or -1 for a key that names no price.
    static int KeyIndex(std::string_view key);
};

}  // namespace tavlin
