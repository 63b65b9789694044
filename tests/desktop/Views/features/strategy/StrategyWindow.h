#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#include <QTest>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "client_core/candles/ChartSlots.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/app/ApplicationStyles.h"
#include "desktop/elements/WrapPanel.h"
#include "desktop/theme/ThemeManager.h"
#include "tavlin_testing/InMemoryLocalStorage.h"
#include "tests/desktop/Views/WindowHarness.h"

namespace tavlin::testing {

// Hourly candles of a slow wave with a drift, so indicators cross their levels now and then.
inline std::vector<CandleDto> WaveCandles(int count, DateTime start = DateTime::Utc(2026, 1, 1),
                                          const TavlinTimeframe& timeframe = TavlinTimeframe::OneHour(),
                                          double amplitude = 10) {
    std::vector<CandleDto> candles;
    candles.reserve(static_cast<std::size_t>(count));
    double previous = 100;
    DateTime open = start;
    for (int i = 0; i < count; ++i) {
        const double close = 100 + amplitude * std::sin(i / 9.0) + amplitude * 0.3 * std::sin(i / 2.3) + 0.01 * i;
        const double high = std::max(previous, close) * 1.004;
        const double low = std::min(previous, close) * 0.996;
        candles.emplace_back(open, timeframe, previous, high, low, close, 1000 + (i % 7) * 10, true);
        previous = close;
        open = timeframe.AddSteps(open, 1);
    }
    return candles;
}

// Lets posted work, layout requests and deferred deletions run.
inline void Settle(int rounds = 4) {
    for (int i = 0; i < rounds; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The visible children of a panel, in layout order.
inline std::vector<QWidget*> LaidOut(QWidget* panel) {
    std::vector<QWidget*> widgets;
    QLayout* layout = panel->layout();
    for (int i = 0; i < layout->count(); ++i) {
        if (QWidget* w = layout->itemAt(i)->widget()) widgets.push_back(w);
    }
    return widgets;
}

// A condition row's words, as it reads.
inline QString RowText(QWidget* card) {
    auto* text = card->findChild<WrapPanel*>(QStringLiteral("ConditionText"));
    if (text == nullptr) return {};
    QStringList words;
    for (QWidget* w : LaidOut(text)) words << static_cast<QLabel*>(w)->text();
    return words.join(QLatin1Char(' '));
}

// A shown window with the strategy workspace, started over the development server in-process, numbers in
// the en_US locale.
class StrategyWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ThemeManager::ResetToDefaults();
        ApplicationStyles::Install(*qApp);
    }
    void TearDown() override {
        window.reset();
        Settle();
        ThemeManager::ResetToDefaults();
        QLocale::setDefault(QLocale::c());
    }

    MainWindow& Window() {
        if (!window) {
            window = OwnedWindow(settings);
            window->resize(1280, 820);
            window->show();
            Settle();
        }
        return *window;
    }

    // The candles the chart draws and the strategy workspace runs on.
    void ShowCandles(std::vector<CandleDto> candles) {
        MainWindow& w = Window();
        const auto slotMap = ChartSlots::Build(candles, w.Feed().CurrentMarket().Timeframe, std::set<std::int64_t>{});
        w.Chart->SetCandles(candles, *slotMap);
        w.Feed().SetCandles(std::move(candles));
    }

    void OpenBacktestDrawer() {
        Window().OnBacktestToggle(nullptr, nullptr);
        Settle();
    }

    // Fills the open form: indicator key, operator display name, the target value and the timeframe choice.
    void FillForm(const char* key, const char* op, double value = 0, const char* timeframe = "Chart") {
        MainWindow& w = Window();
        w.CbIndicator->setCurrentIndex(w.CbIndicator->findData(QString::fromLatin1(key)));
        w.CbOperator->setCurrentIndex(w.CbOperator->findText(QString::fromLatin1(op)));
        w.NudTargetValue->SetValue(Decimal::Parse(QString::number(value)));
        w.CbCondTimeframe->setCurrentIndex(w.CbCondTimeframe->findText(QString::fromLatin1(timeframe)));
    }

    // Opens the form on the first group of a side, fills it and presses Add.
    void AddCondition(const char* key, const char* op, double value = 0, bool entry = true,
                      const char* timeframe = "Chart") {
        MainWindow& w = Window();
        const auto& groups = entry ? w.Builder().EntryGroups() : w.Builder().ExitGroups();
        w.Builder().OpenNewConditionForm(groups.front(), entry);
        FillForm(key, op, value, timeframe);
        w.BuilderAddBtn->click();
        Settle();
    }

    InMemoryLocalStorage settings;
    std::unique_ptr<MainWindow> window;
};

}  // namespace tavlin::testing
