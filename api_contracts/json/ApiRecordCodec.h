#pragma once

// The value and record forms of the server API, for the files that define contracts. Templates here
// reach the JSON nodes only through ApiJsonReader, so they compile without the JSON library's header.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "api_contracts/json/ApiJsonContract.h"
#include "api_contracts/json/ApiJsonPath.h"
#include "api_contracts/json/ApiJsonReader.h"
#include "api_contracts/json/ApiJsonWriter.h"
#include "api_contracts/json/ApiNumberForm.h"
#include "api_contracts/json/RecordText.h"
#include "api_contracts/values/Uuid.h"
#include "core/text/TextCase.h"
#include "core/time/DateTime.h"

namespace tavlin {

// The form of a member's value. The primary template covers registered records: they keep their own
// number form wherever they are nested.
template <class T>
struct ApiJsonValue {
    static_assert(ApiJsonRegistered<T>, "the type has no ApiJsonContract");
    static void Write(ApiJsonWriter& writer, const T& value, ApiNumberForm) {
        ApiJsonContract<T>::Write(writer, value);
    }
    static T Read(const json::Json& node, const ApiJsonPath& path, ApiNumberForm) {
        return ApiJsonContract<T>::Read(node, path);
    }
};

template <>
struct ApiJsonValue<std::string> {
    static void Write(ApiJsonWriter& writer, const std::string& value, ApiNumberForm) { writer.String(value); }
    static std::string Read(const json::Json& node, const ApiJsonPath& path, ApiNumberForm) {
        return ApiJsonReader::ReadString(node, path);
    }
};

template <>
struct ApiJsonValue<std::int32_t> {
    static void Write(ApiJsonWriter& writer, std::int32_t value, ApiNumberForm) { writer.Int(value); }
    static std::int32_t Read(const json::Json& node, const ApiJsonPath& path, ApiNumberForm form) {
        return ApiJsonReader::ReadInt32(node, path, form);
    }
};

template <>
struct ApiJsonValue<std::int64_t> {
    static void Write(ApiJsonWriter& writer, std::int64_t value, ApiNumberForm) { writer.Int(value); }
    static std::int64_t Read(const json::Json& node, const ApiJsonPath& path, ApiNumberForm form) {
        return ApiJsonReader::ReadInt64(node, path, form);
    }
};

template <>
struct ApiJsonValue<double> {
    static void Write(ApiJsonWriter& writer, double value, ApiNumberForm form) { writer.Double(value, form); }
    static double Read(const json::Json& node, const ApiJsonPath& path, ApiNumberForm form) {
        return ApiJsonReader::ReadDouble(node, path, form);
    }
};

template <>
struct ApiJsonValue<bool> {
    static void Write(ApiJsonWriter& writer, bool value, ApiNumberForm) { writer.Bool(value); }
    static bool Read(const json::Json& node, const ApiJsonPath& path, ApiNumberForm) {
        return ApiJsonReader::ReadBool(node, path);
    }
};

template <>
struct ApiJsonValue<DateTime> {
    static void Write(ApiJsonWriter& writer, DateTime value, ApiNumberForm) { writer.Time(value); }
    static DateTime Read(const json::Json& node, const ApiJsonPath& path, ApiNumberForm) {
        return ApiJsonReader::ReadDateTime(node, path);
    }
};

template <>
struct ApiJsonValue<Uuid> {
    static void Write(ApiJsonWriter& writer, const Uuid& value, ApiNumberForm) { writer.Id(value); }
    static Uuid Read(const json::Json& node, const ApiJsonPath& path, ApiNumberForm) {
        return ApiJsonReader::ReadUuid(node, path);
    }
};

// Null, or the value; an absent member keeps its default, which is nothing unless the record says otherwise.
template <class T>
struct ApiJsonValue<std::optional<T>> {
    static void Write(ApiJsonWriter& writer, const std::optional<T>& value, ApiNumberForm form) {
        if (value) {
            ApiJsonValue<T>::Write(writer, *value, form);
        } else {
            writer.Null();
        }
    }
    static std::optional<T> Read(const json::Json& node, const ApiJsonPath& path, ApiNumberForm form) {
        if (ApiJsonReader::IsNull(node)) return std::nullopt;
        return ApiJsonValue<T>::Read(node, path, form);
    }
};

// A list that cannot hold null (a top-level list, a row of numbers): null reads as empty.
template <class T>
struct ApiJsonValue<std::vector<T>> {
    static void Write(ApiJsonWriter& writer, const std::vector<T>& list, ApiNumberForm form) {
        writer.BeginArray();
        for (const auto& element : list) ApiJsonValue<T>::Write(writer, element, form);
        writer.EndArray();
    }
    static std::vector<T> Read(const json::Json& node, const ApiJsonPath& path, ApiNumberForm form) {
        std::vector<T> list;
        ApiJsonReader::ForEachElement(node, path, [&](std::size_t count, std::size_t index, const json::Json& value) {
            if (index == 0) list.reserve(count);
            list.push_back(ApiJsonValue<T>::Read(value, path.Element(index), form));
        });
        return list;
    }
};

// A read-only list of a value record, compared by identity; null stays null.
template <class T>
struct ApiJsonValue<std::shared_ptr<const std::vector<T>>> {
    using List = std::shared_ptr<const std::vector<T>>;
    static void Write(ApiJsonWriter& writer, const List& list, ApiNumberForm form) {
        if (list) {
            ApiJsonValue<std::vector<T>>::Write(writer, *list, form);
        } else {
            writer.Null();
        }
    }
    static List Read(const json::Json& node, const ApiJsonPath& path, ApiNumberForm form) {
        if (ApiJsonReader::IsNull(node)) return nullptr;
        return std::make_shared<const std::vector<T>>(ApiJsonValue<std::vector<T>>::Read(node, path, form));
    }
};

// A settable member of a plain record (members of a base record work on the derived one too).
template <class Owner, class M>
struct ApiFieldMember {
    using Value = M;
    std::string_view name;
    M Owner::*pointer;

    template <class T>
    const M& Get(const T& record) const {
        return record.*pointer;
    }
};

// A member of a value record, read through its getter and set through the constructor.
template <class Owner, class Getter>
struct ApiPropertyMember {
    using Value = std::remove_cvref_t<std::invoke_result_t<Getter, const Owner&>>;
    std::string_view name;
    Getter getter;

    template <class T>
    decltype(auto) Get(const T& record) const {
        return (record.*getter)();
    }
};

template <class Owner, class M>
constexpr ApiFieldMember<Owner, M> ApiField(std::string_view name, M Owner::*pointer) {
    return {name, pointer};
}

template <class Owner, class R>
constexpr ApiPropertyMember<Owner, R (Owner::*)() const> ApiProperty(std::string_view name,
                                                                     R (Owner::*getter)() const) {
    return {name, getter};
}

// A record's members in wire order and the form of its own numbers.
template <class... Members>
struct ApiRecordLayout {
    ApiNumberForm form;
    std::tuple<Members...> members;
};

template <class... Members>
constexpr ApiRecordLayout<Members...> ApiLayout(Members... members) {
    return {ApiNumberForm::Standard, {members...}};
}

template <class... Members>
constexpr ApiRecordLayout<Members...> ApiFiguresLayout(Members... members) {
    return {ApiNumberForm::Figures, {members...}};
}

template <class... Members>
constexpr std::array<std::string_view, sizeof...(Members)> MemberNamesOf(const ApiRecordLayout<Members...>& layout) {
    return std::apply(
        [](const auto&... member) { return std::array<std::string_view, sizeof...(Members)>{member.name...}; },
        layout.members);
}

template <class T, class... Members>
void WriteRecord(ApiJsonWriter& writer, const T& record, const ApiRecordLayout<Members...>& layout) {
    writer.BeginObject();
    std::apply(
        [&](const auto&... member) {
            ((writer.Name(member.name), ApiJsonValue<typename std::remove_cvref_t<decltype(member)>::Value>::Write(
                                            writer, member.Get(record), layout.form)),
             ...);
        },
        layout.members);
    writer.EndObject();
}

namespace detail {

// Calls the action with the index of the first member whose name equals the JSON name, ignoring case.
template <class Layout, class Action, std::size_t... I>
void MatchMember(const Layout& layout, std::string_view name, Action&& action, std::index_sequence<I...>) {
    (void)((EqualsIgnoreCase(name, std::get<I>(layout.members).name) &&
            (action(std::integral_constant<std::size_t, I>{}), true)) ||
           ...);
}

}  // namespace detail

// A plain record: created with its defaults, then each member present in the JSON is set; unknown members
// are skipped, and of two spellings of one member the last wins.
template <class T, class... Members>
T ReadPlainRecord(const json::Json& node, const ApiJsonPath& path, const ApiRecordLayout<Members...>& layout) {
    T record{};
    ApiJsonReader::ForEachMember(
        node, path, ApiJsonContract<T>::Name, [&](std::string_view name, const json::Json& value) {
            detail::MatchMember(
                layout, name,
                [&](auto index) {
                    const auto& member = std::get<index.value>(layout.members);
                    using Value = typename std::remove_cvref_t<decltype(member)>::Value;
                    record.*member.pointer = ApiJsonValue<Value>::Read(value, path.Member(name), layout.form);
                },
                std::index_sequence_for<Members...>{});
        });
    return record;
}

// A value record: every constructor parameter starts at its zero value, takes the JSON member of its
// name when there is one, and the record is built in one step.
template <class T, class... Members>
T ReadValueRecord(const json::Json& node, const ApiJsonPath& path, const ApiRecordLayout<Members...>& layout) {
    std::tuple<typename Members::Value...> values{};
    ApiJsonReader::ForEachMember(
        node, path, ApiJsonContract<T>::Name, [&](std::string_view name, const json::Json& value) {
            detail::MatchMember(
                layout, name,
                [&](auto index) {
                    using Value = std::tuple_element_t<index.value, std::tuple<typename Members::Value...>>;
                    std::get<index.value>(values) = ApiJsonValue<Value>::Read(value, path.Member(name), layout.form);
                },
                std::index_sequence_for<Members...>{});
        });
    return std::make_from_tuple<T>(std::move(values));
}

}  // namespace tavlin

// Define a declared contract from a layout (in namespace tavlin, in the defining .cpp).
#define TAVLIN_API_JSON_PLAIN_RECORD(Type, layout)                                      \
    void ApiJsonContract<Type>::Write(ApiJsonWriter& writer, const Type& value) {       \
        WriteRecord(writer, value, layout);                                             \
    }                                                                                   \
    Type ApiJsonContract<Type>::Read(const json::Json& node, const ApiJsonPath& path) { \
        return ReadPlainRecord<Type>(node, path, layout);                               \
    }                                                                                   \
    std::span<const std::string_view> ApiJsonContract<Type>::MemberNames() {            \
        static constexpr auto names = MemberNamesOf(layout);                            \
        return names;                                                                   \
    }

// A value record also takes its text form from the layout.
#define TAVLIN_API_JSON_VALUE_RECORD(Type, layout)                                      \
    std::string Type::ToString() const { return RecordText(*this, layout); }            \
    void ApiJsonContract<Type>::Write(ApiJsonWriter& writer, const Type& value) {       \
        WriteRecord(writer, value, layout);                                             \
    }                                                                                   \
    Type ApiJsonContract<Type>::Read(const json::Json& node, const ApiJsonPath& path) { \
        return ReadValueRecord<Type>(node, path, layout);                               \
    }                                                                                   \
    std::span<const std::string_view> ApiJsonContract<Type>::MemberNames() {            \
        static constexpr auto names = MemberNamesOf(layout);                            \
        return names;                                                                   \
    }

// A registered list or value: written and read in the value form of its type.
#define TAVLIN_API_JSON_VALUE_FORM(Type)                                                \
    void ApiJsonContract<Type>::Write(ApiJsonWriter& writer, const Type& value) {       \
        ApiJsonValue<Type>::Write(writer, value, ApiNumberForm::Standard);              \
    }                                                                                   \
    Type ApiJsonContract<Type>::Read(const json::Json& node, const ApiJsonPath& path) { \
        return ApiJsonValue<Type>::Read(node, path, ApiNumberForm::Standard);           \
    }                                                                                   \
    std::span<const std::string_view> ApiJsonContract<Type>::MemberNames() { return {}; }
