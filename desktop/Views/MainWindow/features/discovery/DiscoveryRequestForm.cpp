/*
 * Turns the run form's optional values into a run request, filling in a default for each empty
 * one, and works out the reward-to-risk ratio with its colour.
 */
#include "desktop/Views/MainWindow/features/discovery/DiscoveryRequestForm.h"

#include <algorithm>
#include <cmath>

namespace tavlin {

double DiscoveryRequestForm::ReadDiscoveryTimeLimitMinutes() const {
    return std::max(0.0, TimeLimitMinutes.value_or(0.0));
}

DiscoveryRunRequest DiscoveryRequestForm::BuildDiscoveryRequest() const {
    DiscoveryRunRequest request;
    request.MaxEntryConditions = Depth;
    request.Thoroughness = Thoroughness;
    request.TimeLimitSeconds = ReadDiscoveryTimeLimitMinutes() * 60;
    // Percent becomes a fraction held within 0.3 to 0.9: empty gives 0.7, and 95 gives 0.95, which
    // is cut to 0.9.
    request.TrainFraction = std::clamp(TrainPct.value_or(70.0) / 100.0, 0.3, 0.9);
    // Drops the fraction instead of rounding: 10.9 asks for 10.
    request.TopN = static_cast<std::int32_t>(std::trunc(TopN.value_or(10.0)));
    request.StopLossMinPct = StopLossMin.value_or(2.0);
    request.StopLossMaxPct = StopLossMax.value_or(20.0);
    request.TakeProfitMinPct = TakeProfitMin.value_or(3.0);
    request.TakeProfitMaxPct = TakeProfitMax.value_or(40.0);
    return request;
}

double DiscoveryRequestForm::RewardToRisk() const {
    const double stop = StopLossMax.value_or(0.0);
    const double target = TakeProfitMin.value_or(0.0);
    // The test avoids dividing by zero. A stop of 20 with a target of 3 gives 0.15, which is
    // AccentRed.
    return stop > 0 ? target / stop : 0.0;
}

const char* DiscoveryRequestForm::RewardToRiskBrush(double ratio) {
    if (ratio >= 1.0) return "AccentGreen";
    if (ratio >= 0.5) return "Amber";
    return "AccentRed";
}

}  // namespace tavlin
