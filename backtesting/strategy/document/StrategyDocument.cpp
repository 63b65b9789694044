// The strategy document: writing the current format and reading every format up to it.
#include <nlohmann/json.hpp>

#include "backtesting/strategy/document/DocumentReading.h"
#include "backtesting/strategy/document/StrategyFormat.h"
#include "backtesting/strategy/model/Condition.h"
#include "backtesting/strategy/model/ConditionGroupAND.h"
#include "backtesting/strategy/model/ConditionGroupOR.h"
#include "backtesting/strategy/model/Strategy.h"
#include "backtesting/strategy/model/StrategyWireNames.h"
#include "core/errors/Errors.h"
#include "core/json/JsonRead.h"
#include "indicators/catalogue/JsonWriterHelper.h"

namespace tavlin {

namespace {

// None is saved as an explicit null rather than left out, because ReadOptionalNumber treats an
// absent member as "keep the current value".
json::Json OptionalNumber(const std::optional<double>& value) {
    return value ? json::Json(*value) : json::Json(nullptr);
}

json::Json SerializeSettings(const Strategy& strategy) {
    json::Json settings = json::Json::object();
    settings["initialCapital"] = strategy.InitialCapital;
    // The taker rate is saved a second time under the single-rate name. Reading it back does no
    // harm to the maker rate, as ReadSettings lets the two specific members override it.
    settings["commissionRate"] = strategy.TakerFeeRate;
    settings["makerFeeRate"] = strategy.MakerFeeRate;
    settings["takerFeeRate"] = strategy.TakerFeeRate;
    settings["positionSizePct"] = strategy.PositionSizePct;
    settings["direction"] = StrategyWireNames::Directions().ToName(strategy.Direction);
    settings["slippageRate"] = strategy.SlippageRate;
    settings["stopLossPct"] = OptionalNumber(strategy.StopLossPct);
    settings["takeProfitPct"] = OptionalNumber(strategy.TakeProfitPct);
    settings["entryOrderType"] = StrategyWireNames::OrderTypes().ToName(strategy.EntryOrderType);
    settings["entryOffsetPct"] = strategy.EntryOffsetPct;
    settings["entryTimeoutBars"] = strategy.EntryTimeoutBars;
    settings["entryLimitOffsetPct"] = strategy.EntryLimitOffsetPct;
    settings["fundingRatePerInterval"] = OptionalNumber(strategy.FundingRatePerInterval);
    settings["fundingIntervalHours"] = strategy.FundingIntervalHours;
    return settings;
}

// Reads a number member when present; keeps the current value otherwise.
void ReadNumber(const json::Json& settings, const char* name, double& target) {
    if (const json::Json* member = json::FindMember(settings, name)) target = json::ReadDouble(*member, name);
}

// As with ReadNumber, an absent member leaves the value that the Strategy was constructed with.
void ReadInteger(const json::Json& settings, const char* name, int& target) {
    if (const json::Json* member = json::FindMember(settings, name)) target = json::ReadInt32(*member, name);
}

// Null means none.
void ReadOptionalNumber(const json::Json& settings, const char* name, std::optional<double>& target) {
    const json::Json* member = json::FindMember(settings, name);
    // Absent differs from null here: absent keeps the target as it is, null clears it.
    if (member == nullptr) return;
    if (member->is_null()) {
        target.reset();
    } else {
        target = json::ReadDouble(*member, name);
    }
}

// A string or null; an unknown name or null falls back without failing.
template <class TEnum>
TEnum ReadName(const json::Json& settings, const char* name, const WireNames<TEnum>& table, TEnum fallback) {
    const json::Json* member = json::FindMember(settings, name);
    if (member == nullptr) return fallback;
    return document::TryParseName(table, json::ReadStringOrNull(*member, name)).value_or(fallback);
}

// Fills a freshly constructed Strategy, so most absent members leave its initial values in place.
// The fees, the direction and the entry order type have their fallbacks here instead.
void ReadSettings(const json::Json& settings, Strategy& strategy) {
    document::RequireObject(settings, "settings");
    ReadNumber(settings, "initialCapital", strategy.InitialCapital);
    // The single fee rate of older documents stands in for whichever of the two rates is absent.
    double commission = 0.001;
    ReadNumber(settings, "commissionRate", commission);
    // Both rates are set before their own members are read; the other way round the single rate
    // would overwrite them. With commissionRate 0.002 and takerFeeRate 0.0005 the maker rate is
    // 0.002 and the taker rate 0.0005; with no fee member both are 0.001.
    strategy.MakerFeeRate = commission;
    strategy.TakerFeeRate = commission;
    ReadNumber(settings, "makerFeeRate", strategy.MakerFeeRate);
    ReadNumber(settings, "takerFeeRate", strategy.TakerFeeRate);
    ReadNumber(settings, "positionSizePct", strategy.PositionSizePct);
    // An unknown direction reads as Long, and an unknown order type further down as Market, so
    // neither name stops a document from loading.
    strategy.Direction = ReadName(settings, "direction", StrategyWireNames::Directions(), TradeDirection::Long);
    ReadNumber(settings, "slippageRate", strategy.SlippageRate);
    ReadOptionalNumber(settings, "stopLossPct", strategy.StopLossPct);
    ReadOptionalNumber(settings, "takeProfitPct", strategy.TakeProfitPct);
    strategy.EntryOrderType = ReadName(settings, "entryOrderType", StrategyWireNames::OrderTypes(), OrderType::Market);
    ReadNumber(settings, "entryOffsetPct", strategy.EntryOffsetPct);
    ReadInteger(settings, "entryTimeoutBars", strategy.EntryTimeoutBars);
    ReadNumber(settings, "entryLimitOffsetPct", strategy.EntryLimitOffsetPct);
    ReadOptionalNumber(settings, "fundingRatePerInterval", strategy.FundingRatePerInterval);
    ReadInteger(settings, "fundingIntervalHours", strategy.FundingIntervalHours);
}

}  // namespace

// Stamps the current version, so reading the text back runs no migration step. Settings, entry and
// exit are written even when a side has no groups.
std::string Strategy::WriteStrategyJson(const Strategy& strategy) {
    json::Json root = json::Json::object();
    root["formatVersion"] = StrategyFormat::CurrentVersion;
    root["settings"] = SerializeSettings(strategy);
    root["entry"] = SerializeSide(strategy.Entry, strategy.EntryLogic);
    root["exit"] = SerializeSide(strategy.Exit, strategy.ExitLogic);
    return JsonWriterHelper::ToJsonString(root);
}

// Keeps the order of the groups and skips null pointers, so the array holds objects only, as
// DeserializeSide requires. A side without groups gets an empty array.
json::Json Strategy::SerializeSide(const ConditionSide& side, ConditionLogic logic) {
    json::Json node = json::Json::object();
    node["groupLogic"] = StrategyWireNames::Logics().ToName(logic);
    json::Json groups = json::Json::array();
    for (const auto& group : side.Groups) {
        if (group) groups.push_back(SerializeGroup(*group));
    }
    node["groups"] = std::move(groups);
    return node;
}

json::Json Strategy::SerializeGroup(const IConditionGroup& group) {
    json::Json node = json::Json::object();
    // The kind of group is told by its class; any class other than ConditionGroupAND is saved as
    // Or, so a new kind of group needs its own case here and in DeserializeSide.
    const bool isAnd = dynamic_cast<const ConditionGroupAND*>(&group) != nullptr;
    node["logic"] = StrategyWireNames::Logics().ToName(isAnd ? ConditionLogic::And : ConditionLogic::Or);
    json::Json conditions = json::Json::array();
    for (const auto& condition : group.Conditions()) {
        // Null conditions are dropped for the same reason as null groups: the reader accepts only
        // objects as elements.
        if (condition) conditions.push_back(Condition::ToJson(*condition));
    }
    node["conditions"] = std::move(conditions);
    return node;
}

// Parses, migrates, then fills a local Strategy. An exception on the way leaves the caller with no
// half-read strategy.
Strategy Strategy::ReadStrategyJson(std::string_view text) {
    json::Json root = json::Parse(text);
    if (!root.is_object()) throw JsonFormatError("A saved strategy must be a JSON object");
    // Must come before any other member is read, since the code below knows only the current
    // names. It also lets the sides use Condition::ReadJson, which doesn't migrate.
    StrategyFormat::Migrate(root);

    Strategy strategy;
    if (const json::Json* settings = json::FindMember(root, "settings")) ReadSettings(*settings, strategy);
    if (const json::Json* entry = json::FindMember(root, "entry")) {
        DeserializeSide(strategy.Entry, *entry, strategy, true);
    } else {
        // Without an entry member the side has no groups, and the logic is set outright: And for
        // the entry, Or for the exit below.
        strategy.EntryLogic = ConditionLogic::And;
    }
    if (const json::Json* exit = json::FindMember(root, "exit")) {
        DeserializeSide(strategy.Exit, *exit, strategy, false);
    } else {
        strategy.ExitLogic = ConditionLogic::Or;
    }
    return strategy;
}

// Appends to the side, which has to be the one isEntry names: the flag picks the logic field and
// the name used in the error message.
void Strategy::DeserializeSide(ConditionSide& side, const json::Json& element, Strategy& strategy, bool isEntry) {
    document::RequireObject(element, isEntry ? "entry" : "exit");
    // A groupLogic that is present but unknown or not a string reads as And on either side; an
    // absent one leaves the logic that the Strategy started with.
    if (const json::Json* logicMember = json::FindMember(element, "groupLogic")) {
        const ConditionLogic logic =
            document::TryParseName(StrategyWireNames::Logics(), document::StringOrNothing(logicMember))
                .value_or(ConditionLogic::And);
        (isEntry ? strategy.EntryLogic : strategy.ExitLogic) = logic;
    }
    const json::Json* groups = json::FindMember(element, "groups");
    // A side may consist of its logic alone, so this return comes after the logic has been stored.
    if (groups == nullptr) return;
    document::RequireArray(*groups, "groups");
    for (const json::Json& groupElement : *groups) {
        // Migration passes over null elements, but here they are refused like any other element
        // that isn't an object.
        document::RequireElementObject(groupElement, "groups");
        const std::optional<ConditionLogic> kind = document::TryParseName(
            StrategyWireNames::Logics(), document::StringOrNothing(json::FindMember(groupElement, "logic")));
        std::shared_ptr<IConditionGroup> group;
        // Only a recognised Or makes an OR group; an empty kind never equals it, so a missing or
        // unknown logic becomes AND.
        if (kind == ConditionLogic::Or) {
            group = std::make_shared<ConditionGroupOR>();
        } else {
            group = std::make_shared<ConditionGroupAND>();
        }
        if (const json::Json* conditions = json::FindMember(groupElement, "conditions")) {
            document::RequireArray(*conditions, "conditions");
            for (const json::Json& conditionElement : *conditions) {
                document::RequireElementObject(conditionElement, "conditions");
                // One condition that can't be read fails the whole document rather than being
                // skipped, which would change what the strategy trades on.
                group->Add(Condition::ReadJson(conditionElement));
            }
        }
        // A group without conditions is still added, so the groups match the document in number
        // and order.
        side.Groups.push_back(std::move(group));
    }
}

}  // namespace tavlin
