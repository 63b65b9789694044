/*
 * Answers what colour a reference stands for: nothing, a theme key or a fixed colour. A key is
 * looked up afresh in each Resolve call, so callers that resolve while painting follow the theme.
 */
#include "desktop/elements/ColorRef.h"

#include "desktop/theme/ThemeManager.h"

namespace tavlin {

// A fixed colour counts as non-empty even when it is fully transparent.
bool ColorRef::IsEmpty() const {
    if (std::holds_alternative<std::monostate>(value_)) {
        return true;
    }
    const auto* key = std::get_if<std::string>(&value_);
    return key != nullptr && key->empty();
}

QColor ColorRef::Resolve() const {
    if (const auto* key = std::get_if<std::string>(&value_)) {
        return key->empty() ? QColor(Qt::transparent) : ThemeManager::GetBrush(*key).Color();
    }
    if (const auto* fixed = std::get_if<QColor>(&value_)) {
        return *fixed;
    }
    return QColor(Qt::transparent);
}

std::string ColorRef::Key() const {
    const auto* key = std::get_if<std::string>(&value_);
    return key != nullptr ? *key : std::string();
}

}  // namespace tavlin
