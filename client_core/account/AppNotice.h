#pragma once

#include <optional>
#include <string>

namespace tavlin {

// An in-app notice. The text before the first ":" of its id is its group ("update:1.3" is in "update").
struct AppNotice {
    std::string Id;
    std::string Title;
    std::string Message;
    std::optional<std::string> ActionLabel;
    bool Urgent = false;

    std::string Group() const { return Id.substr(0, Id.find(':')); }
    static std::string GroupOf(const std::string& id) { return id.substr(0, id.find(':')); }

    friend bool operator==(const AppNotice&, const AppNotice&) = default;
};

}  // namespace tavlin
