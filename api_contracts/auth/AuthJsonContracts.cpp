/*
 * Ties each member of the account requests and answers to its JSON name and turns every such table
 * into the type's contract. The tables are constexpr and local to this unit, so only the macro
 * lines at the end use them; those lines supply the definitions that the headers declare with
 * TAVLIN_API_JSON_CONTRACT. The JSON names are written by hand and do not follow a renamed C++
 * member, and a new member needs an entry of its own here.
 */
#include "api_contracts/auth/AcceptTermsRequest.h"
#include "api_contracts/auth/AuthResponse.h"
#include "api_contracts/auth/AuthUserDto.h"
#include "api_contracts/auth/ForgotPasswordRequest.h"
#include "api_contracts/auth/LoginRequest.h"
#include "api_contracts/auth/RefreshRequest.h"
#include "api_contracts/auth/RegisterRequest.h"
#include "api_contracts/auth/ResendVerificationRequest.h"
#include "api_contracts/auth/ResetPasswordRequest.h"
#include "api_contracts/auth/VerifyEmailRequest.h"
#include "api_contracts/json/ApiRecordCodec.h"

namespace tavlin {

namespace {

constexpr auto LoginLayout =
    ApiLayout(ApiField("email", &LoginRequest::Email), ApiField("password", &LoginRequest::Password));

// Display name and terms version are std::optional members, so in memory a missing value stays
// distinct from an empty text.
constexpr auto RegisterLayout =
    ApiLayout(ApiField("email", &RegisterRequest::Email), ApiField("password", &RegisterRequest::Password),
              ApiField("displayName", &RegisterRequest::DisplayName),
              ApiField("acceptedTermsVersion", &RegisterRequest::AcceptedTermsVersion));

constexpr auto AcceptTermsLayout =
    ApiLayout(ApiField("email", &AcceptTermsRequest::Email), ApiField("password", &AcceptTermsRequest::Password),
              ApiField("acceptedTermsVersion", &AcceptTermsRequest::AcceptedTermsVersion));

// The code is held as text, not as a number, so a code such as "012345" keeps its leading zero.
constexpr auto VerifyEmailLayout =
    ApiLayout(ApiField("email", &VerifyEmailRequest::Email), ApiField("code", &VerifyEmailRequest::Code));

constexpr auto ResendVerificationLayout = ApiLayout(ApiField("email", &ResendVerificationRequest::Email));

constexpr auto ForgotPasswordLayout = ApiLayout(ApiField("email", &ForgotPasswordRequest::Email));

constexpr auto ResetPasswordLayout =
    ApiLayout(ApiField("email", &ResetPasswordRequest::Email), ApiField("code", &ResetPasswordRequest::Code),
              ApiField("newPassword", &ResetPasswordRequest::NewPassword));

constexpr auto RefreshLayout = ApiLayout(ApiField("refreshToken", &RefreshRequest::RefreshToken));

// The user member is a record with a contract of its own. That contract is declared in
// AuthUserDto.h, so it makes no difference that its table comes after this one.
constexpr auto AuthResponseLayout = ApiLayout(
    ApiField("accessToken", &AuthResponse::AccessToken), ApiField("refreshToken", &AuthResponse::RefreshToken),
    ApiField("accessTokenExpiresAt", &AuthResponse::AccessTokenExpiresAt), ApiField("user", &AuthResponse::User),
    ApiField("verificationRequired", &AuthResponse::VerificationRequired),
    ApiField("termsAcceptanceRequired", &AuthResponse::TermsAcceptanceRequired));

constexpr auto AuthUserLayout = ApiLayout(ApiField("id", &AuthUserDto::Id), ApiField("email", &AuthUserDto::Email),
                                          ApiField("displayName", &AuthUserDto::DisplayName));

}  // namespace

// These lines stand outside the unnamed namespace because members of an ApiJsonContract
// specialisation must be defined in a namespace that encloses it.
TAVLIN_API_JSON_PLAIN_RECORD(LoginRequest, LoginLayout)
TAVLIN_API_JSON_PLAIN_RECORD(RegisterRequest, RegisterLayout)
TAVLIN_API_JSON_PLAIN_RECORD(AcceptTermsRequest, AcceptTermsLayout)
TAVLIN_API_JSON_PLAIN_RECORD(VerifyEmailRequest, VerifyEmailLayout)
TAVLIN_API_JSON_PLAIN_RECORD(ResendVerificationRequest, ResendVerificationLayout)
TAVLIN_API_JSON_PLAIN_RECORD(ForgotPasswordRequest, ForgotPasswordLayout)
TAVLIN_API_JSON_PLAIN_RECORD(ResetPasswordRequest, ResetPasswordLayout)
TAVLIN_API_JSON_PLAIN_RECORD(RefreshRequest, RefreshLayout)
TAVLIN_API_JSON_PLAIN_RECORD(AuthResponse, AuthResponseLayout)
TAVLIN_API_JSON_PLAIN_RECORD(AuthUserDto, AuthUserLayout)

}  // namespace tavlin
