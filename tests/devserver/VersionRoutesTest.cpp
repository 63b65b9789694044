// The development server's version answer, changeable while it runs, and its update feed: the files of
// a folder under /updates/, nothing outside it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include "devserver/routes/VersionRoutes.h"
#include "tests/devserver/DevServerFixture.h"

namespace tavlin::testing {
namespace {

class VersionRoutesTest : public DevServerTest {};

// The first case is read before anything is set, so it shows the values from the settings. The
// second changes them on the running server, and the next answer must already have them. A missing
// latest version is written as null, not left out.
TEST_F(VersionRoutesTest, TheVersionAnswerNamesTheSettingsThenWhatItIsTold) {
    devserver::DevServerSettings settings = QuickSettings();
    settings.MinimumClient = "1.2.0";
    settings.LatestClient = "1.4.0";
    Start(settings);
    const struct {
        std::string Minimum;
        std::optional<std::string> Latest;
        const char* Body;
    } cases[] = {
        {"1.2.0", "1.4.0", R"("minimumClient":"1.2.0","latestClient":"1.4.0")"},
        {"2.0.0", std::nullopt, R"("minimumClient":"2.0.0","latestClient":null)"},
    };
    bool first = true;
    for (const auto& c : cases) {
        if (!first) server->Versions().SetClientVersions(c.Minimum, c.Latest);
        first = false;
        const HttpAnswer answer = Fetch("GET", QUrl(base + "/api/version"));
        EXPECT_EQ(answer.Status, 200);
        // Only this part of the body is compared, so the answer may carry other fields.
        EXPECT_TRUE(answer.Body.contains(c.Body)) << answer.Body.toStdString();
    }
}

TEST_F(VersionRoutesTest, TheFeedServesTheFolderAndNothingElseTable) {
    QTemporaryDir feed;
    QTemporaryDir outside;
    ASSERT_TRUE(feed.isValid() && outside.isValid());
    // The hidden file is really there, as is the folder made below, so their 404 comes from the
    // feed's rules and not from a missing file.
    for (const auto& [name, bytes] : std::vector<std::pair<QString, QByteArray>>{
             {"release.json", R"({"Version":"1.4.0"})"}, {"tavlin-1.4.0.tar.gz", "package"}, {".hidden", "no"}}) {
        QFile file(QDir(feed.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QDir(feed.path()).mkdir("sub");
    devserver::DevServerSettings settings = QuickSettings();
    settings.UpdateFeedFolder = feed.path();
    Start(settings);
    // ..%2Fsecret decodes to ../secret and %2E%2E to the parent folder; both must be refused in
    // their encoded form too. A null body means that only the status is checked.
    const struct {
        const char* Path;
        int Status;
        const char* Body;
    } cases[] = {
        {"/updates/release.json", 200, R"({"Version":"1.4.0"})"},
        {"/updates/tavlin-1.4.0.tar.gz", 200, "package"},
        {"/updates/missing.json", 404, nullptr},
        {"/updates/.hidden", 404, nullptr},
        {"/updates/sub", 404, nullptr},
        {"/updates/..%2Fsecret", 404, nullptr},
        {"/updates/%2E%2E", 404, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        const HttpAnswer answer = Fetch("GET", QUrl(base + c.Path, QUrl::StrictMode));
        EXPECT_EQ(answer.Status, c.Status);
        if (c.Body != nullptr) {
            EXPECT_EQ(answer.Body, QByteArray(c.Body));
        }
    }
    // The rule looks at the name alone: release.json.sig is accepted although the folder has no
    // such file. A separator or an empty name is refused.
    EXPECT_TRUE(devserver::VersionRoutes::IsFeedFileName("release.json.sig"));
    EXPECT_FALSE(devserver::VersionRoutes::IsFeedFileName("a/b"));
    EXPECT_FALSE(devserver::VersionRoutes::IsFeedFileName(""));
}

TEST_F(VersionRoutesTest, WithoutAFolderThereIsNoFeed) {
    Start();
    // The same path is answered with 200 once a folder holding that file is set.
    EXPECT_EQ(Fetch("GET", QUrl(base + "/updates/release.json")).Status, 404);
}

}  // namespace
}  // namespace tavlin::testing
