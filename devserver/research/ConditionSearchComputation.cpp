/*
 * Tries each candidate condition in place of one side of a strategy and ranks the outcomes. The
 * candidates' positions are the work indexes: a worker builds a variant of the strategy for an
 * index, runs it and fills the row at the same index. Sorting starts only after the pool has
 * finished, since until then a row's position ties it to its candidate.
 */
#include "devserver/research/ConditionSearchComputation.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>
#include "api_contracts/market/CandleDto.h"
#include "backtesting/engine/run/Backtest.h"
#include "backtesting/strategy/model/Condition.h"
#include "backtesting/strategy/model/ConditionGroup.h"
#include "backtesting/strategy/model/Strategy.h"
#include "backtesting/strategy/model/StrategyMapper.h"

#include "core/json/Json.h"
#include "devserver/research/ConditionCandidates.h"
#include "devserver/research/EngineMetrics.h"
#include "devserver/research/SweepObjective.h"
#include "devserver/research/WorkerPool.h"

namespace tavlin::devserver {

std::optional<ConditionSearchJobResult> ConditionSearchComputation::Run(
    const std::string& strategyJson, const std::vector<CandleDto>& candles, bool exitSlot,
    const SweepObjective& objective, unsigned workers, const std::atomic<bool>& canceled, const Finished& finished) {
    const std::vector<ConditionCandidates::Candidate>& candidates = ConditionCandidates::All();
    // Sized up front and never resized during the run, so workers can write different rows without
    // a lock.
    std::vector<ConditionSearchRowDto> rows(candidates.size());
    const auto makeWorker = [&]() -> WorkerPool::Piece {
        // The backtest holds only a plain pointer to the cache, so the piece below captures both
        // to keep the cache alive as long as the backtest.
        auto cache = std::make_shared<Backtest::PointsCache>();  // this worker's own
        auto backtest = std::make_shared<const Backtest>(candles, cache.get());
        // Shared, so copies of the piece use the same parsed strategy instead of reading the
        // document again.
        auto strategy = std::make_shared<std::optional<Strategy>>();  // read at this worker's first piece
        return [&, cache, backtest, strategy](std::size_t index) {
            if (!*strategy) *strategy = Strategy::ReadStrategyJson(strategyJson);
            const ConditionCandidates::Candidate& candidate = candidates[index];
            ConditionGroup group;
            group.Conditions.push_back(Condition::FromJson(json::Parse(candidate.ConditionJson)));
            group.Logic = exitSlot ? ConditionLogic::Or : ConditionLogic::And;
            // Each candidate starts from a fresh copy; changing the worker's strategy itself would
            // carry one candidate's group into later runs.
            Strategy variant = **strategy;
            ConditionSide& side = exitSlot ? variant.Exit : variant.Entry;
            side.Groups.clear();
            StrategyMapper::AddGroups(side, {group});
            ConditionSearchRowDto& row = rows[index];
            row.CandidateIndex = candidate.Index;
            row.DisplayText = candidate.DisplayText;
            row.IndicatorName = candidate.IndicatorName;
            row.ConditionJson = candidate.ConditionJson;
            EngineMetrics::Fill(row, backtest->Run(variant));
        };
    };
    // After a cancellation some rows may be unfilled, so they are all dropped rather than ranked.
    if (!WorkerPool::Run(rows.size(), workers, canceled, makeWorker, finished)) return std::nullopt;

    // Rows still stand in candidate order here, which the stable sort keeps among equals;
    // afterwards CandidateIndex is what links a row to its candidate.
    std::stable_sort(
        rows.begin(), rows.end(),
        [&objective](const ConditionSearchRowDto& a, const ConditionSearchRowDto& b) { return objective.Above(a, b); });
    ConditionSearchJobResult result;
    result.Rows = std::move(rows);
    result.CandleCount = static_cast<std::int32_t>(candles.size());
    return result;
}

}  // namespace tavlin::devserver
