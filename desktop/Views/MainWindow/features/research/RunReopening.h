#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <QCoro/QCoroTask>
#include "api_contracts/research/jobs/ResearchJobDto.h"
#include "client_core/logging/Logger.h"

namespace tavlin {

class ITavlinApiService;
class MainWindow;
class PortfolioJobRequest;
class PortfolioJobResult;
class ResearchWindowRequest;

// Reopening a finished run of the History drawer without running it again: its request and result are
// read back from the server, its strategy goes onto the chart (or stays in the builder as an unsaved
// one), and the result is shown in its tool or in the portfolio drawer, labelled with the time of the
// run. Of reopenings that overlap the one started last wins; an older one stops quietly where it
// resumes, as does one whose window went. UI thread only.
class RunReopening {
public:
    RunReopening(MainWindow& window, std::shared_ptr<ITavlinApiService> api, Logger log);

    QCoro::Task<> ReopenRunAsync(ResearchJobDto job);
    // The run's request and result; both none (and the drawer says so) when either is gone.
    template <class TRequest, class TResult>
    QCoro::Task<std::pair<std::optional<TRequest>, std::optional<TResult>>> FetchRunAsync(const ResearchJobDto& job);
    // Puts the request's strategy on the chart; false when the user kept what the chart holds, or the
    // reopening was overtaken, or the document is newer than this version.
    QCoro::Task<bool> ShowRunChartAsync(const ResearchWindowRequest& request);
    QCoro::Task<> ReopenPortfolioAsync(const PortfolioJobRequest& request, const PortfolioJobResult& result,
                                       QString label);
    // The strategy document read and written again, or the text as it is when it cannot be read.
    static std::string CanonicalStrategyJson(const std::string& text);

    // How many reopenings have started.
    int Reopenings() const { return reopenings_; }

private:
    // Whether the reopening numbered so is still the newest and its window is still there.
    bool Current(int reopening, const std::weak_ptr<const void>& alive) const;
    // A tool's run fetched and its strategy put back on the chart, then `show` given its request and
    // result: whether it was shown (false: the user kept what was there), nothing when the run is gone,
    // a later reopening overtook it or the window went.
    template <class TRequest, class TResult, class Show>
    QCoro::Task<std::optional<bool>> ReopenInToolAsync(ResearchJobDto job, int mine, std::weak_ptr<const void> alive,
                                                       Show show);

    MainWindow& window_;
    std::shared_ptr<ITavlinApiService> api_;
    Logger log_;
    int reopenings_ = 0;
};

}  // namespace tavlin
