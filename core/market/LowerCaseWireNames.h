#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/errors/Errors.h"
#include "core/text/TextCase.h"

namespace tavlin::detail {

// The exchange and market tables share one rule: the enum's number indexes a fixed list of lower-case
// names, and parsing lower-cases the text without trimming it.
template <class TEnum, std::size_t N>
class LowerCaseWireNames {
public:
    constexpr LowerCaseWireNames(std::array<std::string_view, N> names, std::string_view errorPrefix)
        : errorPrefix_(errorPrefix) {
        for (std::size_t i = 0; i < N; ++i) names_[i] = std::string(names[i]);
    }

    const std::string& ToWireName(TEnum value) const {
        const auto number = static_cast<long long>(value);
        if (number < 0 || number >= static_cast<long long>(N)) {
            throw ArgumentError(std::string(errorPrefix_) + std::to_string(number));
        }
        return names_[static_cast<std::size_t>(number)];
    }

    TEnum Parse(std::optional<std::string_view> text) const {
        if (text) {
            const std::string lowered = ToLowerInvariant(*text);
            for (std::size_t i = 0; i < N; ++i) {
                if (names_[i] == lowered) return static_cast<TEnum>(i);
            }
        }
        throw ArgumentError(std::string(errorPrefix_) + std::string(text.value_or("")));
    }

private:
    std::array<std::string, N> names_;
    std::string_view errorPrefix_;
};

}  // namespace tavlin::detail
