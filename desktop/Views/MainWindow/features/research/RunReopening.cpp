/*
 * Puts a finished research run back on screen from its stored request and result. ReopenRunAsync
 * takes a new number from the shared counter, picks a branch by the job's kind and fetches both
 * documents; for a tool's run, ShowRunChartAsync then restores the strategy before the tool draws
 * the result, while a portfolio run goes to ReopenPortfolioAsync and skips the chart. Work that
 * resumes after an await first asks Current whether its number and window still hold, since
 * another reopening may have started meanwhile. The drawer's header line tells the user how far it
 * got.
 */
#include "desktop/Views/MainWindow/features/research/RunReopening.h"

#include <algorithm>
#include <exception>

#include "api_contracts/research/requests/ConditionSearchJobRequest.h"
#include "api_contracts/research/requests/OptimizationJobRequest.h"
#include "api_contracts/research/requests/PortfolioJobRequest.h"
#include "api_contracts/research/requests/WalkForwardJobRequest.h"
#include "api_contracts/research/results/ConditionSearchJobResult.h"
#include "api_contracts/research/results/OptimizationJobResult.h"
#include "api_contracts/research/results/PortfolioJobResult.h"
#include "api_contracts/research/results/WalkForwardJobResult.h"
#include "backtesting/strategy/model/Strategy.h"
#include "client_core/api/ITavlinApiService.h"
#include "core/errors/Errors.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/chart/MarketAvailability.h"
#include "desktop/Views/MainWindow/features/research/RunHistory.h"
#include "desktop/Views/MainWindow/features/research/RunHistoryRules.h"
#include "desktop/Views/MainWindow/features/shell/LayoutPersistence.h"
#include "desktop/Views/MainWindow/features/strategy/StrategyLoading.h"

namespace tavlin {

namespace {

// Compared with the result panel's Mode() and, for the portfolio, passed to SetPanelMode, so both
// values have to match the panel's own numbering.
constexpr int StrategyMode = 1;
constexpr int PortfolioMode = 2;

const char* const GoneText = "That run is no longer available — results are kept for 7 days.";
const char* const FailedText = "Couldn't reopen that run — try again.";

}  // namespace

RunReopening::RunReopening(MainWindow& window, std::shared_ptr<ITavlinApiService> api, Logger log)
    : window_(window), api_(std::move(api)), log_(std::move(log)) {}

// The token is tested first, so the counter is read only while the window is there. With reopening
// 3 waiting, a click that starts number 4 makes this false for 3 at its next check.
bool RunReopening::Current(int reopening, const std::weak_ptr<const void>& alive) const {
    return !alive.expired() && reopening == reopenings_;
}

// Makes two documents comparable as text: differences that parsing drops, such as spacing, are
// gone once both have been written by the same writer.
std::string RunReopening::CanonicalStrategyJson(const std::string& text) {
    try {
        return Strategy::WriteStrategyJson(Strategy::ReadStrategyJson(text));
    } catch (const std::exception&) {
        // Unreadable documents compare as they are.
        return text;
    }
}

template <class TRequest, class TResult>
QCoro::Task<std::pair<std::optional<TRequest>, std::optional<TResult>>> RunReopening::FetchRunAsync(
    const ResearchJobDto& job) {
    using Fetched = std::pair<std::optional<TRequest>, std::optional<TResult>>;
    // Copied before the first suspension, so nothing after it goes through the reference to the
    // caller's job.
    const Uuid id = job.Id;
    // Reads the counter without raising it, because the fetch belongs to the reopening that is
    // already running.
    const int mine = reopenings_;
    const WindowLifetime::Token alive = window_.Lifetime().Watch();
    // 1.
    window_.RunHistories().SetHistoryHeader(QString::fromUtf8("Opening…"));
    // 2.
    auto requestRead = api_->GetResearchRequestAsync<TRequest>(id);
    // The reads run one after the other, and a missing request is noticed only when both are back.
    // The check between them spares the second read when the reopening has been overtaken.
    std::optional<TRequest> request = co_await requestRead;
    // Leaves the header alone: by now it belongs to the newer reopening, or the window is gone.
    if (!Current(mine, alive)) co_return Fetched();
    auto resultRead = api_->GetResearchResultAsync<TResult>(id);
    std::optional<TResult> result = co_await resultRead;
    if (!Current(mine, alive)) co_return Fetched();
    // 3.
    if (!request || !result) {
        // This text stays in the drawer, because the callers take an empty pair as their end and
        // do not restore the header.
        window_.RunHistories().SetHistoryHeader(QString::fromUtf8(GoneText));
        co_return Fetched();
    }
    co_return Fetched(std::move(request), std::move(result));
}

// The request is held by reference across several awaits, so the caller has to keep it alive until
// the task ends; ReopenInToolAsync does so in its own frame. Questions to the user come before the
// load, so a refusal leaves the chart as it was.
QCoro::Task<bool> RunReopening::ShowRunChartAsync(const ResearchWindowRequest& request) {
    const int mine = reopenings_;
    const WindowLifetime::Token alive = window_.Lifetime().Watch();
    MainWindow& w = window_;
    // 1.
    const TavlinMarket market = MarketAvailability::ParseMarket(request.Market);
    const TavlinTimeframe timeframe = TavlinTimeframe::Parse(request.Timeframe);
    // Used twice below: against the strategy in the builder and against those in the library.
    const std::string canonical = CanonicalStrategyJson(request.StrategyJson);
    // 2. The chart holds the run's strategy already.
    const ChartSelection& chart = w.ChartLoad().Selection();
    // The cheap comparisons come first, and the builder's strategy is built and written only when
    // it has an entry condition and the market already matches. A match skips both the discard
    // question and the load.
    if (w.Results().Mode() == StrategyMode && chart.Symbol == request.Symbol &&
        chart.Timeframe.Value() == request.Timeframe && chart.Market == market && w.EntryConditionCount() > 0 &&
        Strategy::WriteStrategyJson(w.Backtests().BuildStrategy()) == canonical) {
        co_return true;
    }
    // A document this version cannot read: the library's card, and nothing else changes.
    QString unreadable;
    // The message is only stored here, because C++ does not allow co_await inside a catch handler;
    // the card is shown after it. An exception that is not a TavlinError passes on to
    // ReopenRunAsync and counts as a failure.
    try {
        Strategy::ReadStrategyJson(request.StrategyJson);
    } catch (const TavlinError& error) {
        unreadable = QString::fromUtf8(error.what());
    }
    if (!unreadable.isEmpty()) {
        auto card = w.Dialogs().ShowConfirmAsync(QString::fromUtf8(StrategyLoading::UpdateRequiredTitle), unreadable,
                                                 QStringLiteral("OK"), std::nullopt);
        co_await card;
        // False makes ReopenRunAsync put the list's header back, the same path as a declined
        // question.
        co_return false;
    }
    // 3.
    if (w.SavedStrategies().HasUnsavedStrategyChanges()) {
        auto asking = w.Dialogs().ShowConfirmAsync(
            QStringLiteral("Discard Strategy?"),
            QStringLiteral("The strategy on the chart has unsaved changes. Replace it with the one this run used?"),
            QStringLiteral("Replace"), QStringLiteral("Cancel"));
        // The dialog can stay open while another run is picked, so even a yes counts only if this
        // reopening is still the newest.
        const bool replace = co_await asking;
        if (!replace || !Current(mine, alive)) co_return false;
    }
    // 4. A saved strategy of that market with the same document.
    const std::vector<SavedStrategy>& saved = w.SavedStrategies().Strategies();
    // The first match wins. Symbol, timeframe and market are tested before the document, so
    // strategies of other markets are not parsed.
    const auto found = std::find_if(saved.begin(), saved.end(), [&](const SavedStrategy& s) {
        return s.Symbol == request.Symbol && s.Timeframe == timeframe && s.Market == market &&
               CanonicalStrategyJson(s.StrategyJson) == canonical;
    });
    SavedStrategy record;
    const bool inLibrary = found != saved.end();
    if (inLibrary) {
        // A copy, so the load awaited below does not depend on the library's list staying
        // unchanged.
        record = *found;
    } else {
        // 5. An unsaved strategy of the run's market.
        record.Name.clear();
        record.AutoNamed = true;
        record.StrategyJson = request.StrategyJson;
        record.Symbol = request.Symbol;
        record.Exchange = MarketAvailability::ParseExchange(request.Exchange);
        record.Market = market;
        record.Timeframe = timeframe;
        // The request names its market by symbol, type and exchange, while a strategy record also
        // carries a ticker id, so the id is looked up here. Without a match the record keeps the
        // id it was constructed with.
        for (const TickerDto& ticker : w.Live().Tickers()) {
            if (ticker.Symbol == request.Symbol && MarketAvailability::ParseMarket(ticker.MarketType) == market &&
                MarketAvailability::ParseExchange(ticker.ExchangeName) == record.Exchange) {
                record.TickerId = ticker.TickerId;
                break;
            }
        }
    }
    auto loading = w.StrategyLoads().LoadStrategyAsync(record, false);
    co_await loading;
    if (!Current(mine, alive)) co_return false;
    // The load did not happen (the portfolio's leave question declined, or a later load overtook it).
    const std::optional<SavedStrategy>& loaded = w.SavedStrategies().LoadedStrategy();
    // Compares ids in both cases: a library record has its saved id, a record made here the one it
    // was constructed with. This must run before the loaded strategy is cleared below.
    if (!loaded || loaded->Id != record.Id) co_return false;
    if (!inLibrary) {
        // The run's strategy stays in the builder as an unsaved one.
        w.SavedStrategies().SetLoadedStrategy(std::nullopt);
        w.StrategyPills().RefreshLoadedStrategyUi();
    }
    co_return true;
}

// The job is taken by value because FetchRunAsync keeps a reference to it while it is suspended.
// The request and result live in this frame too, so the references given to `show` hold for the
// length of that call.
template <class TRequest, class TResult, class Show>
QCoro::Task<std::optional<bool>> RunReopening::ReopenInToolAsync(ResearchJobDto job, int mine,
                                                                 std::weak_ptr<const void> alive, Show show) {
    auto fetching = FetchRunAsync<TRequest, TResult>(job);
    auto [request, result] = co_await fetching;
    if (!Current(mine, alive) || !request || !result) co_return std::nullopt;
    auto charting = ShowRunChartAsync(*request);
    const bool shown = co_await charting;
    // ShowRunChartAsync also answers false when it was overtaken. Checking here turns that case
    // into nothing, so false is left to mean that this reopening is current and the chart was not
    // changed over.
    if (!Current(mine, alive)) co_return std::nullopt;
    if (shown) show(*request, *result);
    co_return shown;
}

// Raising the counter comes before any await, so each older reopening is out of date from this
// moment and stops at its next check.
QCoro::Task<> RunReopening::ReopenRunAsync(ResearchJobDto job) {
    const int mine = ++reopenings_;
    const WindowLifetime::Token alive = window_.Lifetime().Watch();
    MainWindow& w = window_;
    RunHistory& history = w.RunHistories();
    // 1.
    const QString label =
        QStringLiteral("From History (") + history.RunTimestamp(job.CreatedAt) + QString::fromUtf8(") · ");
    // 2. Each branch ends having shown the run, or quietly when the user kept what was there.
    bool quiet = false;
    // Set in the handler and acted on after it. Only its presence decides what the drawer shows;
    // the exception's own message goes to the log.
    std::optional<std::string> failure;
    try {
        // Starts as true for the portfolio branch, which does not assign it: ReopenPortfolioAsync
        // handles a refusal itself.
        std::optional<bool> shown = true;
        if (job.Kind == "optimization") {
            // The lambdas in these branches capture the label and the window by reference. Both
            // live in this coroutine's frame, which stays suspended until the awaited task has
            // ended.
            auto reopening = ReopenInToolAsync<OptimizationJobRequest, OptimizationJobResult>(
                job, mine, alive, [&](const OptimizationJobRequest& request, const OptimizationJobResult& result) {
                    w.SweepSetup().RestoreOptSetup(request);
                    // A result without rows is shown as an empty table rather than treated as a
                    // missing run.
                    w.Sweep().ShowOptimizationResult(request, result.Rows.value_or(std::vector<OptimizationRowDto>()),
                                                     label);
                    w.Tools().OpenResearchTool("opt");
                });
            shown = co_await reopening;
        } else if (job.Kind == "walk-forward") {
            auto reopening = ReopenInToolAsync<WalkForwardJobRequest, WalkForwardJobResult>(
                job, mine, alive, [&](const WalkForwardJobRequest& request, const WalkForwardJobResult& result) {
                    w.SweepSetup().RestoreOptSetup(request);
                    w.Results().SelectTab(QStringLiteral("wf"), true);
                    w.WalkForwards().RenderWalkForward(result);
                    // The label goes in front of the text the header holds after rendering, so
                    // this line has to follow RenderWalkForward.
                    w.ResearchResults().SetHeader(w.WfHeader, label + w.WfHeader->text());
                    w.Tools().OpenResearchTool("wf");
                });
            shown = co_await reopening;
        } else if (job.Kind == "condition-search") {
            auto reopening = ReopenInToolAsync<ConditionSearchJobRequest, ConditionSearchJobResult>(
                job, mine, alive,
                [&](const ConditionSearchJobRequest& request, const ConditionSearchJobResult& result) {
                    w.ConditionSearches().RestoreSearchSetup(request);
                    w.ConditionSearches().ShowSearchResult(result, label);
                    w.Tools().OpenResearchTool("search");
                });
            shown = co_await reopening;
        } else if (job.Kind == "portfolio") {
            auto fetching = FetchRunAsync<PortfolioJobRequest, PortfolioJobResult>(job);
            auto [request, result] = co_await fetching;
            // Returns without touching the header: FetchRunAsync has written the gone text, or the
            // drawer belongs to a newer reopening.
            if (!Current(mine, alive) || !request || !result) co_return;
            auto reopening = ReopenPortfolioAsync(*request, *result, label);
            co_await reopening;
        }
        // Nothing means the run was gone or overtaken, and false means the user kept the chart;
        // only the second goes on to restore the header.
        if (!shown) co_return;
        quiet = !*shown;
    } catch (const std::exception& error) {
        failure = error.what();
        // An overtaken reopening fails silently, and the logger, a member, is not reached once the
        // window is gone.
        if (Current(mine, alive)) log_.Warning(error, "Reopening a History run failed");
    }
    if (!Current(mine, alive)) co_return;
    if (failure) {
        history.SetHistoryHeader(QString::fromUtf8(FailedText));
    } else if (quiet) {
        // Cancelled by the user: the drawer's line is the list's own again, not "Opening…".
        history.RestoreHistoryHeader();
    }
}

// Both references point into ReopenRunAsync's frame, which awaits this task. The drawer is cleared
// only after the user agrees to leave unsaved portfolio changes.
QCoro::Task<> RunReopening::ReopenPortfolioAsync(const PortfolioJobRequest& request, const PortfolioJobResult& result,
                                                 QString label) {
    const int mine = reopenings_;
    const WindowLifetime::Token alive = window_.Lifetime().Watch();
    MainWindow& w = window_;
    PortfolioBuilder& drawer = w.PortfolioEditor();
    // 1.
    auto confirming = drawer.ConfirmLeaveDirtyPortfolioAsync();
    const bool leave = co_await confirming;
    if (!Current(mine, alive)) co_return;
    // The header is restored here because the caller cannot tell a refusal from a portfolio that
    // was shown.
    if (!leave) {
        w.RunHistories().RestoreHistoryHeader();
        co_return;
    }
    // 2.
    w.Layout().SetDrawerState(LayoutPersistence::PortfolioTools);
    // Unloading comes before the rows are replaced, so the run's rows are not taken as edits of
    // the portfolio that was open.
    drawer.SetLoadedPortfolio(std::nullopt);
    w.Results().SetPanelMode(PortfolioMode);
    w.SavedPortfolios().HighlightPortfolioCards();
    drawer.ClearPortfolioRows();
    // 3.
    int missing = 0;
    if (request.Constituents) {
        const std::vector<SavedStrategy>& saved = w.SavedStrategies().Strategies();
        for (const PortfolioConstituentDto& constituent : *request.Constituents) {
            // Constituents are matched by id, so a row holds the strategy as the library has it
            // now, while the figures shown are those of the run. With four constituents and one
            // deleted since, three rows are added and `missing` ends at 1.
            const auto found = std::find_if(saved.begin(), saved.end(),
                                            [&](const SavedStrategy& s) { return s.Id == constituent.Id; });
            if (found == saved.end()) {
                ++missing;
                continue;
            }
            drawer.AddStrategyRow(*found, constituent.AllocationPercent);
        }
    }
    // 4.
    w.PortfolioCapital->SetValue(Decimal::Parse(QString::number(request.TotalCapital, 'g', 15)));
    // Follows the rows and the capital, since free cash depends on both.
    drawer.UpdateFreeCash();
    w.PortfolioRunner().UpdatePortfolioResults(result);
    // 5.
    QString head = label;
    while (!head.isEmpty() && (head.back() == QLatin1Char(' ') || head.back() == QChar(char16_t(0x00B7)))) head.chop(1);
    // The loop above has stripped the trailing space and middle dot from the label, so the line
    // does not end in a dangling separator when no strategy is missing.
    w.PortHeader->setText(head + RunHistoryRules::MissingStrategiesText(missing));
    w.PortHeader->show();
    // 6.
    w.Results().SelectTab(QStringLiteral("portfolio"), true);
}

}  // namespace tavlin
