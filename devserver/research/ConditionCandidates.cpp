/*
 * Builds the numbered list of conditions for a search and writes any condition as text. All walks
 * the palette; for each indicator TestsOf names the components and their targets, and the
 * operators offered for a component decide which conditions are made from them. Each condition is
 * stored as text and JSON, not as an object, so a user of the list parses its own copy.
 * DisplayText and All both rely on TakesTarget to tell which operators have a right-hand side.
 */
#include "devserver/research/ConditionCandidates.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>
#include "backtesting/strategy/model/Condition.h"
#include "backtesting/strategy/model/ConditionOperatorExtensions.h"
#include "backtesting/strategy/starters/ConditionTemplate.h"

#include "core/json/Json.h"
#include "indicators/catalogue/IIndicator.h"
#include "indicators/catalogue/IndicatorType.h"
#include "indicators/catalogue/PriceSeries.h"
#include "indicators/catalogue/SeriesRef.h"

namespace tavlin::devserver {

namespace {

using Op = ConditionOperator;

// What a component is tested against when its operator needs a target.
struct Tested {
    std::string_view Component;                     // the component's saved name, "Value" for the first
    // When filled, these win and AgainstSeries isn't used: each comparing operator gives one
    // candidate per value.
    std::vector<double> Thresholds;                 // values for the comparisons, none: a series instead
    std::optional<std::string_view> AgainstSeries;  // a component of the same indicator; none: the close
};

// Per palette indicator, the components tried. The average true range is a price distance with no
// common level: only its trend is tried.
std::vector<Tested> TestsOf(IndicatorType type) {
    // The order of components and thresholds here sets the candidates' indexes, so inserting or
    // moving one renumbers those after it.
    switch (type) {
        case IndicatorType::Rsi: return {{"Value", {30, 70}, {}}};
        case IndicatorType::Mfi: return {{"Value", {20, 80}, {}}};
        case IndicatorType::Cmf: return {{"Value", {-0.05, 0.05}, {}}};
        case IndicatorType::MoneyFlowWave: return {{"Value", {0}, {}}};
        case IndicatorType::Macd: return {{"MACDLine", {}, "SignalLine"}, {"Histogram", {0}, {}}};
        case IndicatorType::BollingerBands: return {{"UpperBand", {}, {}}, {"LowerBand", {}, {}}};
        case IndicatorType::StochRsi: return {{"%K", {20, 80}, {}}};
        case IndicatorType::TavlinTide:
            return {{"Wave1", {}, "Wave2"}, {"BuySignal", {}, {}}, {"SellSignal", {}, {}},
                    {"GoldBuy", {}, {}},    {"BullDiv", {}, {}},   {"BearDiv", {}, {}}};
        case IndicatorType::Donchian: return {{"Upper", {}, {}}, {"Lower", {}, {}}};
        case IndicatorType::RelativeVolume: return {{"Value", {1.5, 2}, {}}};
        case IndicatorType::Adx: return {{"ADX", {20, 25}, {}}, {"+DI", {}, "-DI"}};
        case IndicatorType::Stochastic: return {{"%K", {20, 80}, {}}};
        default: return {{"Value", {}, {}}};  // the moving averages, the supertrend, the true range
    }
}

// An operator without a target has to be listed here; otherwise DisplayText would end its text
// with a value, " 0" when none is set, and All would try to compare it.
bool TakesTarget(Op op) { return op != Op::Rising && op != Op::Falling && op != Op::Fires; }

// Up to three decimals, trailing zeros dropped, never grouped: 0.05 reads "0.05", 30 reads "30".
std::string Trimmed(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3f", value);
    std::string text(buffer);
    while (!text.empty() && text.back() == '0') text.pop_back();
    // The loop above stops at the point, so zeros before it survive: "30.000" becomes "30." and
    // then "30", and "0.000" becomes "0".
    if (!text.empty() && text.back() == '.') text.pop_back();
    // A tiny negative value such as -0.0004 prints as "-0.000", which is cut to "-0".
    if (text == "-0") text = "0";
    return text;
}

std::string Lower(std::string text) {
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which a plain char may hold.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

// Puts the text together from left to right; the kind of target is chosen in the order entry
// price, series, value.
std::string ConditionCandidates::DisplayText(const Condition& condition) {
    std::string text = condition.Source()->DisplayName() + " " +
                       Lower(ConditionOperatorExtensions::ToDisplayName(condition.Operator()));
    if (TakesTarget(condition.Operator())) {
        if (condition.TargetIsEntryPrice()) {
            text += " entry price";
            const double offset = condition.TargetOffsetPct();
            // The offset is rounded to one decimal on its absolute value and the sign is added
            // afterwards: -1.25 gives 12.5, then 13, then "-1.3%". An offset of 0.04 rounds to "0"
            // and reads "0%" without a sign, while an offset of exactly 0 adds nothing.
            const std::string digits = Trimmed(std::round(std::abs(offset) * 10) / 10);
            if (offset != 0) text += " " + (digits == "0" ? digits : (offset < 0 ? "-" : "+") + digits) + "%";
        } else if (condition.TargetSeries()) {
            text += " " + condition.TargetSeries()->DisplayName();
        } else {
            text += " " + Trimmed(condition.TargetValue().value_or(0));
        }
    }
    std::optional<TavlinTimeframe> timeframe = condition.Source()->Timeframe();
    // The source's timeframe takes precedence; the target's is shown only when the source has
    // none, so a condition with two different ones shows just the first.
    if (!timeframe && condition.TargetSeries()) timeframe = condition.TargetSeries()->Timeframe();
    if (timeframe) text += " @" + timeframe->Value();
    if (condition.LookbackBars() > 0) {
        text += " (last " + std::to_string(condition.LookbackBars()) + ", " +
                (condition.LookbackMode() == LookbackMode::All ? "all" : "any") + ")";
    }
    return text;
}

const std::vector<ConditionCandidates::Candidate>& ConditionCandidates::All() {
    // A static local is initialised once, on the first call, even when several threads arrive
    // together; the returned reference stays valid until the program ends.
    static const std::vector<Candidate> all = [] {
        std::vector<Candidate> list;
        const auto add = [&list](const std::string& key, const std::shared_ptr<const Condition>& condition) {
            Candidate candidate;
            // Taken before the push, so the index equals the candidate's position and can be used
            // to look it up in the list.
            candidate.Index = static_cast<std::int32_t>(list.size());
            candidate.IndicatorName = key;
            candidate.DisplayText = DisplayText(*condition);
            candidate.ConditionJson = json::Write(Condition::ToJson(*condition));
            list.push_back(std::move(candidate));
        };
        for (const auto& palette : ConditionTemplate::Palette()) {
            const std::string key = IndicatorTypeExtensions::FullName(palette->Type());
            // A fresh indicator of the palette's default periods (the candidates keep theirs).
            const std::shared_ptr<IIndicator> indicator =
                ConditionTemplate::CreateIndicator(key, ConditionTemplate::DefaultPeriod(key));
            // One indicator object serves all its components, so a line and the line it is tested
            // against belong to the same instance.
            for (const Tested& tested : TestsOf(palette->Type())) {
                // The result is dereferenced without a check below, so the names in TestsOf must
                // be ones the indicator has.
                const SeriesRefPtr source = SeriesRef::FindComponent(indicator, tested.Component);
                // Found for every component but used only in the last branch, where an operator
                // needs a target and no thresholds are given.
                const SeriesRefPtr against = tested.AgainstSeries
                                                 ? SeriesRef::FindComponent(indicator, *tested.AgainstSeries)
                                                 : PriceSeries::CloseRef();
                for (const Op op : ConditionTemplate::OperatorsByType(indicator->Type(), source->Component())) {
                    // Has to come before the trend branch: Fires takes no target either and would
                    // otherwise be added there as a falling trend.
                    if (op == Op::Fires) {
                        add(key, Condition::Fires(source));
                    } else if (!TakesTarget(op)) {
                        add(key, Condition::Trend(source, op == Op::Rising));
                    } else if (!tested.Thresholds.empty()) {
                        // With the thresholds 30 and 70, each comparing operator adds two
                        // neighbouring candidates, first for 30 and then for 70.
                        for (const double value : tested.Thresholds) add(key, Condition::Compare(source, op, value));
                    } else if (indicator->Type() != IndicatorType::Atr) {
                        // Comparing operators on the average true range fall through here and add
                        // no candidate.
                        add(key, std::make_shared<const Condition>(source, op, against));
                    }
                }
            }
        }
        return list;
    }();
    return all;
}

}  // namespace tavlin::devserver
