/*
 * Runs strategies through the backtest engine one after another, on the caller's thread, and
 * gathers one entry per run. Run gets the candles from the caller's function, refuses an empty
 * list and passes the rest to Entry, which reads the document, runs it and takes the figures and
 * the curve from the result. Failures leave as exceptions, so a failing strategy ends the
 * comparison without a partial result.
 */
#include "devserver/research/CompareComputation.h"

#include <stdexcept>

#include "api_contracts/market/CandleDto.h"
#include "api_contracts/research/requests/CompareJobRequest.h"
#include "backtesting/engine/run/Backtest.h"
#include "backtesting/strategy/model/Strategy.h"
#include "devserver/research/EngineMetrics.h"

namespace tavlin::devserver {

namespace {

std::string Quoted(const std::string& name) { return "\xE2\x80\x9C" + name + "\xE2\x80\x9D"; }

}  // namespace

CompareEntryDto CompareComputation::Entry(const std::string& id, const std::string& name,
                                          const std::string& strategyJson, const std::vector<CandleDto>& candles) {
    // Declared outside the try block so that only a failed read gets the "couldn't be read" text;
    // an error of the engine run below leaves unchanged.
    Strategy strategy;
    try {
        strategy = Strategy::ReadStrategyJson(strategyJson);
    } catch (const std::exception& error) {
        throw std::runtime_error("The strategy " + Quoted(name) + " couldn't be read: " + error.what());
    }
    // Must outlive the backtest, which is given its address; being local, it is not shared with
    // runs on other candles.
    Backtest::PointsCache cache;
    const BacktestResult result = Backtest(candles, &cache).Run(strategy);
    CompareEntryDto entry;
    entry.Id = id;
    entry.Name = name;
    EngineMetrics::Fill(*entry.Metrics, result);
    const double initial = result.InitialCapital();
    entry.NormReturns->reserve(result.EquityCurve().size());
    for (const EquityPoint& point : result.EquityCurve()) {
        // An equity of 10500 on an initial 10000 gives 0.05; a run without capital gives 0 for
        // each bar instead of a division by zero.
        entry.NormReturns->push_back(initial != 0 ? point.Equity / initial - 1 : 0);
    }
    return entry;
}

CompareJobResult CompareComputation::Run(const CompareJobRequest& request, const CandlesOf& candlesOf) {
    // The name serves only the error text; the other four arguments select the candles.
    const auto candlesFor = [&](const std::string& name, const std::string& exchange, const std::string& symbol,
                                const std::string& market, const std::string& timeframe) {
        std::vector<CandleDto> candles = candlesOf(exchange, symbol, market, timeframe);
        if (candles.empty()) {
            throw std::runtime_error("There are no " + symbol + " " + timeframe + " candles in the window for " +
                                     Quoted(name) + ".");
        }
        return candles;
    };
    CompareJobResult result;
    if (request.IncludeCurrent) {
        const std::vector<CandleDto> candles =
            candlesFor("Current", request.Exchange, request.Symbol, request.Market, request.Timeframe);
        result.Current = Entry(std::string(), "Current", request.StrategyJson, candles);
    }
    if (request.Strategies) {
        for (const ResearchStrategyDto& s : *request.Strategies) {
            const std::vector<CandleDto> candles = candlesFor(s.Name, s.Exchange, s.Symbol, s.Market, s.Timeframe);
            result.Entries->push_back(Entry(s.Id, s.Name, s.StrategyJson, candles));
        }
    }
    return result;
}

}  // namespace tavlin::devserver
