#include "client_core/auth/RefreshTokenStore.h"

#include <chrono>
#include <utility>

#include <QCoro/QCoroTimer>

namespace tavlin {

RefreshTokenStore::RefreshTokenStore(std::shared_ptr<ISecretStore> secrets, std::string secretKey,
                                     std::shared_ptr<ILocalStorageService> settings, Logger logger)
    : secrets_(std::move(secrets)),
      secretKey_(std::move(secretKey)),
      settings_(std::move(settings)),
      logger_(std::move(logger)) {}

bool RefreshTokenStore::UsesFallback() const {
    std::lock_guard lock(mutex_);
    return fallback_;
}

void RefreshTokenStore::NoteFallback(const std::exception& error) {
    bool first = false;
    {
        std::lock_guard lock(mutex_);
        first = !fallback_;
        fallback_ = true;
    }
    if (first) {
        logger_.Warning(error,
                        "RefreshTokenStore: no system keychain answered; the refresh token is kept under {Key} "
                        "in the owner-only settings database",
                        SettingsKey);
    }
}

QCoro::Task<std::string> RefreshTokenStore::LoadAsync() {
    // A token that a fallback run left in the database counts as well, so that the session survives a
    // keychain that comes and goes.
    std::string stored = settings_->Get(SettingsKey, "");
    if (UsesFallback()) {
        co_return stored;
    }
    std::optional<std::string> secret;
    try {
        auto reading = secrets_->ReadAsync(secretKey_);
        secret = co_await reading;
    } catch (const SecretStoreError& error) {
        NoteFallback(error);
        co_return stored;
    }
    if (secret.has_value() && !secret->empty()) {
        co_return *secret;
    }
    if (!stored.empty()) {
        // Move it into the keychain now that one answers.
        Save(stored);
    }
    co_return stored;
}

void RefreshTokenStore::Save(const std::string& token) {
    {
        std::lock_guard lock(mutex_);
        pending_ = token;
        if (writing_) {
            return;
        }
        writing_ = true;
    }
    // Runs on this thread until the keychain makes it wait; the loop drains whatever arrives meanwhile.
    WriteLoopAsync();
}

QCoro::Task<> RefreshTokenStore::WriteLoopAsync() {
    for (;;) {
        std::string token;
        {
            std::lock_guard lock(mutex_);
            if (!pending_.has_value()) {
                writing_ = false;
                co_return;
            }
            token = std::move(*pending_);
            pending_.reset();
        }
        try {
            auto persisting = PersistAsync(std::move(token));
            co_await persisting;
        } catch (const std::exception& error) {
            // Nobody awaits this loop: a failure would otherwise vanish. The message names the file,
            // never the token.
            logger_.Error(error, "RefreshTokenStore: couldn't store the refresh token in {Key}", SettingsKey);
        }
    }
}

QCoro::Task<> RefreshTokenStore::PersistAsync(std::string token) {
    if (!UsesFallback()) {
        bool stored = false;
        try {
            if (token.empty()) {
                auto deleting = secrets_->DeleteAsync(secretKey_);
                co_await deleting;
            } else {
                auto writing = secrets_->WriteAsync(secretKey_, token);
                co_await writing;
            }
            stored = true;
        } catch (const SecretStoreError& error) {
            NoteFallback(error);
        }
        if (stored) {
            // Nothing of the session stays in the database while the keychain holds it.
            settings_->SetSecret(SettingsKey, std::string());
            co_return;
        }
    }
    settings_->SetSecret(SettingsKey, token);
}

QCoro::Task<> RefreshTokenStore::FlushAsync() {
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (!writing_) {
                co_return;
            }
        }
        co_await QCoro::sleepFor(std::chrono::milliseconds(2));
    }
}

}  // namespace tavlin
