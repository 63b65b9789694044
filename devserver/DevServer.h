#pragma once

#include <QString>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/time/DateTime.h"
#include "devserver/hubs/HubServerSettings.h"
#include "devserver/routes/SeededAccount.h"

namespace tavlin::devserver {

class ActivityRoutes;
class AuthRoutes;
class ComputedResearchRoutes;
class HttpServer;
class HubServer;
class MarketFeed;
class ResearchJobRoutes;
class StoredCandleHistory;
class SyncRoutes;
class SyntheticMarket;
class VersionRoutes;

struct DevServerSettings {
    static constexpr quint16 DefaultPort = 5080;

    quint16 Port = DefaultPort;  // zero: a free port
    std::uint32_t Seed = 42;
    bool BothLoopbackFamilies = true;
    // Recent requests kept in the request log; none unless asked.
    std::size_t RequestLogCapacity = 0;
    // How often the hubs push the market's candles and ticks; zero pushes nothing by itself.
    std::chrono::milliseconds FeedInterval{1'000};
    // The market's time: what the hubs push, the historical candles and the stored history end at it.
    // None: the machine's UTC time. Tests set a fixed or fast one (it is read on the server's thread).
    std::function<DateTime()> Clock;
    // Research jobs are computed with the backtest engine on the market (ComputedResearchRoutes);
    // false leaves them to the scripted routes (ResearchJobRoutes).
    bool ComputeResearch = true;
    // The workers of a computed job; zero: the machine's cores.
    unsigned ResearchWorkers = 0;
    // How often scripted research jobs move a step (queued, running, succeeded); zero leaves them to Advance.
    std::chrono::milliseconds ResearchStepInterval{500};
    HubServerSettings Hubs;
    // The oldest and newest client versions /api/version names (VersionRoutes can change them later),
    // and the folder whose files /updates/ serves as an update feed (none when empty).
    std::string MinimumClient = "0.0.0";
    std::optional<std::string> LatestClient = "0.1.0";
    QString UpdateFeedFolder;
    // The accounts the server holds from its start; DefaultAccounts() unless changed.
    std::vector<SeededAccount> Accounts = DefaultAccounts();

    // One account of each kind the sign-in screens meet: ready, its e-mail not yet confirmed, and one
    // that accepted older terms. All share DevAccountPassword.
    static std::vector<SeededAccount> DefaultAccounts();
};

// The development server: every route and hub the program's services call, with one seeded synthetic
// market behind them. The market and its stored candle history, sign-in (one account is ready:
// DevAccountEmail / DevAccountPassword), synchronised items, research jobs, activity reports and support
// messages (research jobs computed with the backtest engine, or scripted); the candle, ticker and user hubs (the user
// hub only for access tokens the sign-in issued, and it announces "SyncChanged" and "ResearchJobUpdated"). Lives on the
// thread that made it.
class DevServer {
public:
    static constexpr const char* DevAccountEmail = "dev@tavlin.localhost";
    static constexpr const char* DevAccountPassword = "tavlin-dev";
    static constexpr const char* UnverifiedAccountEmail = "unverified@tavlin.localhost";
    static constexpr const char* OutdatedTermsAccountEmail = "old-terms@tavlin.localhost";
    static constexpr const char* OutdatedTerms = "2025-01-01";
    // How many coins /api/onboarding suggests for a new account's watchlist.
    static constexpr std::size_t OnboardingWatchlistSize = 10;

    explicit DevServer(DevServerSettings settings = {});
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    quint16 Port() const;
    // "http://localhost:<port>" when both loopback families are asked for, else "http://127.0.0.1:<port>".
    QString BaseUrl() const;

    HttpServer& Http() { return *http_; }
    const SyntheticMarket& Market() const { return *market_; }
    StoredCandleHistory& History() { return *history_; }
    AuthRoutes& Auth() { return *auth_; }
    SyncRoutes& Sync() { return *sync_; }
    // The scripted research routes; they answer only when research is not computed.
    ResearchJobRoutes& Research() { return *research_; }
    // Nothing when research is scripted.
    ComputedResearchRoutes* ComputedResearch() { return computed_.get(); }
    ActivityRoutes& Activity() { return *activity_; }
    VersionRoutes& Versions() { return *versions_; }
    HubServer& CandleHub() { return *candleHub_; }
    HubServer& TickerHub() { return *tickerHub_; }
    HubServer& UserHub() { return *userHub_; }
    MarketFeed& Feed() { return *feed_; }

    // One line per seeded account, for the program to print at its start:
    //   "dev@tavlin.localhost / tavlin-dev (ready)"
    static std::vector<std::string> DescribeAccounts(const std::vector<SeededAccount>& accounts);

private:
    bool localhost_ = false;
    // In this order: the routes answer from the market and the history, so they go first at the end.
    std::unique_ptr<SyntheticMarket> market_;
    std::unique_ptr<StoredCandleHistory> history_;
    std::unique_ptr<HttpServer> http_;
    std::unique_ptr<AuthRoutes> auth_;
    std::unique_ptr<SyncRoutes> sync_;
    std::unique_ptr<ResearchJobRoutes> research_;
    std::unique_ptr<ComputedResearchRoutes> computed_;
    std::unique_ptr<ActivityRoutes> activity_;
    std::unique_ptr<VersionRoutes> versions_;
    std::unique_ptr<HubServer> candleHub_;
    std::unique_ptr<HubServer> tickerHub_;
    std::unique_ptr<HubServer> userHub_;
    std::unique_ptr<MarketFeed> feed_;
};

}  // namespace tavlin::devserver
