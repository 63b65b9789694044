/*
 * Checks the text rules behind crash reports without a server or a client: how addresses and the
 * home folder are replaced, which fields of events and breadcrumbs this reaches, and how release,
 * environment and ingest URL are derived. Most rules are tables of input and expected output,
 * where the cases that must stay unchanged matter as much as those that are replaced. The hook
 * tests then show that the same replacements are applied to whole reports.
 */
#include <gtest/gtest.h>

#include "desktop/crash/CrashReporting.h"
#include "desktop/crash/Dsn.h"
#include "desktop/crash/EmailScrubber.h"
#include "desktop/crash/ReportScrubber.h"

namespace tavlin::testing {
namespace {

TEST(EmailScrubberTest, ReplacesEveryAddressAndNothingElse) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // An address needs a dotted domain whose last part has at least two letters. In the second row
    // both addresses are replaced on their own and the " and " between them stays, so a match must
    // not run across spaces.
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
    // A text that is absent stays absent and does not become an empty string.
    EXPECT_EQ(EmailScrubber::Scrub(std::optional<std::string>()), std::nullopt);
}

TEST(ReportScrubberTest, TheHomeFolderBecomesATildeAndAddressesAreRedacted) {
    struct Case {
        const char* text;
        const char* home;
        const char* expected;
    };
    // The home folder matches only as a complete step: after "/home/ann" may come a slash, a quote
    // or the end of the text, but not a further letter or ".bak". What stands before it does not
    // matter, so "/srv/home/ann/x" turns into "/srv~/x". An empty home and "/" replace nothing, as
    // they would otherwise match everywhere.
    const Case cases[] = {
        {"Opened /home/ann/.local/share/Tavlin/tavlin.db", "/home/ann", "Opened ~/.local/share/Tavlin/tavlin.db"},
        {"cwd /home/ann", "/home/ann", "cwd ~"},
        {"\"/home/ann/a\" and '/home/ann/b'", "/home/ann", "\"~/a\" and '~/b'"},
        {"/home/ann/x", "/home/ann/", "~/x"},  // a trailing slash in the home changes nothing
        {"/home/anna/x and /home/ann.bak", "/home/ann", "/home/anna/x and /home/ann.bak"},  // whole steps only
        {"/srv/home/ann/x", "/home/ann", "/srv~/x"},  // the text is matched, not the path's start
        {"ann@example.com at /home/ann/x", "/home/ann", "[email] at ~/x"},
        {"/etc/hosts", "/", "/etc/hosts"},  // a root home replaces nothing
        {"/home/ann/x", "", "/home/ann/x"},
    };
    for (const Case& c : cases) {
        // The home is passed in here, so the table does not depend on the machine that runs it.
        EXPECT_EQ(ReportScrubber::Scrub(std::string(c.text), std::string(c.home)), c.expected) << c.text;
    }
    const std::string home = ReportScrubber::HomeFolder();
    // With an empty home nothing would be replaced, and the next check would fail for a reason
    // that has nothing to do with scrubbing.
    ASSERT_FALSE(home.empty());
    // Without a second argument the home folder of the current user is used.
    EXPECT_EQ(ReportScrubber::Scrub(home + "/notes.txt"), "~/notes.txt");
}

TEST(CrashReportingHooksTest, BreadcrumbsAreScrubbedCopiesAndNeverDropped) {
    Breadcrumb crumb;
    crumb.Message = "Signed in as ann@example.com";
    crumb.Category = "AuthSession";
    crumb.Level = CrashLevel::Warning;
    // Covers a value with an address, one that is null and one that needs no change.
    crumb.Data = std::map<std::string, std::optional<std::string>>{
        {"email", "ann@example.com"}, {"missing", std::nullopt}, {"plain", "ok"}};
    // Taken after crumb was built. A timestamp that is no earlier than this therefore comes from
    // Scrub and is not a time the crumb received when it was made.
    const auto before = std::chrono::system_clock::now();
    const Breadcrumb scrubbed = CrashReporting::Scrub(crumb);
    EXPECT_EQ(scrubbed.Message, "Signed in as [email]");
    // The crumb never set a type, so it gets "default", whereas "http" further down is kept.
    EXPECT_EQ(scrubbed.Type, "default");
    EXPECT_EQ(scrubbed.Category, "AuthSession");
    EXPECT_EQ(scrubbed.Level, CrashLevel::Warning);
    EXPECT_GE(scrubbed.Timestamp, before);
    ASSERT_TRUE(scrubbed.Data);
    // No key is lost: the null value becomes an empty string and keeps its place.
    EXPECT_EQ(*scrubbed.Data, (std::map<std::string, std::optional<std::string>>{
                                  {"email", "[email]"}, {"missing", ""}, {"plain", "ok"}}));

    // A crumb with almost nothing in it is not dropped either. Its missing message becomes empty,
    // while missing data stays missing instead of turning into an empty map.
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
    // The second exception has an empty text, which must come through as empty and must not remove
    // the entry or shift the order.
    event.Exceptions = {{"std::runtime_error", "no account bob@example.org", "generic", true, std::nullopt},
                        {"std::logic_error", "", "generic", true, std::nullopt}};
    const CrashEvent scrubbed = CrashReporting::ScrubEvent(event);
    // The template holds a placeholder and not an address, so it is unchanged and still suits
    // grouping by message.
    EXPECT_EQ(scrubbed.Message, "Sync failed for {Email}");
    EXPECT_EQ(scrubbed.Formatted, "Sync failed for [email]");
    EXPECT_EQ(scrubbed.Exceptions[0].Value, "no account [email]");
    EXPECT_EQ(scrubbed.Exceptions[1].Value, "");
}

// Tags, extra values and breadcrumbs are scrubbed like the message: they come from log properties and
// the scope, which hold paths and user texts as readily.
TEST(CrashReportingHooksTest, EventsHaveTagsExtraAndBreadcrumbsScrubbedToo) {
    // ScrubEvent takes no home folder as an argument, so the inputs have to be built from the real
    // one.
    const std::string home = ReportScrubber::HomeFolder();
    CrashEvent event;
    event.Message = "Opened {Path}";
    event.Formatted = "Opened " + home + "/.local/share/Tavlin/tavlin.db";
    event.Tags = {{"account", "ann@example.com"}, {"folder", home + "/work"}, {"plain", "ok"}};
    // The angle brackets are not part of the address and survive, giving "Ann <[email]>".
    event.Extra = {{"Path", home + "/.local/share/Tavlin/tavlin.db"}, {"Email", "Ann <ann@example.com>"}};
    Breadcrumb crumb;
    // Ends with the bare home folder, without a slash after it, so the end of the text must count
    // as a boundary as well.
    crumb.Message = "Signed in as ann@example.com from " + home;
    crumb.Data = std::map<std::string, std::optional<std::string>>{{"file", home + "/x"}, {"none", std::nullopt}};
    event.Breadcrumbs = {crumb};
    const CrashEvent scrubbed = CrashReporting::ScrubEvent(event);
    EXPECT_EQ(scrubbed.Formatted, "Opened ~/.local/share/Tavlin/tavlin.db");
    EXPECT_EQ(scrubbed.Tags,
              (std::map<std::string, std::string>{{"account", "[email]"}, {"folder", "~/work"}, {"plain", "ok"}}));
    EXPECT_EQ(scrubbed.Extra, (std::map<std::string, std::string>{{"Path", "~/.local/share/Tavlin/tavlin.db"},
                                                                  {"Email", "Ann <[email]>"}}));
    ASSERT_EQ(scrubbed.Breadcrumbs.size(), 1u);
    EXPECT_EQ(scrubbed.Breadcrumbs[0].Message, "Signed in as [email] from ~");
    EXPECT_EQ(scrubbed.Breadcrumbs[0].Data->at("file"), "~/x");
    // A breadcrumb inside an event and one handed to the breadcrumb hook end up with the same
    // text.
    EXPECT_EQ(CrashReporting::Scrub(crumb).Message, "Signed in as [email] from ~");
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
    // The last path step is the project and must be a number. "api/" goes in before it and
    // "/envelope/" after it, so "/prefix/7/" becomes "/prefix/api/7/envelope/", with the prefix
    // kept and the trailing slash ignored. A port is carried over. The refused rows lack https,
    // the key, the project, a numeric project or the host, and the last two are not URLs at all.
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
            // Fatal on purpose, because the next line reads through the result.
            ASSERT_TRUE(dsn) << c.text;
            EXPECT_EQ(dsn->IngestUrl, c.ingest);
        }
    }
    // The key comes from the user part of the URL and is sent in this header, while the ingest URL
    // leaves it out.
    EXPECT_EQ(Dsn::Parse("https://abc@host/1")->AuthHeader(),
              "Sentry sentry_version=7, sentry_client=tavlin-crash/1.0, sentry_key=abc");
}

}  // namespace
}  // namespace tavlin::testing
