#pragma once

#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include <qcoro/qcorotask.h>

#include "api_contracts/research/results/PortfolioJobResult.h"

class QObject;

namespace tavlin {

class IResearchJobClient;
class MainWindow;

// Running the drawer's portfolio as a server job of kind "portfolio" and the Portfolio tab that shows
// the outcome: eight figures, the summed equity curve and each strategy's contribution. Identical
// requests of this program run are answered from a cache (20 results, then emptied), so loading a
// saved portfolio again shows its results at once. A newer run cancels the one before; a run that was
// replaced, or whose account changed, shows nothing. A run remembers the portfolio it was sent for: its
// return is stored only into that portfolio, and it is shown only while the drawer still holds it.
// UI thread only.
class PortfolioRuns {
public:
    static constexpr std::size_t CacheLimit = 20;

    // Who a result belongs to: the loaded portfolio's id (none for a new one) and the drawer's
    // configuration key when the request was made.
    struct Origin {
        std::optional<std::string> PortfolioId;
        std::string ConfigKey;
    };

    PortfolioRuns(MainWindow& window, std::shared_ptr<IResearchJobClient> client);
    ~PortfolioRuns();
    PortfolioRuns(const PortfolioRuns&) = delete;
    PortfolioRuns& operator=(const PortfolioRuns&) = delete;

    // Replaces the client (tests script it).
    void UseClient(std::shared_ptr<IResearchJobClient> client) { client_ = std::move(client); }

    void OnRunPortfolio();
    void OnPortfolioTab();
    QCoro::Task<> RunPortfolioAsync(bool allowCached);
    // Shows a result for its origin; with storeReturn its return goes into the origin's portfolio.
    void ShowPortfolioResult(const PortfolioJobResult& result, bool storeReturn, const Origin& origin);
    void UpdatePortfolioResults(const PortfolioJobResult& result);
    void ClearPortfolioResults();
    void ShowPortfolioMessage(const QString& text);
    // The account's data reloads: the running job is cancelled (the generation moved already).
    void CancelPortfolioRun();

    const std::optional<double>& LastPortfolioReturn() const { return lastReturn_; }
    const std::optional<std::string>& LastPortfolioRunKey() const { return lastRunKey_; }
    const std::map<std::string, PortfolioJobResult>& PortfolioResultCache() const { return cache_; }
    bool IsRunning() const { return runSource_ != nullptr; }

private:
    // Whether the drawer still holds the portfolio of that origin.
    bool HoldsOrigin(const Origin& origin) const;

    MainWindow& window_;
    std::shared_ptr<IResearchJobClient> client_;
    std::map<std::string, PortfolioJobResult> cache_;
    std::shared_ptr<std::stop_source> runSource_;
    std::optional<double> lastReturn_;
    std::optional<std::string> lastRunKey_;
    // Progress values are posted to it; posts still waiting when it goes are dropped.
    std::unique_ptr<QObject> receiver_;
};

}  // namespace tavlin
