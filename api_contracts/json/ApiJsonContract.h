#pragma once

#include <concepts>
#include <optional>
#include <span>
#include <string_view>

#include "core/json/Json.h"

namespace tavlin {

class ApiJsonWriter;
class ApiJsonPath;

// How one type travels on the server API. A type is registered by declaring its contract with
// TAVLIN_API_JSON_CONTRACT next to the type, defining it (api_contracts/json/ApiRecordCodec.h has the
// record forms) and listing the type in ApiJsonContext's registry.
template <class T>
struct ApiJsonContract;

template <class T>
concept ApiJsonRegistered = requires {
    { ApiJsonContract<T>::Name } -> std::convertible_to<std::string_view>;
};

// A type read often and in bulk (a chart's candles) can also be read straight from the text, which
// skips building the whole document. Specialise this next to the type's contract with
//   static std::optional<T> TryRead(std::string_view text);
// which gives nothing whenever it cannot be sure to read exactly what the contract's Read would; the
// text is then read through the document as usual, which also gives every error.
template <class T>
struct ApiJsonDirectRead {};

template <class T>
concept ApiJsonDirectReadable = requires(std::string_view text) {
    { ApiJsonDirectRead<T>::TryRead(text) } -> std::same_as<std::optional<T>>;
};

}  // namespace tavlin

// Declares the contract of a type inside namespace tavlin; Read fails with JsonFormatError, Write with
// ArgumentError for a number that cannot be written.
#define TAVLIN_API_JSON_CONTRACT(Type, NameText)                           \
    template <>                                                            \
    struct ApiJsonContract<Type> {                                         \
        static constexpr std::string_view Name = NameText;                 \
        static void Write(ApiJsonWriter& writer, const Type& value);       \
        static Type Read(const json::Json& node, const ApiJsonPath& path); \
        static std::span<const std::string_view> MemberNames();            \
    }
