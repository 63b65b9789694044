/*
 * Checks how coin icons are fetched, kept in memory and in a database file, and asked for again.
 * The fixture scripts the icon routes of a test server and hands the service a clock that stands
 * still until Advance moves it, so waits of minutes, hours or days cost no time. Tests compare
 * three things: the answer, the number of requests the server saw, and the stored row. How long an
 * empty answer holds depends on whether the row is marked pending. A last test checks image
 * recognition on its own.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "../storage/TempFolder.h"
#include "client_core/api/TavlinApiService.h"
#include "client_core/http/ApiHttpHandler.h"
#include "client_core/icons/CachedCoinIcon.h"
#include "client_core/icons/CoinIconService.h"
#include "client_core/icons/IconImageFormat.h"
#include "client_core/storage/StorageError.h"
#include "tavlin_testing/CapturedLog.h"
#include "tavlin_testing/ErrorMessage.h"
#include "testserver/RunTask.h"
#include "testserver/TestServer.h"

namespace tavlin::testing {
namespace {

// The length is given because the data contains zero bytes; built from the bare literal, the array
// would end at the first of them.
const QByteArray kPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR-icon", 22);

class CoinIconServiceTest : public ::testing::Test {
protected:
    CoinIconServiceTest() {
        auto settings = std::make_shared<TavlinApiSettings>();
        // The members are initialised before this body runs, so the server already has its
        // address.
        settings->BaseUrl = server.BaseUrl().toStdString();
        api = std::make_shared<TavlinApiService>(HttpClient(ApiHttpHandler::Create()), settings, Logger());
    }

    std::unique_ptr<CoinIconService> Make() {
        // The clock reads the fixture's member at each call, so Advance also affects services made
        // earlier.
        return std::make_unique<CoinIconService>(path, api, logger, [this] { return now; });
    }
    std::optional<QByteArray> Get(CoinIconService& icons, const char* asset) {
        return RunTask(icons.GetIconAsync(QString::fromUtf8(asset)));
    }
    TestServer::RouteEntry& Icon(const QByteArray& asset) {
        return server.Route("GET", "/api/tickers/" + asset + "/icon");
    }
    int Calls(const QByteArray& asset) {
        // Counts the requests recorded so far for this path, whatever they were answered with.
        return static_cast<int>(server.RequestsTo("/api/tickers/" + asset + "/icon").size());
    }
    // The row as the file holds it, read over a connection of the test's own.
    std::optional<CachedCoinIcon> Row(const std::string& asset) {
        // A separate connection sees only what the service has really written to the file, not
        // what it holds in memory.
        SqliteDatabase db(path, {});
        return CachedCoinIconTable().Get(db, asset);
    }
    // A tick is 100 ns, so a minute has 600,000,000 and Advance(2) adds 1,200,000,000. The cast
    // comes after the multiplication, so fractions of a minute count.
    void Advance(double minutes) { now = now.AddTicks(static_cast<std::int64_t>(minutes * 60 * 10'000'000)); }

    TempFolder folder;
    // Uses folder, so it must stay declared after it.
    std::string path = folder.File("coin-icons.db");
    TestServer server;
    std::shared_ptr<ITavlinApiService> api;
    std::shared_ptr<CapturedLog> log = std::make_shared<CapturedLog>();
    Logger logger{log, "CoinIconService"};
    DateTime now = DateTime::Utc(2026, 3, 1, 12);
};

TEST_F(CoinIconServiceTest, AFoundIconIsStoredAndThenServedWithoutTheServer) {
    Icon("BTC").Respond(ScriptedResponse::Json(kPng));
    auto icons = Make();
    EXPECT_EQ(log->Count(LogLevel::Information, "CoinIconService: DB path " + path), 1u);

    // The route exists for "BTC" only: the service trims the asset and turns it into upper case
    // before asking, storing and looking up.
    EXPECT_EQ(Get(*icons, "btc"), kPng);
    EXPECT_EQ(Get(*icons, "  BTC "), kPng);  // the same key, now from memory
    EXPECT_EQ(Calls("BTC"), 1);
    const auto row = Row("BTC");
    ASSERT_TRUE(row.has_value());
    EXPECT_FALSE(row->NotFound);
    EXPECT_FALSE(row->Pending);
    EXPECT_EQ(row->FetchedAtTicks, now.Ticks());
    EXPECT_EQ(row->Image->size(), static_cast<std::size_t>(kPng.size()));

    // Another run finds it in the database; a found icon is never asked for again.
    icons.reset();
    Advance(60 * 24 * 30);
    auto later = Make();
    EXPECT_EQ(Get(*later, "BTC"), kPng);
    EXPECT_EQ(Calls("BTC"), 1);
}

TEST_F(CoinIconServiceTest, APendingIconIsAskedForAgainAfterThreeMinutes) {
    Icon("SOL").Respond(ScriptedResponse::WithStatus(404));
    auto icons = Make();
    EXPECT_EQ(Get(*icons, "SOL"), std::nullopt);
    const auto row = Row("SOL");
    ASSERT_TRUE(row.has_value());
    EXPECT_TRUE(row->NotFound);
    // A 404 is stored as pending, meaning the icon may still come, which gives it the short wait.
    EXPECT_TRUE(row->Pending);
    EXPECT_FALSE(row->Image.has_value());

    Advance(2);
    EXPECT_EQ(Get(*icons, "SOL"), std::nullopt);
    // Two minutes are within the three-minute wait, so the stored row answers and the server isn't
    // asked.
    EXPECT_EQ(Calls("SOL"), 1);
    Advance(2);  // four minutes after the answer
    Icon("SOL").Respond(ScriptedResponse::Json(kPng));
    EXPECT_EQ(Get(*icons, "SOL"), kPng);
    EXPECT_EQ(Calls("SOL"), 2);
}

TEST_F(CoinIconServiceTest, AMissingIconIsAskedForAgainAfterSixHours) {
    // No icon at all, and a success that isn't an image: both wait six hours.
    Icon("XYZ").Respond(ScriptedResponse::WithStatus(204));
    // The status is a success, so only the content shows that this is no icon.
    Icon("ERR").Respond(ScriptedResponse::Json("<html><body>Bad gateway</body></html>"));
    auto icons = Make();
    for (const char* asset : {"XYZ", "ERR"}) {
        EXPECT_EQ(Get(*icons, asset), std::nullopt) << asset;
        const auto row = Row(asset);
        ASSERT_TRUE(row.has_value()) << asset;
        EXPECT_TRUE(row->NotFound) << asset;
        // Not pending, so these rows get the long wait: at five hours they still answer, at seven
        // they are asked for again.
        EXPECT_FALSE(row->Pending) << asset;
    }
    Advance(5 * 60);
    EXPECT_EQ(Get(*icons, "XYZ"), std::nullopt);
    EXPECT_EQ(Get(*icons, "ERR"), std::nullopt);
    EXPECT_EQ(Calls("XYZ") + Calls("ERR"), 2);
    Advance(2 * 60);
    EXPECT_EQ(Get(*icons, "XYZ"), std::nullopt);
    EXPECT_EQ(Get(*icons, "ERR"), std::nullopt);
    // Two requests for each asset, one at the start and one after the six hours.
    EXPECT_EQ(Calls("XYZ") + Calls("ERR"), 4);
}

TEST_F(CoinIconServiceTest, AServerErrorAnswersNothingAndKeepsTheOlderRow) {
    Icon("ETH").Respond(ScriptedResponse::WithStatus(404));
    auto icons = Make();
    EXPECT_EQ(Get(*icons, "ETH"), std::nullopt);
    const auto before = Row("ETH");

    // Past the three minutes, so the pending row no longer answers and the request reaches the
    // failing server.
    Advance(4);
    Icon("ETH").Respond(ScriptedResponse::WithStatus(500));
    EXPECT_EQ(Get(*icons, "ETH"), std::nullopt);
    EXPECT_EQ(log->Count(LogLevel::Warning, "CoinIconService: transient fetch failure for ETH"), 1u);
    const auto after = Row("ETH");
    ASSERT_TRUE(after.has_value());
    // The old fetch time stays. A new one would start another three-minute wait, and the request
    // below, made at the same clock time, would not reach the server.
    EXPECT_EQ(after->FetchedAtTicks, before->FetchedAtTicks);
    EXPECT_TRUE(after->Pending);

    // Nothing was stored, so the next request asks again.
    EXPECT_EQ(Get(*icons, "ETH"), std::nullopt);
    // One request got the 404 and two got the 500.
    EXPECT_EQ(Calls("ETH"), 3);
}

TEST_F(CoinIconServiceTest, ABlankAssetTouchesNeitherDatabaseNorServer) {
    auto icons = Make();
    EXPECT_EQ(Get(*icons, ""), std::nullopt);
    EXPECT_EQ(Get(*icons, "   "), std::nullopt);
    // A null string is treated like an empty one.
    EXPECT_EQ(RunTask(icons->GetIconAsync(QString())), std::nullopt);
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(CoinIconServiceTest, AFailedTableCreationFailsEveryRequestThatReachesTheDatabase) {
    // Written before the service is made, so that it opens this file and not a new one.
    WriteBytes(path, "this is not a database file, and it is long enough to be refused");
    auto icons = Make();
    // Making the service doesn't throw; the error comes out at the first request. MessageOf gives
    // "<no error>" if nothing was thrown.
    const std::string first = MessageOf<StorageError>([&] { Get(*icons, "BTC"); });
    EXPECT_NE(first, "<no error>");
    EXPECT_NE(first.find("coin-icons.db"), std::string::npos) << first;
    // Another asset gets the very same message, and neither request goes on to the server.
    EXPECT_EQ(MessageOf<StorageError>([&] { Get(*icons, "ETH"); }), first);
    EXPECT_TRUE(server.Requests().empty());
}

TEST(IconImageFormatTest, KnowsImagesBySignature) {
    struct Case {
        QByteArray bytes;
        bool image;
    };
    // Samples with zero bytes or bytes above 0x7F give their length. For text, an XML declaration
    // alone isn't enough, since the feed is refused; an svg element must follow. Leading blanks
    // before it are allowed.
    const Case cases[] = {
        {kPng, true},
        {QByteArray("\xFF\xD8\xFF\xE0jpeg", 8), true},
        {"GIF89a....", true},
        {QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16), true},
        {"<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>", true},
        {"  <svg viewBox=\"0 0 1 1\"></svg>", true},
        {"", false},
        {"{\"error\":\"Not found\"}", false},
        {"<html><body>502</body></html>", false},
        {"<?xml version=\"1.0\"?><feed/>", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LooksLikeImage(c.bytes), c.image) << c.bytes.toStdString();
    }
}

}  // namespace
}  // namespace tavlin::testing
