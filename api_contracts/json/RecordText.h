#pragma once

// The text form of value records, for logs and test failures: the type name, then each member as
// "Name = value" in wire order, in braces: TickerKey { Exchange = binance, Symbol = BTCUSDT, Market = spot }.
// A record without members reads "Name { }".

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "api_contracts/json/ApiJsonContract.h"
#include "core/records/RecordTextBuilder.h"
#include "core/time/DateTime.h"

namespace tavlin::records {

// The API's own date-time text: 2024-05-01T13:45:00Z, a fraction only when there is one.
std::string DateTimeText(DateTime value);
// The member's name as the record spells it: the JSON name with its first letter in upper case.
std::string MemberName(std::string_view jsonName);

template <class T>
struct RecordTextValue;

template <>
struct RecordTextValue<std::string> {
    static void Append(std::string& out, const std::string& value) { out += value; }
};

template <>
struct RecordTextValue<double> {
    static void Append(std::string& out, double value) { out += RecordNumberText(value); }
};

template <>
struct RecordTextValue<bool> {
    static void Append(std::string& out, bool value) { out += value ? "true" : "false"; }
};

template <>
struct RecordTextValue<DateTime> {
    static void Append(std::string& out, DateTime value) { out += DateTimeText(value); }
};

template <class T>
requires std::same_as<T, std::int32_t> || std::same_as<T, std::int64_t>
struct RecordTextValue<T> {
    static void Append(std::string& out, T value) { out += std::to_string(value); }
};

// Nested values that have a text of their own: a timeframe by its code, a UUID, a nested record.
template <class T>
requires requires(const T& value) {
    { value.ToString() } -> std::convertible_to<std::string>;
}
struct RecordTextValue<T> {
    static void Append(std::string& out, const T& value) { out += value.ToString(); }
};

// A missing value adds nothing after "= ", as a null text does.
template <class T>
struct RecordTextValue<std::optional<T>> {
    static void Append(std::string& out, const std::optional<T>& value) {
        if (value) RecordTextValue<T>::Append(out, *value);
    }
};

// Lists compare by identity, so their text names the list's type, never its content:
// ReadOnlyList<StoredTierDto>. A null list adds nothing.
template <class T>
struct RecordTextValue<std::shared_ptr<const std::vector<T>>> {
    static void Append(std::string& out, const std::shared_ptr<const std::vector<T>>& list) {
        if (list) out += ApiJsonContract<std::shared_ptr<const std::vector<T>>>::Name;
    }
};

}  // namespace tavlin::records

namespace tavlin {

// The text form of a value record from the member layout of its JSON contract (an ApiRecordLayout).
template <class T, class Layout>
std::string RecordText(const T& record, const Layout& layout) {
    RecordTextBuilder text(ApiJsonContract<T>::Name);
    std::string value;
    const auto append = [&](const auto& member) {
        value.clear();
        records::RecordTextValue<typename std::remove_cvref_t<decltype(member)>::Value>::Append(value,
                                                                                                member.Get(record));
        text.AddText(records::MemberName(member.name), value);
    };
    std::apply([&](const auto&... member) { (append(member), ...); }, layout.members);
    return text.Str();
}

}  // namespace tavlin
