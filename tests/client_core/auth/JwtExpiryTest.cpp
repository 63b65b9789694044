/*
 * Pins down when ApiHttpHandler::JwtExpiry asks for a renewal: when the exp claim lies within the
 * margin, has passed or cannot be read. Token wraps a payload into a three-part token, and the
 * tests pass it with a 60 s margin and a fixed now, so the results do not depend on the clock.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <chrono>
#include <string>

#include "client_core/http/ApiHttpHandler.h"

namespace tavlin::testing {
namespace {

using namespace std::chrono_literals;

std::string Part(const std::string& json) {
    const QByteArray encoded =
        QByteArray::fromStdString(json).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return encoded.toStdString();
}

// The third part is plain text and no real signature, so the cases are about the payload and the
// token's shape only.
std::string Token(const std::string& payloadJson) {
    return Part(R"({"alg":"none"})") + "." + Part(payloadJson) + ".sig";
}

TEST(JwtExpiryTest, RenewsWhenTheExpiryIsNearPastOrUnreadable) {
    // The extra 250 ms put now between two whole seconds: an exp of 1700000060 is then 59.75 s
    // away and asks for renewal, while 1700000061 is 60.75 s away and does not.
    const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000)) + 250ms;
    struct Case {
        const char* name;
        std::string token;
        bool renew;
    };
    // The string and fraction cases hold a time a day ahead, so their true comes from the form of
    // the number and not from the time. 18446744073709551616 is 2^64, one more than an unsigned
    // 64-bit integer holds.
    const Case cases[] = {
        {"61 s ahead", Token(R"({"exp":1700000061})"), false},
        {"a day ahead", Token(R"({"exp":1700086400,"sub":"x"})"), false},
        {"exactly 60 s ahead of the second", Token(R"({"exp":1700000060})"), true},
        {"in the past", Token(R"({"exp":1600000000})"), true},
        {"no exp", Token(R"({"sub":"x"})"), true},
        {"exp as a string", Token(R"({"exp":"1700086400"})"), true},
        {"exp with a fraction", Token(R"({"exp":1700086400.5})"), true},
        {"exp with an exponent", Token(R"({"exp":1.7e9})"), true},
        {"exp beyond 64 bits", Token(R"({"exp":18446744073709551616})"), true},
        {"exp beyond year 9999", Token(R"({"exp":253402300800})"), true},
        {"last second of year 9999", Token(R"({"exp":253402300799})"), false},
        {"a top level that is an array", Token(R"([1700086400])"), true},
        {"not JSON", Token("exp=1700086400"), true},
        {"a NUL before the rest", Token(std::string(R"({"exp":1700086400})") + '\0' + "junk"), true},
        {"two parts", Part(R"({"alg":"none"})") + "." + Part(R"({"exp":1700086400})"), true},
        {"four parts", Token(R"({"exp":1700086400})") + ".x", true},
        {"not base64", Part("{}") + ".%%%%." + "sig", true},
        {"an impossible base64 length", Part("{}") + ".abcde." + "sig", true},
        {"empty", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ApiHttpHandler::JwtExpiry(c.token, 60s, now), c.renew);
    }
}

TEST(JwtExpiryTest, ReadsBase64UrlPayloadsWithAndWithoutPadding) {
    const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
    // Payloads whose base64url text needs 0, 1 and 2 "=" and contains "-" or "_".
    for (const std::string payload : {R"({"exp":1800000000})", R"({"exp":1800000000,"a":"?>"})",
                                      R"({"exp":1800000000, "b":"~~~"})", R"({"exp":1800000000,"c":"ÿÿ"})"}) {
        SCOPED_TRACE(payload);
        // This exp is 100,000,000 s after now, so a true here would mean that the payload was not
        // decoded.
        EXPECT_FALSE(ApiHttpHandler::JwtExpiry(Token(payload), 60s, now));
    }
}

}  // namespace
}  // namespace tavlin::testing
