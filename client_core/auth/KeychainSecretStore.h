#pragma once

#include <QString>

#include "client_core/auth/ISecretStore.h"

namespace tavlin {

// The system keychain through qtkeychain, its entries filed under one service name. No plain-text
// fallback of qtkeychain's own: where no keychain answers, callers decide (RefreshTokenStore does).
class KeychainSecretStore : public ISecretStore {
public:
    explicit KeychainSecretStore(QString service) : service_(std::move(service)) {}

    QCoro::Task<std::optional<std::string>> ReadAsync(std::string key) override;
    QCoro::Task<> WriteAsync(std::string key, std::string secret) override;
    QCoro::Task<> DeleteAsync(std::string key) override;

private:
    QString service_;
};

}  // namespace tavlin
