/*
 * Implements the keyed store behind theme lookups, where writing a colour either changes an
 * existing brush or swaps the entry.
 */
#include "desktop/theme/ThemeResources.h"

namespace tavlin {

ThemeResources::ThemeResources(const ThemeResourceList& entries) {
    for (const auto& [key, value] : entries) {
        Set(key, value);
    }
}

// The pointer stays valid until the entry is removed; overwriting the key changes the value behind
// it.
const ThemeResourceValue* ThemeResources::Find(std::string_view key) const {
    const auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
}

void ThemeResources::Set(std::string_view key, ThemeResourceValue value) {
    const auto it = entries_.find(key);
    if (it == entries_.end()) {
        entries_.emplace(std::string(key), std::move(value));
    } else {
        it->second = std::move(value);
    }
}

void ThemeResources::SetBrushResource(std::string_view key, const QColor& colour) {
    const auto it = entries_.find(key);
    if (it != entries_.end()) {
        // Recolouring in place lets holders of this brush follow; a replacement would leave them
        // on the old colour.
        if (auto* brush = std::get_if<ThemeBrush>(&it->second); brush != nullptr && brush->IsMutable()) {
            brush->SetColor(colour);
            return;
        }
        it->second = ThemeBrush::Mutable(colour);
        return;
    }
    entries_.emplace(std::string(key), ThemeBrush::Mutable(colour));
}

}  // namespace tavlin
