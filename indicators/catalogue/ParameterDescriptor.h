#pragma once

#include <string>

namespace tavlin {

// One parameter of an indicator as the user sees it; integer parameters are widened to double.
struct ParameterDescriptor {
    std::string Label;
    double Value = 0;
    double DefaultValue = 0;
    std::string Description;

    bool operator==(const ParameterDescriptor&) const = default;
};

}  // namespace tavlin
