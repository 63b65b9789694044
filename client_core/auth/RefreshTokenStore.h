#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "client_core/auth/IRefreshTokenStore.h"
#include "client_core/auth/ISecretStore.h"
#include "client_core/logging/Logger.h"
#include "client_core/storage/ILocalStorageService.h"

namespace tavlin {

// The refresh token in the system keychain. Where no keychain answers it falls back, for the rest of
// the run, to the "auth.refresh_token" key of the owner-only settings database and says so once in
// the log; while the keychain works that key holds the empty text. The token itself is never logged.
class RefreshTokenStore : public IRefreshTokenStore {
public:
    static constexpr const char* SettingsKey = "auth.refresh_token";

    // secretKey names the keychain entry; it should tell servers apart, as the settings database does.
    RefreshTokenStore(std::shared_ptr<ISecretStore> secrets, std::string secretKey,
                      std::shared_ptr<ILocalStorageService> settings, Logger logger);

    QCoro::Task<std::string> LoadAsync() override;
    void Save(const std::string& token) override;

    // Completes once every token saved so far is stored.
    QCoro::Task<> FlushAsync();
    bool UsesFallback() const;

private:
    QCoro::Task<> WriteLoopAsync();
    QCoro::Task<> PersistAsync(std::string token);
    void NoteFallback(const std::exception& error);

    std::shared_ptr<ISecretStore> secrets_;
    std::string secretKey_;
    std::shared_ptr<ILocalStorageService> settings_;
    Logger logger_;

    mutable std::mutex mutex_;
    std::optional<std::string> pending_;
    bool writing_ = false;
    bool fallback_ = false;
};

}  // namespace tavlin
