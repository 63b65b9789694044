#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavlin {

// Where a reader stands in the document ($, $.items[2].sort), kept on the stack and spelled out
// only when a value cannot be read.
class ApiJsonPath {
public:
    static const ApiJsonPath& Root();

    ApiJsonPath Member(std::string_view name) const { return ApiJsonPath(this, name, 0, false); }
    ApiJsonPath Element(std::size_t index) const { return ApiJsonPath(this, {}, index, true); }

    std::string ToString() const;

private:
    ApiJsonPath() = default;
    ApiJsonPath(const ApiJsonPath* parent, std::string_view member, std::size_t index, bool isElement)
        : parent_(parent), member_(member), index_(index), isElement_(isElement) {}

    const ApiJsonPath* parent_ = nullptr;
    std::string_view member_;
    std::size_t index_ = 0;
    bool isElement_ = false;
};

}  // namespace tavlin
