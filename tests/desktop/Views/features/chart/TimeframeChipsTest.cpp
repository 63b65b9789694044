// The timeframe chips of the chart toolbar over the open account's favourites: what a stored item shows,
// starring from the menu, a chip or menu pick switching the chart, the "more" button showing a timeframe
// off the row, and a synchronisation pull bringing new favourites.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <string>
#include <vector>

#include "client_core/account/IAccountData.h"
#include "desktop/Views/MainWindow/features/chart/TimeframeChips.h"
#include "desktop/elements/Flyout.h"
#include "devserver/hubs/HubServer.h"
#include "tests/desktop/Views/features/chart/ChartWindow.h"

namespace tavlin::testing {
namespace {

std::vector<std::string> ChipCodes(MainWindow& window) {
    std::vector<std::string> codes;
    for (const auto& [chip, timeframe] : window.Timeframes().Chips()) codes.push_back(timeframe.Value());
    return codes;
}

std::shared_ptr<IAccountItemStore> AccountStore(ChartWindow& chart) {
    return chart.Services().Services().Get<IAccountData>()->Store();
}

void StoreFavourites(ChartWindow& chart, const std::string& payload) {
    AccountStore(chart)->Put("settings", "chart_timeframes", payload, 0);
}

std::optional<std::string> StoredFavourites(ChartWindow& chart) {
    return AccountStore(chart)->Get("settings", "chart_timeframes");
}

bool Selected(Border* pill) { return pill->BackgroundRef().Key() == "SelectedPill"; }

// The menu row of the timeframe, while the menu is open.
Border* MenuRow(MainWindow& window, const char* code) {
    Flyout* menu = window.Timeframes().Menu();
    if (menu == nullptr) return nullptr;
    for (Border* row : menu->findChildren<Border*>(QStringLiteral("TimeframeMenuRow"))) {
        if (row->property("timeframe").toString() == QLatin1String(code)) return row;
    }
    return nullptr;
}

// The star of a menu row.
Border* StarOf(Border* row) {
    for (Border* box : row->findChildren<Border*>()) {
        if (box->objectName().startsWith(QStringLiteral("Star"))) return box;
    }
    return nullptr;
}

class TimeframeChipsTest : public ::testing::Test {
protected:
    void SetUp() override {
        chart_ = std::make_unique<ChartWindow>();
        Window().resize(1200, 760);
        Window().show();
        QApplication::processEvents();
        // The account's first reload has shown its data and its chart.
        ASSERT_TRUE(PumpUntil([&] {
            const ChartLoading& loading = Window().ChartLoad();
            return Window().AccountData().ShownAccountId().has_value() &&
                   loading.SettledGeneration() == loading.LoadGeneration();
        }));
    }
    MainWindow& Window() { return chart_->Window(); }
    ChartWindow& Chart() { return *chart_; }

    void OpenMenu() {
        QTest::mouseClick(Window().Timeframes().MoreButton(), Qt::LeftButton);
        ASSERT_NE(Window().Timeframes().Menu(), nullptr);
        ASSERT_TRUE(Window().Timeframes().Menu()->isVisible());
    }

    std::unique_ptr<ChartWindow> chart_;
};

TEST_F(TimeframeChipsTest, TheStoredFavouritesBecomeTheChips) {
    const std::vector<std::string> defaults{"5m", "15m", "1h", "4h", "1d", "1w"};
    struct Case {
        const char* Name;
        const char* Stored;
        std::vector<std::string> Chips;
    };
    const Case cases[] = {
        {"a duplicate and a code that names nothing", R"(["1h","1h","5m","7x"])", {"5m", "1h"}},
        {"the month is not the minute", R"(["1M"])", {"1M"}},
        {"an empty list", "[]", defaults},
        {"the minute is not the month", R"(["1m","2h"])", {"1m", "2h"}},
        {"an object", R"({"favorites":["1h"]})", defaults},
        {"a number ends the reading, a null is skipped", R"([null,"2h",3,"4h"])", {"2h"}},
        {"garbled text", R"(["1h")", defaults},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        StoreFavourites(Chart(), c.Stored);
        Window().Timeframes().LoadTimeframeFavorites();
        EXPECT_EQ(ChipCodes(Window()), c.Chips);
        // The toolbar holds the chips and the "more" button, nothing of the build before.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(Window().TfHost->findChildren<Border*>(QString(), Qt::FindDirectChildrenOnly).size(),
                  static_cast<qsizetype>(c.Chips.size() + 1));
    }
}

TEST_F(TimeframeChipsTest, ASynchronisedChangeOfTheSettingsBringsTheNewFavourites) {
    StoreFavourites(Chart(), R"(["30m","12h"])");
    Chart().Services().Services().Get<IAccountData>()->NotifyRemoteChanged({"settings"});
    EXPECT_TRUE(PumpUntil([&] { return ChipCodes(Window()) == std::vector<std::string>{"30m", "12h"}; }));
}

// Starring 2h from the menu places it between 1h and 4h and stores the row; the menu opens anew with the
// star on. The only favourite cannot be un-starred, and its star says why.
TEST_F(TimeframeChipsTest, StarringFromTheMenuPlacesAndStoresTheFavouriteButNeverRemovesTheLast) {
    StoreFavourites(Chart(), R"(["5m","15m","1h","4h"])");
    Window().Timeframes().LoadTimeframeFavorites();
    OpenMenu();
    Border* star = StarOf(MenuRow(Window(), "2h"));
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(star->objectName(), "StarOff");
    EXPECT_EQ(star->toolTip(), "Add to the chart's row");
    QTest::mouseClick(star, Qt::LeftButton);
    EXPECT_EQ(ChipCodes(Window()), (std::vector<std::string>{"5m", "15m", "1h", "2h", "4h"}));
    EXPECT_EQ(StoredFavourites(Chart()), std::optional<std::string>(R"(["5m","15m","1h","2h","4h"])"));
    ASSERT_NE(MenuRow(Window(), "2h"), nullptr);
    EXPECT_TRUE(Window().Timeframes().Menu()->isVisible());
    EXPECT_EQ(StarOf(MenuRow(Window(), "2h"))->objectName(), "StarOn");
    EXPECT_EQ(StarOf(MenuRow(Window(), "2h"))->toolTip(), "Remove from the chart's row");
    // Starring does not switch the chart.
    EXPECT_EQ(Chart().Chart().Selection().Timeframe.Value(), "1d");
    Window().Timeframes().Menu()->hide();

    StoreFavourites(Chart(), R"(["1h"])");
    Window().Timeframes().LoadTimeframeFavorites();
    OpenMenu();
    Border* only = StarOf(MenuRow(Window(), "1h"));
    EXPECT_EQ(only->toolTip(), "Your only favorite \u2014 star another first");
    QTest::mouseClick(only, Qt::LeftButton);
    EXPECT_EQ(ChipCodes(Window()), std::vector<std::string>{"1h"});
    EXPECT_EQ(StoredFavourites(Chart()), std::optional<std::string>(R"(["1h"])"));
}

// A chip press switches the chart to its timeframe and marks it; the chart keeps its market.
TEST_F(TimeframeChipsTest, AChipSwitchesTheChartsTimeframe) {
    const auto& chips = Window().Timeframes().Chips();
    const auto fourHours =
        std::find_if(chips.begin(), chips.end(), [](const auto& c) { return c.second.Value() == "4h"; });
    ASSERT_NE(fourHours, chips.end());
    Border* chip = fourHours->first;
    EXPECT_FALSE(Selected(chip));
    QTest::mouseClick(chip, Qt::LeftButton);
    EXPECT_EQ(Chart().Chart().Selection().Timeframe.Value(), "4h");
    EXPECT_TRUE(Selected(chip));
    for (const auto& [other, timeframe] : Window().Timeframes().Chips()) {
        if (other != chip) {
            EXPECT_FALSE(Selected(other)) << timeframe.Value();
        }
    }
    EXPECT_TRUE(PumpUntil(
        [&] { return Chart().Chart().LoadedChartKey() == std::optional<std::string>("Kraken|BTCUSD|4h|Spot"); }));
    EXPECT_FALSE(Window().Timeframes().MoreLabel()->isVisibleTo(&Window()));
}

// Picking 3d, which is no favourite, from the menu: no chip is marked and the "more" button shows "3d",
// marked. Picking the chart's own timeframe again only closes the menu.
TEST_F(TimeframeChipsTest, AMenuPickOffTheRowShowsInTheMoreButtonAndTheCurrentOneOnlyCloses) {
    OpenMenu();
    Flyout* menu = Window().Timeframes().Menu();
    // Seventeen rows under four captions.
    EXPECT_EQ(menu->findChildren<Border*>(QStringLiteral("TimeframeMenuRow")).size(), 17);
    QStringList captions;
    for (TextBlock* text : menu->findChildren<TextBlock*>()) {
        if (text->text() == text->text().toUpper() && text->text().size() > 3) captions << text->text();
    }
    EXPECT_EQ(captions, (QStringList{"MINUTES", "HOURS", "DAYS", "WEEKS & MONTHS"}));

    QTest::mouseClick(MenuRow(Window(), "3d"), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(Chart().Chart().Selection().Timeframe.Value(), "3d");
    for (const auto& [chip, timeframe] : Window().Timeframes().Chips())
        EXPECT_FALSE(Selected(chip)) << timeframe.Value();
    EXPECT_TRUE(Window().Timeframes().MoreLabel()->isVisibleTo(&Window()));
    EXPECT_EQ(Window().Timeframes().MoreLabel()->text(), "3d");
    EXPECT_TRUE(Selected(Window().Timeframes().MoreButton()));
    ASSERT_TRUE(PumpUntil(
        [&] { return Chart().Chart().LoadedChartKey() == std::optional<std::string>("Kraken|BTCUSD|3d|Spot"); }));

    const std::uint32_t generation = Chart().Chart().LoadGeneration();
    OpenMenu();
    const QPointer<Flyout> again = Window().Timeframes().Menu();
    QTest::mouseClick(MenuRow(Window(), "3d"), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_TRUE(again.isNull() || !again->isVisible());
    PumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(Chart().Chart().LoadGeneration(), generation);
}

}  // namespace
}  // namespace tavlin::testing
