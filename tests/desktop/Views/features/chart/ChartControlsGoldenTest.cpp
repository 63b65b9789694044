// Pictures of the chart's own controls on the still market, in both themes: the toolbar with a timeframe
// off the favourites' row and the timeframe menu, the bottom bar with a range and the log scale on, and
// the ticker picker searching "btc".
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "desktop/Views/MainWindow/features/chart/TickerPicker.h"
#include "desktop/app/ApplicationStyles.h"
#include "desktop/elements/Flyout.h"
#include "desktop/theme/ThemeManager.h"
#include "devserver/hubs/HubServer.h"
#include "golden/GoldenImage.h"
#include "tests/desktop/Views/features/chart/ChartWindow.h"

namespace tavlin::testing {
namespace {

TEST(ChartControlsGoldenTest, GoldenChipsMenuRangeLogAndPickerInBothThemes) {
    ApplicationStyles::Install(*qApp);
    for (const char* theme : {"Dark", "Light"}) {
        SCOPED_TRACE(theme);
        ChartWindow chart({}, {}, theme);
        MainWindow& window = chart.Window();
        window.resize(1200, 760);
        window.show();
        ASSERT_TRUE(PumpUntil([&] {
            const ChartLoading& loading = window.ChartLoad();
            return window.AccountData().ShownAccountId().has_value() &&
                   loading.SettledGeneration() == loading.LoadGeneration();
        }));
        const QString suffix = QStringLiteral("_") + QString::fromLatin1(theme).toLower() + ".png";
        const auto matches = [&](QWidget* widget, const char* name) {
            QApplication::processEvents();
            CandleChart::SetHover(false, -1);
            return MatchesGolden(widget->grab().toImage(),
                                 GoldenFolder("desktop/Views/features/chart") + "/" + name + suffix);
        };

        // 3d is no favourite: the "more" button shows it.
        window.Timeframes().SelectTimeframe(TavlinTimeframe::Parse("3d"));
        ASSERT_TRUE(PumpUntil([&] {
            return window.ChartLoad().LoadedChartKey() == std::optional<std::string>("Kraken|BTCUSD|3d|Spot");
        }));
        EXPECT_TRUE(matches(window.ChartTopToolbar, "toolbar_off_row"));
        QTest::mouseClick(window.Timeframes().MoreButton(), Qt::LeftButton);
        ASSERT_NE(window.Timeframes().Menu(), nullptr);
        EXPECT_TRUE(matches(window.Timeframes().Menu(), "timeframe_menu"));
        window.Timeframes().Menu()->hide();

        window.Prefs().OnRangePressed(365);
        window.Prefs().OnToggleLog();
        ASSERT_TRUE(PumpUntil([&] {
            const ChartLoading& loading = window.ChartLoad();
            return loading.SettledGeneration() == loading.LoadGeneration();
        }));
        EXPECT_TRUE(matches(window.ChartBottomBar, "bottom_bar_range_log"));

        QTest::mouseClick(window.TickerPickerPill, Qt::LeftButton);
        QTest::keyClicks(window.Picker().SearchBox(), QStringLiteral("btc"));
        EXPECT_TRUE(matches(window.Picker().PickerFlyout(), "ticker_picker_btc"));
        window.Picker().PickerFlyout()->hide();
    }
    ThemeManager::ResetToDefaults();
}

}  // namespace
}  // namespace tavlin::testing
