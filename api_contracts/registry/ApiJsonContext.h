#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>

#include "api_contracts/json/ApiJsonContract.h"
#include "api_contracts/json/ApiJsonTypeInfo.h"

namespace tavlin {

// The one JSON context of the server API: compact text, camel-case member names matched without regard
// to case on reading, numbers also as strings, every member written. It knows every type that crosses
// the API; any other type is a programming error (NotSupportedError).
class ApiJsonContext {
public:
    // One entry of the registry: the type and the function that gives its metadata.
    struct Entry {
        std::type_index type;
        const ApiJsonTypeInfo& (*typeInfo)();
    };

    // The shared instance, created on first use.
    static const ApiJsonContext& Default();

    // The registered type's metadata, created on its first use and shared afterwards; null for any other type.
    const ApiJsonTypeInfo* GetTypeInfo(std::type_index type) const;
    // As GetTypeInfo; NotSupportedError "<name> isn't in ApiJsonContext — ..." for a type outside the registry.
    const ApiJsonTypeInfo& RequireTypeInfo(std::type_index type) const;

    template <class T>
    static const ApiJsonTypeInfo& RequireTypeInfo() {
        if constexpr (ApiJsonRegistered<T>) {
            return TypeInfoOf<T>();
        } else {
            ThrowUnregistered(typeid(T));
        }
    }

    // The compact text of a registered value.
    template <class T>
    static std::string Write(const T& value) {
        if constexpr (ApiJsonRegistered<T>) {
            std::string text;
            ApiJsonWriter writer(text);
            ApiJsonContract<T>::Write(writer, value);
            return text;
        } else {
            ThrowUnregistered(typeid(T));
        }
    }

    // A registered value read from text as a whole; JsonFormatError when the text is not JSON or a value
    // does not fit its member.
    template <class T>
    static T Read(std::string_view text) {
        if constexpr (ApiJsonRegistered<T>) {
            std::optional<T> result;
            if constexpr (ApiJsonDirectReadable<T>) {
                result = ApiJsonDirectRead<T>::TryRead(text);
                if (result) return std::move(*result);
            }
            ApiJsonReader::ReadDocument(text, [&](const json::Json& root) {
                result.emplace(ApiJsonContract<T>::Read(root, ApiJsonPath::Root()));
            });
            return std::move(*result);
        } else {
            ThrowUnregistered(typeid(T));
        }
    }

    // Adds the types of a library built on this one to the registry. Call it from the initialiser of a
    // namespace-scope constant in the .cpp that defines those types' contracts, so that the registration
    // is linked in whenever the types are used: const bool registered = ApiJsonContext::Register<A, B>();
    template <ApiJsonRegistered... T>
    static bool Register() {
        const Entry entries[] = {Entry{typeid(T), &TypeInfoOf<T>}...};
        AddEntries(entries);
        return true;
    }

    template <ApiJsonRegistered T>
    static const ApiJsonTypeInfo& TypeInfoOf() {
        static const ApiJsonTypeInfo info = ApiJsonTypeInfo::For<T>();
        return info;
    }

    // The type's simple name: "CandleDto" for tavlin::CandleDto.
    static std::string SimpleName(std::type_index type);

private:
    ApiJsonContext() = default;

    static void AddEntries(std::span<const Entry> entries);
    [[noreturn]] static void ThrowUnregistered(std::type_index type);
};

}  // namespace tavlin
