#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>

#include "api_contracts/json/ApiJsonContract.h"
#include "api_contracts/json/ApiJsonPath.h"
#include "api_contracts/json/ApiJsonReader.h"
#include "api_contracts/json/ApiJsonWriter.h"

namespace tavlin {

// What the registry knows of one registered type: its name, its JSON member names in wire order,
// how to create it with its defaults, and its reader and writer, usable without naming the type.
class ApiJsonTypeInfo {
public:
    template <ApiJsonRegistered T>
    static ApiJsonTypeInfo For() {
        ApiJsonTypeInfo info(typeid(T));
        info.name_ = ApiJsonContract<T>::Name;
        info.memberNames_ = ApiJsonContract<T>::MemberNames();
        info.create_ = [] { return std::static_pointer_cast<void>(std::make_shared<T>()); };
        info.write_ = [](const void* value) {
            std::string text;
            ApiJsonWriter writer(text);
            ApiJsonContract<T>::Write(writer, *static_cast<const T*>(value));
            return text;
        };
        info.readInto_ = [](std::string_view text, void* target) {
            T& result = *static_cast<T*>(target);
            if constexpr (ApiJsonDirectReadable<T>) {
                if (auto value = ApiJsonDirectRead<T>::TryRead(text)) {
                    result = std::move(*value);
                    return;
                }
            }
            ApiJsonReader::ReadDocument(
                text, [&](const json::Json& root) { result = ApiJsonContract<T>::Read(root, ApiJsonPath::Root()); });
        };
        return info;
    }

    std::string_view Name() const { return name_; }
    std::type_index Type() const { return type_; }
    std::span<const std::string_view> MemberNames() const { return memberNames_; }

    // A new instance with its defaults.
    std::shared_ptr<void> Create() const { return create_(); }
    // The compact text of the value, which must be an object of exactly Type() (not a base of it).
    std::string Write(const void* value) const { return write_(value); }
    // Reads the text into the target, an object of exactly Type(); the target is untouched on failure.
    void ReadInto(std::string_view text, void* target) const { readInto_(text, target); }

private:
    explicit ApiJsonTypeInfo(std::type_index type) : type_(type) {}

    std::type_index type_;
    std::string_view name_;
    std::span<const std::string_view> memberNames_;
    std::shared_ptr<void> (*create_)() = nullptr;
    std::string (*write_)(const void*) = nullptr;
    void (*readInto_)(std::string_view, void*) = nullptr;
};

}  // namespace tavlin
