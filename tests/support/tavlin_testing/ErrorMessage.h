#pragma once

#include <exception>
#include <string>
#include <utility>

namespace tavlin::testing {

// The message of the error of type TError that f raises, "<no error>" when it raises none, and the other
// error's message behind "wrong kind of error: " when it raises another kind.
template <class TError, class F>
std::string MessageOf(F&& f) {
    try {
        std::forward<F>(f)();
    } catch (const TError& error) {
        return error.what();
    } catch (const std::exception& error) {
        return std::string("wrong kind of error: ") + error.what();
    }
    return "<no error>";
}

}  // namespace tavlin::testing
