#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "api_contracts/research/requests/PortfolioJobRequest.h"
#include "api_contracts/research/results/PortfolioJobResult.h"
#include "backtesting/engine/results/EquityPoint.h"
#include "core/time/DateTime.h"

namespace tavlin {
class CandleDto;
}  // namespace tavlin

namespace tavlin::devserver {

// A portfolio job computed with the backtest engine: every constituent runs on its own market and
// timeframe over one common recent span, with the capital times its share; the slices' equity is summed
// on the union of their bar times (a slice keeps its last value between its bars, its capital before its
// first bar), with the unallocated cash held constant beside them. A constituent without candles is
// skipped and its share stays cash. The figures come from the summed curve and from all the slices'
// trades together. The slices run on a pool of workers, each with its own series cache.
class PortfolioComputation {
public:
    // The span's length, in bars of the finest timeframe among the constituents.
    static constexpr int SpanBars = 5000;

    struct Span {
        DateTime Start;
        DateTime End;
    };
    // The common span: the SpanBars bars of the finest constituent timeframe that end at now.
    static Span CommonSpan(const std::vector<PortfolioConstituentDto>& constituents, DateTime now);

    // The candles of one constituent over the span (none for a market without candles).
    using CandlesOf = std::function<std::vector<CandleDto>(const PortfolioConstituentDto&, const Span&)>;
    // Called from the workers after each finished constituent, with the number finished so far.
    using Finished = std::function<void(std::size_t done)>;

    // Nothing when canceled. Every document and timeframe is read before any work; one that can't be read
    // fails the job with a message naming its constituent.
    static std::optional<PortfolioJobResult> Run(const PortfolioJobRequest& request, DateTime now,
                                                 const CandlesOf& candlesOf, unsigned workers,
                                                 const std::atomic<bool>& canceled, const Finished& finished);

    // One slice's equity, oldest first, and the capital it started with.
    struct Slice {
        std::vector<EquityPoint> Curve;
        double Capital = 0;
    };
    // The slices summed on the union of their times, plus the constant cash.
    static std::vector<EquityPoint> SumCurves(const std::vector<Slice>& slices, double cash);
};

}  // namespace tavlin::devserver
