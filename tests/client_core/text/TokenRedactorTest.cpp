#include <gtest/gtest.h>

#include "client_core/text/SupportLogExcerpt.h"
#include "client_core/text/TokenRedactor.h"

namespace tavlin::testing {
namespace {

// A token as the server issues them: header, claims and signature in base64url.
constexpr const char* Jwt =
    "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiIxMjM0NTY3ODkwIiwiZXhwIjoxNzAwMDAwMDAwfQ.abcDEF-123_xyz";

TEST(TokenRedactorTest, CredentialsBecomeTokenMarksTable) {
    const std::string jwt = Jwt;
    const struct {
        const char* Name;
        std::string Line;
        std::string Expected;
    } cases[] = {
        {"bearer header", "Authorization: Bearer abc.DEF-123_~+/xyz==", "Authorization: Bearer [token]"},
        {"bearer header, lower case", "authorization: bearer opaque-value-1", "authorization: bearer [token]"},
        {"bearer with a JWT", "Authorization: Bearer " + jwt, "Authorization: Bearer [token]"},
        {"access token in a query", "GET /hub?access_token=s3cr3t&x=1", "GET /hub?access_token=[token]&x=1"},
        {"refresh token in a form", "refresh_token=r-e-f.r;next", "refresh_token=[token];next"},
        {"tokens as JSON members", R"({"accessToken": "a1", "refresh_token":"r\"2", "user":"x"})",
         R"({"accessToken": "[token]", "refresh_token":"[token]", "user":"x"})"},
        {"a bare JWT", "token " + jwt + " end", "token [token] end"},
        {"ordinary text stays", "Bearer of bad news: 3 tokens", "Bearer of bad news: 3 tokens"},
        {"dotted names stay", "eyJ.short.x and version 1.2.3", "eyJ.short.x and version 1.2.3"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TokenRedactor::Redact(QString::fromStdString(c.Line)).toStdString(), c.Expected) << c.Name;
    }
}

TEST(TokenRedactorTest, TheExcerptCarriesNoCredentialAddressOrHome) {
    const QString home = QStringLiteral("/home/anna");
    const QStringList lines = {
        QStringLiteral("signed in as anna@example.com"),
        QStringLiteral("POST /api/auth/refresh Authorization: Bearer ") + QString::fromLatin1(Jwt),
        QStringLiteral("hub /hubs/user?access_token=abcdef123"),
        QStringLiteral("stored refresh_token=zzz in /home/anna/.local/share/Tavlin"),
    };
    const auto excerpt = SupportLogExcerpt::Build(lines, home);
    ASSERT_TRUE(excerpt.has_value());
    for (const char* secret : {"anna@example.com", "eyJ", "abcdef123", "zzz", "/home/anna"}) {
        EXPECT_FALSE(excerpt->contains(QString::fromLatin1(secret))) << secret << " in " << excerpt->toStdString();
    }
    EXPECT_TRUE(excerpt->contains(QStringLiteral("~/.local/share/Tavlin")));
    EXPECT_TRUE(excerpt->contains(QStringLiteral("[email]")));
    EXPECT_EQ(excerpt->count(QStringLiteral("[token]")), 3);
}

}  // namespace
}  // namespace tavlin::testing
