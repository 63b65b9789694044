// The chart's bottom bar and the account's chart preferences in the window: a range button loads its
// candles and is stored, the log toggle scales the chart and is stored, and stored preferences (checked
// value by value) reach the chart without being written back, reloading only for a new range.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <string>

#include "client_core/account/IAccountData.h"
#include "desktop/Views/MainWindow/features/chart/ChartPreferences.h"
#include "devserver/hubs/HubServer.h"
#include "tests/desktop/Views/features/chart/ChartWindow.h"

namespace tavlin::testing {
namespace {

bool Selected(Border* pill) { return pill->BackgroundRef().Key() == "SelectedPill"; }

class ChartPreferencesTest : public ::testing::Test {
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
    ChartPreferences& Prefs() { return Window().Prefs(); }
    std::shared_ptr<IAccountItemStore> Store() { return chart_->Services().Services().Get<IAccountData>()->Store(); }
    std::optional<std::string> Stored() { return Store()->Get("settings", "chart_prefs"); }

    Border* RangeButton(int days) {
        for (const auto& [button, d] : Prefs().RangeButtons()) {
            if (d == days) return button;
        }
        return nullptr;
    }
    // The candle count the chart was drawn with once the switch has settled.
    std::size_t DrawnCount() {
        EXPECT_TRUE(PumpUntil([&] {
            const ChartLoading& loading = Window().ChartLoad();
            return loading.SettledGeneration() == loading.LoadGeneration();
        }));
        return Window().ChartLoad().Candles() ? Window().ChartLoad().Candles()->size() : 0;
    }

    std::unique_ptr<ChartWindow> chart_;
};

// Each range button in table order; a press selects it alone, stores it, fits the chart and loads the
// range's candles at the chart's timeframe.
TEST_F(ChartPreferencesTest, ARangeButtonLoadsItsCandlesAndIsStored) {
    QStringList labels;
    for (const auto& [button, days] : Prefs().RangeButtons()) {
        labels << qobject_cast<TextBlock*>(button->Child())->text();
        EXPECT_FALSE(Selected(button));
    }
    EXPECT_EQ(labels, (QStringList{"1M", "3M", "6M", "1Y", "5Y", "All"}));

    struct Case {
        int Days;
        const char* Timeframe;
        std::size_t Candles;
    };
    const Case cases[] = {
        {365, "1d", 365},
        {30, "1d", 80},  // raised to the least a chart asks for
        {30, "1h", 720},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Days) + " at " + c.Timeframe);
        Window().ChartLoad().Selection().Timeframe = TavlinTimeframe::Parse(c.Timeframe);
        Window().Chart->SetFitAllMode(false);
        QTest::mouseClick(RangeButton(c.Days), Qt::LeftButton);
        EXPECT_EQ(Prefs().Prefs().RangeDays, c.Days);
        for (const auto& [button, days] : Prefs().RangeButtons()) EXPECT_EQ(Selected(button), days == c.Days);
        EXPECT_TRUE(Window().Chart->FitAllMode());
        EXPECT_EQ(DrawnCount(), c.Candles);
        ASSERT_TRUE(Stored().has_value());
        EXPECT_NE(Stored()->find("\"rangeDays\":" + std::to_string(c.Days) + ","), std::string::npos) << *Stored();
    }
}

TEST_F(ChartPreferencesTest, TheLogToggleScalesTheChartAndIsStored) {
    EXPECT_FALSE(Window().Chart->LogScale());
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        QTest::mouseClick(Window().LogToggle, Qt::LeftButton);
        EXPECT_EQ(Window().Chart->LogScale(), on);
        EXPECT_EQ(Selected(Window().LogToggle), on);
        EXPECT_EQ(Window().LogIcon->StrokeKey(), on ? "TextPrimary" : "TextSecondary");
        ASSERT_TRUE(Stored().has_value());
        EXPECT_EQ(Stored()->rfind(on ? R"({"logScale":true,)" : R"({"logScale":false,)", 0), 0U) << *Stored();
    }
}

// Stored values reach the window one by one, bad ones as their defaults; nothing is written back, and the
// same range does not reload the chart.
TEST_F(ChartPreferencesTest, StoredPreferencesAreCheckedAppliedAndNotWrittenBack) {
    const std::string stored =
        R"({"logScale":true,"rangeDays":45,"magnet":true,"drawRailOpen":true,"drawThickness":11,)"
        R"("drawColor":"red","drawLineStyle":"dashed"})";
    Store()->Put("settings", "chart_prefs", stored, 0);
    const std::uint32_t generation = Window().ChartLoad().LoadGeneration();
    Prefs().LoadChartPrefs();
    const ChartPrefs& prefs = Prefs().Prefs();
    EXPECT_EQ(prefs.RangeDays, ChartRanges::NoRange);
    EXPECT_TRUE(prefs.LogScale);
    EXPECT_TRUE(Window().Chart->LogScale());
    EXPECT_TRUE(Window().Chart->MagnetMode());
    EXPECT_TRUE(prefs.DrawRailOpen);
    EXPECT_DOUBLE_EQ(prefs.DrawThickness, 1.6);
    EXPECT_FALSE(prefs.DrawColor.has_value());
    EXPECT_EQ(prefs.LineStyle, DrawLineStyle::Solid);
    for (const auto& [button, days] : Prefs().RangeButtons()) EXPECT_FALSE(Selected(button)) << days;
    EXPECT_EQ(Stored(), std::optional<std::string>(stored));
    PumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(Window().ChartLoad().LoadGeneration(), generation);
    EXPECT_EQ(Window().ChartLoad().Candles()->size(), 500U);

    // A new range, from a synchronised change of the settings, reloads the drawn chart, fitted.
    const std::string synced = R"({"logScale":false,"rangeDays":90})";
    Store()->Put("settings", "chart_prefs", synced, 0);
    Window().Chart->SetFitAllMode(false);
    chart_->Services().Services().Get<IAccountData>()->NotifyRemoteChanged({"settings"});
    ASSERT_TRUE(PumpUntil([&] { return Prefs().Prefs().RangeDays == 90; }));
    EXPECT_TRUE(Selected(RangeButton(90)));
    EXPECT_FALSE(Window().Chart->LogScale());
    EXPECT_TRUE(Window().Chart->FitAllMode());
    EXPECT_GT(Window().ChartLoad().LoadGeneration(), generation);
    EXPECT_EQ(DrawnCount(), 90U);
    EXPECT_EQ(Stored(), std::optional<std::string>(synced));
}

}  // namespace
}  // namespace tavlin::testing
