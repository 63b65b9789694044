/*
 * Builds strategies and saved records that tests can compare and store without a builder window.
 * SampleStrategy makes a one-condition entry and a one-condition exit, and Saved writes that
 * strategy to JSON and wraps it in a record with fixed market fields. Callers vary the name, id,
 * timeframe, figures and direction.
 */
#pragma once

// Saved strategies for the library's tests: a real strategy document behind each, on a market of the
// test's choosing.
#include <optional>
#include <string>

#include "backtesting/strategy/model/Condition.h"
#include "backtesting/strategy/model/Strategy.h"
#include "backtesting/strategy/model/StrategyMapper.h"
#include "backtesting/strategy/starters/ConditionTemplate.h"
#include "client_core/account/SavedStrategy.h"

namespace tavlin::testing {

// RSI(14) crossing above the level to enter, the close crossing below SMA(50) to leave.
inline Strategy SampleStrategy(TradeDirection direction = TradeDirection::Long, double level = 30) {
    Strategy strategy;
    const auto rsi = ConditionTemplate::BuildSeriesRef("Relative Strength Index", 14, "Value");
    const auto close = ConditionTemplate::BuildSeriesRef("Price", 0, "Close");
    const auto sma = ConditionTemplate::BuildSeriesRef("Simple Moving Average", 50, "Value");
    ConditionGroup entry;
    // The entry compares a series with a fixed number, while the exit below compares two series,
    // so the document covers both kinds of target.
    entry.Conditions.push_back(Condition::Compare(rsi, ConditionOperator::CrossesAbove, level));
    ConditionGroup exit;
    exit.Logic = ConditionLogic::Or;
    exit.Conditions.push_back(std::make_shared<Condition>(close, ConditionOperator::CrossesBelow, sma));
    StrategyMapper::AddGroups(strategy.Entry, {entry});
    StrategyMapper::AddGroups(strategy.Exit, {exit});
    strategy.Direction = direction;
    return strategy;
}

inline SavedStrategy Saved(std::string name, std::string id, const char* timeframe = "1h",
                           std::optional<double> ret = std::nullopt, std::optional<int> strength = std::nullopt,
                           TradeDirection direction = TradeDirection::Long) {
    SavedStrategy s;
    s.Name = std::move(name);
    s.Id = std::move(id);
    // Only the direction is passed on, so a saved record has the level 30. A test that needs a
    // differing document calls SampleStrategy with another level.
    s.StrategyJson = Strategy::WriteStrategyJson(SampleStrategy(direction));
    s.TickerId = 1;
    s.Symbol = "BTCUSDT";
    s.Exchange = TavlinExchange::Binance;
    s.Market = TavlinMarket::Spot;
    s.Timeframe = TavlinTimeframe::Parse(timeframe);
    s.Return = ret;
    // An absent strength leaves the field as SavedStrategy initialises it, whereas an absent
    // return is assigned as empty.
    if (strength) s.Strength = *strength;
    return s;
}

}  // namespace tavlin::testing
