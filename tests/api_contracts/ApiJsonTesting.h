#pragma once

#include <string>
#include <string_view>

#include "api_contracts/registry/ApiJsonContext.h"
#include "core/errors/Errors.h"

namespace tavlin::testing {

// The message of the JsonFormatError that reading the text as T raises; "(read)" when the text reads.
template <class T>
std::string ReadError(std::string_view json) {
    try {
        (void)ApiJsonContext::Read<T>(json);
    } catch (const JsonFormatError& error) {
        return error.what();
    }
    return "(read)";
}

// Writing the value read from the text: what a record keeps of a document.
template <class T>
std::string RoundTrip(std::string_view json) {
    return ApiJsonContext::Write(ApiJsonContext::Read<T>(json));
}

}  // namespace tavlin::testing
