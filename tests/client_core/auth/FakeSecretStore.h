/*
 * Keeps secrets in a map behind the keychain interface, so a test can decide whether the keychain
 * answers and look at what was stored. The three coroutine calls share one pattern: take the lock,
 * count the call, then let Check throw before the map is touched. Secret, SetAvailable and Calls
 * are the test's side and work even while the store is unavailable.
 */
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "client_core/auth/ISecretStore.h"

namespace tavlin::testing {

// A keychain in memory; when unavailable it fails every call as a machine without a secret service does.
class FakeSecretStore : public ISecretStore {
public:
    explicit FakeSecretStore(bool available = true) : available_(available) {}

    QCoro::Task<std::optional<std::string>> ReadAsync(std::string key) override {
        // No co_await follows while the lock is held, so it is released on the thread that took
        // it.
        std::lock_guard lock(mutex_);
        // Counted before Check, so calls that fail show up in Calls as well.
        ++calls_;
        Check();
        const auto found = secrets_.find(key);
        co_return found == secrets_.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    QCoro::Task<> WriteAsync(std::string key, std::string secret) override {
        std::lock_guard lock(mutex_);
        ++calls_;
        Check();
        secrets_[key] = secret;
        co_return;
    }
    QCoro::Task<> DeleteAsync(std::string key) override {
        std::lock_guard lock(mutex_);
        ++calls_;
        Check();
        secrets_.erase(key);
        co_return;
    }

    std::optional<std::string> Secret(const std::string& key) const {
        std::lock_guard lock(mutex_);
        const auto found = secrets_.find(key);
        return found == secrets_.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    void SetAvailable(bool available) {
        std::lock_guard lock(mutex_);
        available_ = available;
    }
    int Calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    void Check() const {
        if (!available_) {
            throw SecretStoreError("The system keychain did not answer: No keychain service available");
        }
    }

    mutable std::mutex mutex_;
    std::map<std::string, std::string> secrets_;
    bool available_;
    int calls_ = 0;
};

}  // namespace tavlin::testing
