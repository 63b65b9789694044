/*
 * Puts the development server under load and checks that it keeps nothing beyond its set limits.
 * The two load tests warm up, read the resident size, repeat the load and compare; they also ask
 * the server's own structures, whose answers are exact in every build. Server and tests share one
 * process, so the resident size covers both.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <QFile>
#include <QUrl>

#include "tests/devserver/DevServerFixture.h"

namespace tavlin::testing {
namespace {

// The resident size of this process in MB, from /proc/self/statm.
double ResidentMb() {
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second field counts resident pages: 25,600 pages of 4,096 bytes give 100 MB. A text with
    // fewer than two fields gives 0.
    return fields.size() > 1 ? fields[1].toDouble() * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0)
                             : 0;
}

// The sanitizers' allocator keeps freed memory in quarantine, so resident sizes only mean something in
// the build without them; the structures are checked in both.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool ResidentSizeMeaningful = false;
#else
constexpr bool ResidentSizeMeaningful = true;
#endif

class MemoryTest : public DevServerTest {};

TEST_F(MemoryTest, AThousandConnectAndCloseCyclesLeaveNothingBehind) {
    Start();
    devserver::HubServer& hub = server->CandleHub();
    const auto cycles = [&](int n) {
        for (int i = 0; i < n; ++i) {
            HubPeer peer(base, "/hubs/candles", token);
            ASSERT_TRUE(peer.Handshake());
        }
        // Each peer closes as it leaves the loop's scope, but the server may notice later, so the
        // count is awaited rather than read once.
        ASSERT_TRUE(WaitFor([&] { return hub.HeldConnections() == 0; }));
    };
    cycles(200);  // warm-up: allocator pools, Qt's caches
    const double before = ResidentMb();
    cycles(1'000);
    const double growth = ResidentMb() - before;
    std::printf("1,000 connect-and-close cycles: resident size %+.1f MB\n", growth);
    if (ResidentSizeMeaningful) {
        EXPECT_LT(growth, 8.0);
    }
}

TEST_F(MemoryTest, AHundredLargeRequestsAreNotKept) {
    auto settings = QuickSettings();
    settings.RequestLogCapacity = 20;
    Start(settings);
    const QByteArray body(4 * 1024 * 1024, 'b');
    const auto post = [&](int n) {
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(Fetch("POST", QUrl(base + "/api/support"), body, token).Status, 204);
        }
    };
    post(10);
    const double before = ResidentMb();
    // Kept whole, these bodies would add 400 MB, far above the 24 MB allowed below.
    post(100);
    const double growth = ResidentMb() - before;
    std::printf("100 requests of 4 MB: resident size %+.1f MB\n", growth);
    const devserver::RequestLog& log = server->Http().Log();
    // 110 requests were posted, so the log must have dropped the oldest 90.
    EXPECT_EQ(log.Entries().size(), 20u);
    EXPECT_LE(log.BodyBytes(), static_cast<qsizetype>(20 * log.BodyLimit()));
    // The entry reports the full length sent, however much of the body the log keeps.
    EXPECT_EQ(log.Entries().back().BodySize, body.size());
    if (ResidentSizeMeaningful) {
        EXPECT_LT(growth, 24.0);
    }
}

TEST_F(MemoryTest, TheDevelopmentServerKeepsNoRequestsUnlessAsked) {
    Start();
    for (int i = 0; i < 5; ++i) Fetch("GET", QUrl(base + "/api/version"));
    EXPECT_TRUE(server->Http().Requests().empty());
}

}  // namespace
}  // namespace tavlin::testing
