#pragma once

#include <stdexcept>
#include <string>

namespace tavlin {

// Every error the domain raises carries a sentence fit to show the user; the kind tells callers
// what went wrong without parsing that text.
class TavlinError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A caller passed a value the operation cannot take.
class ArgumentError : public TavlinError {
public:
    using TavlinError::TavlinError;
};

// A numeric argument outside the range the operation accepts (a period below 1, say).
class ArgumentOutOfRangeError : public ArgumentError {
public:
    using ArgumentError::ArgumentError;
};

// The call is not valid for the object's state or kind (a calendar timeframe asked for a fixed length).
class InvalidOperationError : public TavlinError {
public:
    using TavlinError::TavlinError;
};

// Malformed JSON, or a saved name the program does not know.
class JsonFormatError : public TavlinError {
public:
    using TavlinError::TavlinError;
};

// A required JSON member or dictionary key is absent.
class MissingKeyError : public TavlinError {
public:
    using TavlinError::TavlinError;
};

// The operation exists but is not supported for this input.
class NotSupportedError : public TavlinError {
public:
    using TavlinError::TavlinError;
};

// A numeric conversion does not fit its target (non-finite or out-of-range values).
class OverflowError : public TavlinError {
public:
    using TavlinError::TavlinError;
};

}  // namespace tavlin
