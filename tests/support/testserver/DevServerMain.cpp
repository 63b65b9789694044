// The development server: the loopback test server with a seeded synthetic market, for trying the
// desktop by hand; its stored candle history is that market's one-minute candles, a year of them per
// coin, seeded when the coin is first asked for and grown with the clock. Usage: tavlin-dev-server [port] [seed]
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <exception>

#include "testserver/StoredCandleHistory.h"
#include "testserver/SyntheticMarket.h"
#include "testserver/TestServer.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const quint16 port = args.size() > 1 ? static_cast<quint16>(args[1].toUInt()) : 5080;
    const std::uint32_t seed = args.size() > 2 ? args[2].toUInt() : 42;
    try {
        // The server goes first when the program ends: its routes answer from the market and the history.
        const tavlin::testing::SyntheticMarket market(seed);
        tavlin::testing::StoredCandleHistory history(tavlin::testing::StoredCandleHistory::MinutesOf(market));
        history.FollowClock([] { return tavlin::DateTime::UtcNow(); });
        tavlin::testing::TestServer server(port);
        market.Serve(server);
        history.Serve(server);
        std::printf("tavlin-dev-server: serving a synthetic market (seed %u) and its stored candles at %s\n", seed,
                    server.BaseUrl().toUtf8().constData());
        std::fflush(stdout);
        return app.exec();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tavlin-dev-server: %s\n", error.what());
        return 1;
    }
}
