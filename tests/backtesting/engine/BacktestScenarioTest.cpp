/*
 * Runs the whole backtest engine over short handmade candle series and compares each trade, the
 * final equity and sometimes one marked equity with figures worked out by hand. Each table entry
 * holds the bars, a function that adjusts a base strategy, and the expected outcome. One
 * parameterised test turns the bars into candles, runs the strategy and checks the result. Signals
 * travel inside the bars, so a scenario decides exactly when an entry or exit is requested, and a
 * condition fills at the open of the following bar. The expected values are written as formulas,
 * so that fees, slippage and funding can be followed term by term.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cctype>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "backtesting/engine/run/Backtest.h"

namespace tavlin {
namespace {

using testing::Enter;
using testing::Leave;

// The signal is 0 unless a scenario passes Enter or Leave as the fifth value. It belongs to the
// bar's close, so the earliest fill is on the next bar.
struct Bar {
    double open, high, low, close;
    double signal = 0;
};

// Bars are indices into the scenario's list and are turned into times by the test. Funding is
// positive when the position paid it and negative when it received it; pnl is net of both fees and
// funding. The two flags come last so that most entries can leave them out.
struct ExpectedTrade {
    int entryBar;
    double entryPrice;
    int exitBar;
    double exitPrice;
    ExitReason reason;
    double entryFee;
    double exitFee;
    double funding;
    double pnl;
    bool stopAssumed = false;
    bool entryCandle = false;
};

// The entries are filled by position, so the order of the fields matters, and those with defaults
// must stay at the end. configure is a plain function pointer, which means that its lambdas cannot
// capture anything.
struct Scenario {
    const char* name;
    void (*configure)(Strategy&);
    std::vector<Bar> bars;
    std::vector<ExpectedTrade> trades;
    double finalEquity;
    // The equity marked at one bar's close, or -1 to skip.
    int markBar = -1;
    double markEquity = 0;
    // Kept as a function and called in the test body, so building the table does not need a
    // timeframe object yet. The month scenario overrides it and therefore has to spell out the
    // mark defaults first. Its one held bar pays 90 funding intervals: 0.0001 × 10000 × 90 = 90.
    const TavlinTimeframe& (*timeframe)() = &TavlinTimeframe::OneHour;
};

// Names the scenario in test listings instead of dumping its bytes.
void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

// Rising prices: an entry signal at bar 3 fills at bar 4's open (104), an exit signal at bar 7 leaves at
// bar 8's open (110).
const std::vector<Bar> Trend = {
    {100, 101, 99, 100},  {100, 102, 99, 101},  {101, 103, 100, 102}, {102, 104, 101, 103, Enter},
    {104, 106, 103, 105}, {105, 107, 104, 106}, {106, 108, 105, 107}, {107, 109, 106, 108, Leave},
    {110, 111, 108, 109}, {109, 110, 107, 108},
};

// Entered at bar 1's open at 100 (qty 99.9 after a fee of 10); bar 2 decides.
std::vector<Bar> LevelBars(Bar decisive) {
    // Bar 0 signals the entry, and bar 1 stays between 99 and 101, clear of stops 5 % and targets
    // 10 % away on either side. The last bar gives the run a candle after the exit.
    return {{100, 100, 100, 100, Enter}, {100, 101, 99, 100.5}, decisive, {105, 106, 104, 105}};
}

// Quantities are the allocation less the entry fee, divided by the fill price. The fee is taken on
// the whole allocation: 0.001 of 10000 is 10, leaving 9990 to buy at 104 plus slippage. With half
// the cash it is 5000 - 5 = 4995, and a maker fee of 0.002 leaves 9980.
const double QtyTrendCosts = 9990 / (104 * 1.0005);
const double QtyShortHalf = 4995.0 / 104;
const double QtyLimit = 9980.0 / 97;
const double QtyStop = 9990.0 / 105;
const double QtyStopLimit = 9990.0 / 102;
const double QtyShortStop = 9990.0 / 98;
const double QtyShortLimit = 9980.0 / 102;
const double QtyInside = 9990.0 / 101;
// With an entry at 101 these come to about 96 and 103. They use the same fractions that the
// scenarios set as stop and target percentages.
const double StopInside = 101 * (1 - 5.0 / 101);
const double TargetInside = 101 * (1 + 2.0 / 101);

// Has to stay below Trend and the quantities, because objects in one file are initialised in order
// of definition and the entries copy those values. The first entry is the base case: 10000 / 104
// units gain 6 each, and at bar 4's close of 105 they are worth 10000 / 104 × 105. In the last one
// the second trade invests 10200, so profits are reinvested, and the entry signalled at bar 2
// fills at bar 3, after the first trade has left at bar 2's open.
const Scenario Scenarios[] = {
    {"market long without costs", [](Strategy&) {}, Trend,
     {{4, 104, 8, 110, ExitReason::Condition, 0, 0, 0, 10000.0 / 104 * 6}}, 10000 + 10000.0 / 104 * 6, 4,
     10000.0 / 104 * 105},
    {"market long with taker fee and slippage",
     [](Strategy& s) {
         // The entry fee of 10 reduces what is invested, while the exit fee is charged on the
         // value sold at the slipped price of 110 × 0.9995.
         s.TakerFeeRate = 0.001;
         s.MakerFeeRate = 0.5;  // never charged for market orders and condition exits
         s.SlippageRate = 0.0005;
     },
     Trend,
     {{4, 104 * 1.0005, 8, 110 * 0.9995, ExitReason::Condition, 10, 0.001 * QtyTrendCosts * 110 * 0.9995, 0,
       QtyTrendCosts * (110 * 0.9995 - 104 * 1.0005) - 10 - 0.001 * QtyTrendCosts * 110 * 0.9995}},
     10000 + QtyTrendCosts * (110 * 0.9995 - 104 * 1.0005) - 10 - 0.001 * QtyTrendCosts * 110 * 0.9995},
    {"short with half the cash keeps all but the fee in cash",
     [](Strategy& s) {
         // Selling 4995 / 104, about 48.03 units, leaves 9995 in cash after the fee of 5. At bar
         // 4's close of 105 each unit is down by 1, so the mark is about 9946.97.
         s.Direction = TradeDirection::Short;
         s.PositionSizePct = 0.5;
         s.TakerFeeRate = 0.001;
     },
     Trend,
     {{4, 104, 8, 110, ExitReason::Condition, 5, 0.001 * QtyShortHalf * 110, 0,
       QtyShortHalf * (104 - 110) - 5 - 0.001 * QtyShortHalf * 110}},
     10000 + QtyShortHalf * (104 - 110) - 5 - 0.001 * QtyShortHalf * 110, 4, 9995 + (104 - 105) * QtyShortHalf},
    {"short slippage sells lower and buys back higher",
     [](Strategy& s) {
         // Slippage works against the position on both sides: the sale fills at 103.896 and the
         // purchase at 110.11, a loss of 6.214 a unit instead of 6.
         s.Direction = TradeDirection::Short;
         s.SlippageRate = 0.001;
     },
     Trend,
     {{4, 104 * 0.999, 8, 110 * 1.001, ExitReason::Condition, 0, 0, 0, 10000 / (104 * 0.999) * (104 * 0.999 - 110 * 1.001)}},
     10000 + 10000 / (104 * 0.999) * (104 * 0.999 - 110 * 1.001)},
    {"limit order waits, fills at a better open with the maker fee",
     [](Strategy& s) {
         // The limit is 98, 2 % below the signal close. Bar 1 falls only to 98.5; bar 2 opens at
         // 97, so the order fills there and not at its limit. The entry pays the maker fee of 20,
         // while the condition exit at 99 pays the taker rate.
         s.EntryOrderType = OrderType::Limit;
         s.EntryOffsetPct = 0.02;
         s.EntryTimeoutBars = 3;
         s.MakerFeeRate = 0.002;
         s.TakerFeeRate = 0.001;
     },
     {{100, 101, 99, 100, Enter}, {100, 101, 98.5, 99.5}, {97, 99, 96.5, 98}, {98, 99, 97, 98.5, Leave},
      {99, 100, 98, 99.5}, {99.5, 100, 99, 99.8}},
     {{2, 97, 4, 99, ExitReason::Condition, 20, 0.001 * QtyLimit * 99, 0, QtyLimit * 2 - 20 - 0.001 * QtyLimit * 99}},
     10000 + QtyLimit * 2 - 20 - 0.001 * QtyLimit * 99},
    {"limit order expires after its timeout",
     [](Strategy& s) {
         // Bars 1 and 2 are the two chances, and their lows of 98.5 and 98.2 miss the limit of 98.
         // Bar 3 opens at 97 and would fill, but the order is gone by then.
         s.EntryOrderType = OrderType::Limit;
         s.EntryOffsetPct = 0.02;
         s.EntryTimeoutBars = 2;
     },
     {{100, 101, 99, 100, Enter}, {100, 101, 98.5, 99.5}, {99, 100, 98.2, 99}, {97, 98, 96, 97}, {97, 98, 96, 97}},
     {},
     10000},
    {"a timeout of 0 tests the order on one candle",
     [](Strategy& s) {
         // Bar 1 is still tested and misses 98 with its low of 98.5. Bar 2 would fill at 97, which
         // shows that a timeout of 0 means neither no test nor an endless wait.
         s.EntryOrderType = OrderType::Limit;
         s.EntryOffsetPct = 0.02;
         s.EntryTimeoutBars = 0;
     },
     {{100, 101, 99, 100, Enter}, {100, 101, 98.5, 99.5}, {97, 98, 96, 97}, {97, 98, 96, 97}},
     {},
     10000},
    {"stop entry gapped over fills at the open",
     [](Strategy& s) {
         // The trigger is 102, but the bar opens at 105 and the price in between was not on offer.
         // Stop entries pay the taker fee; the absurd maker rate would show up at once if it were
         // used.
         s.EntryOrderType = OrderType::Stop;
         s.EntryOffsetPct = 0.02;
         s.TakerFeeRate = 0.001;
         s.MakerFeeRate = 0.5;
     },
     {{100, 100.5, 99.5, 100, Enter}, {105, 106, 104, 105.5}, {105.5, 107, 105, 106, Leave}, {107, 108, 106, 107.5}},
     {{1, 105, 3, 107, ExitReason::Condition, 10, 0.001 * QtyStop * 107, 0, QtyStop * 2 - 10 - 0.001 * QtyStop * 107}},
     10000 + QtyStop * 2 - 10 - 0.001 * QtyStop * 107},
    {"stop entry expires after its timeout",
     [](Strategy& s) {
         // Bar 1 reaches only 101, below the trigger of 102. Bar 2 opens at 103 and would trigger,
         // but comes one bar too late.
         s.EntryOrderType = OrderType::Stop;
         s.EntryOffsetPct = 0.02;
         s.EntryTimeoutBars = 1;
     },
     {{100, 100.5, 99.5, 100, Enter}, {100, 101, 99, 100.5}, {103, 105, 102, 104}, {104, 105, 103, 104}},
     {},
     10000},
    {"short stop entry sells at its trigger inside the bar",
     [](Strategy& s) {
         // For a short the offset points down, so the trigger is 98. The bar opens above it at 99
         // and trades through to 97, which gives a fill at the trigger itself.
         s.Direction = TradeDirection::Short;
         s.EntryOrderType = OrderType::Stop;
         s.EntryOffsetPct = 0.02;
         s.TakerFeeRate = 0.001;
         s.MakerFeeRate = 0.5;
     },
     {{100, 100.5, 99.5, 100, Enter}, {99, 99.5, 97, 97.5}, {97.5, 98, 96, 96.5, Leave}, {96, 96.5, 95, 95.5}},
     {{1, 98, 3, 96, ExitReason::Condition, 10, 0.001 * QtyShortStop * 96, 0,
       QtyShortStop * 2 - 10 - 0.001 * QtyShortStop * 96}},
     10000 + QtyShortStop * 2 - 10 - 0.001 * QtyShortStop * 96},
    {"short limit entry sells at its trigger above the open with the maker fee",
     [](Strategy& s) {
         // A short limit lies above the signal close, here at 102. The bar opens at 101 and rises
         // to 102.5, so the fill is at the limit, with a maker fee of 20 on entry and the taker
         // rate on exit.
         s.Direction = TradeDirection::Short;
         s.EntryOrderType = OrderType::Limit;
         s.EntryOffsetPct = 0.02;
         s.MakerFeeRate = 0.002;
         s.TakerFeeRate = 0.001;
     },
     {{100, 100.5, 99.5, 100, Enter}, {101, 102.5, 100.5, 101.5}, {101.5, 102, 100, 100.5, Leave}, {100, 100.5, 99, 99.5}},
     {{1, 102, 3, 100, ExitReason::Condition, 20, 0.001 * QtyShortLimit * 100, 0,
       QtyShortLimit * 2 - 20 - 0.001 * QtyShortLimit * 100}},
     10000 + QtyShortLimit * 2 - 20 - 0.001 * QtyShortLimit * 100},
    {"stop-limit entry skips an open above its limit and fills at its trigger later",
     [](Strategy& s) {
         // The trigger is 102 and the limit lies near 103. Bar 1 trades between 104 and 106,
         // beyond the limit, so the order stays pending. Bar 2 opens at 101 and rises through 102,
         // where it fills at the taker rate.
         s.EntryOrderType = OrderType::StopLimit;
         s.EntryOffsetPct = 0.02;
         s.EntryLimitOffsetPct = 0.01;
         s.TakerFeeRate = 0.001;
         s.MakerFeeRate = 0.5;
     },
     {{100, 100.5, 99.5, 100, Enter}, {105, 106, 104, 105.5}, {101, 103, 100.5, 102.5}, {102.5, 104, 102, 103.5, Leave},
      {104, 105, 103, 104.5}},
     {{2, 102, 4, 104, ExitReason::Condition, 10, 0.001 * QtyStopLimit * 104, 0,
       QtyStopLimit * 2 - 10 - 0.001 * QtyStopLimit * 104}},
     10000 + QtyStopLimit * 2 - 10 - 0.001 * QtyStopLimit * 104},
    {"stop and target in one candle: the stop is assumed",
     [](Strategy& s) {
         // The candle spans 94 to 111 and so contains both the stop at 95 and the target at 110.
         // Candles do not tell which came first, so the worse outcome is booked and the trade is
         // flagged as assumed.
         s.StopLossPct = 0.05;
         s.TakeProfitPct = 0.1;
         s.TakerFeeRate = 0.001;
         s.MakerFeeRate = 0.0005;
     },
     LevelBars({100, 111, 94, 105}),
     {{1, 100, 2, 95, ExitReason::StopLoss, 10, 0.001 * 99.9 * 95, 0, 99.9 * -5 - 10 - 0.001 * 99.9 * 95, true}},
     10000 + 99.9 * -5 - 10 - 0.001 * 99.9 * 95},
    {"target exit pays the maker fee",
     [](Strategy& s) {
         // The low of 99 stays above the stop, so only the target at 110 is reached. It fills at
         // 110 and not at the high of 112, and pays the maker rate like a resting limit order.
         s.StopLossPct = 0.05;
         s.TakeProfitPct = 0.1;
         s.TakerFeeRate = 0.001;
         s.MakerFeeRate = 0.0005;
     },
     LevelBars({100, 112, 99, 111}),
     {{1, 100, 2, 110, ExitReason::TakeProfit, 10, 0.0005 * 99.9 * 110, 0, 99.9 * 10 - 10 - 0.0005 * 99.9 * 110}},
     10000 + 99.9 * 10 - 10 - 0.0005 * 99.9 * 110},
    {"a gap through the stop exits at the open",
     [](Strategy& s) {
         // The open of 93 is already below the stop at 95, so the loss is 7 a unit instead of 5.
         // The gap settles the order of events, and the stop is not marked as assumed.
         s.StopLossPct = 0.05;
         s.TakeProfitPct = 0.1;
         s.TakerFeeRate = 0.001;
     },
     LevelBars({93, 96, 90, 94}),
     {{1, 100, 2, 93, ExitReason::StopLoss, 10, 0.001 * 99.9 * 93, 0, 99.9 * -7 - 10 - 0.001 * 99.9 * 93}},
     10000 + 99.9 * -7 - 10 - 0.001 * 99.9 * 93},
    {"stop exit slips against a long",
     [](Strategy& s) {
         s.StopLossPct = 0.05;
         s.SlippageRate = 0.001;
     },
     LevelBars({100, 101, 94, 96}),
     // Entry 100.1; the stop sits 5 % below it and the fill slips 0.1 % lower.
     {{1, 100.1, 2, 100.1 * 0.95 * 0.999, ExitReason::StopLoss, 0, 0, 0,
       10000 / 100.1 * (100.1 * 0.95 * 0.999 - 100.1)}},
     10000 + 10000 / 100.1 * (100.1 * 0.95 * 0.999 - 100.1)},
    {"short target below the entry",
     [](Strategy& s) {
         // For a short the levels swap sides: target at 90, stop at 105. The range of 89 to 104
         // reaches only the target.
         s.Direction = TradeDirection::Short;
         s.StopLossPct = 0.05;
         s.TakeProfitPct = 0.1;
         s.TakerFeeRate = 0.001;
         s.MakerFeeRate = 0.0005;
     },
     LevelBars({100, 104, 89, 92}),
     {{1, 100, 2, 90, ExitReason::TakeProfit, 10, 0.0005 * 99.9 * 90, 0, 99.9 * 10 - 10 - 0.0005 * 99.9 * 90}},
     10000 + 99.9 * 10 - 10 - 0.0005 * 99.9 * 90},
    {"short stop gapped over exits at the open",
     [](Strategy& s) {
         // The stop is at 105 and the bar opens at 106, so 100 units lose 6 each.
         s.Direction = TradeDirection::Short;
         s.StopLossPct = 0.05;
     },
     LevelBars({106, 107, 99, 100}),
     {{1, 100, 2, 106, ExitReason::StopLoss, 0, 0, 0, 100 * -6.0}},
     10000 - 600},
    {"entry inside the bar and the stop in its range: stop assumed in the entry candle",
     [](Strategy& s) {
         // No offset is set, so the limit is the signal close of 101. The bar opens at 103, fills
         // on the way down, and its low of 96 touches the stop, so entry and exit fall on the same
         // bar and both flags are set.
         s.EntryOrderType = OrderType::Limit;
         s.StopLossPct = 5.0 / 101;
         s.TakerFeeRate = 0.001;
         s.MakerFeeRate = 0.001;
     },
     {{101, 101.5, 100.5, 101, Enter}, {103, 104, 96, 102}, {102, 103, 101, 102.5}},
     {{1, 101, 1, StopInside, ExitReason::StopLoss, 10, 0.001 * QtyInside * StopInside, 0,
       QtyInside * (StopInside - 101) - 10 - 0.001 * QtyInside * StopInside, true, true}},
     10000 + QtyInside * (StopInside - 101) - 10 - 0.001 * QtyInside * StopInside},
    {"entry inside the bar: a high at the target without the close proves nothing",
     [](Strategy& s) {
         // The bar opens at the target price of 103 and fills at 101 later, so its high of 104 may
         // have come before the entry. With a close of 102 nothing shows that the target was
         // reached afterwards, and the exit waits for bar 2. The stop near 90 is out of reach.
         s.EntryOrderType = OrderType::Limit;
         s.StopLossPct = 11.0 / 101;
         s.TakeProfitPct = 2.0 / 101;
     },
     {{101, 101.5, 100.5, 101, Enter}, {103, 104, 96, 102}, {102, 103.2, 101, 103}},
     {{1, 101, 2, TargetInside, ExitReason::TakeProfit, 0, 0, 0, 10000.0 / 101 * (TargetInside - 101)}},
     10000 + 10000.0 / 101 * (TargetInside - 101)},
    {"entry inside the bar: a close beyond the target exits in the entry candle",
     [](Strategy& s) {
         // Only the close differs from the scenario before. At 103.5 it lies above the target, so
         // the price must have risen through 103 after the entry at 101, and the exit belongs to
         // the entry candle.
         s.EntryOrderType = OrderType::Limit;
         s.StopLossPct = 11.0 / 101;
         s.TakeProfitPct = 2.0 / 101;
     },
     {{101, 101.5, 100.5, 101, Enter}, {103, 104, 96, 103.5}, {102, 103.2, 101, 103}},
     {{1, 101, 1, TargetInside, ExitReason::TakeProfit, 0, 0, 0, 10000.0 / 101 * (TargetInside - 101), false, true}},
     10000 + 10000.0 / 101 * (TargetInside - 101)},
    {"funding costs a long every bar it is held at the close",
     [](Strategy& s) { s.FundingRatePerInterval = 0.0001; },
     {{100, 100, 100, 100, Enter}, {100, 101, 99, 100}, {101, 103, 100, 102}, {103, 105, 102, 104, Leave},
      {105, 106, 104, 105}},
     {{1, 100, 4, 105, ExitReason::Condition, 0, 0, 0.0000125 * 100 * (100 + 102 + 104),
       500 - 0.0000125 * 100 * (100 + 102 + 104)}},
     10000 + 500 - 0.0000125 * 100 * (100 + 102 + 104)},
    {"funding pays a short",
     [](Strategy& s) {
         // The rate covers eight hours, so an hourly bar carries 0.0001 / 8 = 0.0000125 of the
         // position's value at its close. The closes of bars 1 to 3 count, while bar 4 does not
         // because the exit is at its open. That gives 0.0000125 × 100 × 306 = 0.3825, received by
         // the short and so negative as funding paid.
         s.FundingRatePerInterval = 0.0001;
         s.Direction = TradeDirection::Short;
     },
     {{100, 100, 100, 100, Enter}, {100, 101, 99, 100}, {101, 103, 100, 102}, {103, 105, 102, 104, Leave},
      {105, 106, 104, 105}},
     {{1, 100, 4, 105, ExitReason::Condition, 0, 0, -0.0000125 * 100 * (100 + 102 + 104),
       -500 + 0.0000125 * 100 * (100 + 102 + 104)}},
     10000 - 500 + 0.0000125 * 100 * (100 + 102 + 104)},
    {"a negative funding rate pays a long",
     [](Strategy& s) { s.FundingRatePerInterval = -0.0001; },
     {{100, 100, 100, 100, Enter}, {100, 101, 99, 100, Leave}, {100, 101, 99, 100}},
     {{1, 100, 2, 100, ExitReason::Condition, 0, 0, -0.0000125 * 100 * 100, 0.0000125 * 100 * 100}},
     10000 + 0.0000125 * 100 * 100},
    {"a month counts as 720 hours of funding",
     [](Strategy& s) { s.FundingRatePerInterval = 0.0001; },
     {{100, 100, 100, 100, Enter}, {100, 101, 99, 100, Leave}, {100, 101, 99, 100}},
     {{1, 100, 2, 100, ExitReason::Condition, 0, 0, 0.0001 * 100 * 100 * 90, -0.0001 * 100 * 100 * 90}},
     10000 - 0.0001 * 100 * 100 * 90, -1, 0, &TavlinTimeframe::OneMonth},
    {"no money, no position: a fee rate of 1 eats the allocation",
     [](Strategy& s) { s.TakerFeeRate = 1; },
     Trend,
     {},
     10000},
    {"an exit signal and a new entry: positions never overlap",
     [](Strategy&) {},
     {{100, 100, 100, 100, Enter}, {100, 101, 99, 101, Leave}, {102, 102, 100, 101, Enter}, {100, 104, 99, 103},
      {104, 105, 103, 104, Leave}, {106, 106, 105, 105}},
     {{1, 100, 2, 102, ExitReason::Condition, 0, 0, 0, 200},
      {3, 100, 5, 106, ExitReason::Condition, 0, 0, 0, 10200.0 / 100 * 6}},
     10200 + 10200.0 / 100 * 6},
};

// Holds no state; it only ties the test to the scenario type.
class BacktestScenarioTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(BacktestScenarioTest, TradesAndFinalEquity) {
    const Scenario& scenario = GetParam();
    const TavlinTimeframe& timeframe = scenario.timeframe();
    std::vector<CandleDto> candles;
    for (std::size_t i = 0; i < scenario.bars.size(); ++i) {
        const Bar& bar = scenario.bars[i];
        candles.push_back(
            testing::MakeBar(static_cast<int>(i), bar.open, bar.high, bar.low, bar.close, bar.signal, timeframe));
    }
    // The scenario changes only the settings it is about; everything else comes from the shared
    // signal strategy.
    Strategy strategy = testing::SignalStrategy();
    scenario.configure(strategy);

    const BacktestResult result = Backtest(candles).Run(strategy);

    // Stops the test on a mismatch, since the loop below indexes both lists with the same k.
    ASSERT_EQ(result.Trades().size(), scenario.trades.size());
    for (std::size_t k = 0; k < scenario.trades.size(); ++k) {
        const ExpectedTrade& expected = scenario.trades[k];
        const Trade& trade = result.Trades()[k];
        // Adds the trade to the message of each failed check inside the loop, which would
        // otherwise not say which trade it concerns.
        SCOPED_TRACE("trade " + std::to_string(k) + ": " + trade.ToString());
        EXPECT_EQ(trade.EntryTime, testing::BarTime(expected.entryBar, timeframe));
        EXPECT_EQ(trade.ExitTime, testing::BarTime(expected.exitBar, timeframe));
        EXPECT_NEAR(trade.EntryPrice, expected.entryPrice, 1e-9);
        EXPECT_NEAR(trade.ExitPrice, expected.exitPrice, 1e-9);
        EXPECT_EQ(trade.ExitReason, expected.reason);
        // Compared with the strategy because the expected trade has no direction of its own.
        EXPECT_EQ(trade.Direction, strategy.Direction);
        EXPECT_NEAR(trade.EntryFee, expected.entryFee, 1e-9);
        EXPECT_NEAR(trade.ExitFee, expected.exitFee, 1e-9);
        EXPECT_NEAR(trade.FundingPaid, expected.funding, 1e-9);
        // Amounts of money get a wider tolerance than prices and fees, as they combine several
        // rounded terms.
        EXPECT_NEAR(trade.PnL(), expected.pnl, 1e-7);
        EXPECT_EQ(trade.StopAssumed, expected.stopAssumed);
        EXPECT_EQ(trade.EntryCandle, expected.entryCandle);
        EXPECT_FALSE(trade.CheckedInside.has_value());
    }
    // Every scenario has to end without a position, so a new one needs a bar after its last exit
    // signal for the exit to fill.
    EXPECT_FALSE(result.OpenPosition().has_value());
    // One equity point per candle is what allows markBar to be used as an index below.
    ASSERT_EQ(result.EquityCurve().size(), candles.size());
    EXPECT_NEAR(result.FinalEquity(), scenario.finalEquity, 1e-7);
    if (scenario.markBar >= 0) {
        EXPECT_NEAR(result.EquityCurve()[static_cast<std::size_t>(scenario.markBar)].Equity, scenario.markEquity, 1e-7);
    }
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them to be
// unique. Scenario names must therefore still differ once their other characters have become
// underscores.
INSTANTIATE_TEST_SUITE_P(Scenarios, BacktestScenarioTest, ::testing::ValuesIn(Scenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c) {
                                 // The cast matters because isalnum is undefined for negative
                                 // values, which a plain char can hold.
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             }
                             return name;
                         });

}  // namespace
}  // namespace tavlin
