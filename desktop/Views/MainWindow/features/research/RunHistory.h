#pragma once

#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>
#include "api_contracts/research/jobs/ResearchJobDto.h"
#include "client_core/logging/Logger.h"

class QObject;
class QWidget;

namespace tavlin {

class Border;
class IUserHubService;
class ITavlinApiService;
class MainWindow;
class RunReopening;
class TextBlock;
class VirtualRowList;

// The History drawer: the signed-in user's research and portfolio runs of the last 7 days as the server
// lists them, searched, narrowed to one kind and sorted by age, with a status badge reloaded when the
// user hub announces a change while the drawer is open. UI thread only.
class RunHistory {
public:
    RunHistory(MainWindow& window, std::shared_ptr<ITavlinApiService> api, IUserHubService& hub, Logger log);
    ~RunHistory();
    RunHistory(const RunHistory&) = delete;
    RunHistory& operator=(const RunHistory&) = delete;

    void WireHistory();
    void OnHistoryToggle();
    void OnHistorySearchToggle();
    void OnHistoryFilter(const QString& text);
    void OnHistorySort();
    void OnHistoryInfo();

    // One load at a time; a load asked for during one runs once after it.
    QCoro::Task<> LoadHistoryAsync();
    void RenderHistory();
    Border* HistoryRow(const ResearchJobDto& job);
    TextBlock* RunStatusBadge(const ResearchJobDto& job);
    // The creation time under the window's clock settings.
    QString RunTimestamp(DateTime time) const;
    // Reopening a finished run in its tool or the portfolio drawer.
    RunReopening& Reopening() { return *reopening_; }

    // The drawer's one status line, hidden while empty.
    void SetHistoryHeader(const QString& text);
    // The line the shown list has of its own: empty, or why no row is shown.
    void RestoreHistoryHeader();

    const std::vector<ResearchJobDto>& HistoryJobs() const { return jobs_; }
    bool HistoryLoading() const { return loading_; }
    int LoadsStarted() const { return loadsStarted_; }

private:
    bool DrawerVisible() const;
    // The jobs the filters keep, in the chosen order.
    std::vector<const ResearchJobDto*> KeptJobs() const;

    MainWindow& window_;
    std::shared_ptr<ITavlinApiService> api_;
    IUserHubService& hub_;
    std::unique_ptr<RunReopening> reopening_;
    int subscription_ = 0;
    std::unique_ptr<QObject> receiver_;  // the UI thread's end of the hub's posts
    std::vector<ResearchJobDto> jobs_;
    std::vector<const ResearchJobDto*> shown_;  // the rows of the list, into jobs_
    QPointer<VirtualRowList> list_;
    std::optional<std::string> kindFilter_;
    QString filterText_;
    bool oldestFirst_ = false;
    bool loading_ = false;
    bool reloadPending_ = false;
    int loadsStarted_ = 0;
};

}  // namespace tavlin
