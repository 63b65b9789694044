/*
 * Turns the exception fields of a log entry into one readable string for the log sinks.
 */
#include "desktop/logging/ExceptionText.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace tavlin {

std::string DemangledTypeName(const std::string& mangled) {
    if (mangled.empty()) {
        return mangled;
    }
    int status = 0;
    // The demangler allocates its result with malloc, hence free as the deleter. A name it can't
    // decode is returned as it came.
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), &std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : mangled;
}

std::string ExceptionText(const LogEvent& event) {
    if (event.ExceptionType.empty() && event.ExceptionMessage.empty()) {
        return {};
    }
    return DemangledTypeName(event.ExceptionType) + ": " + event.ExceptionMessage;
}

}  // namespace tavlin
