#pragma once

#include <optional>
#include <string>

namespace tavlin {

// How an account call that can sign in ended; values in this order, from 0.
enum class AuthStatus { Success, VerificationRequired, TermsAcceptanceRequired, Error };

// The answer of an account call that can sign in: its status and, for Error, the sentence to show.
class AuthOutcome {
public:
    static const AuthOutcome& Success();
    static const AuthOutcome& VerificationRequired();
    static const AuthOutcome& TermsAcceptanceRequired();
    static AuthOutcome Fail(std::string error) { return AuthOutcome(AuthStatus::Error, std::move(error)); }

    AuthOutcome(AuthStatus status, std::optional<std::string> error) : status_(status), error_(std::move(error)) {}

    AuthStatus Status() const { return status_; }
    const std::optional<std::string>& Error() const { return error_; }

    bool operator==(const AuthOutcome&) const = default;

    // AuthOutcome { Status = Error, Error = Couldn't reach ... }
    std::string ToString() const;

private:
    AuthStatus status_;
    std::optional<std::string> error_;
};

const char* AuthStatusName(AuthStatus status);

}  // namespace tavlin
