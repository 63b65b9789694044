#pragma once

#include <cstdint>
#include <string>

#include "core/time/DateTime.h"

namespace tavlin {

// A live account item as readers see it.
struct AccountItem {
    std::string Key;
    std::string Payload;
    std::int64_t Sort = 0;
    DateTime UpdatedAt;  // UTC

    friend bool operator==(const AccountItem& a, const AccountItem& b) {
        return a.Key == b.Key && a.Payload == b.Payload && a.Sort == b.Sort &&
               a.UpdatedAt.Ticks() == b.UpdatedAt.Ticks();
    }
};

// One entry given to ReplaceAll.
struct AccountItemInput {
    std::string Key;
    std::string Payload;
    std::int64_t Sort = 0;
};

}  // namespace tavlin
