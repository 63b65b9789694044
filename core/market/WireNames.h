#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/enums/EnumInfo.h"
#include "core/errors/Errors.h"
#include "core/text/TextCase.h"

namespace tavlin {

// A two-way table between an enum's values and the names under which documents save them. Built once
// by the type that owns the enum; names are matched ordinally ignoring case.
template <class TEnum>
class WireNames {
public:
    explicit WireNames(std::initializer_list<std::pair<TEnum, std::string_view>> pairs)
        : WireNames(std::span<const std::pair<TEnum, std::string_view>>(pairs.begin(), pairs.size())) {}

    // For enums saved under their member names: WireNames<E>(EnumInfo<E>::Members).
    explicit WireNames(std::span<const std::pair<TEnum, std::string_view>> pairs) {
        for (const auto& [value, name] : pairs) {
            for (const auto& [knownValue, knownName] : entries_) {
                if (knownValue == value) {
                    throw ArgumentError("An item with the same key has already been added. Key: " +
                                        EnumToString(value));
                }
                if (EqualsIgnoreCase(knownName, name)) {
                    throw ArgumentError("An item with the same key has already been added. Key: " + std::string(name));
                }
            }
            entries_.emplace_back(value, std::string(name));
        }
        std::string missing;
        for (const auto& [member, memberName] : EnumInfo<TEnum>::Members) {
            if (Find(member) == nullptr) {
                if (!missing.empty()) missing += ", ";
                missing += memberName;
            }
        }
        if (!missing.empty()) {
            throw InvalidOperationError(std::string(EnumInfo<TEnum>::Name) + " has no saved name for: " + missing);
        }
    }

    // MissingKeyError only for a number outside the enum's declared values.
    const std::string& ToName(TEnum value) const {
        if (const std::string* name = Find(value)) return *name;
        throw MissingKeyError("The given key '" + EnumToString(value) + "' was not present in the dictionary.");
    }

    // JsonFormatError "Unknown <Type> '<name>'" for a missing or unknown name.
    TEnum Parse(std::optional<std::string_view> name) const {
        if (name) {
            for (const auto& [value, savedName] : entries_) {
                if (EqualsIgnoreCase(savedName, *name)) return value;
            }
        }
        throw JsonFormatError("Unknown " + std::string(EnumInfo<TEnum>::Name) + " '" + std::string(name.value_or("")) +
                              "'");
    }

    const std::vector<std::pair<TEnum, std::string>>& Entries() const { return entries_; }

private:
    const std::string* Find(TEnum value) const {
        for (const auto& [knownValue, knownName] : entries_) {
            if (knownValue == value) return &knownName;
        }
        return nullptr;
    }

    std::vector<std::pair<TEnum, std::string>> entries_;
};

}  // namespace tavlin
