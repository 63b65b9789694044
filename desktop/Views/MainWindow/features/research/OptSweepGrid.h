#pragma once

#include <string>
#include <vector>

#include "api_contracts/research/requests/OptimizationParameterDto.h"
#include "api_contracts/research/requests/OptimizationTarget.h"
#include "desktop/Views/MainWindow/features/research/SweepSpecs.h"

namespace tavlin {

class MainWindow;
class OptimizationJobRequest;
class TavlinStepper;
class ToggleSwitch;

// The sweep grid (which parameters are swept, over which ranges) in OptGridHost, shared by the sweep and
// the walk-forward, and the objective dropdown of both. The objective is not stored. UI thread only.
class OptSweepGrid {
public:
    struct Row {
        std::string Key;
        ToggleSwitch* Switch = nullptr;
        TavlinStepper* Min = nullptr;
        TavlinStepper* Max = nullptr;
        TavlinStepper* Step = nullptr;
    };

    explicit OptSweepGrid(MainWindow& window);

    // Builds the grid from the defaults; again on every theme or accent change.
    void BuildOptGrid();
    void BuildOptTargetDropdown();
    // The switched-on rows as request parameters, with the clamps of SweepSpecs.
    std::vector<OptimizationParameterDto> SelectedOptSpecs() const;
    // Puts a sweep or walk-forward request's parameters and objective back (run history).
    void RestoreOptSetup(const OptimizationJobRequest& request);

    OptimizationTarget Objective() const { return objective_; }
    const std::vector<Row>& SweepGridRows() const { return rows_; }
    const Row* RowOf(const std::string& key) const;

private:
    MainWindow& window_;
    std::vector<Row> rows_;
    OptimizationTarget objective_ = OptimizationTarget::TotalReturn;
};

}  // namespace tavlin
