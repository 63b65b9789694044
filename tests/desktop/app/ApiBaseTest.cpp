#include <gtest/gtest.h>

#include "desktop/app/ApiBase.h"

namespace tavlin::testing {
namespace {

TEST(ApiBaseTest, TheEnvironmentValueIsTakenUnchangedEvenWhenEmpty) {
    EXPECT_EQ(ApiBase::Resolve(std::nullopt), ApiBase::BuiltIn());
    EXPECT_EQ(ApiBase::Resolve(std::string("http://localhost:5001")), "http://localhost:5001");
    EXPECT_EQ(ApiBase::Resolve(std::string("")), "");
    EXPECT_TRUE(ApiBase::IsUsable(ApiBase::BuiltIn()));
    EXPECT_EQ(ApiBase::BuiltIn().rfind("https://", 0), 0u);
}

TEST(ApiBaseTest, OnlyHttpAndHttpsAddressesWithAHostAreUsable) {
    struct Case {
        const char* base;
        bool usable;
    };
    const Case cases[] = {
        {"http://localhost:5001", true},
        {"https://api.example.com/", true},
        {"http://127.0.0.1:8080/", true},
        {"", false},
        {"localhost:5001", false},
        {"ftp://host", false},
        {"http://", false},
        {"not a url", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ApiBase::IsUsable(c.base), c.usable) << c.base;
    }
    EXPECT_NE(ApiBase::UnusableMessage("ftp://x").find("\"ftp://x\""), std::string::npos);
}

}  // namespace
}  // namespace tavlin::testing
