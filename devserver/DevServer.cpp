/*
 * Puts the development server together and takes it apart. The constructor builds the market
 * first, then its history, the HTTP server, the routes, the hubs and the feed, since each later
 * part is handed earlier ones. Changes travel from the routes through callbacks to the user hub,
 * while the feed pushes market data to the other two hubs. The destructor undoes this in an order
 * of its own.
 */
#include "devserver/DevServer.h"

#include "core/time/DateTime.h"
#include "devserver/http/HttpServer.h"
#include "devserver/hubs/HubServer.h"
#include "devserver/hubs/MarketFeed.h"
#include "devserver/market/StoredCandleHistory.h"
#include "devserver/market/SyntheticMarket.h"
#include "devserver/routes/ActivityRoutes.h"
#include "devserver/routes/AuthRoutes.h"
#include "devserver/routes/ComputedResearchRoutes.h"
#include "devserver/routes/ResearchJobRoutes.h"
#include "devserver/routes/SyncRoutes.h"
#include "devserver/routes/VersionRoutes.h"

namespace tavlin::devserver {

DevServer::DevServer(DevServerSettings settings) : localhost_(settings.BothLoopbackFamilies) {
    // One clock for the history, the market's routes, the computed research and the feed, so that
    // they agree on the present moment.
    const std::function<DateTime()> now = settings.Clock ? settings.Clock : &DateTime::UtcNow;
    market_ = std::make_unique<SyntheticMarket>(settings.Seed);
    history_ = std::make_unique<StoredCandleHistory>(StoredCandleHistory::MinutesOf(*market_));
    history_->FollowClock(now);

    HttpServer::Settings http;
    http.Port = settings.Port;
    http.BothLoopbackFamilies = settings.BothLoopbackFamilies;
    http.RequestLogCapacity = settings.RequestLogCapacity;
    http_ = std::make_unique<HttpServer>(http);
    market_->Serve(*http_, now);
    history_->Serve(*http_);

    auth_ = std::make_unique<AuthRoutes>(*http_);
    for (const SeededAccount& account : settings.Accounts) auth_->AddAccount(account);
    sync_ = std::make_unique<SyncRoutes>(*http_);
    research_ = std::make_unique<ResearchJobRoutes>(*http_);
    // Jobs move on by themselves and are announced on the user hub, as the server's own would be.
    research_->SetDefaultPace(ResearchJobRoutes::Pace::OnTimer);
    if (settings.ResearchStepInterval.count() > 0) research_->AdvanceEvery(settings.ResearchStepInterval);
    // A new account's watchlist: the first ten of the market's Kraken spot coins (BTC, ETH, SOL …).
    std::vector<std::string> suggested;
    for (const TickerDto& ticker : market_->Tickers()) {
        // Tested before adding, so the list stops at ten. Tickers that fail the filter below do
        // not count, and a market with fewer matches gives a shorter list.
        if (suggested.size() == OnboardingWatchlistSize) break;
        if (ticker.ExchangeName == "kraken" && ticker.MarketType == "spot" && ticker.IsActive &&
            ticker.InceptionDate.has_value()) {
            suggested.push_back(ticker.Symbol);
        }
    }
    activity_ = std::make_unique<ActivityRoutes>(*http_, std::move(suggested));
    versions_ = std::make_unique<VersionRoutes>(*http_, settings.MinimumClient, settings.LatestClient,
                                                settings.UpdateFeedFolder);

    // Holds a plain pointer to auth_. The computed routes and the hubs that get a copy are reset
    // in the destructor, before auth_ goes.
    const auto signedIn = [auth = auth_.get()](const RecordedRequest& request) {
        return auth->HasValidAccessToken(request);
    };
    // Otherwise computed_ stays null, which the push set-up below and ComputedResearch() rely on.
    if (settings.ComputeResearch) {
        // Mounted after the scripted routes, so that its routes answer.
        computed_ =
            std::make_unique<ComputedResearchRoutes>(*http_, *market_, signedIn, &SyncRoutes::BearerOf,
                                                     ComputedResearchRoutes::Settings{settings.ResearchWorkers, now});
    }
    candleHub_ = std::make_unique<HubServer>(*http_, "/hubs/candles", settings.Hubs);
    tickerHub_ = std::make_unique<HubServer>(*http_, "/hubs/tickers", settings.Hubs);
    userHub_ = std::make_unique<HubServer>(*http_, "/hubs/user", settings.Hubs);
    // All three hubs ask for a valid access token. BearerOf also goes to the computed routes, so
    // hubs and jobs name an account in the same way.
    for (HubServer* hub : {candleHub_.get(), tickerHub_.get(), userHub_.get()}) {
        hub->RequireAuthorization(signedIn);
        hub->IdentifyBy(&SyncRoutes::BearerOf);
    }

    sync_->OnChanged(
        [hub = userHub_.get()](const std::string& account) { hub->SendToAccount(account, "SyncChanged"); });
    // A scripted job comes without an account, so its update goes out through Send, not
    // SendToAccount. The payload is a JSON array of one string: id 42 gives ["42"]. The id is put
    // in unescaped, so it must hold no quote or backslash.
    research_->OnPush([hub = userHub_.get()](const QByteArray& id) {
        hub->Send("ResearchJobUpdated", "[\"" + id.toStdString() + "\"]");
    });
    if (computed_) {
        // A computed job knows its account, and only that account hears of it.
        computed_->OnPush([hub = userHub_.get()](const QByteArray& id, const std::string& account) {
            hub->SendToAccount(account, "ResearchJobUpdated", "[\"" + id.toStdString() + "\"]");
        });
    }

    // Made last because it takes the market and two finished hubs.
    feed_ = std::make_unique<MarketFeed>(*market_, *candleHub_, *tickerHub_, now);
    feed_->SetInterval(settings.FeedInterval);
}

// The resets replace the plain reverse order of the members, in which computed_ would outlive the
// user hub and http_ the other routes. What is not reset here follows in reverse order of
// declaration, with the history and then the market at the end.
DevServer::~DevServer() {
    // The feed and the hubs push through the server; the routes hold pointers into the market.
    // The computed jobs stop first: their announcements go to the user hub.
    computed_.reset();
    feed_.reset();
    userHub_.reset();
    tickerHub_.reset();
    candleHub_.reset();
    http_.reset();
}

std::vector<SeededAccount> DevServerSettings::DefaultAccounts() {
    const std::string password = DevServer::DevAccountPassword;
    return {
        {DevServer::DevAccountEmail, password, "Dev", true, ""},
        {DevServer::UnverifiedAccountEmail, password, "", false, ""},
        {DevServer::OutdatedTermsAccountEmail, password, "Old Terms", true, DevServer::OutdatedTerms},
    };
}

// The states add up: an unconfirmed account with older terms shows both, joined by a comma, and
// one with neither shows "ready". Empty accepted terms are not reported as outdated.
std::vector<std::string> DevServer::DescribeAccounts(const std::vector<SeededAccount>& accounts) {
    std::vector<std::string> lines;
    for (const SeededAccount& account : accounts) {
        std::string state;
        if (!account.Verified) state = "e-mail not confirmed";
        if (!account.AcceptedTerms.empty() && account.AcceptedTerms != AuthRoutes::CurrentTerms) {
            state += std::string(state.empty() ? "" : ", ") + "accepted terms " + account.AcceptedTerms;
        }
        lines.push_back(account.Email + " / " + account.Password + " (" + (state.empty() ? "ready" : state) + ")");
    }
    return lines;
}

// Asked of the HTTP server, not the settings, where zero only stands for a free port.
quint16 DevServer::Port() const { return http_->Port(); }

QString DevServer::BaseUrl() const {
    // Without an IPv6 loopback on the machine, "localhost" resolves to 127.0.0.1 alone.
    return QString(localhost_ ? "http://localhost:%1" : "http://127.0.0.1:%1").arg(http_->Port());
}

}  // namespace tavlin::devserver
