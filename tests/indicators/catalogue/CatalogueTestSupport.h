#pragma once

#include <string>
#include <utility>

namespace tavlin::testing {

// The message of the error of type TError that f raises, or "<no error>".
template <class TError, class F>
std::string MessageOf(F&& f) {
    try {
        std::forward<F>(f)();
    } catch (const TError& error) {
        return error.what();
    }
    return "<no error>";
}

}  // namespace tavlin::testing
