/*
 * Turns an out-of-range indicator parameter into an ArgumentOutOfRangeError with one shared
 * message form; accepted values simply return.
 */
#include "indicators/service/ParameterChecks.h"

#include <cmath>
#include <string>

#include "core/errors/Errors.h"

namespace tavlin::detail {

namespace {

[[noreturn]] void Fail(std::string_view what, std::string_view indicator) {
    std::string message(what);
    message += " must be greater than 0 for ";
    message += indicator;
    message += '.';
    throw ArgumentOutOfRangeError(message);
}

}  // namespace

void RequireLength(int value, std::string_view what, std::string_view indicator) {
    if (value < 1) Fail(what, indicator);
}

void RequirePositiveFactor(double value, std::string_view what, std::string_view indicator) {
    // NaN fails every comparison, so the negated test rejects it; positive infinity passes that
    // test and needs isfinite.
    if (!(value > 0) || !std::isfinite(value)) Fail(what, indicator);
}

}  // namespace tavlin::detail
