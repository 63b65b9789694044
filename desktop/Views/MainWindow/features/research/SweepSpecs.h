#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "api_contracts/research/requests/OptimizationParameterDto.h"
#include "api_contracts/research/requests/OptimizationTarget.h"

namespace tavlin {

// The sweep's parameters as the grid holds them and as a request sends them, and the texts built from
// them: the ranges summary of the result header, a parameter's label, an objective's label.
class SweepSpecs {
public:
    // One row of the sweep grid as read: its key, its switch and the three steppers (none when empty).
    struct GridRow {
        std::string Key;
        bool On = false;
        std::optional<double> Min;
        std::optional<double> Max;
        std::optional<double> Step;
    };

    // The switched-on rows in grid order: an empty Min sends 1, Max is at least Min (10 when empty), an
    // empty Step sends 1 and a step under 0.1 sends 0.1.
    static std::vector<OptimizationParameterDto> Select(const std::vector<GridRow>& rows);

    // Each parameter as label + " " + min + "–" + max + unit, joined with " × " (numbers "0.##" in the
    // current culture); a name outside the sweep table stands for itself, without a unit.
    static QString Summary(const std::vector<OptimizationParameterDto>& parameters);
    // The label of the parameter's key, the name itself when there is none.
    static QString ParamLabel(const std::string& name);
    // The label of an objective named by its member (case-sensitive), else the text itself.
    static QString TargetLabel(const std::string& target);
    // The member of an objective's name (case-sensitive), or none.
    static std::optional<OptimizationTarget> ParseTarget(const std::string& target);
    // The objective's place in the dropdown, 0 when it is not there.
    static int ObjectiveIndex(OptimizationTarget target);
};

}  // namespace tavlin
