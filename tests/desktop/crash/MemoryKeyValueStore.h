/*
 * Keeps string settings in a map behind the ILocalStorageService interface, so code under test
 * gets a store that ends with the object; one mutex guards reads and writes.
 */
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "client_core/storage/ILocalStorageService.h"

namespace tavlin::testing {

// The global key-value store in memory.
class MemoryKeyValueStore final : public ILocalStorageService {
public:
    void Set(const std::string& key, const std::optional<std::string>& value) override {
        std::lock_guard lock(mutex_);
        // An absent value removes the key, so a later Get gives the fallback, while an empty
        // string is stored and returned.
        if (value) {
            values_[key] = *value;
        } else {
            values_.erase(key);
        }
    }
    std::string Get(const std::string& key, const std::string& fallback) const override {
        std::lock_guard lock(mutex_);
        const auto found = values_.find(key);
        return found != values_.end() ? found->second : fallback;
    }

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string> values_;
};

}  // namespace tavlin::testing
