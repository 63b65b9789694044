#pragma once

#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "core/errors/Errors.h"

namespace tavlin {

// No secret service answered, or it refused the request. The message never holds a secret.
class SecretStoreError : public TavlinError {
public:
    using TavlinError::TavlinError;
};

// The system's keychain for small secrets under text keys. Calls resume on the calling thread.
class ISecretStore {
public:
    virtual ~ISecretStore() = default;

    // The secret, or nothing when the key has none; SecretStoreError when no secret service answers.
    virtual QCoro::Task<std::optional<std::string>> ReadAsync(std::string key) = 0;
    virtual QCoro::Task<> WriteAsync(std::string key, std::string secret) = 0;
    // Removing a key that holds nothing is not an error.
    virtual QCoro::Task<> DeleteAsync(std::string key) = 0;
};

}  // namespace tavlin
