// The settings flyout over a started window: the stored scale, clock and theme come back, user changes
// are applied at once and stored, code never counts as a user change, and a restyle runs its steps.
#include "desktop/Views/MainWindow/features/shell/Settings.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <map>
#include <set>
#include <string>

#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/app/ApplicationStyles.h"
#include "desktop/controls/TooltipPopup.h"
#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/ThemeManager.h"
#include "tavlin_testing/InMemoryLocalStorage.h"
#include "tests/desktop/Views/WindowHarness.h"

namespace tavlin::testing {
namespace {

class SettingsTest : public ::testing::Test {
protected:
    // The theme and the styles belong to the whole process, not to a window, so a theme left by an
    // earlier test would otherwise decide what this one sees.
    void SetUp() override {
        ThemeManager::ResetToDefaults();
        ApplicationStyles::Install(*qApp);
    }
    // The interface scale is shared by the process too. It goes back to 1.0 here, so that tests
    // which expect an unscaled start do not depend on their order.
    void TearDown() override {
        InterfaceScale::SetFactor(1.0);
        ThemeManager::ResetToDefaults();
    }

    // Gives a started window on the fixture's store, laid out at a fixed size. Values that it
    // should find at the start must be in the store before this call.
    std::unique_ptr<MainWindow> Shown() {
        auto window = OwnedWindow(store);
        window->resize(1200, 760);
        window->show();
        QApplication::processEvents();
        return window;
    }
    // Counts the writes of a key and not its changes, so storing the value that is already there
    // is noticed as well.
    long WritesOf(const std::string& key) const {
        return std::count(store.Writes().begin(), store.Writes().end(), key);
    }

    // Belongs to the fixture, so it outlives the windows that the tests hold in local variables
    // and that still use it.
    InMemoryLocalStorage store;
};

// The stepper's value is optional and is read here without a check, so this must not be called
// while the stepper is empty.
int StepperPercent(MainWindow& window) { return static_cast<int>(window.UiScaleStepper->Value()->ToDouble()); }

TEST_F(SettingsTest, AStoredScaleOutsideOneToTwoStartsAtOneHundredPercent) {
    // One value is above the range, one below it, one is no number and one is empty. They are not
    // clamped: "2.5" gives 100 percent and not 200.
    for (const char* stored : {"2.5", "0.8", "abc", ""}) {
        SCOPED_TRACE(stored);
        // Starts from a factor that is neither the default nor the stored one, so the 1.0 expected
        // below can only come from the window's own start.
        InterfaceScale::SetFactor(1.3);
        store.Set("ui_scale", std::string(stored));
        auto window = OwnedWindow(store);
        EXPECT_EQ(StepperPercent(*window), 100);
        EXPECT_DOUBLE_EQ(InterfaceScale::Factor(), 1.0);
        EXPECT_DOUBLE_EQ(window->RootScale->Scale(), 1.0);
        EXPECT_DOUBLE_EQ(window->Settings().UiScale(), 1.0);
    }
}

TEST_F(SettingsTest, AStoredScaleScalesTheWindowItsFlyoutsAndTooltips) {
    store.Set("ui_scale", std::string("1.5"));
    auto window = Shown();
    EXPECT_EQ(StepperPercent(*window), 150);
    // The window's content and the two flyouts each have their own scaling wrapper, so the factor
    // has to reach all three.
    for (LayoutTransformControl* scaled : {window->RootScale, window->SettingsScale, window->FxScale}) {
        EXPECT_DOUBLE_EQ(scaled->Scale(), 1.5) << scaled->objectName().toStdString();
    }
    window->SettingsBtn->AttachedFlyout()->Open();
    QApplication::processEvents();
    EXPECT_EQ(window->SettingsScale->width(), 444);  // (272 + 2 * 12) * 1.5
    TooltipPopup::ShowFor(window->AccentSwatch, QStringLiteral("Change accent color"));
    ASSERT_NE(TooltipPopup::Current(), nullptr);
    EXPECT_EQ(TooltipPopup::Current()->Label()->font().pixelSize(), 21);
    // The tooltip is one for the whole process, so it is put away before the test goes on.
    TooltipPopup::HideCurrent();
    // Wrapped content takes the same factor.
    auto* content = new QWidget();
    // The cast below relies on UiScaled returning a LayoutTransformControl as a plain QWidget;
    // nothing checks this at run time.
    std::unique_ptr<QWidget> wrapped(window->Settings().UiScaled(content));
    EXPECT_DOUBLE_EQ(static_cast<LayoutTransformControl*>(wrapped.get())->Scale(), 1.5);
}

// Every label's font size under its path of object names, so that two windows built alike compare.
std::map<std::string, std::multiset<int>> LabelSizes(QWidget& root) {
    std::map<std::string, std::multiset<int>> sizes;
    for (QLabel* label : root.findChildren<QLabel*>()) {
        std::string path = label->metaObject()->className();
        // Walks from the label up to the root and puts each name in front, ending with the class
        // name: a TextBlock "Title" in "Card" gives "Card/Title/TextBlock". An unnamed object adds
        // an empty part, and the root itself is left out.
        for (QObject* o = label; o != nullptr && o != &root; o = o->parent()) {
            path = o->objectName().toStdString() + "/" + path;
        }
        // Labels without names of their own can share a path, so their sizes are collected with
        // duplicates. fontInfo tells the size of the font really used, not the one asked for.
        sizes[path].insert(label->fontInfo().pixelSize());
    }
    return sizes;
}

TEST_F(SettingsTest, AWindowStartedAtAStoredScaleSizesItsTextsAsOneScaledLive) {
    // The live window writes its scale to a store of its own, so the second window gets its 1.5
    // only from the value set below.
    InMemoryLocalStorage liveStore;
    auto live = OwnedWindow(liveStore);
    live->resize(1200, 760);
    live->show();
    QApplication::processEvents();
    // The value is set by code and the signal is then emitted by the test, which together stand
    // for a user's edit.
    live->UiScaleStepper->SetValue(Decimal::FromInteger(150));
    emit live->UiScaleStepper->ValueChanged();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    const auto scaledLive = LabelSizes(*live);
    // The first window goes and the shared factor returns to 1.0 before the second one starts;
    // otherwise the second would start in a process that is already scaled.
    live.reset();
    InterfaceScale::SetFactor(1.0);

    store.Set("ui_scale", std::string("1.5"));
    auto started = Shown();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    const auto scaledAtStart = LabelSizes(*started);
    int compared = 0;
    for (const auto& [path, sizes] : scaledAtStart) {
        const auto other = scaledLive.find(path);
        // Only paths found in both windows can be compared. The count below keeps the test from
        // passing when hardly any match.
        if (other == scaledLive.end()) continue;
        ++compared;
        // The sizes are joined into texts so that a failure shows both lists. A multiset is walked
        // in ascending order, so equal contents give equal texts.
        std::string a, b;
        for (int v : sizes) a += std::to_string(v) + " ";
        for (int v : other->second) b += std::to_string(v) + " ";
        EXPECT_EQ(a, b) << path;
    }
    EXPECT_GT(compared, 50);
}

TEST_F(SettingsTest, TheStepperAppliesItsScaleLiveAndStoresIt) {
    auto window = Shown();
    // Starting up must not store a scale by itself; only the change made next may.
    EXPECT_EQ(WritesOf("ui_scale"), 0);
    window->UiScaleStepper->SetValue(Decimal::FromInteger(125));
    emit window->UiScaleStepper->ValueChanged();
    EXPECT_DOUBLE_EQ(InterfaceScale::Factor(), 1.25);
    EXPECT_DOUBLE_EQ(window->RootScale->Scale(), 1.25);
    EXPECT_EQ(store.Get("ui_scale", ""), "1.25");
    // An emptied stepper means 100 percent: the factor falls back to 1.0 and is stored as "1",
    // without decimals.
    window->UiScaleStepper->SetValue(std::nullopt);
    emit window->UiScaleStepper->ValueChanged();
    EXPECT_DOUBLE_EQ(InterfaceScale::Factor(), 1.0);
    EXPECT_EQ(store.Get("ui_scale", ""), "1");
}

TEST_F(SettingsTest, StoredClockTextsComeBackAsTheirChoices) {
    struct Case {
        const char* local;
        const char* twelve;
        int zoneIndex;
        int formatIndex;
        bool utcSuffix;
    };
    // Of the texts tried here only "0" selects UTC and only "1" the 12-hour clock; the others fall
    // back to index 0, local time and 24 hours.
    const Case cases[] = {
        {"no", "true", 0, 0, false},  // "no" is local time, "true" is 24-hour
        {"0", "1", 1, 1, true},
        {"1", "0", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.local) + " " + c.twelve);
        InMemoryLocalStorage fresh;
        fresh.Set("clock_local", std::string(c.local));
        fresh.Set("clock_12h", std::string(c.twelve));
        // Forgets the two writes made by the test itself, so what is listed afterwards was written
        // by the window.
        fresh.ClearWrites();
        auto window = OwnedWindow(fresh);
        EXPECT_EQ(window->ClockZoneCombo->currentIndex(), c.zoneIndex);
        EXPECT_EQ(window->ClockFmtCombo->currentIndex(), c.formatIndex);
        EXPECT_EQ(window->ClockLabel->text().endsWith(" UTC"), c.utcSuffix);
        // AM and PM both end in M. In local time the M is the last character, in UTC the suffix
        // follows it, so "M " is looked for as well.
        EXPECT_EQ(window->ClockLabel->text().endsWith("M") || window->ClockLabel->text().contains("M "),
                  c.formatIndex == 1);
        EXPECT_EQ(window->TimeAxisStrip->UseLocalTime, c.zoneIndex == 0);
        // Selecting the stored choices is not a user change: nothing is written back.
        for (const std::string& key : fresh.Writes()) EXPECT_NE(key.rfind("clock_", 0), 0u) << key;
    }
}

TEST_F(SettingsTest, SwitchingToUtcRelabelsTheClockTheTimeAxisAndBothEquityCurvesAtOnce) {
    // A clock that moves a second at every reading.
    WindowOptions options;
    // The counter is held by a shared pointer, so copies of the function go on counting together,
    // and the lambda can move it without being mutable.
    options.Clock = [seconds = std::make_shared<int>(0)] { return FixedClockTime().addSecs((*seconds)++); };
    auto window = OwnedWindow(store, {}, std::move(options));
    window->show();
    // Nothing runs the event loop between this choice and the checks, so each display must have
    // changed within the call itself.
    window->ClockZoneCombo->setCurrentIndex(1);
    EXPECT_EQ(store.Get("clock_local", ""), "0");
    EXPECT_TRUE(window->ClockLabel->text().endsWith(" UTC"));
    EXPECT_FALSE(window->TimeAxisStrip->UseLocalTime);
    EXPECT_FALSE(window->ResEquity->UseLocalTime());
    EXPECT_FALSE(window->PortEquity->UseLocalTime());
    window->ClockFmtCombo->setCurrentIndex(1);
    EXPECT_EQ(store.Get("clock_12h", ""), "1");
    EXPECT_TRUE(window->TimeAxisStrip->Use12Hour);
    EXPECT_TRUE(window->ResEquity->Use12Hour());
    EXPECT_TRUE(window->PortEquity->Use12Hour());
    EXPECT_TRUE(window->ClockLabel->text().endsWith("M UTC"));
    // The clock ticks every second.
    const QString before = window->ClockLabel->text();
    // 2.5 seconds leave room for two ticks of a one-second timer, so one late tick does not fail
    // the test.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->ClockLabel->text() != before; }, 2500));
}

TEST_F(SettingsTest, EveryThemeChangeRunsTheThirteenRestyleStepsInOrder) {
    auto window = Shown();
    std::vector<std::string> steps;
    window->Settings().ObserveRestyle([&](std::string_view step) { steps.emplace_back(step); });
    // The whole list is compared, so a step that is missing, repeated or out of place fails, and
    // so does a restyle that runs twice for one change. A new step has to be entered here at its
    // place.
    const std::vector<std::string> expected{"ChartToolbar",
                                            "StrategyPanelHeaders",
                                            "BuildWatchlist",
                                            "StrategyLists",
                                            "SettingsPickers",
                                            "FilterChips",
                                            "RefreshToggleSwitchBrushes",
                                            "RailAndAvatar",
                                            "Comparison",
                                            "UpdateOnlineStatus",
                                            "ResultsRefill",
                                            "IndicatorLists",
                                            "RepaintCharts"};

    window->ModeCombo->setCurrentIndex(1);
    EXPECT_EQ(ThemeManager::CurrentTheme(), "Light");
    EXPECT_EQ(store.Get("ui_theme", ""), "Light");
    EXPECT_EQ(steps, expected);

    // The observer keeps adding to the same list, so it is emptied before each change.
    steps.clear();
    // A combo box signals only a real change of its index, so this choice must differ from the
    // strength that the defaults give.
    window->StrengthCombo->setCurrentIndex(0);
    EXPECT_EQ(ThemeManager::AccentStrength(), 0);
    EXPECT_EQ(steps, expected);

    // Picking the current accent again still restyles and stores the theme.
    steps.clear();
    // Drops what the earlier theme changes wrote, so the accent write counted below comes from
    // this call.
    store.ClearWrites();
    window->Settings().SetAccent(ThemeManager::CurrentAccent());
    EXPECT_EQ(steps, expected);
    EXPECT_GT(WritesOf("ui_accent"), 0);
}

TEST_F(SettingsTest, AThemeChangeWithEveryFlyoutClosedShowsInTheFlyoutWhenItOpens) {
    auto window = Shown();
    Flyout* flyout = window->SettingsBtn->AttachedFlyout();
    ASSERT_FALSE(flyout->isVisible());
    window->Settings().SetAccent(QStringLiteral("#F59E0B"));
    // Both values change while the flyout is hidden, so its controls must be up to date by the
    // time it has opened.
    window->Settings().SetThemeMode(QStringLiteral("Light"));
    flyout->Open();
    QApplication::processEvents();
    EXPECT_EQ(window->ModeCombo->currentText(), "Light");
    EXPECT_EQ(window->StrengthCombo->currentIndex(), ThemeManager::AccentStrength());
    const QImage swatch = window->AccentSwatch->grab().toImage();
    // The middle of the swatch is read because its edge may blend with what lies around it.
    EXPECT_EQ(swatch.pixelColor(swatch.width() / 2, swatch.height() / 2), QColor("#F59E0B"));
    // The swatch's flyout offers the five presets with the current one marked.
    QTest::mouseClick(window->AccentSwatch, Qt::LeftButton);
    QApplication::processEvents();
    QWidget* picker = nullptr;
    // The picker is a window of its own and not a child of the settings flyout, so it is looked
    // for among the application's top-level widgets. A hidden one of the same name is passed over.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == "SwatchFlyout" && top->isVisible()) picker = top;
    }
    ASSERT_NE(picker, nullptr);
    const auto cells = picker->findChildren<QWidget*>("Swatch");
    EXPECT_EQ(cells.size(), 5);
    // A pick restyles the window in the picked accent.
    QTest::mouseClick(cells[2], Qt::LeftButton);
    QApplication::processEvents();
    // The third preset. The case of the hex digits is not part of the check, so the text is
    // brought to upper case first.
    EXPECT_EQ(ThemeManager::CurrentAccent().toUpper(), "#6D4AFF");
    // Seven characters are a "#" and six hex digits, the form without an alpha part.
    EXPECT_EQ(store.Get("ui_accent", "").size(), 7u);
    flyout->hide();
}

}  // namespace
}  // namespace tavlin::testing
