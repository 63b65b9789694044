// The condition object of the strategy document.
#include <nlohmann/json.hpp>

#include "backtesting/strategy/document/DocumentReading.h"
#include "backtesting/strategy/document/StrategyFormat.h"
#include "backtesting/strategy/model/Condition.h"
#include "backtesting/strategy/model/StrategyWireNames.h"
#include "core/errors/Errors.h"
#include "core/json/JsonRead.h"
#include "indicators/catalogue/JsonWriterHelper.h"
#include "indicators/catalogue/SeriesRef.h"

namespace tavlin {

namespace {

// Operators that compare against nothing. The writer and the reader both ask this, so a target is
// neither saved nor demanded for them.
bool TestsSourceAlone(ConditionOperator op) {
    return op == ConditionOperator::Rising || op == ConditionOperator::Falling || op == ConditionOperator::Fires;
}

}  // namespace

// Writes the condition in the current format only. The source is dereferenced unchecked, so it
// must not be null.
json::Json Condition::ToJson(const Condition& condition) {
    json::Json node = json::Json::object();
    node["source"] = condition.Source()->ToJson();
    node["operator"] = StrategyWireNames::Operators().ToName(condition.Operator());
    if (!TestsSourceAlone(condition.Operator())) {
        // One target kind is written at most, and the entry price wins over a series, which wins
        // over a plain number. A comparison has to carry one of them, since ReadJson refuses such
        // an operator without a target.
        if (condition.TargetIsEntryPrice()) {
            json::Json target = json::Json::object();
            target["entryPrice"] = true;
            target["offsetPct"] = condition.TargetOffsetPct();
            node["target"] = std::move(target);
        } else if (condition.TargetSeries()) {
            node["target"] = condition.TargetSeries()->ToJson();
        } else if (condition.TargetValue()) {
            json::Json target = json::Json::object();
            target["value"] = *condition.TargetValue();
            node["target"] = std::move(target);
        }
    }
    // No window is saved as no member at all, which ReadJson turns back into 0 bars and the Any
    // mode.
    if (condition.LookbackBars() > 0) {
        json::Json lookback = json::Json::object();
        lookback["bars"] = condition.LookbackBars();
        lookback["mode"] = StrategyWireNames::LookbackModes().ToName(condition.LookbackMode());
        node["lookback"] = std::move(lookback);
    }
    return JsonWriterHelper::ToElement(node);
}

// Entry point for a condition that stands outside a strategy document. Migration edits in place,
// so it works on a copy and the caller's element keeps its old names.
std::shared_ptr<const Condition> Condition::FromJson(const json::Json& element) {
    if (!element.is_object()) throw JsonFormatError("A condition must be a JSON object");
    json::Json copy = element;
    StrategyFormat::MigrateCondition(copy);
    return ReadJson(copy);
}

// Expects current component and type names: a whole document has been through
// StrategyFormat::Migrate by now, and a lone condition comes through FromJson.
std::shared_ptr<const Condition> Condition::ReadJson(const json::Json& element) {
    if (!element.is_object()) throw JsonFormatError("A condition must be a JSON object");
    SeriesRefPtr source = SeriesRef::FromJson(json::RequireMember(element, "source"));
    const ConditionOperator op = StrategyWireNames::Operators().Parse(
        json::ReadStringOrNull(json::RequireMember(element, "operator"), "operator"));

    // These defaults stand when there is no lookback member.
    int bars = 0;
    tavlin::LookbackMode mode = tavlin::LookbackMode::Any;
    if (const json::Json* lookback = json::FindMember(element, "lookback")) {
        // A lookback must state its bars, but its mode may be missing, unknown or not a string and
        // then reads as Any.
        bars = json::ReadInt32(json::RequireMember(*lookback, "bars"), "bars");
        const json::Json* modeMember = json::FindMember(*lookback, "mode");
        mode = document::TryParseName(StrategyWireNames::LookbackModes(), document::StringOrNothing(modeMember))
                   .value_or(tavlin::LookbackMode::Any);
    }
    if (bars <= 0) {
        // No window at all: a kept All mode would still change how groups judge the condition.
        bars = 0;
        mode = tavlin::LookbackMode::Any;
    }

    // Trend and signal tests have no target; one given is ignored.
    if (TestsSourceAlone(op)) {
        return std::make_shared<Condition>(std::move(source), op, nullptr, false, 0, std::nullopt, bars, mode);
    }

    const json::Json* target = json::FindMember(element, "target");
    if (target == nullptr) {
        throw JsonFormatError("Condition with operator '" + StrategyWireNames::Operators().ToName(op) +
                              "' is missing a target");
    }
    // The keys inside the target tell its kind, and they are tested in a fixed order. For example,
    // {"entryPrice": true, "offsetPct": 2} yields an entry-price target with offset 2; the offset
    // is required here.
    if (target->is_object() && target->contains("entryPrice")) {
        const double offset = json::ReadDouble(json::RequireMember(*target, "offsetPct"), "offsetPct");
        return std::make_shared<Condition>(std::move(source), op, nullptr, true, offset, std::nullopt, bars, mode);
    }
    if (target->is_object() && target->contains("value")) {
        const double value = json::ReadDouble(json::RequireMember(*target, "value"), "value");
        return std::make_shared<Condition>(std::move(source), op, nullptr, false, 0, value, bars, mode);
    }
    // A target with neither key can only be a series reference, so SeriesRef::FromJson decides
    // whether it is valid.
    return std::make_shared<Condition>(std::move(source), op, SeriesRef::FromJson(*target), false, 0, std::nullopt,
                                       bars, mode);
}

}  // namespace tavlin
