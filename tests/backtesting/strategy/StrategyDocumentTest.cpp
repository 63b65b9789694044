/*
 * Pins how a strategy and a single condition are written to and read from JSON. Writing is
 * compared as exact text; reading is checked for the fallbacks it applies and for what it refuses,
 * by exception type and in places by message. Small helpers wrap a fragment in an otherwise
 * minimal document, so each case shows just the part under test. Taken together the tests separate
 * three situations: a member that is absent, one that is null, and one of the wrong kind.
 */
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "backtesting/strategy/document/StrategyFormatException.h"
#include "backtesting/strategy/model/Condition.h"
#include "backtesting/strategy/model/ConditionGroupAND.h"
#include "backtesting/strategy/model/ConditionGroupOR.h"
#include "backtesting/strategy/model/Strategy.h"
#include "core/errors/Errors.h"
#include "indicators/catalogue/PriceSeries.h"
#include "indicators/catalogue/SeriesRef.h"
#include "tavlin_testing/ErrorMessage.h"

namespace tavlin {
namespace {

// Exact expected text, including member order, two-space indentation and no newline at the end.
// Unset optional settings are written as null, not left out. A new setting or a changed default
// must be entered here too, and both tests that use this text will fail until it is.
constexpr const char* DefaultDocument = R"({
  "formatVersion": 3,
  "settings": {
    "initialCapital": 10000,
    "commissionRate": 0.001,
    "makerFeeRate": 0.001,
    "takerFeeRate": 0.001,
    "positionSizePct": 1,
    "direction": "Long",
    "slippageRate": 0.0005,
    "stopLossPct": null,
    "takeProfitPct": null,
    "entryOrderType": "Market",
    "entryOffsetPct": 0,
    "entryTimeoutBars": 10,
    "entryLimitOffsetPct": 0.01,
    "fundingRatePerInterval": null,
    "fundingIntervalHours": 8
  },
  "entry": {
    "groupLogic": "And",
    "groups": []
  },
  "exit": {
    "groupLogic": "Or",
    "groups": []
  }
})";

// A document with only the given settings members and no sides.
std::string WithSettings(const std::string& members) {
    // The argument is the inside of the object: comma-separated members without braces. Both sides
    // are absent, so they take their defaults.
    return R"({"formatVersion": 3, "settings": {)" + members + "}}";
}

// A version-3 document whose entry holds one AND group with the given condition.
std::string WithCondition(const std::string& condition) {
    // The text lands inside the array, so several conditions separated by commas work as well. The
    // group names no logic, which is read as And.
    return R"({"formatVersion": 3, "entry": {"groups": [{"conditions": [)" + condition + "]}]}}";
}

// Reads the document for its failure alone and returns the message of the expected error type.
template <class TError>
std::string MessageOf(const std::string& document) {
    return testing::MessageOf<TError>([&] { Strategy::ReadStrategyJson(document); });
}

TEST(StrategyDocument, TheDefaultStrategyByteForByte) {
    EXPECT_EQ(Strategy::WriteStrategyJson(Strategy()), DefaultDocument);
}

TEST(StrategyDocument, AnEmptyObjectReadsAsTheDefaultStrategy) {
    // Even the format version may be missing. Comparing the rewritten text also shows that an
    // absent exit side keeps Or.
    const Strategy strategy = Strategy::ReadStrategyJson("{}");
    EXPECT_TRUE(strategy.Entry.Groups.empty());
    EXPECT_TRUE(strategy.Exit.Groups.empty());
    EXPECT_EQ(Strategy::WriteStrategyJson(strategy), DefaultDocument);
}

TEST(StrategyDocument, EverySettingReadsBack) {
    Strategy strategy;
    // Every value here differs from its default, so a setting lost in writing or reading comes
    // back as the default and fails its check.
    strategy.InitialCapital = 2500.5;
    strategy.TakerFeeRate = 0.0004;
    strategy.MakerFeeRate = 0.0002;
    strategy.PositionSizePct = 0.25;
    strategy.Direction = TradeDirection::Short;
    // Zero is a real value: it must not be taken for "not set" and replaced by the default of
    // 0.0005.
    strategy.SlippageRate = 0;
    strategy.StopLossPct = 0.07;
    strategy.TakeProfitPct = 0.15;
    strategy.EntryOrderType = OrderType::StopLimit;
    strategy.EntryOffsetPct = 0.003;
    strategy.EntryTimeoutBars = 3;
    strategy.EntryLimitOffsetPct = 0.02;
    strategy.FundingRatePerInterval = -0.0001;
    strategy.FundingIntervalHours = 4;
    strategy.EntryLogic = ConditionLogic::Or;
    strategy.ExitLogic = ConditionLogic::And;
    const std::string text = Strategy::WriteStrategyJson(strategy);
    const Strategy read = Strategy::ReadStrategyJson(text);
    EXPECT_EQ(read.InitialCapital, 2500.5);
    EXPECT_EQ(read.TakerFeeRate, 0.0004);
    EXPECT_EQ(read.MakerFeeRate, 0.0002);
    EXPECT_EQ(read.PositionSizePct, 0.25);
    EXPECT_EQ(read.Direction, TradeDirection::Short);
    EXPECT_EQ(read.SlippageRate, 0);
    EXPECT_EQ(read.StopLossPct, 0.07);
    EXPECT_EQ(read.TakeProfitPct, 0.15);
    EXPECT_EQ(read.EntryOrderType, OrderType::StopLimit);
    EXPECT_EQ(read.EntryOffsetPct, 0.003);
    EXPECT_EQ(read.EntryTimeoutBars, 3);
    EXPECT_EQ(read.EntryLimitOffsetPct, 0.02);
    EXPECT_EQ(read.FundingRatePerInterval, -0.0001);
    EXPECT_EQ(read.FundingIntervalHours, 4);
    EXPECT_EQ(read.EntryLogic, ConditionLogic::Or);
    EXPECT_EQ(read.ExitLogic, ConditionLogic::And);
    // A second writing must give the same text, which covers the members that have no check of
    // their own.
    EXPECT_EQ(Strategy::WriteStrategyJson(read), text);
    // The taker rate is 0.0004 and the maker rate 0.0002, so this shows which of the two the
    // combined rate follows.
    EXPECT_NE(text.find(R"("commissionRate": 0.0004,)"), std::string::npos) << "written equal to the taker rate";
}

TEST(StrategyDocument, SettingsFallBackWhereTheyMay) {
    struct Case {
        const char* members;
        double maker, taker;
        TradeDirection direction;
        OrderType orderType;
    };
    // The commission rate fills in whichever fee is absent: 0.002 alone gives both fees 0.002, and
    // a maker fee of 0.0005 beside it replaces the maker side alone. Without a commission rate,
    // the fee not given stays at 0.001. Direction and order type ignore letter case, and an
    // unknown name or null gives the default instead of an error.
    const Case cases[] = {
        {R"("commissionRate": 0.002)", 0.002, 0.002, TradeDirection::Long, OrderType::Market},
        {R"("commissionRate": 0.002, "makerFeeRate": 0.0005)", 0.0005, 0.002, TradeDirection::Long, OrderType::Market},
        {R"("takerFeeRate": 0.003)", 0.001, 0.003, TradeDirection::Long, OrderType::Market},
        {R"("direction": "short", "entryOrderType": "limit")", 0.001, 0.001, TradeDirection::Short, OrderType::Limit},
        {R"("direction": "sideways", "entryOrderType": "Iceberg")", 0.001, 0.001, TradeDirection::Long,
         OrderType::Market},
        {R"("direction": null, "entryOrderType": null)", 0.001, 0.001, TradeDirection::Long, OrderType::Market},
    };
    for (const Case& c : cases) {
        const Strategy strategy = Strategy::ReadStrategyJson(WithSettings(c.members));
        EXPECT_EQ(strategy.MakerFeeRate, c.maker) << c.members;
        EXPECT_EQ(strategy.TakerFeeRate, c.taker) << c.members;
        EXPECT_EQ(strategy.Direction, c.direction) << c.members;
        EXPECT_EQ(strategy.EntryOrderType, c.orderType) << c.members;
    }
    // Null is accepted for a setting that may be unset, and a member with an unknown name is
    // skipped whatever its value.
    const Strategy nulls =
        Strategy::ReadStrategyJson(WithSettings(R"("stopLossPct": null, "takeProfitPct": 0.1, "unknown": [1])"));
    EXPECT_EQ(nulls.StopLossPct, std::nullopt);
    EXPECT_EQ(nulls.TakeProfitPct, 0.1);
    // The exponent is fine for a floating-point setting; integer settings refuse it, as the test
    // below shows.
    EXPECT_EQ(Strategy::ReadStrategyJson(WithSettings(R"("initialCapital": 1e4)")).InitialCapital, 10000)
        << "any JSON number is a number";
}

TEST(StrategyDocument, RefusesValuesOfTheWrongKind) {
    struct Case {
        const char* name;
        std::string document;
    };
    // Integers are judged by how they are written: 10.0 and 8e0 are whole numbers but count as
    // floats, and 3000000000 exceeds the 32-bit maximum of 2147483647. Null is refused for a
    // number that cannot be unset. The last case shows that text which is not JSON ends in the
    // same error type, so a caller can catch one type for both.
    const Case cases[] = {
        {"number as a string", WithSettings(R"("initialCapital": "10000")")},
        {"optional number as a string", WithSettings(R"("stopLossPct": "0.1")")},
        {"null for a plain number", WithSettings(R"("slippageRate": null)")},
        {"integer as a float", WithSettings(R"("entryTimeoutBars": 10.0)")},
        {"integer with exponent", WithSettings(R"("fundingIntervalHours": 8e0)")},
        {"integer beyond 32 bits", WithSettings(R"("entryTimeoutBars": 3000000000)")},
        {"direction as a number", WithSettings(R"("direction": 1)")},
        {"settings as an array", R"({"settings": []})"},
        {"groups as an object", R"({"entry": {"groups": {}}})"},
        {"lookback bars as a float", WithCondition(R"({"source": {"type": "Price", "component": "Close"},
            "operator": "Fires", "lookback": {"bars": 2.5}})")},
        {"constant target as a string", WithCondition(R"({"source": {"type": "Price", "component": "Close"},
            "operator": "GreaterThan", "target": {"value": "3"}})")},
        {"malformed text", R"({"settings": {)"},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(Strategy::ReadStrategyJson(c.document), JsonFormatError) << c.name;
    }
    // Both texts are valid JSON, so this is the check on the outermost value, made with a message
    // of its own.
    EXPECT_EQ(MessageOf<JsonFormatError>("[]"), "A saved strategy must be a JSON object");
    EXPECT_EQ(MessageOf<JsonFormatError>("42"), "A saved strategy must be a JSON object");
}

TEST(StrategyDocument, RefusesUnknownOperatorsAndMissingParts) {
    // Unlike an unknown direction, an unknown operator has no fallback: guessing one would change
    // what the strategy trades on.
    EXPECT_EQ(
        MessageOf<JsonFormatError>(WithCondition(
            R"({"source": {"type": "Price", "component": "Close"}, "operator": "Above", "target": {"value": 1}})")),
        "Unknown ConditionOperator 'Above'");
    // The operator is recognised despite its lower case, and the message gives its proper
    // spelling. An absent target is reported as a format error, while the absent members below
    // raise a missing-key error.
    EXPECT_EQ(MessageOf<JsonFormatError>(
                  WithCondition(R"({"source": {"type": "Price", "component": "Close"}, "operator": "crossesabove"})")),
              "Condition with operator 'CrossesAbove' is missing a target");
    EXPECT_THROW(Strategy::ReadStrategyJson(WithCondition(R"({"operator": "Fires"})")), MissingKeyError);
    EXPECT_THROW(Strategy::ReadStrategyJson(WithCondition(R"({"source": {"type": "Price", "component": "Close"}})")),
                 MissingKeyError);
    // A target on the entry price must carry its offset.
    EXPECT_THROW(Strategy::ReadStrategyJson(WithCondition(R"({"source": {"type": "Price", "component": "Close"},
                     "operator": "LessThan", "target": {"entryPrice": true}})")),
                 MissingKeyError);
    // A lookback must state its number of bars; a mode alone does not imply one.
    EXPECT_THROW(Strategy::ReadStrategyJson(WithCondition(R"({"source": {"type": "Price", "component": "Close"},
                     "operator": "Fires", "lookback": {"mode": "All"}})")),
                 MissingKeyError);
    EXPECT_THROW(Strategy::ReadStrategyJson(WithCondition(R"({"source": {"type": "Sma", "component": "Value"},
                     "operator": "Rising"})")),
                 MissingKeyError)
        << "an indicator without its parameters";
}

TEST(StrategyDocument, SidesAndGroupsReadWithTheirFallbacks) {
    // The four entry groups try a lower-case logic, none, an unknown one and null. The first
    // becomes an OR group and the other three AND groups. The condition list itself may also be
    // absent, as in the third.
    const Strategy strategy = Strategy::ReadStrategyJson(R"({
        "entry": {"groupLogic": "OR", "groups": [{"logic": "or", "conditions": []}, {"conditions": []},
                                                 {"logic": "Xor"}, {"logic": null, "conditions": []}]},
        "exit": {"groupLogic": null, "groups": [{"logic": "Or"}]}})");
    EXPECT_EQ(strategy.EntryLogic, ConditionLogic::Or);
    EXPECT_EQ(strategy.ExitLogic, ConditionLogic::And) << "a null side logic is And, for the exit as well";
    ASSERT_EQ(strategy.Entry.Groups.size(), 4u) << "groups without conditions are kept";
    EXPECT_NE(dynamic_cast<const ConditionGroupOR*>(strategy.Entry.Groups[0].get()), nullptr);
    for (int i : {1, 2, 3}) EXPECT_NE(dynamic_cast<const ConditionGroupAND*>(strategy.Entry.Groups[i].get()), nullptr);
    ASSERT_EQ(strategy.Exit.Groups.size(), 1u);
    EXPECT_NE(dynamic_cast<const ConditionGroupOR*>(strategy.Exit.Groups[0].get()), nullptr);

    // Absent and null differ for the exit: without the member the side keeps its own default of
    // Or, while null above gave And.
    const Strategy noLogic = Strategy::ReadStrategyJson(R"({"entry": {}, "exit": {"groups": []}})");
    EXPECT_EQ(noLogic.EntryLogic, ConditionLogic::And);
    EXPECT_EQ(noLogic.ExitLogic, ConditionLogic::Or) << "an exit side without logic keeps Or";
}

TEST(StrategyDocument, ConditionsReadByTheirTargetForm) {
    // One group with six conditions, each aimed at one rule of reading; the checks below go
    // through them in this order.
    const Strategy strategy = Strategy::ReadStrategyJson(WithCondition(R"(
        {"source": {"type": "Price", "component": "High"}, "operator": "Rising", "target": {"value": 5}},
        {"source": {"type": "Price", "component": "Close"}, "operator": "GreaterThan",
         "target": {"entryPrice": false, "offsetPct": 2}},
        {"source": {"type": "Price", "component": "Close"}, "operator": "LessThan",
         "target": {"value": 3, "type": "Sma", "Period": 5, "component": "Value"}},
        {"source": {"type": "Rsi", "Period": 7, "component": "Value", "timeframe": "4h"}, "operator": "CrossesBelow",
         "target": {"type": "Sma", "Period": 5, "component": "Value"}, "lookback": {"bars": 0, "mode": "All"}},
        {"source": {"type": "Price", "component": "Close"}, "operator": "Fires",
         "lookback": {"bars": 3, "mode": "sometimes"}},
        {"source": {"type": "Price", "component": "Close"}, "operator": "Fires", "lookback": {"bars": -1, "mode": "All"}})"));
    ASSERT_EQ(strategy.Entry.Groups.size(), 1u);
    const auto& conditions = strategy.Entry.Groups[0]->Conditions();
    ASSERT_EQ(conditions.size(), 6u);

    EXPECT_EQ(conditions[0]->Operator(), ConditionOperator::Rising);
    // Compares pointers, so a price series read from JSON must be the shared reference itself and
    // not an equal copy.
    EXPECT_EQ(conditions[0]->Source(), PriceSeries::HighRef());
    EXPECT_EQ(conditions[0]->TargetValue(), std::nullopt) << "a trend ignores a given target";

    // The target says false for the entry price and is still read as one, with its offset of 2.
    EXPECT_TRUE(conditions[1]->TargetIsEntryPrice()) << "the key decides, not its value";
    EXPECT_EQ(conditions[1]->TargetOffsetPct(), 2);

    // This target holds both a constant and a complete series. The constant wins and the series is
    // dropped.
    EXPECT_EQ(conditions[2]->TargetValue(), 3.0) << "a constant is tested before a series";
    EXPECT_EQ(conditions[2]->TargetSeries(), nullptr);

    // The key leaves out the timeframe, so RSI(7) on 4h and on the chart have the same key and the
    // timeframe must be checked separately.
    EXPECT_EQ(conditions[3]->Source()->Key(), "RSI(7)");
    EXPECT_EQ(conditions[3]->Source()->Timeframe(), TavlinTimeframe::FourHours());
    ASSERT_NE(conditions[3]->TargetSeries(), nullptr);
    EXPECT_EQ(conditions[3]->TargetSeries()->Key(), "SMA(5)");
    EXPECT_EQ(conditions[3]->LookbackBars(), 0) << "zero bars drop the lookback";
    // The mode was given as All, but it goes back to Any together with the dropped window.
    EXPECT_EQ(conditions[3]->LookbackMode(), LookbackMode::Any);

    EXPECT_EQ(conditions[4]->LookbackBars(), 3);
    EXPECT_EQ(conditions[4]->LookbackMode(), LookbackMode::Any) << "an unknown mode is Any";
    // A negative number of bars is treated like zero: no error, no window, and the mode All is
    // discarded.
    EXPECT_EQ(conditions[5]->LookbackBars(), 0);
    EXPECT_EQ(conditions[5]->LookbackMode(), LookbackMode::Any);
}

TEST(StrategyDocument, TheNewerFormatIsRefusedWithItsMessage) {
    // The highest version read is 3, so 4 is refused outright with a text meant for the user.
    EXPECT_EQ(MessageOf<StrategyFormatException>(R"({"formatVersion": 4})"),
              "This strategy was saved by a newer version of Tavlin. Update Tavlin to open it.");
    // The same document also satisfies the general format error, so code that catches
    // JsonFormatError handles a newer file too.
    EXPECT_THROW(Strategy::ReadStrategyJson(R"({"formatVersion": 4})"), JsonFormatError);
    // Zero and negative versions fail on a missing key, not with the message about a newer
    // version, although an object with no version at all reads as the default strategy.
    EXPECT_THROW(Strategy::ReadStrategyJson(R"({"formatVersion": 0})"), MissingKeyError);
    EXPECT_THROW(Strategy::ReadStrategyJson(R"({"formatVersion": -5})"), MissingKeyError);
    // The version must be written as an integer: neither 2.0 nor the string "3" is converted.
    EXPECT_THROW(Strategy::ReadStrategyJson(R"({"formatVersion": 2.0})"), JsonFormatError);
    EXPECT_THROW(Strategy::ReadStrategyJson(R"({"formatVersion": "3"})"), JsonFormatError);
}

TEST(StrategyDocument, ConditionJsonOfEachTargetForm) {
    const auto rsi = SeriesRef::FromJson(json::Parse(R"({"type": "Rsi", "Period": 14, "component": "Value"})"));
    struct Case {
        std::shared_ptr<const Condition> condition;
        const char* expected;
    };
    // Several conditions carry more than one target to show which is written. The entry price
    // comes before a series (second case), and a series before a constant (third). Falling takes
    // no target, so its constant 4 is left out, and the last case has none to write. A lookback
    // appears just where one was set.
    const Case cases[] = {
        {Condition::Compare(rsi, ConditionOperator::CrossesAbove, 30)->WithLookback(2, LookbackMode::All),
         R"({"source":{"type":"Rsi","Period":14,"component":"Value"},"operator":"CrossesAbove","target":{"value":30},"lookback":{"bars":2,"mode":"All"}})"},
        {std::make_shared<Condition>(PriceSeries::CloseRef(), ConditionOperator::LessThan, rsi, true, -1.5, 4.0),
         R"({"source":{"type":"Price","component":"Close"},"operator":"LessThan","target":{"entryPrice":true,"offsetPct":-1.5}})"},
        {std::make_shared<Condition>(PriceSeries::CloseRef(), ConditionOperator::IsEqualTo, rsi, false, 0, 4.0),
         R"({"source":{"type":"Price","component":"Close"},"operator":"IsEqualTo","target":{"type":"Rsi","Period":14,"component":"Value"}})"},
        {std::make_shared<Condition>(rsi, ConditionOperator::Falling, nullptr, false, 0, 4.0),
         R"({"source":{"type":"Rsi","Period":14,"component":"Value"},"operator":"Falling"})"},
        {std::make_shared<Condition>(rsi, ConditionOperator::GreaterThan),
         R"({"source":{"type":"Rsi","Period":14,"component":"Value"},"operator":"GreaterThan"})"},
    };
    for (const Case& c : cases) {
        const json::Json element = Condition::ToJson(*c.condition);
        // The text is compact and compared whole, so member order counts as well.
        EXPECT_EQ(json::Write(element), c.expected);
    }
    // A lone condition reads back to the same text.
    for (const Case& c : cases) {
        // A GreaterThan without target can be built and written but not read: reading refuses it
        // for the missing target, so that case is skipped.
        if (c.condition->Operator() == ConditionOperator::GreaterThan && !c.condition->TargetValue()) continue;
        // Compares texts, not conditions: the targets that were left out in writing are gone after
        // reading, yet the second text is the same.
        EXPECT_EQ(json::Write(Condition::ToJson(*Condition::FromJson(json::Parse(c.expected)))), c.expected);
    }
}

TEST(StrategyDocument, ALoneConditionIsMigratedBeforeReading) {
    // A lone condition has no format version to go by, so names in the other spelling must be
    // recognised from the condition itself. TavlinSignal becomes TavlinTide, and the space in the
    // component name disappears.
    const auto condition = Condition::FromJson(json::Parse(R"({
        "source": {"type": "TavlinSignal", "Channel": 9, "Average": 12, "MaLength": 3, "component": "Buy Signal"},
        "operator": "Fires"})"));
    EXPECT_EQ(condition->Source()->Key(), "TavlinTide(9,12,3)_BuySignal");
    // The target must be converted just like the source: both component names lose their space
    // here.
    const auto macd = Condition::FromJson(json::Parse(R"({
        "source": {"type": "Macd", "Period": 12, "SlowPeriod": 26, "SignalPeriod": 9, "component": "MACD Line"},
        "operator": "CrossesAbove",
        "target": {"type": "Macd", "Period": 12, "SlowPeriod": 26, "SignalPeriod": 9, "component": "Signal Line"}})"));
    EXPECT_EQ(macd->Source()->Component(), "MACDLine");
    EXPECT_EQ(macd->TargetSeries()->Component(), "SignalLine");
    // Caught by hand because the message is checked too. FAIL returns from the test without
    // throwing, so the handler below cannot swallow it.
    try {
        Condition::FromJson(json::Parse("[1]"));
        FAIL();
    } catch (const JsonFormatError& error) {
        EXPECT_STREQ(error.what(), "A condition must be a JSON object");
    }
    // The other entry point refuses a value that is not an object as well, here null.
    EXPECT_THROW(Condition::ReadJson(json::Parse("null")), JsonFormatError);
}

}  // namespace
}  // namespace tavlin
