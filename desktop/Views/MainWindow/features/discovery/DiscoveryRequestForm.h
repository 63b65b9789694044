#pragma once

#include <optional>

#include "discovery_contracts/records/DiscoveryRunRequest.h"
#include "discovery_contracts/records/DiscoveryThoroughness.h"

namespace tavlin {

// The run form's values as its steppers hold them (each may be empty) and what they make: the run
// request and the worst-case reward-to-risk readout.
struct DiscoveryRequestForm {
    int Depth = 2;
    DiscoveryThoroughness Thoroughness = DiscoveryThoroughness::Standard;
    std::optional<double> TimeLimitMinutes;
    std::optional<double> TrainPct;
    std::optional<double> TopN;
    std::optional<double> StopLossMin;
    std::optional<double> StopLossMax;
    std::optional<double> TakeProfitMin;
    std::optional<double> TakeProfitMax;

    // A request with its defaults and the form's values; the caller sets the market and timeframe.
    // Nothing checks that a minimum is below its maximum.
    DiscoveryRunRequest BuildDiscoveryRequest() const;
    // The time limit in minutes: 0 when empty, raised to 0 when negative.
    double ReadDiscoveryTimeLimitMinutes() const;
    // The smallest take-profit over the largest stop-loss (empty counts as 0); 0 without a stop-loss.
    double RewardToRisk() const;
    // AccentGreen from 1.0, Amber from 0.5, else AccentRed.
    static const char* RewardToRiskBrush(double ratio);
};

}  // namespace tavlin
