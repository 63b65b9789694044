/*
 * Supplies one shared constant outcome, built on first use, for each status that needs no error
 * text, and turns outcomes and statuses into text.
 */
#include "client_core/auth/AuthOutcome.h"

namespace tavlin {

const AuthOutcome& AuthOutcome::Success() {
    static const AuthOutcome outcome(AuthStatus::Success, std::nullopt);
    return outcome;
}

const AuthOutcome& AuthOutcome::VerificationRequired() {
    static const AuthOutcome outcome(AuthStatus::VerificationRequired, std::nullopt);
    return outcome;
}

const AuthOutcome& AuthOutcome::TermsAcceptanceRequired() {
    static const AuthOutcome outcome(AuthStatus::TermsAcceptanceRequired, std::nullopt);
    return outcome;
}

std::string AuthOutcome::ToString() const {
    // A missing error prints as nothing, so Success gives "AuthOutcome { Status = Success, Error =
    // }".
    return std::string("AuthOutcome { Status = ") + AuthStatusName(status_) + ", Error = " + error_.value_or("") + " }";
}

const char* AuthStatusName(AuthStatus status) {
    switch (status) {
        case AuthStatus::Success: return "Success";
        case AuthStatus::VerificationRequired: return "VerificationRequired";
        case AuthStatus::TermsAcceptanceRequired: return "TermsAcceptanceRequired";
        case AuthStatus::Error: return "Error";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "Unknown";
}

}  // namespace tavlin
