/*
 * Turns saved strategies, saved portfolios, sync settings and ticker id lists into JSON text and
 * back. A write builds a Json node member by member and hands it to json::Write. A read parses
 * through Document, gives nothing for a null document, checks the outer shape and then fills the
 * record through the typed helpers. Member names are spelled out separately in the write and the
 * read of a record, so a rename has to be made in both, and text stored under the old name would
 * then read as absent.
 */
#include "client_core/account/ClientJsonContext.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "core/errors/Errors.h"
#include "core/json/Json.h"
#include "core/json/JsonRead.h"

namespace tavlin {

namespace {

using json::Json;

// An unset value becomes null while an empty text stays a text, so the two remain distinct in the
// stored form.
Json Text(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }

// JSON has no form for NaN or infinity, and nlohmann writes them as null, which would lose the
// value without an error. The name serves only the message.
Json Number(double value, std::string_view name) {
    if (!std::isfinite(value)) {
        throw ArgumentError("The value of '" + std::string(name) + "' is not a finite number and cannot be stored.");
    }
    return Json(value);
}

// nlohmann's lexer takes a raw NUL as the end of input, so "[1]" followed by a NUL and more text
// could otherwise be accepted with its tail dropped.
Json Document(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) {
        throw JsonFormatError("The stored text holds a NUL character.");
    }
    return json::Parse(text);
}

// Being noreturn, it lets the readers use the value straight after their check without a further
// branch.
[[noreturn]] void WrongType(std::string_view name, std::string_view expected) {
    throw JsonFormatError("The JSON member '" + std::string(name) + "' must be " + std::string(expected) + ".");
}

// Hands back the same reference, not a copy, so the parsed node must outlive the result. The
// readers keep it in a local for that reason.
const Json& RequireObject(const Json& node, std::string_view record) {
    if (!node.is_object()) {
        throw JsonFormatError("The stored " + std::string(record) + " is not a JSON object.");
    }
    return node;
}

std::optional<std::string> OptionalText(const Json& object, std::string_view name) {
    const Json* member = json::FindMember(object, name);
    return member ? json::ReadStringOrNull(*member, name) : std::nullopt;
}

// Only an absent member gives 0. A null is passed to ReadInt32 like any other value, unlike in
// OptionalInt32.
std::int32_t Int32(const Json& object, std::string_view name) {
    const Json* member = json::FindMember(object, name);
    return member ? json::ReadInt32(*member, name) : 0;
}

// Absent and null both mean unset, so a stored 0 stays distinct from no value.
std::optional<std::int32_t> OptionalInt32(const Json& object, std::string_view name) {
    const Json* member = json::FindMember(object, name);
    if (!member || member->is_null()) {
        return std::nullopt;
    }
    return json::ReadInt32(*member, name);
}

double Double(const Json& object, std::string_view name) {
    const Json* member = json::FindMember(object, name);
    return member ? json::ReadDouble(*member, name) : 0.0;
}

std::optional<double> OptionalDouble(const Json& object, std::string_view name) {
    const Json* member = json::FindMember(object, name);
    if (!member || member->is_null()) {
        return std::nullopt;
    }
    return json::ReadDouble(*member, name);
}

// Absent gives false, but a present null, 0 or "true" raises, since nothing is converted to a
// boolean.
bool Bool(const Json& object, std::string_view name) {
    const Json* member = json::FindMember(object, name);
    if (!member) {
        return false;
    }
    if (!member->is_boolean()) {
        WrongType(name, "true or false");
    }
    return member->get<bool>();
}

// Text that is not an ISO 8601 date fails the whole record instead of just dropping the date.
std::optional<DateTime> OptionalDate(const Json& object, std::string_view name) {
    const Json* member = json::FindMember(object, name);
    if (!member || member->is_null()) {
        return std::nullopt;
    }
    if (!member->is_string()) {
        WrongType(name, "a date and time");
    }
    const auto parsed = DateTime::TryParseIso8601(member->get<std::string>());
    if (!parsed) {
        WrongType(name, "a date and time");
    }
    return parsed;
}

// Writes the round-trip form, which OptionalDate reads back through TryParseIso8601.
Json Date(const std::optional<DateTime>& value) { return value ? Json(value->ToRoundTripString()) : Json(nullptr); }

}  // namespace

std::string ClientJsonContext::Write(const SavedStrategyDto& v) {
    Json node = Json::object();
    node["Name"] = Text(v.Name);
    node["StrategyJson"] = Text(v.StrategyJson);
    node["TickerId"] = v.TickerId;
    node["Symbol"] = Text(v.Symbol);
    node["Exchange"] = v.Exchange;
    node["Market"] = v.Market;
    node["Timeframe"] = Text(v.Timeframe);
    node["SavedAtUtc"] = Date(v.SavedAtUtc);
    // Return is a floating-point value and needs the finite check; Strength is an integer and can
    // be written directly.
    node["Return"] = v.Return ? Number(*v.Return, "Return") : Json(nullptr);
    node["Strength"] = v.Strength ? Json(*v.Strength) : Json(nullptr);
    node["Id"] = Text(v.Id);
    node["AutoNamed"] = v.AutoNamed;
    node["IsExample"] = v.IsExample;
    node["Description"] = Text(v.Description);
    return json::Write(node);
}

std::optional<SavedStrategyDto> ClientJsonContext::ReadSavedStrategy(std::string_view text) {
    const Json node = Document(text);
    if (node.is_null()) {
        return std::nullopt;
    }
    // From here on an exception from any member abandons the record, so a caller never receives a
    // half-filled strategy.
    const Json& o = RequireObject(node, "strategy");
    SavedStrategyDto v;
    v.Name = OptionalText(o, "Name");
    v.StrategyJson = OptionalText(o, "StrategyJson");
    v.TickerId = Int32(o, "TickerId");
    v.Symbol = OptionalText(o, "Symbol");
    v.Exchange = Int32(o, "Exchange");
    v.Market = Int32(o, "Market");
    v.Timeframe = OptionalText(o, "Timeframe");
    v.SavedAtUtc = OptionalDate(o, "SavedAtUtc");
    v.Return = OptionalDouble(o, "Return");
    v.Strength = OptionalInt32(o, "Strength");
    v.Id = OptionalText(o, "Id");
    v.AutoNamed = Bool(o, "AutoNamed");
    v.IsExample = Bool(o, "IsExample");
    v.Description = OptionalText(o, "Description");
    return v;
}

std::string ClientJsonContext::Write(const SavedPortfolio& v) {
    Json node = Json::object();
    node["Name"] = v.Name;
    node["Capital"] = Number(v.Capital, "Capital");
    // No list and an empty list are kept apart: the first is written as null, the second as [],
    // and ReadSavedPortfolio restores each as it was.
    if (v.Items) {
        Json items = Json::array();
        for (const auto& item : *v.Items) {
            Json entry = Json::object();
            entry["StrategyId"] = item.StrategyId;
            entry["Pct"] = Number(item.Pct, "Pct");
            entry["StrategyName"] = Text(item.StrategyName);
            items.push_back(std::move(entry));
        }
        node["Items"] = std::move(items);
    } else {
        node["Items"] = nullptr;
    }
    node["Id"] = v.Id;
    node["Return"] = v.Return ? Number(*v.Return, "Return") : Json(nullptr);
    return json::Write(node);
}

std::optional<SavedPortfolio> ClientJsonContext::ReadSavedPortfolio(std::string_view text) {
    const Json node = Document(text);
    if (node.is_null()) {
        return std::nullopt;
    }
    const Json& o = RequireObject(node, "portfolio");
    std::shared_ptr<const std::vector<PortfolioItemDto>> items;
    if (const Json* list = json::FindMember(o, "Items"); list && !list->is_null()) {
        if (!list->is_array()) {
            WrongType("Items", "a list");
        }
        auto read = std::make_shared<std::vector<PortfolioItemDto>>();
        for (const Json& entry : *list) {
            // RequireObject would refuse a null entry too; this check comes first so that the
            // message names the Items member.
            if (entry.is_null()) {
                WrongType("Items", "a list of portfolio items");
            }
            const Json& e = RequireObject(entry, "portfolio item");
            // StrategyId is a plain text, so a missing one becomes "", while StrategyName can stay
            // unset.
            read->push_back(PortfolioItemDto{OptionalText(e, "StrategyId").value_or(""), Double(e, "Pct"),
                                             OptionalText(e, "StrategyName")});
        }
        // The list is filled through a mutable pointer and only then handed over as a pointer to
        // const.
        items = std::move(read);
    }
    SavedPortfolio v;
    v.Name = OptionalText(o, "Name").value_or("");
    v.Capital = Double(o, "Capital");
    v.Items = std::move(items);
    v.Id = OptionalText(o, "Id").value_or("");
    v.Return = OptionalDouble(o, "Return");
    return v;
}

std::string ClientJsonContext::Write(const SyncSettings& v) {
    Json node = Json::object();
    node["SyncStrategiesAndPortfolios"] = v.SyncStrategiesAndPortfolios;
    return json::Write(node);
}

std::optional<SyncSettings> ClientJsonContext::ReadSyncSettings(std::string_view text) {
    const Json node = Document(text);
    if (node.is_null()) {
        return std::nullopt;
    }
    // An empty object is a valid setting and reads as false; only a null document gives nothing.
    return SyncSettings{Bool(RequireObject(node, "setting"), "SyncStrategiesAndPortfolios")};
}

// An empty list is written as [], which reads back as an empty list and not as nothing.
std::string ClientJsonContext::WriteTickerIds(const std::vector<std::int32_t>& ids) {
    Json node = Json::array();
    for (const std::int32_t id : ids) {
        node.push_back(id);
    }
    return json::Write(node);
}

std::optional<std::vector<std::int32_t>> ClientJsonContext::ReadTickerIds(std::string_view text) {
    const Json node = Document(text);
    if (node.is_null()) {
        return std::nullopt;
    }
    if (!node.is_array()) {
        throw JsonFormatError("The stored watchlist is not a list of ticker ids.");
    }
    std::vector<std::int32_t> ids;
    ids.reserve(node.size());
    for (const Json& id : node) {
        // The order and any duplicates are kept as stored. One entry that is not a 32-bit integer
        // fails the whole list.
        ids.push_back(json::ReadInt32(id, "watchlist"));
    }
    return ids;
}

}  // namespace tavlin
