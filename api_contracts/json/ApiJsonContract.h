#pragma once

#include <concepts>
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
