/*
 * Old saved strategies are lifted to format version 3 and the result is pinned as exact text. The
 * full path reads a document with ReadStrategyJson, which migrates the JSON before building a
 * Strategy, and writes it back with WriteStrategyJson. Other tests call Migrate or
 * MigrateCondition directly on a JSON value, which they change in place, so a rename can be
 * checked without the reader. Steps are keyed by the version they start from, so a document enters
 * the chain at its own version and skips the earlier steps.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "backtesting/strategy/document/StrategyFormat.h"
#include "backtesting/strategy/model/Strategy.h"
#include "core/errors/Errors.h"
#include "tavlin_testing/ErrorMessage.h"

namespace tavlin {
namespace {

// Written by the first format: no version, display texts as component names, the Tide under its old type.
constexpr const char* VersionOne = R"({
  "settings": {"initialCapital": 5000, "commissionRate": 0.002, "direction": "short", "stopLossPct": 0.05},
  "entry": {"groupLogic": "Or", "groups": [
    {"logic": "And", "conditions": [
      {"source": {"type": "Macd", "Period": 12, "SlowPeriod": 26, "SignalPeriod": 9, "component": "MACD Line"},
       "operator": "CrossesAbove",
       "target": {"type": "Macd", "Period": 12, "SlowPeriod": 26, "SignalPeriod": 9, "component": "Signal Line"}},
      {"source": {"type": "BollingerBands", "Period": 20, "StdDev": 2.5, "component": "Lower Band"},
       "operator": "LessThan", "target": {"type": "Price", "component": "Close"}}
    ]}
  ]},
  "exit": {"groups": [
    {"logic": "Or", "conditions": [
      {"source": {"type": "TavlinSignal", "Channel": 9, "Average": 12, "MaLength": 3, "component": "Sell Signal"},
       "operator": "Fires"},
      {"source": {"type": "Rsi", "Period": 14, "component": "Value", "timeframe": "4h"},
       "operator": "GreaterThan", "target": {"value": 70}, "lookback": {"bars": 2, "mode": "All"}},
      {"source": {"type": "Price", "component": "Close"}, "operator": "LessThan",
       "target": {"entryPrice": true, "offsetPct": -3}}
    ]}
  ]}
})";

// The text is compared character by character, so key order, indentation and number format are
// part of the expectation. Settings absent from the old document appear with their defaults, such
// as slippageRate 0.0005. The single commissionRate of 0.002 becomes both makerFeeRate and
// takerFeeRate, "short" is written as "Short", and the exit side, which had no groupLogic, gets
// "Or". An optional limit without a value is written as null, while an absent timeframe or
// lookback is left out altogether.
constexpr const char* VersionOneMigrated = R"({
  "formatVersion": 3,
  "settings": {
    "initialCapital": 5000,
    "commissionRate": 0.002,
    "makerFeeRate": 0.002,
    "takerFeeRate": 0.002,
    "positionSizePct": 1,
    "direction": "Short",
    "slippageRate": 0.0005,
    "stopLossPct": 0.05,
    "takeProfitPct": null,
    "entryOrderType": "Market",
    "entryOffsetPct": 0,
    "entryTimeoutBars": 10,
    "entryLimitOffsetPct": 0.01,
    "fundingRatePerInterval": null,
    "fundingIntervalHours": 8
  },
  "entry": {
    "groupLogic": "Or",
    "groups": [
      {
        "logic": "And",
        "conditions": [
          {
            "source": {
              "type": "Macd",
              "Period": 12,
              "SlowPeriod": 26,
              "SignalPeriod": 9,
              "component": "MACDLine"
            },
            "operator": "CrossesAbove",
            "target": {
              "type": "Macd",
              "Period": 12,
              "SlowPeriod": 26,
              "SignalPeriod": 9,
              "component": "SignalLine"
            }
          },
          {
            "source": {
              "type": "BollingerBands",
              "Period": 20,
              "StdDev": 2.5,
              "component": "LowerBand"
            },
            "operator": "LessThan",
            "target": {
              "type": "Price",
              "component": "Close"
            }
          }
        ]
      }
    ]
  },
  "exit": {
    "groupLogic": "Or",
    "groups": [
      {
        "logic": "Or",
        "conditions": [
          {
            "source": {
              "type": "TavlinTide",
              "Channel": 9,
              "Average": 12,
              "MaLength": 3,
              "component": "SellSignal"
            },
            "operator": "Fires"
          },
          {
            "source": {
              "type": "Rsi",
              "Period": 14,
              "component": "Value",
              "timeframe": "4h"
            },
            "operator": "GreaterThan",
            "target": {
              "value": 70
            },
            "lookback": {
              "bars": 2,
              "mode": "All"
            }
          },
          {
            "source": {
              "type": "Price",
              "component": "Close"
            },
            "operator": "LessThan",
            "target": {
              "entryPrice": true,
              "offsetPct": -3
            }
          }
        ]
      }
    ]
  }
})";

// The second format already wrote saved component names but kept the Tide's old type name.
constexpr const char* VersionTwo = R"({"formatVersion": 2,
  "settings": {"takerFeeRate": 0.0006, "makerFeeRate": 0.0002, "entryOrderType": "Limit", "entryOffsetPct": 0.01,
               "takeProfitPct": 0.2, "fundingRatePerInterval": 0.0001},
  "entry": {"groupLogic": "And", "groups": [{"logic": "And", "conditions": [
    {"source": {"type": "TavlinSignal", "Channel": 10, "Average": 21, "MaLength": 4, "component": "BuySignal",
                "timeframe": "1d"}, "operator": "Fires", "lookback": {"bars": 1, "mode": "Any"}}]}]},
  "exit": {"groupLogic": "Or", "groups": []}})";

// Here the two fees differ, which shows where commissionRate comes from on writing: it repeats the
// taker fee, 0.0006, and not the maker fee, 0.0002. The missing initialCapital and direction
// become 10000 and "Long". An exit side with no groups is still written, as an empty array.
constexpr const char* VersionTwoMigrated = R"({
  "formatVersion": 3,
  "settings": {
    "initialCapital": 10000,
    "commissionRate": 0.0006,
    "makerFeeRate": 0.0002,
    "takerFeeRate": 0.0006,
    "positionSizePct": 1,
    "direction": "Long",
    "slippageRate": 0.0005,
    "stopLossPct": null,
    "takeProfitPct": 0.2,
    "entryOrderType": "Limit",
    "entryOffsetPct": 0.01,
    "entryTimeoutBars": 10,
    "entryLimitOffsetPct": 0.01,
    "fundingRatePerInterval": 0.0001,
    "fundingIntervalHours": 8
  },
  "entry": {
    "groupLogic": "And",
    "groups": [
      {
        "logic": "And",
        "conditions": [
          {
            "source": {
              "type": "TavlinTide",
              "Channel": 10,
              "Average": 21,
              "MaLength": 4,
              "component": "BuySignal",
              "timeframe": "1d"
            },
            "operator": "Fires",
            "lookback": {
              "bars": 1,
              "mode": "Any"
            }
          }
        ]
      }
    ]
  },
  "exit": {
    "groupLogic": "Or",
    "groups": []
  }
})";

// Returns the text of the JsonFormatError that reading the document raises, so that tests can
// compare messages as strings. The inner call is qualified because an unqualified MessageOf would
// find this function itself.
std::string MessageOf(const std::string& document) {
    return testing::MessageOf<JsonFormatError>([&] { Strategy::ReadStrategyJson(document); });
}

// Reading and writing in one expression checks the migration, the reader and the writer together.
// A changed default or a new setting in the writer therefore breaks this test too, even when the
// migration steps are untouched.
TEST(StrategyFormat, VersionOneMigratesToTheCurrentText) {
    EXPECT_EQ(Strategy::WriteStrategyJson(Strategy::ReadStrategyJson(VersionOne)), VersionOneMigrated);
}

// This document enters at the second step, so the type name is the one rename it needs. Its
// timeframe "1d" and its lookback of one bar must pass through unchanged.
TEST(StrategyFormat, VersionTwoMigratesToTheCurrentText) {
    EXPECT_EQ(Strategy::WriteStrategyJson(Strategy::ReadStrategyJson(VersionTwo)), VersionTwoMigrated);
}

// A step may run only for documents at or below the version it lifts. The two halves check this
// from both sides: version 3 skips all steps, and version 2 skips the first one.
TEST(StrategyFormat, TheCurrentVersionIsNotMigrated) {
    const std::string current = R"({"formatVersion": 3, "entry": {"groups": [{"conditions": [
        {"source": {"type": "TavlinSignal", "Channel": 9, "Average": 12, "MaLength": 3, "component": "BuySignal"},
         "operator": "Fires"}]}]}})";
    // Because the document already claims version 3, the old type name is not replaced and reaches
    // the reader, which rejects it by name. If migration ran regardless of the version, this
    // document would load without an error.
    EXPECT_EQ(MessageOf(current), "Unknown IndicatorType 'TavlinSignal'");
    // Version 2 documents keep their saved names: a display text is left alone there.
    const std::string displayText = R"({"formatVersion": 2, "entry": {"groups": [{"conditions": [
        {"source": {"type": "Macd", "Period": 12, "SlowPeriod": 26, "SignalPeriod": 9, "component": "Signal Line"},
         "operator": "Rising"}]}]}})";
    // Migrate is called on the parsed JSON instead of going through the reader, because the test
    // needs to see the component text as the steps leave it.
    json::Json root = json::Parse(displayText);
    StrategyFormat::Migrate(root);
    // "Signal Line" would become "SignalLine" in the first step. It is still here because a
    // version 2 document starts at the second step, which does not touch this name.
    EXPECT_EQ(root["entry"]["groups"][0]["conditions"][0]["source"]["component"], "Signal Line");
    // The version number moves to 3 even though no name in the document had to change.
    EXPECT_EQ(root["formatVersion"], 3);
}

// Component renames are looked up per indicator type, so the same display text can be replaced
// under one type and kept under another. MigrateCondition works on a single condition and sees no
// version number.
TEST(StrategyFormat, RenamesApplyOnlyToTheirOwnType) {
    struct Case {
        const char* before;
        const char* after;
    };
    // Types match by exact case: "Macd" turns "Signal Line" into "SignalLine", while "macd" is
    // left as it is. Donchian keeps "Upper Band" because it has no such rename, although
    // BollingerBands has similar ones. For TavlinSignal both the type and the component change, so
    // the component has to be matched whichever name the type has at that moment. "RSI" reads the
    // same before and after, and a component that is a number is passed over without an error.
    const Case cases[] = {
        {R"({"type":"Macd","component":"Signal Line"})", R"({"type":"Macd","component":"SignalLine"})"},
        {R"({"type":"macd","component":"Signal Line"})", R"({"type":"macd","component":"Signal Line"})"},
        {R"({"type":"BollingerBands","component":"Middle Band"})",
         R"({"type":"BollingerBands","component":"MiddleBand"})"},
        {R"({"type":"Donchian","component":"Upper Band"})", R"({"type":"Donchian","component":"Upper Band"})"},
        {R"({"type":"TavlinSignal","component":"Bear Div"})", R"({"type":"TavlinTide","component":"BearDiv"})"},
        {R"({"type":"TavlinSignal","component":"Stoch K"})", R"({"type":"TavlinTide","component":"StochK"})"},
        {R"({"type":"TavlinSignal","component":"RSI"})", R"({"type":"TavlinTide","component":"RSI"})"},
        {R"({"type":"Macd","component":7})", R"({"type":"Macd","component":7})"},
    };
    for (const Case& c : cases) {
        // The condition holds a source and nothing else, so MigrateCondition must also cope with
        // an absent target, as conditions with "Fires" have.
        json::Json condition = json::Json::object();
        condition["source"] = json::Parse(c.before);
        StrategyFormat::MigrateCondition(condition);
        // Writing the source back gives compact text with "type" still ahead of "component", so a
        // rename must replace the value in place and not reorder the keys.
        EXPECT_EQ(json::Write(condition["source"]), c.after) << c.before;
    }
}

// Shapes a reader cannot take fail alike in every version, with the same message.
TEST(StrategyFormat, MalformedDocumentsOfEveryVersionFailAsMalformedJson) {
    // Each entry is the inside of a document without its braces, so that a version can be put in
    // front of it. They place a wrong JSON kind at different depths: the side itself, a group, and
    // a condition. The last one has a well-formed condition before the bad one, so a step has
    // already walked past a good element when it meets the number 3.
    const char* bodies[] = {
        R"("entry": [])",
        R"("exit": "none")",
        R"("entry": {"groups": [7]})",
        R"("entry": {"groups": [null]})",
        R"("entry": {"groups": [{"conditions": ["x"]}]})",
        R"("entry": {"groups": [{"conditions": [{"source": {"type": "Price", "component": "Close"},
                     "operator": "Fires"}, 3]}]})",
    };
    for (const char* body : bodies) {
        // The version 3 message serves as the reference, since no migration step touches that
        // document and the error comes from the reader alone.
        const std::string current = MessageOf(std::string(R"({"formatVersion": 3, )") + body + "}");
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. Together with the next check it makes sure the reference is a real JsonFormatError
        // message. Otherwise all versions could agree on a failure of the helper and the
        // comparison below would prove nothing.
        EXPECT_EQ(current.rfind("wrong kind of error", 0), std::string::npos) << current;
        EXPECT_NE(current, "<no error>") << body;
        for (const char* version : {R"("formatVersion": 1, )", R"("formatVersion": 2, )", ""}) {
            // A step that meets a shape it cannot walk has to leave it for the reader. If it threw
            // by itself, the old versions would report a different message than version 3.
            EXPECT_EQ(MessageOf(std::string("{") + version + body + "}"), current) << version << body;
        }
    }
}

TEST(StrategyFormat, StepsLiftEachOldVersionOnce) {
    // A new format version needs a new step, and then this count and the expected version 3
    // throughout these tests change as well.
    EXPECT_EQ(StrategyFormat::Steps().size(), 2u);
    // The key is the version a step starts from, not the one it produces: 1 leads to V1ToV2 and 2
    // to V2ToV3. Comparing function addresses pins the exact step behind each key.
    EXPECT_EQ(StrategyFormat::Steps().at(1), &StrategyFormat::V1ToV2);
    EXPECT_EQ(StrategyFormat::Steps().at(2), &StrategyFormat::V2ToV3);
    // With nothing but a version number in the document, both steps run without settings, entry or
    // exit. They must neither fail on the missing parts nor add them, since the result holds the
    // version alone.
    json::Json root = json::Parse(R"({"formatVersion": 1})");
    StrategyFormat::Migrate(root);
    EXPECT_EQ(json::Write(root), R"({"formatVersion":3})");
    // A missing version number is accepted, and the key is added by the migration. VersionOne
    // relies on the same rule, as it has no formatVersion and still receives the renames of the
    // first step.
    json::Json unversioned = json::Json::object();
    StrategyFormat::Migrate(unversioned);
    EXPECT_EQ(json::Write(unversioned), R"({"formatVersion":3})");
}

}  // namespace
}  // namespace tavlin
