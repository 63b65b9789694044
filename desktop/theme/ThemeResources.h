#pragma once

#include <QColor>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "desktop/theme/ThemeBrush.h"

namespace tavlin {

// One entry of the resources: a brush, a plain colour (the toolkit accent keys) or a number.
using ThemeResourceValue = std::variant<ThemeBrush, QColor, double>;
// Entries in the order they are applied.
using ThemeResourceList = std::vector<std::pair<std::string, ThemeResourceValue>>;

// A resource dictionary keyed by text: the application's own, or a scope's (the front-door set).
// Lookups take string views and allocate nothing, because painters call them on every paint.
class ThemeResources {
public:
    ThemeResources() = default;
    explicit ThemeResources(const ThemeResourceList& entries);

    const ThemeResourceValue* Find(std::string_view key) const;
    bool Contains(std::string_view key) const { return Find(key) != nullptr; }
    // Stores the value under the key, replacing whatever was there.
    void Set(std::string_view key, ThemeResourceValue value);
    // Recolours the mutable brush under the key in place; otherwise stores a new mutable brush of
    // the colour there, replacing whatever was there (an immutable default, a colour, nothing).
    void SetBrushResource(std::string_view key, const QColor& colour);
    std::size_t Size() const { return entries_.size(); }
    void Clear() { entries_.clear(); }

private:
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }
    };
    std::unordered_map<std::string, ThemeResourceValue, KeyHash, std::equal_to<>> entries_;
};

}  // namespace tavlin
