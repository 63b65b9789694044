#pragma once

#include <string>

namespace tavlin {

// One output of an indicator: its saved name and the text users read.
struct SeriesComponent {
    std::string Name;
    std::string DisplayName;

    // The shared record of the one output of single-output indicators.
    static const SeriesComponent& Value();

    // Appended to the indicator's label to key the component's series ("_SignalLine").
    std::string KeySuffix() const { return "_" + Name; }
    const std::string& ToString() const { return Name; }

    bool operator==(const SeriesComponent&) const = default;
};

}  // namespace tavlin
