#pragma once

#include <string>

#include "client_core/logging/LogEvent.h"

namespace tavlin {

// A readable type name for the mangled name that typeid gives ("std::runtime_error").
std::string DemangledTypeName(const std::string& mangled);

// "type: message" of the exception an entry carries, empty when it carries none.
std::string ExceptionText(const LogEvent& event);

}  // namespace tavlin
