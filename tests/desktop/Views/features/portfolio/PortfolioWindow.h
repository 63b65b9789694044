/*
 * Holds a research window as a member and adds what a portfolio test does around it: seeding the
 * account's store, driving the editor, waiting for the runner, and reading back what was stored or
 * shown. Seeding writes records through SavedItemStore first and then makes the window reload and
 * rebuild its own lists, so the window works on data that went through storage. A test loads a
 * portfolio, sets its rows, starts the run itself and calls WaitIdle before it reads results. The
 * Stored methods read the store again, while Listed asks the window's list.
 */
#pragma once

// A research window over its own development server with saved strategies on that server's market,
// and the handles the portfolio tests share.
#include <QSlider>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "client_core/account/IAccountData.h"
#include "client_core/account/SavedItemStore.h"
#include "client_core/async/FireAndForget.h"
#include "devserver/market/SyntheticMarket.h"
#include "tests/desktop/Views/features/research/ResearchWindow.h"
#include "tests/desktop/Views/features/strategy/StrategySamples.h"

namespace tavlin::testing {

class PortfolioWindow {
public:
    // A timeout is recorded as a failure that does not stop the test: construction completes and
    // the test body still runs, with no tickers in the window.
    explicit PortfolioWindow(ResearchWindow::Setup setup) : research_(setup) {
        // The tickers are known once the account's data was read.
        if (!PumpUntil([&] { return !W().Live().TickersById().empty(); }, std::chrono::seconds(30))) {
            ADD_FAILURE() << "no tickers";
        }
    }

    ResearchWindow& Research() { return research_; }
    MainWindow& W() { return research_.Window(); }
    IAccountData& Accounts() { return *research_.Services().Services().Get<IAccountData>(); }

    // A saved strategy on the server's market of that symbol (Binance spot).
    SavedStrategy OnMarket(std::string name, std::string id, const std::string& symbol, const char* timeframe) {
        SavedStrategy s = Saved(std::move(name), std::move(id), timeframe);
        const TickerDto* ticker = research_.Server().Market().Find("binance", symbol, "spot");
        // An unknown symbol fails the test but still returns the strategy, with the ticker id and
        // symbol that Saved gave it.
        if (ticker == nullptr) {
            ADD_FAILURE() << "no ticker " << symbol;
            return s;
        }
        s.TickerId = ticker->TickerId;
        s.Symbol = symbol;
        return s;
    }

    void StoreStrategies(std::vector<SavedStrategy> strategies) {
        // Index 0 gets the base time, index 1 one minute before it, index 2 two minutes before it.
        // The stamps are distinct, and newest first is the order passed in.
        for (std::size_t i = 0; i < strategies.size(); ++i) {
            strategies[i].SavedAtUtc = DateTime::Utc(2026, 5, 1) - TimeSpan::FromMinutes(static_cast<double>(i));
        }
        // The store is written before the reload, since the window's lists are filled from it; the
        // visible list is built last.
        SavedItemStore::SaveStrategies(*Accounts().Store(), strategies);
        W().SavedStrategies().ReloadStrategies();
        W().StrategyListing().BuildStrategyList();
    }
    void StorePortfolios(const std::vector<SavedPortfolio>& portfolios) {
        SavedItemStore::SavePortfolios(*Accounts().Store(), portfolios);
        W().SavedPortfolios().ReloadPortfolios();
        W().SavedPortfolios().BuildPortfolioList();
        ResearchWindow::Settle();
    }
    std::vector<SavedPortfolio> StoredPortfolios() { return SavedItemStore::LoadPortfolios(*Accounts().Store()); }
    // An empty result without a recorded failure is the portfolio's own missing return; for an
    // unknown id the failure is recorded as well.
    std::optional<double> StoredReturn(const std::string& id) {
        for (const SavedPortfolio& p : StoredPortfolios()) {
            if (p.Id == id) return p.Return;
        }
        ADD_FAILURE() << "no stored portfolio " << id;
        return std::nullopt;
    }
    // Throws for an unknown id, because a reference cannot stand for "none". Ask again after
    // StorePortfolios, which reloads the list behind it.
    const SavedPortfolio& Listed(const std::string& id) {
        const SavedPortfolio* found = W().SavedPortfolios().Find(id);
        if (found == nullptr) throw std::runtime_error("no portfolio " + id);
        return *found;
    }

    static SavedPortfolio Portfolio(std::string name, std::string id, std::vector<PortfolioItemDto> items,
                                    double capital = 10000) {
        return SavedPortfolio(std::move(name), capital,
                              std::make_shared<const std::vector<PortfolioItemDto>>(std::move(items)), std::move(id));
    }
    static PortfolioItemDto Item(std::string id, double pct, std::optional<std::string> name = std::nullopt) {
        PortfolioItemDto item;
        item.StrategyId = std::move(id);
        item.Pct = pct;
        item.StrategyName = std::move(name);
        return item;
    }

    // The load is started without being awaited, so Settle lets the event loop run before the test
    // looks at the editor.
    void Load(const SavedPortfolio& portfolio) {
        FireAndForget(W().PortfolioEditor().LoadPortfolio(portfolio));
        ResearchWindow::Settle();
    }
    // Goes through the slider so that its change signal fires. Qt clamps the value to the slider's
    // range and emits nothing if it is already set; a row index out of range throws.
    void SetRow(std::size_t index, int value) {
        W().PortfolioEditor().PortfolioRows().at(index).Slider->setValue(value);
    }
    // True at once when no run is under way, so start the run first. The answer is taken before
    // Settle, and false means the limit passed.
    bool WaitIdle(std::chrono::milliseconds limit = std::chrono::seconds(60)) {
        const bool idle = PumpUntil([&] { return !W().PortfolioRunner().IsRunning(); }, limit);
        ResearchWindow::Settle();
        return idle;
    }
    std::size_t Submissions() { return research_.Requests("POST", "/api/research/portfolio").size(); }

    // The label and value texts of the shown metric grid, "Label=Value".
    std::vector<std::string> MetricTexts() {
        std::vector<std::string> texts;
        // The search goes through all nesting levels and does not look at visibility.
        for (TextBlock* t : W().PortMetricsHost->findChildren<TextBlock*>()) texts.push_back(t->text().toStdString());
        return texts;
    }
    bool ShowsText(const std::string& text) {
        // Whole texts are compared, so part of a label or value does not match.
        for (const std::string& t : MetricTexts()) {
            if (t == text) return true;
        }
        return false;
    }

private:
    ResearchWindow research_;
};

}  // namespace tavlin::testing
