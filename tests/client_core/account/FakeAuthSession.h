#pragma once

#include <mutex>

#include "client_core/auth/IAuthSession.h"

namespace tavlin::testing {

// A sign-in session that tests sign in and out by hand. Its access token is the account id's text,
// which the loopback sync routes take as the account.
class FakeAuthSession : public IAuthSession {
public:
    void SignIn(const Uuid& id) {
        {
            std::lock_guard lock(mutex_);
            user_ = AuthUserDto{id, "trader@example.com", std::nullopt};
        }
        emit Changed();
    }
    void SignOut() {
        {
            std::lock_guard lock(mutex_);
            user_.reset();
        }
        emit Changed();
    }

    bool IsSignedIn() const override {
        std::lock_guard lock(mutex_);
        return user_.has_value();
    }
    std::optional<std::string> AccessToken() const override {
        std::lock_guard lock(mutex_);
        return user_ ? std::optional<std::string>(user_->Id.ToString()) : std::nullopt;
    }
    std::optional<AuthUserDto> User() const override {
        std::lock_guard lock(mutex_);
        return user_;
    }
    std::optional<std::string> EndedReason() const override { return std::nullopt; }
    bool TermsAcceptanceRequired() const override { return false; }
    QCoro::Task<AuthOutcome> RegisterAsync(std::string, std::string, std::optional<std::string>) override {
        co_return AuthOutcome::Fail("not used");
    }
    QCoro::Task<AuthOutcome> LoginAsync(std::string, std::string) override { co_return AuthOutcome::Fail("not used"); }
    QCoro::Task<AuthOutcome> AcceptTermsAsync(std::string, std::string) override {
        co_return AuthOutcome::Fail("not used");
    }
    QCoro::Task<AuthOutcome> VerifyEmailAsync(std::string, std::string) override {
        co_return AuthOutcome::Fail("not used");
    }
    QCoro::Task<std::optional<std::string>> ResendVerificationAsync(std::string) override { co_return std::nullopt; }
    QCoro::Task<std::optional<std::string>> ForgotPasswordAsync(std::string) override { co_return std::nullopt; }
    QCoro::Task<std::optional<std::string>> ResetPasswordAsync(std::string, std::string, std::string) override {
        co_return std::nullopt;
    }
    QCoro::Task<> LogoutAsync() override {
        SignOut();
        co_return;
    }
    QCoro::Task<bool> TryRestoreAsync() override { co_return IsSignedIn(); }
    QCoro::Task<bool> RefreshAsync() override { co_return false; }

private:
    mutable std::mutex mutex_;
    std::optional<AuthUserDto> user_;
};

}  // namespace tavlin::testing
