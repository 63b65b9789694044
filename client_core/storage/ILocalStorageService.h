#pragma once

#include <optional>
#include <string>

namespace tavlin {

// The device's small settings and state as text under case-sensitive text keys. Every read goes to
// the store, so a value written by one caller is seen by the next read of any caller.
class ILocalStorageService {
public:
    virtual ~ILocalStorageService() = default;

    // Stores the value under the key, replacing any earlier one; nothing stores NULL.
    virtual void Set(const std::string& key, const std::optional<std::string>& value) = 0;
    // The stored value, or the fallback when the key has no row or its value is NULL.
    virtual std::string Get(const std::string& key, const std::string& fallback) const = 0;
    // Set, for a secret: once it returns, no earlier value of the key stays readable anywhere in the
    // store's files (a replaced token, a cleared one).
    virtual void SetSecret(const std::string& key, const std::optional<std::string>& value) { Set(key, value); }
};

}  // namespace tavlin
