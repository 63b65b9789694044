// Background scanning from the window to the development discovery service (in this process, on the
// window's discovery port), which scans the loopback development server's candles for real: switching
// the worker on sends the scan set first, the status line before and after a pass, and a coin added to
// the watchlist reaching the service.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <iterator>

#include <nlohmann/json.hpp>

#include "client_core/account/IWatchlistService.h"
#include "core/json/Json.h"
#include "desktop/Views/MainWindow/features/discovery/DiscoveryWorker.h"
#include "devdiscovery/DevDiscoveryService.h"
#include "tests/desktop/Views/features/discovery/DiscoveryWindow.h"

namespace tavlin::testing {
namespace {

class DiscoveryWorkerEndToEnd : public DiscoveryWindowTest {};

TEST_F(DiscoveryWorkerEndToEnd, TheWorkerScansTheWatchlistAndHearsOfItsChanges) {
    QTemporaryDir data;
    devdiscovery::DiscoveryRunService::Settings runs;
    runs.ApiBase = QString::fromStdString(DevServerBase());
    runs.DataFolder = data.filePath("service");
    runs.CandleLimit = 1000;
    devdiscovery::DiscoveryWorkerService::Settings scanning;
    scanning.Timeframes = {"1h"};
    scanning.Pause = std::chrono::milliseconds(100);
    devdiscovery::DevDiscoveryService service(port_, true, {}, runs, 500, scanning);
    auto window = Window();
    IWatchlistService& watchlist = *window->Services().Get<IWatchlistService>();
    ASSERT_TRUE(WaitUntil([&] { return !window->Live().TickersById().empty(); }));
    // One watched market keeps the pass short.
    const auto& tickers = window->Live().TickersById();
    ASSERT_GE(tickers.size(), 2u);
    const std::vector<std::int32_t> watched{tickers.begin()->first};
    const std::int32_t added = std::next(tickers.begin())->first;
    for (const std::int32_t id : watchlist.GetTickerIds()) watchlist.Remove(id);
    watchlist.Add(watched[0]);
    ASSERT_EQ(watchlist.GetTickerIds(), watched);
    // The changes' own pushes are answered before the switch.
    ASSERT_TRUE(WaitUntil([&] {
        const auto pushed = service.Http().RequestsTo("/discovery/scan-set");
        return !pushed.empty() && json::Json::parse(pushed.back().Body.toStdString()).size() == 1;
    }));
    PumpFor(300);
    const std::size_t pushedBefore = service.Http().RequestsTo("/discovery/scan-set").size();

    // The answer to switching on comes before any pass has scanned.
    RunTask(window->DiscWorker().ToggleWorkerAsync(true));
    EXPECT_EQ(window->DiscoveryWorkerStatus->text(), DiscoveryWorker::NoRunsText);
    EXPECT_TRUE(window->DiscoveryWorkerToggle->isChecked());
    const auto requests = service.Http().Requests();
    std::vector<QByteArray> lines;
    for (const auto& request : requests) {
        if (request.Path == "/discovery/scan-set" || request.Path == "/discovery/worker")
            lines.push_back(request.Line());
    }
    ASSERT_EQ(lines.size(), pushedBefore + 2);
    EXPECT_EQ(lines[pushedBefore], "POST /discovery/scan-set");
    EXPECT_EQ(lines[pushedBefore + 1], "POST /discovery/worker?enabled=true");
    const auto set = json::Json::parse(service.Http().RequestsTo("/discovery/scan-set").back().Body.toStdString());
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0]["tickerId"], watched[0]);

    // Once the pass has scanned the market, the status line tells when.
    ASSERT_TRUE(WaitUntil([&] { return service.Worker().Status().LastActivityUtc.has_value(); }, 60'000));
    RunTask(window->DiscWorker().RefreshWorkerAvailabilityAsync(true));
    const QString line = window->DiscoveryWorkerStatus->text();
    EXPECT_TRUE(line.startsWith("Last run: ") && line.endsWith(", Weekly")) << line.toStdString();
    EXPECT_EQ(line, window->DiscWorker().DiscoveryWorkerStatusText(service.Worker().Status()));

    // A coin added to the watchlist reaches the service.
    watchlist.Add(added);
    ASSERT_TRUE(WaitUntil([&] { return service.Worker().Status().TargetCount == 2; }));
    const auto now = json::Json::parse(service.Http().RequestsTo("/discovery/scan-set").back().Body.toStdString());
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[1]["tickerId"], added);
    service.Worker().SetEnabled(false);
}

}  // namespace
}  // namespace tavlin::testing
