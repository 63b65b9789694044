/*
 * Sends the portfolio in the drawer to the server as a job and shows what comes back. A run checks
 * the drawer, builds the request, looks in the cache if allowed, then waits for the job while
 * progress values update the header. Much can change during that wait, so the code after it checks
 * in turn that the window lives, that the run is still the current one, that the account is the
 * same and that the drawer holds the same portfolio. The shared stop source doubles as the
 * identity of the current run. Cached and fresh results are drawn by the same method.
 */
#include "desktop/Views/MainWindow/features/portfolio/PortfolioRuns.h"

#include <QLocale>
#include <QMetaObject>
#include <QPointer>
#include <cmath>
#include <exception>

#include "api_contracts/registry/ApiJsonContext.h"
#include "api_contracts/research/requests/PortfolioJobRequest.h"
#include "client_core/async/FireAndForget.h"
#include "client_core/async/OperationCanceledError.h"
#include "client_core/research/IResearchJobClient.h"
#include "client_core/research/ResearchJobException.h"
#include "client_core/text/NumberFormats.h"
#include "core/enums/EnumInfo.h"
#include "core/market/TavlinExchange.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/chart/MarketAvailability.h"
#include "desktop/Views/MainWindow/features/portfolio/PortfolioBuilder.h"
#include "desktop/Views/MainWindow/features/portfolio/PortfolioLibrary.h"
#include "desktop/Views/MainWindow/features/portfolio/PortfolioResultTexts.h"
#include "desktop/Views/MainWindow/features/research/ResearchResults.h"
#include "desktop/Views/MainWindow/features/research/ResearchRuns.h"

namespace tavlin {

namespace {

constexpr int PortfolioMode = 2;
const char* const RunningText = "Running the portfolio on the server\u2026";

// Takes a fraction and rounds before formatting: 0.426 becomes 42.6, then 43, written with the
// digits and percent sign of the default locale.
QString WholePercent(double fraction) {
    const QLocale locale;
    return locale.toString(std::round(fraction * 100), 'f', 0) + locale.percent();
}

// Shared by the heading and the rows, each a grid of its own, so that their columns line up.
std::vector<Grid::Definition> ContributionColumns() {
    return {{GridLength::Star(2)}, {GridLength::Star()}, {GridLength::Star()}, {GridLength::Star()}};
}

}  // namespace

PortfolioRuns::PortfolioRuns(MainWindow& window, std::shared_ptr<IResearchJobClient> client)
    : window_(window), client_(std::move(client)), receiver_(std::make_unique<QObject>()) {}

PortfolioRuns::~PortfolioRuns() {
    // The receiver goes first: this drops progress posts still queued and makes later progress
    // calls return at once. A run still waiting is then asked to stop, and leaves through its
    // lifetime check when it resumes.
    receiver_.reset();
    if (runSource_) runSource_->request_stop();
}

// The cache is passed over here, so a run asked for by hand goes to the server again even when
// nothing has changed.
void PortfolioRuns::OnRunPortfolio() { FireAndForget(RunPortfolioAsync(false)); }

void PortfolioRuns::OnPortfolioTab() { window_.Results().SelectTab(QStringLiteral("portfolio"), true); }

void PortfolioRuns::CancelPortfolioRun() {
    // This is only a request. The source stays in place until the waiting coroutine resumes, so
    // IsRunning remains true until then.
    if (runSource_) runSource_->request_stop();
}

bool PortfolioRuns::HoldsOrigin(const Origin& origin) const {
    const std::optional<SavedPortfolio>& loaded = window_.PortfolioEditor().LoadedPortfolio();
    // Without a loaded portfolio, the origin must have no id either. A new portfolio that is saved
    // during its run gains an id and no longer matches its origin, so that result is cached but
    // not shown.
    return loaded ? origin.PortfolioId == loaded->Id : !origin.PortfolioId.has_value();
}

// The checks come before the earlier run is stopped, so a refused run leaves a job already under
// way alone. The code up to the await runs without a pause, which is why the row pointers taken
// from the drawer may be used there.
QCoro::Task<> PortfolioRuns::RunPortfolioAsync(bool allowCached) {
    MainWindow& w = window_;
    PortfolioBuilder& drawer = w.PortfolioEditor();
    // 1.
    w.Results().SetPanelMode(PortfolioMode);
    // 2.
    const std::vector<const PortfolioBuilder::Row*> allocated = drawer.AllocatedRows();
    if (allocated.empty()) {
        ShowPortfolioMessage(QStringLiteral("Add at least one strategy and give it an allocation > 0%."));
        co_return;
    }
    // 3.
    if (drawer.IsOverAllocated()) {
        ShowPortfolioMessage(QString::fromUtf8(
            "Over-allocated \u2014 the strategies total more than 100%. Reduce a slider before running."));
        co_return;
    }
    // 4.
    const auto& tickers = w.Live().TickersById();
    for (const PortfolioBuilder::Row* row : allocated) {
        const SavedStrategy& s = row->Strategy;
        // One strategy without a live ticker stops the whole run, and the message names the first
        // one found.
        if (tickers.contains(s.TickerId)) continue;
        ShowPortfolioMessage(
            QString::fromUtf8("\u201C") + QString::fromStdString(s.Name) + QString::fromUtf8("\u201D: ") +
            QString::fromStdString(MarketAvailability::UnavailableText(s.Symbol, s.Exchange)) +
            QString::fromUtf8(" Open it, pick a coin and save it \u2014 or take it out of the portfolio."));
        co_return;
    }
    // 5.
    auto request = std::make_shared<PortfolioJobRequest>();
    request->TotalCapital = drawer.Capital();
    // Each row is copied into the request, so later edits in the drawer do not reach a job already
    // sent.
    for (const PortfolioBuilder::Row* row : allocated) {
        const SavedStrategy& s = row->Strategy;
        PortfolioConstituentDto c;
        c.Id = s.Id;
        c.Name = s.Name;
        c.StrategyJson = s.StrategyJson;
        c.Exchange = ExchangeWireNames::ToWireName(s.Exchange);
        c.Symbol = s.Symbol;
        c.Market = EnumToString(s.Market);
        c.Timeframe = s.Timeframe.Value();
        c.AllocationPercent = row->Slider->value();
        request->Constituents->push_back(std::move(c));
    }
    // 6. The origin is taken now: a result belongs to the drawer as it was sent.
    const std::string key = ApiJsonContext::Write(*request);
    const std::optional<SavedPortfolio>& loaded = drawer.LoadedPortfolio();
    // The id is copied because the loaded portfolio is held by reference and may be another one
    // after the wait.
    const Origin origin{loaded ? std::optional<std::string>(loaded->Id) : std::nullopt, drawer.PortfolioConfigKey()};
    // 7.
    if (allowCached) {
        // The key is the whole request as JSON, so moving one allocation from 40 to 41 is a miss.
        // A hit returns before the usage report and before any job starts, and passes false so
        // that the drawer's stored return stays as it is.
        if (const auto cached = cache_.find(key); cached != cache_.end()) {
            ShowPortfolioResult(cached->second, false, origin);
            co_return;
        }
    }
    // 8.
    w.Usage().ReportFeatureUsed("portfolio");
    // 9.
    ResearchResults& results = w.ResearchResults();
    results.SetHeader(w.PortHeader, QString::fromUtf8(RunningText));
    results.ShowToolLoading(w.PortHeader);
    // 11. A newer run replaces the one before.
    if (runSource_) runSource_->request_stop();
    // Each run has its own source, and comparing this pointer with runSource_ later tells whether
    // the run is still the current one.
    auto source = std::make_shared<std::stop_source>();
    runSource_ = source;
    // The generation and the lifetime token are taken before the wait, to be compared with the
    // state after it.
    const int generation = w.Runs().AccountGeneration();
    const WindowLifetime::Token alive = w.Lifetime().Watch();
    // 10. Made here, on the UI thread: every value is posted back to it, shown while this run is the current one.
    QPointer<QObject> receiver = receiver_.get();
    // The callback holds the source weakly, so a client that keeps the callback does not keep the
    // run's source alive.
    ResearchProgress progress = [this, alive, receiver, weak = std::weak_ptr<std::stop_source>(source)](double value) {
        if (receiver.isNull()) return;
        QMetaObject::invokeMethod(
            receiver.data(),
            [this, alive, weak, value] {
                // The lifetime is checked first because the lines below use this object. The
                // pointer comparison then discards values of a run that has been replaced.
                if (alive.expired()) return;
                const std::shared_ptr<std::stop_source> current = weak.lock();
                if (!current || current != runSource_) return;
                window_.ResearchResults().SetHeader(
                    window_.PortHeader, QString::fromUtf8(RunningText) + QLatin1Char(' ') + WholePercent(value));
            },
            Qt::QueuedConnection);
    };
    // 12.
    std::optional<PortfolioJobResult> result;
    // Success and failure are both put aside first, so that the checks below come before any use
    // of the window.
    std::optional<QString> failure;
    try {
        auto run =
            client_->RunAsync<PortfolioJobResult>("portfolio", request, std::move(progress), source->get_token());
        // Control returns to the UI here. The drawer, the account, the current run and the window
        // itself may all be different when it comes back.
        result = co_await run;
    } catch (const ResearchJobException& error) {
        // The text of this exception is shown as it stands; others get a prefix that says what
        // failed.
        failure = QString::fromUtf8(error.what());
    } catch (const std::exception& error) {
        failure = QStringLiteral("Portfolio run failed: ") + QString::fromUtf8(error.what());
    }
    // The window went meanwhile: nothing of it is touched.
    if (alive.expired()) co_return;
    // 13. A run that was replaced shows nothing: the newer run owns the tab.
    const bool current = runSource_ == source;
    // A replaced run must not reset the pointer, which by then belongs to the newer run. The reset
    // comes before the account check, so IsRunning turns false even when the result is dropped.
    if (current) runSource_.reset();
    const bool fresh = w.Runs().AccountGeneration() == generation;
    if (!fresh) co_return;
    // Only the current run takes the loading display away; a replaced one would remove that of its
    // successor.
    if (current) {
        results.HideToolLoading(w.PortHeader);
        w.PortHeader->hide();
    }
    if (result) {
        // 14.
        if (cache_.size() >= CacheLimit) cache_.clear();
        // With 20 results stored, the cache is emptied first and holds just this one afterwards. A
        // repeated run overwrites the entry of the same request.
        cache_.insert_or_assign(key, *result);
        // A replaced run that still finished has cached its result by now, so its work is not
        // lost.
        if (!current) co_return;
        // The return is stored for the portfolio that was sent even if the drawer has moved on;
        // only the display below depends on the drawer.
        if (origin.PortfolioId) w.SavedPortfolios().StoreReturn(*origin.PortfolioId, result->TotalReturn);
        if (HoldsOrigin(origin)) ShowPortfolioResult(*result, true, origin);
    } else if (failure && current && HoldsOrigin(origin)) {
        // 15.
        ShowPortfolioMessage(*failure);
    }
    // 16. The source goes with the last of its holders.
}

void PortfolioRuns::ShowPortfolioResult(const PortfolioJobResult& result, bool storeReturn, const Origin& origin) {
    MainWindow& w = window_;
    // 1. and 2.
    w.PortHeader->hide();
    UpdatePortfolioResults(result);
    // 3. The key of the drawer the result was made for.
    lastReturn_ = result.TotalReturn;
    // The key comes from the origin and not from the drawer, which may have been edited during the
    // run.
    lastRunKey_ = origin.ConfigKey;
    // 4. Only into the portfolio the run was sent for, and only while the drawer holds it.
    PortfolioBuilder& drawer = w.PortfolioEditor();
    if (storeReturn && origin.PortfolioId && drawer.LoadedPortfolio() &&
        drawer.LoadedPortfolio()->Id == *origin.PortfolioId) {
        drawer.SetLoadedReturn(result.TotalReturn);
    }
    // 5.
    const std::size_t skipped = result.Skipped ? result.Skipped->size() : 0;
    if (skipped > 0) {
        w.PortHeader->setText(QString::number(skipped) + QStringLiteral(" skipped (no candles)"));
        w.PortHeader->show();
    }
    // 6.
    w.Results().SelectTab(QStringLiteral("portfolio"), true);
}

// Redraws the tab from the result alone and changes neither the cache nor the last return, nor
// does it select the tab.
void PortfolioRuns::UpdatePortfolioResults(const PortfolioJobResult& result) {
    MainWindow& w = window_;
    // 1.
    w.PortEquityBox->show();
    w.PortConstLabel->show();
    w.PortResultsEmpty->hide();
    w.PortHeader->hide();
    // 2.
    ResearchResults::EmptyHost(w.PortMetricsHost);
    w.PortMetricsHost->Add(ResultsViews::BuildMetricGrid(PortfolioResultTexts::MetricEntries(result)));
    // 3. A curve of fewer than two points is no curve: the previous one goes rather than stand for this result.
    static const std::vector<EquityPointDto> none;
    const std::vector<EquityPointDto>& points = result.EquityCurve ? *result.EquityCurve : none;
    if (points.size() > 1) {
        std::vector<double> equity;
        std::vector<DateTime> times;
        equity.reserve(points.size());
        times.reserve(points.size());
        // Both vectors are filled in step, so one index gives a point's value and its time.
        for (const EquityPointDto& p : points) {
            equity.push_back(p.Equity);
            times.push_back(p.Time);
        }
        w.PortEquity->SetUseLocalTime(w.Settings().ClockLocal());
        w.PortEquity->SetUse12Hour(w.Settings().Clock12h());
        w.PortEquity->SetData(equity, {}, times, result.InitialCapital);
    } else {
        w.PortEquity->Clear();
    }
    // 4.
    ResearchResults::EmptyHost(w.PortConstHost);
    auto* header = new Grid();
    header->Columns(ContributionColumns());
    for (int column = 0; const char* text : {"Strategy", "Alloc", "Slice Return", "$ Contribution"}) {
        ResultsViews::AddTradeCell(header, column++, QString::fromUtf8(text), "TextSecondary");
    }
    w.PortConstHost->AddWithMargin(header, {0, 2, 0, 4});
    static const std::vector<PortfolioConstituentResultDto> noConstituents;
    // A null list leaves just the heading.
    for (const PortfolioConstituentResultDto& c : result.Constituents ? *result.Constituents : noConstituents) {
        auto* row = new Grid();
        row->setObjectName(QStringLiteral("PortConstRow"));
        row->Columns(ContributionColumns());
        ResultsViews::AddTradeCell(row, 0, QString::fromStdString(c.Label), "TextPrimary");
        ResultsViews::AddTradeCell(
            row, 1, PortfolioResultTexts::AllocationCell(c.AllocatedCapital, c.AllocationPercent), "TextSecondary");
        ResultsViews::AddTradeCell(row, 2, NumberFormats::FormatSignedPercent(c.SliceReturn, 1),
                                   UiKit::SignBrush(c.SliceReturn));
        ResultsViews::AddTradeCell(row, 3, PortfolioResultTexts::ContributionText(c.DollarContribution),
                                   UiKit::SignBrush(c.DollarContribution));
        w.PortConstHost->AddWithMargin(row, {0, 2, 0, 2});
    }
}

// Returns the tab to its empty state. The cache, the last return and the last run key stay.
void PortfolioRuns::ClearPortfolioResults() {
    MainWindow& w = window_;
    ResearchResults::EmptyHost(w.PortMetricsHost);
    ResearchResults::EmptyHost(w.PortConstHost);
    w.PortEquity->Clear();
    w.PortHeader->hide();
    w.PortEquityBox->hide();
    w.PortConstLabel->hide();
    w.PortResultsEmpty->show();
}

void PortfolioRuns::ShowPortfolioMessage(const QString& text) {
    MainWindow& w = window_;
    w.PortHeader->setText(text);
    // The header has to be shown again, since a finished run hides it just before reporting its
    // failure.
    w.PortHeader->show();
    ResearchResults::EmptyHost(w.PortMetricsHost);
    ResearchResults::EmptyHost(w.PortConstHost);
    w.Results().SelectTab(QStringLiteral("portfolio"), true);
}

}  // namespace tavlin
