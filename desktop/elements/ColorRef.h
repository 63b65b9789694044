#pragma once

#include <QColor>
#include <string>
#include <variant>

namespace tavlin {

// A colour as a layout declares it: a theme key looked up at every paint, or a fixed colour.
// An empty key paints nothing.
class ColorRef {
public:
    ColorRef() = default;
    ColorRef(const char* key) : value_(std::string(key)) {}  // NOLINT: layouts write keys as literals
    ColorRef(std::string key) : value_(std::move(key)) {}    // NOLINT
    ColorRef(const QColor& fixed) : value_(fixed) {}         // NOLINT

    bool IsEmpty() const;
    // The colour now: the theme's for a key, the fixed one otherwise.
    QColor Resolve() const;
    // The key, or "" for a fixed colour.
    std::string Key() const;

private:
    std::variant<std::monostate, std::string, QColor> value_;
};

}  // namespace tavlin
