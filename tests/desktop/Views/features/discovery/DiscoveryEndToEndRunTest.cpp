// A discovery run from the window to the development discovery service (in this process, on the
// window's discovery port), which searches the loopback development server's candles for real: a
// Quick run on BTCUSDT 1h, the results in the list and the centre, opening a row, and clearing.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/json/Json.h"

#include "desktop/Views/MainWindow/features/discovery/DiscoveryCenter.h"
#include "desktop/Views/MainWindow/features/discovery/DiscoveryList.h"
#include "desktop/Views/MainWindow/features/discovery/DiscoveryRuns.h"
#include "desktop/controls/VirtualRowList.h"
#include "devdiscovery/DevDiscoveryService.h"
#include "tests/desktop/Views/features/discovery/DiscoveryWindow.h"

namespace tavlin::testing {
namespace {

constexpr std::int32_t Btc = 1;  // the synthetic market's BTCUSDT on Binance spot

class DiscoveryEndToEndRun : public DiscoveryWindowTest {};

TEST_F(DiscoveryEndToEndRun, AQuickRunSearchesStoresShowsOpensAndClears) {
    QTemporaryDir data;
    devdiscovery::DiscoveryRunService::Settings runs;
    runs.ApiBase = QString::fromStdString(DevServerBase());
    runs.DataFolder = data.filePath("service");
    devdiscovery::DevDiscoveryService service(port_, true, {}, runs, 200);
    auto window = Window();
    window->ChartLoad().Selection() = {TavlinExchange::Binance, "BTCUSDT", TavlinMarket::Spot,
                                       TavlinTimeframe::OneHour()};
    window->ChartLoad().SetChartTickerId(Btc);
    const std::size_t saved = window->SavedStrategies().Strategies().size();

    QTest::mouseClick(window->DiscRuns().ThoroughChips()[0].first, Qt::LeftButton);  // Quick
    window->OnRunDiscovery(nullptr);
    ASSERT_TRUE(WaitUntil([&] { return window->DiscRuns().Running(); }));
    ASSERT_TRUE(WaitUntil([&] { return !window->DiscRuns().Running(); }, 60'000));
    EXPECT_NE(window->DiscoveryStatusText->text(), DiscoveryRuns::LostContactText);
    // The run body: the 18 members in their order.
    const auto started = service.Http().RequestsTo("/discovery/run");
    ASSERT_EQ(started.size(), 1u);
    const auto body = json::Json::parse(started[0].Body.toStdString());
    std::vector<std::string> members;
    for (const auto& [key, value] : body.items()) members.push_back(key);
    EXPECT_EQ(members,
              (std::vector<std::string>{"tickerId", "symbol", "exchange", "market", "timeframe", "maxEntryConditions",
                                        "thoroughness", "timeLimitSeconds", "stopLossMinPct", "stopLossMaxPct",
                                        "takeProfitMinPct", "takeProfitMaxPct", "budget", "trainFraction", "topN",
                                        "objective", "windowStart", "windowEnd"}));
    EXPECT_EQ(body["symbol"], "BTCUSDT");
    EXPECT_EQ(body["timeframe"], "1h");
    EXPECT_EQ(body["thoroughness"], 0);
    EXPECT_EQ(body["tickerId"], Btc);

    // The centre shows the run's market: one timeframe, its group expanded.
    ASSERT_TRUE(WaitUntil([&] { return !window->DiscCenter().DiscoveryCenterResults().empty(); }, 10'000));
    const auto& shown = window->DiscCenter().DiscoveryCenterResults();
    EXPECT_EQ(shown.size(), 10u);
    EXPECT_EQ(window->DiscoveryRunHeader->text(), QStringLiteral("%1 candidate(s) · BTCUSDT · 1h").arg(shown.size()));
    EXPECT_TRUE(window->DiscCenter().IsExpanded(std::string("1h")));
    EXPECT_FALSE(window->DiscoveryResultsLabel->isHidden());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window->DiscoveryResultsHost->findChildren<Border*>("DiscoveryRow").size(), shown.size());
    // The list holds every stored result.
    ASSERT_TRUE(WaitUntil([&] { return window->DiscList().DiscoveryResults().size() == shown.size(); }));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(window->DiscList().CardRows(), nullptr);
    EXPECT_EQ(static_cast<std::size_t>(window->DiscList().CardRows()->RowCount()), shown.size());
    // Cards exist for the rows in view only.
    const auto cards = window->DiscoveryListHost->findChildren<Border*>("DiscoveryCard").size();
    EXPECT_GT(cards, 0);
    EXPECT_EQ(static_cast<std::size_t>(cards), window->DiscList().CardRows()->BuiltRows().size());
    // Results were read twice after the run: all of them for the list, the run's market for the centre.
    std::vector<QByteArray> queries;
    for (const auto& request : service.Http().RequestsTo("/discovery/results")) queries.push_back(request.Query);
    ASSERT_GE(queries.size(), 2u);
    EXPECT_NE(std::find(queries.begin(), queries.end(), QByteArray()), queries.end());
    EXPECT_NE(std::find(queries.begin(), queries.end(), QByteArray("symbol=BTCUSDT&exchange=Binance&market=Spot")),
              queries.end());

    // Opening a row loads its strategy on its own market; the library's list is unchanged.
    const DiscoveryResultDto first = shown.front();
    RunTask(window->DiscList().OnDiscoveryCardClick(first));
    ASSERT_TRUE(window->SavedStrategies().LoadedStrategy().has_value());
    EXPECT_EQ(window->SavedStrategies().LoadedStrategy()->Name, first.SummaryText.value_or(""));
    EXPECT_EQ(window->ChartLoad().Selection().Symbol, "BTCUSDT");
    EXPECT_EQ(window->ChartLoad().Selection().Timeframe, TavlinTimeframe::OneHour());
    EXPECT_EQ(window->SavedStrategies().Strategies().size(), saved);

    // Clearing asks first, then the centre is empty.
    window->DiscCenter().OnClearDiscoveryResults();
    QAbstractButton* confirm = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (confirm = window->findChild<QAbstractButton*>("DialogConfirm")) != nullptr; }));
    bool asked = false;
    for (auto* text : window->findChildren<TextBlock*>()) asked = asked || text->text() == DiscoveryCenter::ClearTitle;
    EXPECT_TRUE(asked);
    confirm->click();
    ASSERT_TRUE(
        WaitUntil([&] { return window->DiscoveryRunHeader->text() == "No discoveries yet for BTCUSDT · 1 Hour"; }));
    EXPECT_TRUE(service.Results().empty());
    EXPECT_TRUE(window->DiscoveryResultsLabel->isHidden());
}

}  // namespace
}  // namespace tavlin::testing
