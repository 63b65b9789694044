#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/json/Json.h"

namespace tavlin {

// The strategy document's format versions and the in-place migration of older documents to the
// current one. Version 1 saved component names as display texts ("MACD Line"); version 2 named the
// Tide indicator's type "TavlinSignal".
struct StrategyFormat {
    static constexpr int CurrentVersion = 3;

    using Step = void (*)(json::Json& root);
    using ComponentRenameTable = std::map<std::string, std::vector<std::pair<std::string, std::string>>>;

    // Brings a document root to the current version. StrategyFormatException for a newer version,
    // MissingKeyError for a version below 1, JsonFormatError for a version that is not an integer and for
    // sides, groups or conditions that are not objects.
    static void Migrate(json::Json& root);
    // A lone condition carries no version: both renames are applied, which leave current names alone.
    static void MigrateCondition(json::Json& condition);

    // The step that lifts a document from version k to k + 1.
    static const std::map<int, Step>& Steps();
    static void V1ToV2(json::Json& root);
    static void V2ToV3(json::Json& root);

    // Visits every series reference of the document's conditions: sources, then series targets.
    static void SeriesRefs(json::Json& root, const std::function<void(json::Json& ref)>& visit);

    // Old component name to new, per indicator type name (exact matches).
    static const ComponentRenameTable& ComponentRenames();
    static void RenameComponent(json::Json& ref);
    static void RenameLegacyType(json::Json& ref);
};

}  // namespace tavlin
