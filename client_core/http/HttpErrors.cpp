/*
 * Finds the cause by a cast across to std::nested_exception, which works for an error thrown with
 * std::throw_with_nested.
 */
#include "client_core/http/HttpErrors.h"

namespace tavlin {

std::exception_ptr InnerErrorOf(const std::exception& error) {
    const auto* nested = dynamic_cast<const std::nested_exception*>(&error);
    return nested != nullptr ? nested->nested_ptr() : nullptr;
}

}  // namespace tavlin
