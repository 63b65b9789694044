/*
 * Pins the exact JSON of the authentication records. Requests are filled in and written, and the
 * text is compared character by character, so member names, order and null handling are all fixed
 * by it. Answers go the other way: they are read from JSON, checked member by member, and in two
 * tests written again to show the normalised form. Answers that do not fit go through ReadError,
 * which turns the exception into its message for comparison.
 */
#include <gtest/gtest.h>

#include <string>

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
#include "api_contracts/registry/ApiJsonContext.h"
#include "tests/api_contracts/ApiJsonTesting.h"

namespace tavlin {
namespace {

using testing::ReadError;

TEST(AuthRecordsTest, RequestsWriteEveryMemberInWireOrder) {
    // DisplayName stays unset here, so the expected null shows that a missing optional is written
    // out and not dropped.
    RegisterRequest registration;
    registration.Email = "ann@example.com";
    // The quote inside the password has to reach the JSON as a backslash and a quote, or it would
    // end the string early.
    registration.Password = "s3cret\"";
    registration.AcceptedTermsVersion = "2026-10-08";
    AcceptTermsRequest acceptTerms;
    acceptTerms.Email = "ann@example.com";
    acceptTerms.Password = "pw";
    acceptTerms.AcceptedTermsVersion = "2026-10-08";
    ResetPasswordRequest reset;
    reset.Email = "ann@example.com";
    reset.Code = "123456";
    reset.NewPassword = "new";
    VerifyEmailRequest verify;
    verify.Email = "ann@example.com";
    verify.Code = "654321";
    RefreshRequest refresh;
    refresh.RefreshToken = "rt";

    struct Case {
        std::string written;
        const char* expected;
    };
    // Default-built requests sit beside filled ones to show the two empty forms: plain text
    // members such as email are written as "", optional ones such as displayName as null.
    const Case cases[] = {
        {ApiJsonContext::Write(LoginRequest()), R"({"email":"","password":""})"},
        {ApiJsonContext::Write(registration),
         R"({"email":"ann@example.com","password":"s3cret\"","displayName":null,"acceptedTermsVersion":"2026-10-08"})"},
        {ApiJsonContext::Write(RegisterRequest()),
         R"({"email":"","password":"","displayName":null,"acceptedTermsVersion":null})"},
        {ApiJsonContext::Write(acceptTerms),
         R"({"email":"ann@example.com","password":"pw","acceptedTermsVersion":"2026-10-08"})"},
        {ApiJsonContext::Write(verify), R"({"email":"ann@example.com","code":"654321"})"},
        {ApiJsonContext::Write(reset), R"({"email":"ann@example.com","code":"123456","newPassword":"new"})"},
        {ApiJsonContext::Write(refresh), R"({"refreshToken":"rt"})"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.written, c.expected);

    // The two single-address requests are written alike.
    ResendVerificationRequest resend;
    resend.Email = "ann@example.com";
    ForgotPasswordRequest forgot;
    forgot.Email = "ann@example.com";
    EXPECT_EQ(ApiJsonContext::Write(resend), R"({"email":"ann@example.com"})");
    EXPECT_EQ(ApiJsonContext::Write(resend), ApiJsonContext::Write(forgot));
}

TEST(AuthRecordsTest, AnswerReadsFullyAndInTheVariantsTheApiAllows) {
    // The text mixes spellings the reader has to accept: "RefreshToken" and "USER" in other letter
    // cases, an upper-case UUID, and a member "serverTime" that the record does not have.
    const AuthResponse response = ApiJsonContext::Read<AuthResponse>(
        R"({"accessToken":"at","RefreshToken":"rt","accessTokenExpiresAt":"2026-11-01T12:00:00.25Z",)"
        R"("USER":{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","email":"ann@example.com","displayName":"Ann"},)"
        R"("verificationRequired":false,"termsAcceptanceRequired":true,"serverTime":"ignored"})");
    EXPECT_EQ(response.AccessToken, "at");
    EXPECT_EQ(response.RefreshToken, "rt");
    // The fraction .25 is a quarter of a second, hence 250 milliseconds.
    EXPECT_EQ(response.AccessTokenExpiresAt, DateTime::Utc(2026, 11, 1, 12, 0, 0, 250));
    // An assertion rather than an expectation, because the lines below dereference the optional
    // user.
    ASSERT_TRUE(response.User.has_value());
    EXPECT_EQ(response.User->Id.ToString(), "0f8fad5b-d9cb-469f-a165-70867728950e");
    EXPECT_EQ(response.User->DisplayName, "Ann");
    EXPECT_FALSE(response.VerificationRequired);
    EXPECT_TRUE(response.TermsAcceptanceRequired);
    // Writing normalises what was read: names return to their camel-case spelling, the UUID is in
    // lower case, and "serverTime" is gone.
    EXPECT_EQ(ApiJsonContext::Write(response),
              R"({"accessToken":"at","refreshToken":"rt","accessTokenExpiresAt":"2026-11-01T12:00:00.25Z",)"
              R"("user":{"id":"0f8fad5b-d9cb-469f-a165-70867728950e","email":"ann@example.com","displayName":"Ann"},)"
              R"("verificationRequired":false,"termsAcceptanceRequired":true})");
}

TEST(AuthRecordsTest, AnAbsentUserTakesTheDefaultUserAndANullUserStaysNull) {
    const AuthResponse withoutUser = ApiJsonContext::Read<AuthResponse>(R"({"accessToken":"at"})");
    // A member missing from the text keeps the record's default, which for the user is a present
    // but empty user. Only an explicit null, as in the second half, clears it.
    ASSERT_TRUE(withoutUser.User.has_value());
    EXPECT_TRUE(withoutUser.User->Id.IsEmpty());
    EXPECT_EQ(withoutUser.User->Email, "");
    EXPECT_FALSE(withoutUser.User->DisplayName.has_value());
    // The default time is the one written as 0001-01-01T00:00:00Z further down.
    EXPECT_EQ(withoutUser.AccessTokenExpiresAt, DateTime());

    const AuthResponse nullUser = ApiJsonContext::Read<AuthResponse>(R"({"user":null,"verificationRequired":true})");
    EXPECT_FALSE(nullUser.User.has_value());
    EXPECT_EQ(ApiJsonContext::Write(nullUser),
              R"({"accessToken":"","refreshToken":"","accessTokenExpiresAt":"0001-01-01T00:00:00Z","user":null,)"
              R"("verificationRequired":true,"termsAcceptanceRequired":false})");
}

TEST(AuthRecordsTest, AnswersThatDoNotFitFailWithTheValueThatDoesNot) {
    EXPECT_EQ(ReadError<AuthResponse>(R"({"verificationRequired":"false"})"),
              "The JSON value at $.verificationRequired cannot be read as true or false.");
    // These are the 32 digits of a valid UUID without hyphens; the path in the message reaches
    // into the nested user.
    EXPECT_EQ(ReadError<AuthResponse>(R"({"user":{"id":"0f8fad5bd9cb469fa16570867728950e"}})"),
              "The JSON value at $.user.id cannot be read as a UUID.");
    // When an object is needed, the message names the record type instead of a kind of value.
    EXPECT_EQ(ReadError<AuthResponse>(R"({"user":"ann"})"), "The JSON value at $.user cannot be read as AuthUserDto.");
    EXPECT_EQ(ReadError<AuthResponse>(R"({"accessTokenExpiresAt":1714571100})"),
              "The JSON value at $.accessTokenExpiresAt cannot be read as a date-time.");
    EXPECT_EQ(ReadError<AuthResponse>(R"({"accessToken":5})"),
              "The JSON value at $.accessToken cannot be read as text.");
}

}  // namespace
}  // namespace tavlin
