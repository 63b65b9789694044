/*
 * Holds the fixed set of price components with their references, names and keys. The tables are
 * derived from Records and share its order, so one index means the same component in each. They
 * are built on first use and live until the program ends, which keeps the returned spans and
 * references valid.
 */
#include "indicators/catalogue/PriceSeries.h"

#include <array>

namespace tavlin {

namespace {

// The order here is relied on by number below: 0 Close, 1 Open, 2 High, 3 Low, 4 Volume. Moving a
// row without its accessors would return the wrong component.
const std::array<SeriesComponent, 5>& Records() {
    static const std::array<SeriesComponent, 5> records = {{
        {"Close", "Close"},
        {"Open", "Open"},
        {"High", "High"},
        {"Low", "Low"},
        {"Volume", "Volume"},
    }};
    return records;
}

// Built through Records(), so the records exist before the first reference is made, whatever the
// order of static initialisation elsewhere.
const std::array<SeriesRefPtr, 5>& References() {
    static const std::array<SeriesRefPtr, 5> references = {
        SeriesRef::ForPrice(Records()[0]), SeriesRef::ForPrice(Records()[1]), SeriesRef::ForPrice(Records()[2]),
        SeriesRef::ForPrice(Records()[3]), SeriesRef::ForPrice(Records()[4]),
    };
    return references;
}

}  // namespace

std::span<const SeriesComponent> PriceSeries::Components() { return Records(); }

std::span<const std::string> PriceSeries::ComponentNames() {
    static const std::array<std::string, 5> names = {Records()[0].Name, Records()[1].Name, Records()[2].Name,
                                                     Records()[3].Name, Records()[4].Name};
    return names;
}

const SeriesComponent& PriceSeries::Close() { return Records()[0]; }
const SeriesComponent& PriceSeries::Open() { return Records()[1]; }
const SeriesComponent& PriceSeries::High() { return Records()[2]; }
const SeriesComponent& PriceSeries::Low() { return Records()[3]; }
const SeriesComponent& PriceSeries::Volume() { return Records()[4]; }

const SeriesRefPtr& PriceSeries::CloseRef() { return References()[0]; }
const SeriesRefPtr& PriceSeries::OpenRef() { return References()[1]; }
const SeriesRefPtr& PriceSeries::HighRef() { return References()[2]; }
const SeriesRefPtr& PriceSeries::LowRef() { return References()[3]; }
const SeriesRefPtr& PriceSeries::VolumeRef() { return References()[4]; }

// Must give the same text as the key built in SeriesRef::ForPrice, for example "Price_Close".
std::string PriceSeries::KeyFor(const SeriesComponent& component) { return "Price_" + component.Name; }

std::span<const std::string> PriceSeries::Keys() {
    static const std::array<std::string, 5> keys = {KeyFor(Records()[0]), KeyFor(Records()[1]), KeyFor(Records()[2]),
                                                    KeyFor(Records()[3]), KeyFor(Records()[4])};
    return keys;
}

// The match is exact, letter case included: "Price_High" gives 2, while "High" or "Price_high"
// gives -1. Callers must test for -1 before using the result as an index.
int PriceSeries::KeyIndex(std::string_view key) {
    const std::span<const std::string> keys = Keys();
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (keys[k] == key) return static_cast<int>(k);
    }
    return -1;
}

}  // namespace tavlin
