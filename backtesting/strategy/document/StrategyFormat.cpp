/*
 * Lifts a saved strategy to the current format by editing its JSON tree in place. Migrate picks
 * the starting version and runs one step per version; each step hands a renaming function to
 * SeriesRefs, which walks both sides down to the series references. MigrateCondition applies the
 * same renames to one condition. The order matters: component names are looked up under the old
 * type name, so they must be renamed before the type is.
 */
#include "backtesting/strategy/document/StrategyFormat.h"

#include <nlohmann/json.hpp>

#include "backtesting/strategy/document/DocumentReading.h"
#include "backtesting/strategy/document/StrategyFormatException.h"
#include "core/errors/Errors.h"
#include "core/json/JsonRead.h"

namespace tavlin {

namespace {

constexpr const char* LegacyTideType = "TavlinSignal";
constexpr const char* TideType = "TavlinTide";

// The type key sets a series reference apart from a plain number or entry-price target, which has
// nothing to rename.
bool IsSeriesObject(const json::Json& value) { return value.is_object() && value.contains("type"); }

}  // namespace

void StrategyFormat::Migrate(json::Json& root) {
    const json::Json* versionMember = json::FindMember(root, "formatVersion");
    // A document without a version counts as version 1 and goes through each step.
    const int version = versionMember ? json::ReadInt32(*versionMember, "formatVersion") : 1;
    if (version > CurrentVersion) {
        throw StrategyFormatException(
            "This strategy was saved by a newer version of Tavlin. Update Tavlin to open it.");
    }
    // Version 1 runs V1ToV2 and then V2ToV3, version 2 only the latter, version 3 none. A version
    // of 0 finds no step and throws before anything is changed.
    for (int k = version; k < CurrentVersion; ++k) {
        const auto step = Steps().find(k);
        if (step == Steps().end()) {
            throw MissingKeyError("The given key '" + std::to_string(k) + "' was not present in the dictionary.");
        }
        step->second(root);
    }
    // Stamped last, so a document whose migration threw doesn't claim the current version.
    root["formatVersion"] = CurrentVersion;
}

void StrategyFormat::MigrateCondition(json::Json& condition) {
    for (const char* member : {"source", "target"}) {
        const auto found = condition.find(member);
        if (found == condition.end() || !IsSeriesObject(*found)) continue;
        // With the two calls swapped, "Wave 1" would be looked up under "TavlinTide", which the
        // table doesn't list, and would keep its old name.
        RenameComponent(*found);
        RenameLegacyType(*found);
    }
}

// Needs an entry for each version from 1 up to the one before CurrentVersion; raising
// CurrentVersion without adding a step makes older documents fail in Migrate.
const std::map<int, StrategyFormat::Step>& StrategyFormat::Steps() {
    static const std::map<int, Step> steps{{1, &StrategyFormat::V1ToV2}, {2, &StrategyFormat::V2ToV3}};
    return steps;
}

void StrategyFormat::V1ToV2(json::Json& root) { SeriesRefs(root, &StrategyFormat::RenameComponent); }

void StrategyFormat::V2ToV3(json::Json& root) { SeriesRefs(root, &StrategyFormat::RenameLegacyType); }

void StrategyFormat::SeriesRefs(json::Json& root, const std::function<void(json::Json& ref)>& visit) {
    for (const char* sideName : {"entry", "exit"}) {
        const auto side = root.find(sideName);
        if (side == root.end()) continue;
        document::RequireObject(*side, sideName);
        const auto groups = side->find("groups");
        // A missing or mistyped array is passed over here; for a mistyped one the reader raises
        // the error later.
        if (groups == side->end() || !groups->is_array()) continue;
        for (json::Json& group : *groups) {
            if (group.is_null()) continue;
            document::RequireElementObject(group, "groups");
            const auto conditions = group.find("conditions");
            if (conditions == group.end() || !conditions->is_array()) continue;
            for (json::Json& condition : *conditions) {
                if (condition.is_null()) continue;
                document::RequireElementObject(condition, "conditions");
                for (const char* member : {"source", "target"}) {
                    const auto found = condition.find(member);
                    if (found != condition.end() && IsSeriesObject(*found)) visit(*found);
                }
            }
        }
    }
}

const StrategyFormat::ComponentRenameTable& StrategyFormat::ComponentRenames() {
    static const ComponentRenameTable table{
        {"Macd", {{"MACD Line", "MACDLine"}, {"Signal Line", "SignalLine"}}},
        {"BollingerBands", {{"Upper Band", "UpperBand"}, {"Middle Band", "MiddleBand"}, {"Lower Band", "LowerBand"}}},
        {LegacyTideType,
         {{"Wave 1", "Wave1"},
          {"Wave 2", "Wave2"},
          {"Money Flow", "MoneyFlow"},
          {"Stoch K", "StochK"},
          {"Stoch D", "StochD"},
          {"Buy Signal", "BuySignal"},
          {"Sell Signal", "SellSignal"},
          {"Gold Buy", "GoldBuy"},
          {"Bull Div", "BullDiv"},
          {"Bear Div", "BearDiv"}}}};
    return table;
}

void StrategyFormat::RenameComponent(json::Json& ref) {
    const auto type = ref.find("type");
    const auto component = ref.find("component");
    // A reference without a component, or with members that aren't strings, is left for the reader
    // to judge.
    if (type == ref.end() || !type->is_string() || component == ref.end() || !component->is_string()) return;
    const auto renames = ComponentRenames().find(type->get_ref<const std::string&>());
    if (renames == ComponentRenames().end()) return;
    const std::string& name = component->get_ref<const std::string&>();
    for (const auto& [oldName, newName] : renames->second) {
        if (name == oldName) {
            *component = newName;
            // The name refers to the string just replaced, so the loop must not compare it again.
            return;
        }
    }
}

// Changes the type only; the component beside it must already have its current name.
void StrategyFormat::RenameLegacyType(json::Json& ref) {
    const auto type = ref.find("type");
    if (type != ref.end() && type->is_string() && type->get_ref<const std::string&>() == LegacyTideType) {
        *type = TideType;
    }
}

}  // namespace tavlin
