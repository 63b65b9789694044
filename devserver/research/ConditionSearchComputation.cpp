#include "devserver/research/ConditionSearchComputation.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>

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

namespace tavlin::devserver {

std::optional<ConditionSearchJobResult> ConditionSearchComputation::Run(
    const std::string& strategyJson, const std::vector<CandleDto>& candles, bool exitSlot,
    const SweepObjective& objective, unsigned workers, const std::atomic<bool>& canceled, const Finished& finished) {
    const std::vector<ConditionCandidates::Candidate>& candidates = ConditionCandidates::All();
    std::vector<ConditionSearchRowDto> rows(candidates.size());
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::atomic<bool> stop{false};
    std::exception_ptr failure;
    std::mutex failureMutex;

    const auto work = [&] {
        Backtest::PointsCache cache;  // this worker's own
        const Backtest backtest(candles, &cache);
        std::optional<Strategy> strategy;
        while (!stop.load() && !canceled.load()) {
            const std::size_t index = next.fetch_add(1);
            if (index >= rows.size()) return;
            try {
                if (!strategy) strategy = Strategy::ReadStrategyJson(strategyJson);
                const ConditionCandidates::Candidate& candidate = candidates[index];
                ConditionGroup group;
                group.Conditions.push_back(Condition::FromJson(json::Parse(candidate.ConditionJson)));
                group.Logic = exitSlot ? ConditionLogic::Or : ConditionLogic::And;
                Strategy variant = *strategy;
                ConditionSide& side = exitSlot ? variant.Exit : variant.Entry;
                side.Groups.clear();
                StrategyMapper::AddGroups(side, {group});
                ConditionSearchRowDto& row = rows[index];
                row.CandidateIndex = candidate.Index;
                row.DisplayText = candidate.DisplayText;
                row.IndicatorName = candidate.IndicatorName;
                row.ConditionJson = candidate.ConditionJson;
                EngineMetrics::Fill(row, backtest.Run(variant));
            } catch (...) {
                std::lock_guard lock(failureMutex);
                if (!failure) failure = std::current_exception();
                stop = true;
                return;
            }
            const std::size_t count = done.fetch_add(1) + 1;
            if (finished) finished(count);
        }
    };

    const unsigned width = std::max(1u, std::min<unsigned>(workers, static_cast<unsigned>(rows.size())));
    {
        std::vector<std::jthread> pool;
        for (unsigned i = 1; i < width; ++i) pool.emplace_back(work);
        work();
    }
    if (failure) std::rethrow_exception(failure);
    if (canceled.load() && done.load() < rows.size()) return std::nullopt;

    std::stable_sort(
        rows.begin(), rows.end(),
        [&objective](const ConditionSearchRowDto& a, const ConditionSearchRowDto& b) { return objective.Above(a, b); });
    ConditionSearchJobResult result;
    result.Rows = std::move(rows);
    result.CandleCount = static_cast<std::int32_t>(candles.size());
    return result;
}

}  // namespace tavlin::devserver
