// A saved portfolio of 10 strategies loaded again in a shown window over the development server, its
// result (a curve of 5,000 points, 10 contributions) coming from the results cache, to the Portfolio tab
// drawn. Goal: under 50 ms. The reference builds and draws as many plain labels in the same tab (the
// eight figures with their captions and the contribution table's cells). Run with
// --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true so that the reference shares
// every round.
#include <benchmark/benchmark.h>

#include <QLabel>
#include <QLayout>
#include <QTemporaryDir>
#include <memory>
#include <stdexcept>

#include "backtesting/strategy/model/Strategy.h"
#include "backtesting/strategy/starters/StarterStrategies.h"
#include "bench/desktop/app/BenchRoot.h"
#include "client_core/account/IAccountData.h"
#include "client_core/account/SavedItemStore.h"
#include "client_core/async/FireAndForget.h"
#include "client_core/research/IResearchJobClient.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "devserver/market/SyntheticMarket.h"
#include "tests/support/tavlin_testing/InMemoryLocalStorage.h"

namespace tavlin {
namespace {

constexpr int Strategies = 10;
constexpr int Points = 5000;

// Answers every run at once with the same large result.
class InstantClient : public IResearchJobClient {
public:
    using IResearchJobClient::RunAsync;
    QCoro::Task<std::shared_ptr<void>> RunAsync(std::string, std::shared_ptr<const ResearchJobRequest>,
                                                const ApiJsonTypeInfo&, ResearchProgress, std::stop_token) override {
        auto result = std::make_shared<PortfolioJobResult>();
        result->InitialCapital = 10000;
        result->FinalCapital = 11000;
        result->TotalReturn = 0.1;
        for (int i = 0; i < Points; ++i) {
            result->EquityCurve->push_back(
                {DateTime::Utc(2026, 1, 1) + TimeSpan::FromHours(i), 10000 + 1000.0 * i / Points + (i % 7) * 3.0});
        }
        for (int i = 0; i < Strategies; ++i) {
            // Appended piece by piece: the optimiser misreads a literal joined to a number's text here.
            std::string id("s");
            id += std::to_string(i);
            std::string name("Strategy ");
            name += std::to_string(i);
            result->Constituents->push_back({std::move(id), std::move(name), 1000, 10, 0.01 * i, 10.0 * i});
        }
        co_return result;
    }
};

struct Loaded {
    MainWindow* Window = nullptr;
    SavedPortfolio Portfolio;
};

Loaded& Setup() {
    static Loaded* loaded = [] {
        bench::Application();
        static QTemporaryDir folder;
        static testing::InMemoryLocalStorage settings;
        devserver::DevServer& server = bench::NewServer();
        AppServices& services = bench::SignedInServices(server, folder, settings);
        WindowOptions options;
        options.Timings.SplashFade = std::chrono::milliseconds(0);
        options.Timings.SplashRemoveDelay = std::chrono::milliseconds(0);
        auto* w = new MainWindow(services, std::move(options));
        w->resize(1280, 820);
        w->show();
        bench::Pump([&] { return w->Startup().Finished() && !w->Live().TickersById().empty(); }, 30000);
        if (w->Live().TickersById().empty()) throw std::runtime_error("no tickers");
        const TickerDto& ticker = w->Live().TickersById().begin()->second;
        std::vector<SavedStrategy> strategies;
        std::vector<PortfolioItemDto> items;
        for (int i = 0; i < Strategies; ++i) {
            SavedStrategy s;
            s.Id = "s";
            s.Id += std::to_string(i);
            s.Name = "Strategy ";
            s.Name += std::to_string(i);
            s.StrategyJson = Strategy::WriteStrategyJson(*StarterStrategies::All().front().Strategy);
            s.TickerId = ticker.TickerId;
            s.Symbol = ticker.Symbol;
            s.Timeframe = TavlinTimeframe::OneHour();
            s.SavedAtUtc = DateTime::Utc(2026, 5, 1) - TimeSpan::FromMinutes(i);
            strategies.push_back(s);
            PortfolioItemDto item;
            item.StrategyId = s.Id;
            item.StrategyName = s.Name;
            item.Pct = 10;
            items.push_back(item);
        }
        IAccountData& accounts = *services.Get<IAccountData>();
        SavedItemStore::SaveStrategies(*accounts.Store(), strategies);
        w->SavedStrategies().ReloadStrategies();
        SavedPortfolio portfolio("Ten", 10000, std::make_shared<const std::vector<PortfolioItemDto>>(items), "p-ten");
        SavedItemStore::SavePortfolios(*accounts.Store(), {portfolio});
        w->SavedPortfolios().ReloadPortfolios();
        w->SavedPortfolios().BuildPortfolioList();
        w->PortfolioRunner().UseClient(std::make_shared<InstantClient>());
        // The first load runs the job; every later load is answered from the cache.
        FireAndForget(w->PortfolioEditor().LoadPortfolio(portfolio));
        bench::Pump([&] { return w->PortfolioRunner().PortfolioResultCache().size() == 1; });
        QApplication::processEvents();
        return new Loaded{w, w->SavedPortfolios().Portfolios().front()};
    }();
    return *loaded;
}

void Settle() {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_CachedPortfolioLoadedToItsResultsDrawn(benchmark::State& state) {
    Loaded& loaded = Setup();
    MainWindow& w = *loaded.Window;
    for (auto _ : state) {
        FireAndForget(w.PortfolioEditor().LoadPortfolio(loaded.Portfolio));
        Settle();
        w.PortfolioContent->repaint();
    }
    state.counters["rows"] = w.PortConstHost->layout()->count();
    state.counters["points"] = static_cast<double>(w.PortEquity->Equity().size());
}

// The reference: the same number of plain labels built, laid out and drawn in the same tab.
void BM_PlainLabelsInThePortfolioTab(benchmark::State& state) {
    Loaded& loaded = Setup();
    MainWindow& w = *loaded.Window;
    const int labels = 16 + 4 * (Strategies + 1);
    for (auto _ : state) {
        ResearchResults::EmptyHost(w.PortConstHost);
        for (int i = 0; i < labels; ++i) w.PortConstHost->Add(new QLabel(QString::number(i)));
        Settle();
        w.PortfolioContent->repaint();
    }
}

BENCHMARK(BM_CachedPortfolioLoadedToItsResultsDrawn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLabelsInThePortfolioTab)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavlin
