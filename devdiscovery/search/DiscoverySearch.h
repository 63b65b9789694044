#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "discovery_contracts/records/DiscoveryResultDto.h"
#include "discovery_contracts/records/DiscoveryRunRequest.h"

namespace tavlin {
class CandleDto;
}  // namespace tavlin

namespace tavlin::devdiscovery {

// One discovery search over one market's candles, computed with the backtest engine. The last 15 % of
// the candles are held back as the lockbox; the rest is split by the request's train fraction. Every
// candidate (up to MaxEntryConditions entry conditions from the builder's palette, with a stop-loss and
// a take-profit from the request's ranges) is backtested on the training part, where it is ranked by
// its strategy score, and on the test part, whose score is its out-of-sample score. The best TopN are
// then checked over walk-forward folds of the test part, the lockbox and several start offsets. The
// same candles and request always give the same results, in the same order.
class DiscoverySearch {
public:
    static constexpr double LockboxShare = 0.15;
    // Fewer candles than this make no search.
    static constexpr std::size_t MinimumCandles = 120;

    struct Progress {
        int Done = 0;
        int Total = 0;
        int BestScore = 0;
        int Found = 0;
    };
    // Called from the workers, at most once per finished candidate, in any order.
    using Report = std::function<void(const Progress&)>;

    struct Outcome {
        std::vector<DiscoveryResultDto> Results;  // ranked, best first
        int Evaluations = 0;
        int Planned = 0;
        bool StoppedAtTimeLimit = false;
        bool Canceled = false;
    };

    // How many candidates the request makes.
    static int CandidateCount(const DiscoveryRunRequest& request);

    // ArgumentError for too few candles. The results carry everything but their run id, found time and
    // elapsed time, which the caller sets. Workers 0: the machine's cores.
    static Outcome Run(const std::vector<CandleDto>& candles, const DiscoveryRunRequest& request, unsigned workers,
                       const std::atomic<bool>& canceled, const Report& report);
};

}  // namespace tavlin::devdiscovery
