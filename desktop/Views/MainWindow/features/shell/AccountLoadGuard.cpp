/*
 * Remembers one account id per item key, so a check passes only while the account given to the
 * key's last Mark is still the open one.
 */
#include "desktop/Views/MainWindow/features/shell/AccountLoadGuard.h"

namespace tavlin {

// Each call replaces what the key held, so a key belongs to at most one account at a time.
void AccountLoadGuard::Mark(const std::string& key, const std::optional<Uuid>& open) {
    if (open.has_value()) {
        loaded_[key] = *open;
    } else {
        loaded_.erase(key);
    }
}

bool AccountLoadGuard::IsLoaded(const std::string& key, const std::optional<Uuid>& open) const {
    if (!open.has_value()) return false;
    const auto found = loaded_.find(key);
    return found != loaded_.end() && found->second == *open;
}

}  // namespace tavlin
