#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "client_core/storage/ILocalStorageService.h"

namespace tavlin::testing {

// The global key-value store in memory, remembering the order of writes for tests that check it.
class InMemoryLocalStorage : public ILocalStorageService {
public:
    void Set(const std::string& key, const std::optional<std::string>& value) override {
        writes_.push_back(key);
        if (value) {
            values_[key] = *value;
        } else {
            values_.erase(key);
        }
    }
    std::string Get(const std::string& key, const std::string& fallback) const override {
        const auto it = values_.find(key);
        return it == values_.end() ? fallback : it->second;
    }

    bool Has(const std::string& key) const { return values_.count(key) != 0; }
    const std::vector<std::string>& Writes() const { return writes_; }
    void ClearWrites() { writes_.clear(); }
    // Every key that starts with the prefix goes (each recorded as a write).
    void EraseStartingWith(const std::string& prefix) {
        for (auto it = values_.lower_bound(prefix); it != values_.end() && it->first.starts_with(prefix);) {
            writes_.push_back(it->first);
            it = values_.erase(it);
        }
    }

private:
    std::map<std::string, std::string> values_;
    std::vector<std::string> writes_;
};

}  // namespace tavlin::testing
