#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>

#include "desktop/crash/CrashEvent.h"

namespace tavlin {

// The one report scope of the process: what every report carries besides its own content.
struct CrashScope {
    std::optional<std::string> UserId;
    std::map<std::string, std::string> Tags;
    std::map<std::string, std::string> Extra;
    std::deque<Breadcrumb> Breadcrumbs;
};

}  // namespace tavlin
