#pragma once

#include <QString>
#include <string>
#include <vector>

#include "desktop/Views/MainWindow/features/discovery/DiscBhFilter.h"
#include "discovery_contracts/records/DiscoveryResultDto.h"

namespace tavlin {

// How the DISCOVERY list narrows and orders the stored results: a timeframe, the buy-and-hold filter, a
// search text and one of four sorts.
struct DiscoveryListView {
    enum Sort { OutOfSampleScore = 0, ReturnHighToLow = 1, SymbolAToZ = 2, MostRecent = 3 };

    // A timeframe code kept (ignoring case); empty keeps every timeframe.
    std::string TimeframeFilter;
    int SortMode = OutOfSampleScore;
    DiscBhFilter BhFilter = DiscBhFilter::Off;
    // Trimmed before use; matches the symbol or the summary, ignoring case.
    QString Search;

    // The results that pass, in the view's order; every sort is stable (ties keep the reply's order).
    static std::vector<DiscoveryResultDto> Apply(const std::vector<DiscoveryResultDto>& results,
                                                 const DiscoveryListView& view);
    // The menu's timeframe codes: blanks skipped, one per code ignoring case (the first spelling met),
    // sorted ascending by ordinal comparison ignoring case.
    static std::vector<std::string> TimeframeItems(const std::vector<DiscoveryResultDto>& results);
};

}  // namespace tavlin
