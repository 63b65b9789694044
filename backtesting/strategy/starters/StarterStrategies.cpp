/*
 * Builds the ready-made example strategies once and hands out the same list on each call. Build
 * creates the series references, combines them into conditions and passes these to Make, which
 * wraps them in one entry group and one exit group and then applies the example's settings. Series
 * references are reused within an example and sometimes between examples, so a change to one
 * indicator here affects every strategy that uses it. Settings an example does not touch keep the
 * Strategy defaults.
 */
#include "backtesting/strategy/starters/StarterStrategies.h"

#include "backtesting/strategy/model/Condition.h"
#include "backtesting/strategy/model/ConditionGroupAND.h"
#include "indicators/catalogue/Ema.h"
#include "indicators/catalogue/Macd.h"
#include "indicators/catalogue/PriceSeries.h"
#include "indicators/catalogue/Rsi.h"
#include "indicators/catalogue/SeriesRef.h"
#include "indicators/catalogue/Sma.h"
#include "indicators/catalogue/TavlinTide.h"

namespace tavlin {

namespace {

// Works for indicator classes with a public Period member. The period is set before the reference
// is created, so the reference starts from the finished indicator.
template <class TIndicator>
SeriesRefPtr Single(int period) {
    auto indicator = std::make_shared<TIndicator>();
    indicator->Period = period;
    return SeriesRef::Create(indicator);
}

using Op = ConditionOperator;

std::shared_ptr<const Condition> Versus(SeriesRefPtr source, Op op, SeriesRefPtr target) {
    return std::make_shared<Condition>(std::move(source), op, std::move(target));
}

// The settings argument is a plain function pointer, so the lambdas passed for it cannot capture
// anything.
StarterStrategy Make(std::string id, std::string name, std::string description, std::string symbol,
                     std::string timeframe, TavlinMarket market, std::shared_ptr<const Condition> entry,
                     std::vector<std::shared_ptr<const Condition>> extraEntry, std::shared_ptr<const Condition> exit,
                     void (*settings)(Strategy&)) {
    auto strategy = std::make_shared<Strategy>();
    auto entryGroup = StarterStrategies::And({std::move(entry)});
    // Extra conditions join the same AND group as the main one, so all of them must hold on the
    // same bar. A second group would instead be combined by EntryLogic.
    for (auto& condition : extraEntry) entryGroup->Add(std::move(condition));
    strategy->Entry.Groups.push_back(std::move(entryGroup));
    // With a single group per side, And and Or give the same answer, so the default side logics
    // need no change.
    strategy->Exit.Groups.push_back(StarterStrategies::And({std::move(exit)}));
    // Runs last, on a strategy that already has its groups and defaults, so it can override any of
    // them.
    settings(*strategy);
    return StarterStrategy{
        std::move(id),       std::move(name), std::move(description), std::move(symbol), std::move(timeframe),
        std::move(strategy), market};
}

std::vector<StarterStrategy> Build() {
    std::vector<StarterStrategy> all;

    // The same two references serve entry and exit. Both conditions then yield equal series keys,
    // and RequiredSeries lists each average once.
    const SeriesRefPtr sma50 = Single<Sma>(50);
    const SeriesRefPtr sma200 = Single<Sma>(200);
    all.push_back(Make("example-golden-cross", "Golden Cross",
                       "Trend-following classic: buy when the 50-day average crosses above the 200-day, sell on the "
                       "reverse cross. Catches big trends late but rides them; gets chopped up in sideways markets.",
                       "ETHUSD", "1d", TavlinMarket::Spot, Versus(sma50, Op::CrossesAbove, sma200), {},
                       Versus(sma50, Op::CrossesBelow, sma200), [](Strategy& s) { s.StopLossPct = 0.1; }));

    const SeriesRefPtr rsi14 = Single<Rsi>(14);
    // Both conditions are upward crosses of the same series. A move from 28 to 31 enters, and a
    // later move from 68 to 71 exits.
    all.push_back(Make("example-rsi-mean-reversion", "RSI Mean Reversion",
                       "Buy the dip: enter when RSI(14) climbs back above 30 after being oversold, exit when it "
                       "reaches 70. Works when price swings in a range; can buy too early in a strong downtrend "
                       "\u2014 hence the stop-loss.",
                       "SOLUSD", "4h", TavlinMarket::Spot, Condition::Compare(rsi14, Op::CrossesAbove, 30), {},
                       Condition::Compare(rsi14, Op::CrossesAbove, 70), [](Strategy& s) { s.StopLossPct = 0.05; }));

    // Both lines are taken from one Macd object with its default parameters, so they belong to the
    // same calculation.
    const auto macd = std::make_shared<Macd>();
    const SeriesRefPtr macdLine = SeriesRef::FindComponent(macd, "MACDLine");
    const SeriesRefPtr signalLine = SeriesRef::FindComponent(macd, "SignalLine");
    all.push_back(Make("example-macd-crossover", "MACD Crossover",
                       "Momentum: buy when the MACD line crosses above its signal line, sell when it crosses back "
                       "below. Simple and responsive; gives false signals when momentum is flat.",
                       "XRPUSD", "1d", TavlinMarket::Spot, Versus(macdLine, Op::CrossesAbove, signalLine), {},
                       Versus(macdLine, Op::CrossesBelow, signalLine), [](Strategy& s) { s.StopLossPct = 0.08; }));

    const SeriesRefPtr ema200 = Single<Ema>(200);
    // The filter and the dip must hold together. With close 105, EMA 100 and RSI 38 it enters;
    // with RSI 45, or with the EMA at 110, it does not. These are level tests, so no cross is
    // needed on the entry bar.
    all.push_back(Make("example-trend-pullback", "Trend + Pullback",
                       "Two conditions together: only buy dips (RSI(14) below 40) while price is above its "
                       "200-period EMA, i.e. in an uptrend. Exit on strength (RSI above 65) or at the take-profit. "
                       "Shows how a filter cuts bad entries.",
                       "DOGEUSD", "4h", TavlinMarket::Spot, Versus(PriceSeries::CloseRef(), Op::GreaterThan, ema200),
                       {Condition::Compare(rsi14, Op::LessThan, 40)}, Condition::Compare(rsi14, Op::GreaterThan, 65),
                       [](Strategy& s) {
                           // As fractions these are a 6 % stop and a 12 % target, so the target is
                           // twice as far as the stop.
                           s.StopLossPct = 0.06;
                           s.TakeProfitPct = 0.12;
                       }));

    // The buy and sell dots are two components of one indicator object. Each is an event, so the
    // conditions use Fires and need no target value.
    const auto tide = std::make_shared<TavlinTide>();
    all.push_back(Make("example-tavlin-tide", "Tavlin Tide",
                       "Uses Tavlin's own indicator: buy on a Tavlin Tide buy dot, sell on a sell dot. The dots mark "
                       "momentum turning at extremes \u2014 test it on different coins and timeframes to see where "
                       "it fits.",
                       "BTCUSD", "1d", TavlinMarket::Spot,
                       Condition::Fires(SeriesRef::FindComponent(tide, "BuySignal")), {},
                       Condition::Fires(SeriesRef::FindComponent(tide, "SellSignal")), [](Strategy& s) {
                           s.StopLossPct = 0.08;
                           s.TakeProfitPct = 0.2;
                       }));

    // Mirrors a long trend rule: the downward cross opens the position and the upward cross closes
    // it. It reuses ema200 from the pullback example.
    all.push_back(Make("example-trend-breakdown-short", "Trend Breakdown (Short)",
                       "A short on perpetual futures \u2014 it profits when price falls. Opens when price closes "
                       "below its 200-day EMA (the long-term trend turning down) and covers when it closes back "
                       "above. Includes a typical funding cost, which shorts can pay or receive. Only futures can "
                       "short like this.",
                       "BTCUSD", "1d", TavlinMarket::Futures, Versus(PriceSeries::CloseRef(), Op::CrossesBelow, ema200),
                       {}, Versus(PriceSeries::CloseRef(), Op::CrossesAbove, ema200), [](Strategy& s) {
                           // The default direction is Long, so without this line the downward
                           // cross would open a long position.
                           s.Direction = TradeDirection::Short;
                           s.StopLossPct = 0.08;
                           // 0.0001 is 0.01 % per interval. With 8-hour intervals there are three
                           // a day, or 0.03 % a day.
                           s.FundingRatePerInterval = 0.0001;
                           s.FundingIntervalHours = 8;
                       }));
    return all;
}

}  // namespace

// The list is built on the first call and lives until the program ends, so returned references
// stay valid.
const std::vector<StarterStrategy>& StarterStrategies::All() {
    static const std::vector<StarterStrategy> all = Build();
    return all;
}

// Elements of an initializer_list are const, so the pointers are copied into the group and the
// conditions themselves are shared. The group is returned non-const, which lets Make add more
// conditions to it.
std::shared_ptr<ConditionGroupAND> StarterStrategies::And(
    std::initializer_list<std::shared_ptr<const Condition>> conditions) {
    auto group = std::make_shared<ConditionGroupAND>();
    for (const auto& condition : conditions) group->Add(condition);
    return group;
}

}  // namespace tavlin
