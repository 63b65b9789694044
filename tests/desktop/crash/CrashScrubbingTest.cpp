#include <gtest/gtest.h>

#include "desktop/crash/CrashReporting.h"
#include "desktop/crash/Dsn.h"
#include "desktop/crash/EmailScrubber.h"

namespace tavlin::testing {
namespace {

TEST(EmailScrubberTest, ReplacesEveryAddressAndNothingElse) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"Signed in as ann.lee+work@mail.example.co.uk today", "Signed in as [email] today"},
        {"a@b.io and c_d%e-f@x-y.org", "[email] and [email]"},
        {"user@host", "user@host"},            // no top-level part
        {"user@example.c", "user@example.c"},  // one-letter top-level part
        {"price @ 100.5", "price @ 100.5"},    // an at sign between words
        {"", ""},
        {"Zoë <zoe@exämple.com>", "Zoë <zoe@exämple.com>"},  // the domain must be plain ASCII
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EmailScrubber::Scrub(std::string(c.text)), c.expected) << c.text;
    }
    EXPECT_EQ(EmailScrubber::Scrub(std::optional<std::string>()), std::nullopt);
}

TEST(CrashReportingHooksTest, BreadcrumbsAreScrubbedCopiesAndNeverDropped) {
    Breadcrumb crumb;
    crumb.Message = "Signed in as ann@example.com";
    crumb.Category = "AuthSession";
    crumb.Level = CrashLevel::Warning;
    crumb.Data = std::map<std::string, std::optional<std::string>>{
        {"email", "ann@example.com"}, {"missing", std::nullopt}, {"plain", "ok"}};
    const auto before = std::chrono::system_clock::now();
    const Breadcrumb scrubbed = CrashReporting::Scrub(crumb);
    EXPECT_EQ(scrubbed.Message, "Signed in as [email]");
    EXPECT_EQ(scrubbed.Type, "default");
    EXPECT_EQ(scrubbed.Category, "AuthSession");
    EXPECT_EQ(scrubbed.Level, CrashLevel::Warning);
    EXPECT_GE(scrubbed.Timestamp, before);
    ASSERT_TRUE(scrubbed.Data);
    EXPECT_EQ(*scrubbed.Data, (std::map<std::string, std::optional<std::string>>{
                                  {"email", "[email]"}, {"missing", ""}, {"plain", "ok"}}));

    Breadcrumb bare;
    bare.Type = "http";
    const Breadcrumb scrubbedBare = CrashReporting::Scrub(bare);
    EXPECT_EQ(scrubbedBare.Message, "");
    EXPECT_EQ(scrubbedBare.Type, "http");
    EXPECT_FALSE(scrubbedBare.Data);
}

TEST(CrashReportingHooksTest, EventsHaveMessagesAndExceptionValuesScrubbed) {
    CrashEvent event;
    event.Message = "Sync failed for {Email}";
    event.Formatted = "Sync failed for ann@example.com";
    event.Exceptions = {{"std::runtime_error", "no account bob@example.org", "generic", true, std::nullopt},
                        {"std::logic_error", "", "generic", true, std::nullopt}};
    const CrashEvent scrubbed = CrashReporting::ScrubEvent(event);
    EXPECT_EQ(scrubbed.Message, "Sync failed for {Email}");
    EXPECT_EQ(scrubbed.Formatted, "Sync failed for [email]");
    EXPECT_EQ(scrubbed.Exceptions[0].Value, "no account [email]");
    EXPECT_EQ(scrubbed.Exceptions[1].Value, "");
}

TEST(CrashReportingNamesTest, ReleaseKeepsTheWholeVersionAndEnvironmentFollowsTheServer) {
    EXPECT_EQ(CrashReporting::ReleaseName("1.2.3+abc"), "tavlin-desktop@1.2.3+abc");
    struct Case {
        const char* apiBase;
        const char* environment;
    };
    const Case cases[] = {{"http://localhost:5001", "development"},     {"https://LOCALHOST", "development"},
                          {"http://api.LocalHost.test", "development"}, {"https://api.tavlin.example", "production"},
                          {"http://127.0.0.1:5001", "production"},      {"", "production"}};
    for (const auto& c : cases) {
        EXPECT_EQ(CrashReporting::EnvironmentName(c.apiBase), c.environment) << c.apiBase;
    }
}

TEST(DsnTest, AcceptsOnlyHttpsKeysOfAProject) {
    struct Case {
        const char* text;
        const char* ingest;  // nullptr: refused
    };
    const Case cases[] = {
        {"https://0123456789abcdef0123456789abcdef@o1.ingest.example.io/4506",
         "https://o1.ingest.example.io/api/4506/envelope/"},
        {"https://key@127.0.0.1:8443/42", "https://127.0.0.1:8443/api/42/envelope/"},
        {"https://key@reports.example/prefix/7/", "https://reports.example/prefix/api/7/envelope/"},
        {"http://key@o1.ingest.example.io/4506", nullptr},
        {"https://o1.ingest.example.io/4506", nullptr},
        {"https://key@o1.ingest.example.io/", nullptr},
        {"https://key@o1.ingest.example.io/abc", nullptr},
        {"https://key@/4506", nullptr},
        {"not a url", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const auto dsn = Dsn::Parse(c.text);
        if (c.ingest == nullptr) {
            EXPECT_FALSE(dsn) << c.text;
        } else {
            ASSERT_TRUE(dsn) << c.text;
            EXPECT_EQ(dsn->IngestUrl, c.ingest);
        }
    }
    EXPECT_EQ(Dsn::Parse("https://abc@host/1")->AuthHeader(),
              "Sentry sentry_version=7, sentry_client=tavlin-crash/1.0, sentry_key=abc");
}

}  // namespace
}  // namespace tavlin::testing
