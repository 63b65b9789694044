/*
 * Spells a path by following the parent links up to the root and adding one step per level on the
 * way back.
 */
#include "api_contracts/json/ApiJsonPath.h"

namespace tavlin {

const ApiJsonPath& ApiJsonPath::Root() {
    static const ApiJsonPath root;
    return root;
}

std::string ApiJsonPath::ToString() const {
    // Only the root has no parent, which ends the recursion.
    if (parent_ == nullptr) return "$";
    std::string text = parent_->ToString();
    if (isElement_) {
        text += '[';
        text += std::to_string(index_);
        text += ']';
    } else {
        text += '.';
        text += member_;
    }
    return text;
}

}  // namespace tavlin
