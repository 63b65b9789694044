/*
 * Checks the registry that maps C++ types to JSON metadata, mostly through its run-time interface.
 * A type_index leads to a shared ApiJsonTypeInfo, which can create, fill and write a record
 * through a void pointer. The typed entry points must reach the same metadata objects and refuse
 * unregistered types with the same message.
 */
#include "api_contracts/registry/ApiJsonContext.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api_contracts/auth/AuthResponse.h"
#include "api_contracts/auth/LoginRequest.h"
#include "api_contracts/market/CandleDto.h"
#include "api_contracts/market/TickerKey.h"
#include "api_contracts/storedcandles/StoredTierDto.h"
#include "core/errors/Errors.h"

namespace tavlin {
namespace {

// Stands for a type that has no registration, so lookups and conversions on it must fail.
struct NotARecord {
    int value = 0;
};

TEST(ApiJsonContextTest, KnowsEveryRegisteredTypeByItsRunTimeType) {
    const ApiJsonContext& context = ApiJsonContext::Default();
    struct Case {
        std::type_index type;
        const char* name;
    };
    // Names are the registry's own spelling, not the C++ one, and two vectors can differ: the
    // candle vector is "List<CandleDto>" while the key vector is "TickerKey[]".
    const Case cases[] = {
        {typeid(LoginRequest), "LoginRequest"},
        {typeid(CandleDto), "CandleDto"},
        {typeid(TavlinTimeframe), "TavlinTimeframe"},
        {typeid(std::vector<CandleDto>), "List<CandleDto>"},
        {typeid(std::vector<TickerKey>), "TickerKey[]"},
        {typeid(ReadOnlyList<StoredTierDto>), "ReadOnlyList<StoredTierDto>"},
        {typeid(std::optional<std::int64_t>), "Nullable<Int64>"},
        {typeid(Uuid), "Uuid"},
    };
    for (const auto& c : cases) {
        const ApiJsonTypeInfo* info = context.GetTypeInfo(c.type);
        // Stops here on a null result, since the next checks dereference the pointer.
        ASSERT_NE(info, nullptr) << c.name;
        EXPECT_EQ(info->Name(), c.name);
        EXPECT_EQ(info->Type(), c.type);
        // Created once and shared.
        EXPECT_EQ(info, &context.RequireTypeInfo(c.type));
    }
    // GetTypeInfo answers an unknown type with null, whereas RequireTypeInfo throws for it.
    EXPECT_EQ(context.GetTypeInfo(typeid(NotARecord)), nullptr);
    EXPECT_EQ(&ApiJsonContext::RequireTypeInfo<CandleDto>(), context.GetTypeInfo(typeid(CandleDto)));
}

TEST(ApiJsonContextTest, TypeMetadataListsTheWireNamesAndReadsAndWritesWithoutNamingTheType) {
    const ApiJsonTypeInfo& info = ApiJsonContext::Default().RequireTypeInfo(typeid(AuthResponse));
    const std::vector<std::string_view> names(info.MemberNames().begin(), info.MemberNames().end());
    // The order counts as well as the names, because the vectors are compared element by element.
    EXPECT_EQ(names, (std::vector<std::string_view>{"accessToken", "refreshToken", "accessTokenExpiresAt", "user",
                                                    "verificationRequired", "termsAcceptanceRequired"}));

    // Create hands back an owning pointer with its type erased. The cast is valid because the
    // metadata was looked up for AuthResponse; the shared pointer must outlive the reference taken
    // from it.
    const std::shared_ptr<void> created = info.Create();
    auto& response = *static_cast<AuthResponse*>(created.get());
    EXPECT_TRUE(response.User.has_value());
    info.ReadInto(R"({"accessToken":"a","verificationRequired":true})", &response);
    EXPECT_EQ(response.AccessToken, "a");
    EXPECT_EQ(info.Write(&response), ApiJsonContext::Write(response));

    // A failed read leaves the target as it was.
    EXPECT_THROW(info.ReadInto(R"({"accessToken":"b","verificationRequired":1})", &response), JsonFormatError);
    EXPECT_EQ(response.AccessToken, "a");
}

TEST(ApiJsonContextTest, ATypeOutsideTheRegistryIsAProgrammingError) {
    const std::string message =
        "NotARecord isn't in ApiJsonContext — declare its ApiJsonContract and list NotARecord among the context's "
        "registered types.";
    // Runs one call and compares the whole message. A call that returns normally is recorded as a
    // failure; an exception of another type is not caught here and fails the test through the
    // framework.
    const auto expectUnregistered = [&](auto action) {
        try {
            action();
            ADD_FAILURE() << "no error";
        } catch (const NotSupportedError& error) {
            EXPECT_EQ(error.what(), message);
        }
    };
    expectUnregistered([] { (void)ApiJsonContext::Default().RequireTypeInfo(typeid(NotARecord)); });
    expectUnregistered([] { (void)ApiJsonContext::RequireTypeInfo<NotARecord>(); });
    expectUnregistered([] { (void)ApiJsonContext::Write(NotARecord{}); });
    expectUnregistered([] { (void)ApiJsonContext::Read<NotARecord>("{}"); });
    // SimpleName drops the namespace in front of the template name. Just the first seven
    // characters are compared, so the spelling of the template arguments stays open.
    EXPECT_EQ(ApiJsonContext::SimpleName(typeid(std::vector<NotARecord>)).substr(0, 7), "vector<");
}

}  // namespace
}  // namespace tavlin
