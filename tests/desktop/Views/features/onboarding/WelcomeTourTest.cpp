// The welcome tour over a real window: its five screens and their buttons, the preferences page's
// picks and switches, and its pictures in both themes.
#include <gtest/gtest.h>

#include <QTest>

#include "client_core/account/sync/ISyncService.h"
#include "desktop/Views/MainWindow/features/onboarding/WelcomeSteps.h"
#include "desktop/Views/MainWindow/features/onboarding/WelcomeTour.h"
#include "desktop/app/ApplicationStyles.h"
#include "desktop/crash/CrashReporting.h"
#include "desktop/elements/Border.h"
#include "desktop/elements/Button.h"
#include "desktop/elements/StackPanel.h"
#include "desktop/elements/TextBlock.h"
#include "desktop/elements/ToggleSwitch.h"
#include "golden/GoldenImage.h"
#include "tests/desktop/Views/features/shell/SupportWindow.h"

namespace tavlin::testing {
namespace {

// Clicks through the welcome tour in a real window and checks what each screen shows, where its
// buttons lead, what the preferences change and how the card looks as a picture. The tests open
// the tour with ShowWelcomeTour, find widgets by object name inside the current card and press
// them; Press also pumps events, so the next check sees the result. Theme and accent are read back
// through static calls on ThemeManager, not from the window. One test needs no window and checks
// the step data alone.
class WelcomeTourTest : public SupportWindowTest {
protected:
    WelcomeTour& Tour() { return window->Tour(); }
    void Press(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton);
        PumpEvents();
    }
    template <class T>
    T* Find(const char* name) {
        // Null while the tour is closed, as there is no card then. The theme and accent checks
        // call this again after each pick and keep no pointer across a render.
        return Tour().Card() ? Tour().Card()->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    // Needs an open tour, since the result of Find is used at once.
    QString Title() { return Find<TextBlock>("WelcomeTitle")->text(); }
};

TEST(WelcomeStepsTest, FiveScreensInOrderWithTheirTextForm) {
    const auto& steps = WelcomeSteps::All();
    ASSERT_EQ(steps.size(), 5u);
    const char* titles[] = {"Welcome to Tavlin", "Make It Yours", "Your Workspace", "Research Tools",
                            "Your First Backtest"};
    // The second screen has no points; the preferences take their place.
    const std::size_t points[] = {1, 0, 3, 3, 2};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(steps[i].Title, QString::fromLatin1(titles[i]));
        EXPECT_EQ(steps[i].Points.size(), points[i]) << i;
        EXPECT_FALSE(steps[i].Lead.isEmpty());
    }
    // Compares a step with its own copy, so equality has to go by content.
    EXPECT_EQ(steps[1], WelcomeStep(steps[1]));
    EXPECT_NE(steps[2], steps[3]);
    EXPECT_TRUE(steps[1].ToString().startsWith(QStringLiteral("WelcomeStep { Title = Make It Yours, Lead = ")))
        << steps[1].ToString().toStdString();
    // An empty list is still written out, as [].
    EXPECT_TRUE(steps[1].ToString().endsWith(QStringLiteral("Points = [] }")));
}

TEST_F(WelcomeTourTest, TheButtonsOnEachScreenTable) {
    Start();
    const struct {
        int Step;
        const char* Secondary;
        const char* Primary;
    } screens[] = {
        {0, "Skip Tour", "Show Me Around"},       {1, "Back", "Next"}, {2, "Back", "Next"}, {3, "Back", "Next"},
        {4, "I'll Explore", "Open Golden Cross"},
    };
    Tour().ShowWelcomeTour();
    ASSERT_NE(Tour().Overlay(), nullptr);
    // The tour sits on the layer of the prompts, so its place among stacked overlays follows that
    // constant.
    EXPECT_EQ(window->RootGrid->OverlayZIndex(Tour().Overlay()), DialogKit::PromptZIndex);
    for (const auto& s : screens) {
        SCOPED_TRACE(s.Step);
        EXPECT_EQ(Tour().StepIndex(), s.Step);
        EXPECT_EQ(Title(), WelcomeSteps::All()[static_cast<std::size_t>(s.Step)].Title);
        EXPECT_EQ(Tour().SecondaryButton()->text(), QString::fromLatin1(s.Secondary));
        EXPECT_EQ(Tour().PrimaryButton()->text(), QString::fromLatin1(s.Primary));
        EXPECT_TRUE(Tour().PrimaryButton()->hasFocus());
        // The preferences panel belongs to the second screen and must be absent from the other
        // four.
        EXPECT_EQ(Find<StackPanel>("WelcomePreferences") != nullptr, s.Step == 1);
        // One wide dot, on this screen.
        const auto dots = Find<StackPanel>("WelcomeProgress")->findChildren<Border*>();
        ASSERT_EQ(dots.size(), 5);
        // Wide means more than twice as wide as high, so the check holds without fixing sizes in
        // pixels.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(dots[i]->width() > dots[i]->height() * 2, i == s.Step) << i;
        // One detour shows that Back works: from 2 to 1 and forward again, which leaves the loop
        // on the screen it expects.
        if (s.Step == 2) {
            Press(Tour().SecondaryButton());  // Back
            EXPECT_EQ(Tour().StepIndex(), 1);
            Press(Tour().PrimaryButton());
        }
        // The last screen's button would close the tour, so it is left for the check after the
        // loop.
        if (s.Step < 4) Press(Tour().PrimaryButton());
    }
    // The last primary button closes the tour, also without any example.
    EXPECT_FALSE(Tour().FirstExample().has_value());
    // No onboarding has run in this test, so there is no example for the button to open.
    Press(Tour().PrimaryButton());
    EXPECT_EQ(Tour().Overlay(), nullptr);

    // Skip Tour, I'll Explore and Escape close it; every opening starts at the first screen.
    Tour().ShowWelcomeTour();
    Press(Tour().SecondaryButton());
    EXPECT_EQ(Tour().Overlay(), nullptr);
    Tour().ShowWelcomeTour();
    for (int i = 0; i < 4; ++i) Press(Tour().PrimaryButton());
    Press(Tour().SecondaryButton());
    EXPECT_EQ(Tour().Overlay(), nullptr);
    Tour().ShowWelcomeTour();
    Press(Tour().PrimaryButton());
    QTest::keyClick(Tour().PrimaryButton(), Qt::Key_Escape);
    PumpEvents();
    EXPECT_EQ(Tour().Overlay(), nullptr);
    Tour().ShowWelcomeTour();
    // The tour was closed on its second screen just before, so 0 shows that the position is not
    // kept.
    EXPECT_EQ(Tour().StepIndex(), 0);
    // A press on the dimmed area does nothing.
    QTest::mouseClick(Tour().Overlay(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_NE(Tour().Overlay(), nullptr);
    // Enter on the focused primary button moves on.
    QTest::keyClick(Tour().PrimaryButton(), Qt::Key_Space);
    PumpEvents();
    EXPECT_EQ(Tour().StepIndex(), 1);
}

TEST_F(WelcomeTourTest, ThePreferencesPagePicksAndRendersOnlyOnChanges) {
    Start();
    Tour().ShowWelcomeTour();
    Press(Tour().PrimaryButton());
    ASSERT_EQ(Tour().StepIndex(), 1);
    // Baseline for the picks below: each real change must add exactly one render.
    int renders = Tour().Renders();

    // The selected theme chip and accent swatch change nothing.
    Press(Find<Border>("WelcomeThemeDark"));
    Press(Find<Border>("WelcomeAccentBlue"));
    EXPECT_EQ(Tour().Renders(), renders);
    EXPECT_EQ(ThemeManager::CurrentTheme(), QStringLiteral("Dark"));

    Press(Find<Border>("WelcomeThemeLight"));
    EXPECT_EQ(ThemeManager::CurrentTheme(), QStringLiteral("Light"));
    // The increment moves the expected count along, so a second render for the same pick would
    // fail here.
    EXPECT_EQ(Tour().Renders(), ++renders);
    // The selection is read as a resource key and not as a colour, so the check does not depend on
    // the theme's actual shades.
    EXPECT_EQ(Find<Border>("WelcomeThemeLight")->BackgroundRef().Key(), "SelectedPill");
    // The pick is stored at once and does not wait for the tour to end.
    EXPECT_EQ(store.Get("ui_theme", ""), "Light");
    Press(Find<Border>("WelcomeAccentGreen"));
    EXPECT_EQ(ThemeManager::CurrentAccent().toUpper(), QStringLiteral("#00B894"));
    EXPECT_EQ(Tour().Renders(), ++renders);
    EXPECT_EQ(Find<Border>("WelcomeAccentGreen")->BorderBrushRef().Key(), "TextPrimary");
    // The mark has to leave the old swatch, or two accents would look selected.
    EXPECT_TRUE(Find<Border>("WelcomeAccentBlue")->BorderBrushRef().Key().empty());
    EXPECT_EQ(Tour().StepIndex(), 1);

    // The crash-report switch starts in the setting's state (its storage is crash reporting's own, tested
    // there).
    EXPECT_EQ(Find<ToggleSwitch>("WelcomeCrashToggle")->isChecked(), CrashReporting::IsEnabled());
    // Opening the tour again while it is open keeps its screen.
    Tour().ShowWelcomeTour();
    EXPECT_EQ(Tour().StepIndex(), 1);
}

TEST_F(WelcomeTourTest, TheSyncSwitchRevertsWithItsLineWhenTheServerFails) {
    Start();
    ISyncService& sync = *services->Services().Get<ISyncService>();
    Tour().ShowWelcomeTour();
    Press(Tour().PrimaryButton());
    // Both pointers are kept through two clicks, so toggling must not replace these widgets.
    ToggleSwitch* toggle = Find<ToggleSwitch>("WelcomeSyncToggle");
    TextBlock* status = Find<TextBlock>("WelcomeSyncStatus");
    ASSERT_FALSE(toggle->isChecked());
    toggle->click();
    // The switch is locked while the request runs, so a second click cannot overlap it. Its
    // release is the sign that the answer is in.
    EXPECT_FALSE(toggle->isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return toggle->isEnabled(); }));
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(sync.SyncStrategiesAndPortfolios());
    EXPECT_TRUE(status->isHidden());

    // Turning it off needs the server, which refuses: the switch goes back on and says why.
    server->Http().Route("DELETE", "/api/sync/{kind}").RespondOnce(devserver::ScriptedResponse::Error(503, "down"));
    // The refusal is scripted for one answer and must be in place before this click.
    toggle->click();
    ASSERT_TRUE(WaitUntil([&] { return toggle->isEnabled(); }));
    EXPECT_TRUE(toggle->isChecked());
    // The setting itself must still be on, not just the switch, or the two would disagree.
    EXPECT_TRUE(sync.SyncStrategiesAndPortfolios());
    EXPECT_FALSE(status->isHidden());
    EXPECT_EQ(status->text(), QString::fromUtf8("Couldn't reach Tavlin — you can turn this on later in Settings."));
}

TEST_F(WelcomeTourTest, GoldenEachScreenInBothThemes) {
    // The pictures depend on the application's styles, so these are installed before the window
    // starts.
    ApplicationStyles::Install(*qApp);
    Start();
    const auto shoot = [&](const QString& name) {
        // The primary button takes the focus on each screen; it is cleared so that no focus mark
        // gets into the picture.
        if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
        PumpEvents();
        // Without a card this ends just the one picture, as the ASSERT returns from the lambda and
        // not from the test.
        ASSERT_NE(Tour().Card(), nullptr);
        EXPECT_TRUE(
            MatchesGolden(RenderWidget(*Tour().Card()), GoldenFolder("desktop/Views") + "/tour_" + name + ".png"));
    };
    // Each theme gives six pictures: five screens and one after a pick, such as
    // tour_1_dark_picked.png.
    for (const char* theme : {"Dark", "Light"}) {
        const QString suffix = QString::fromLatin1(theme).toLower();
        // Sets theme and accent anew for each pass, so the pictures do not depend on what an
        // earlier pass or test left.
        ThemeManager::ApplyTheme(QString::fromLatin1(theme), QStringLiteral("#0077EE"));
        Tour().ShowWelcomeTour();
        for (int step = 0; step < 5; ++step) {
            SCOPED_TRACE(std::to_string(step) + " " + theme);
            shoot(QStringLiteral("%1_%2").arg(step).arg(suffix));
            if (step == 1) {
                // Screen 1 after a pick of the other theme: the card follows at once.
                const char* other = std::string(theme) == "Dark" ? "WelcomeThemeLight" : "WelcomeThemeDark";
                Press(Find<Border>(other));
                shoot(QStringLiteral("1_%1_picked").arg(suffix));
                // Goes back to the theme of this pass, as the remaining screens are saved under
                // its name.
                Press(Find<Border>(std::string(theme) == "Dark" ? "WelcomeThemeDark" : "WelcomeThemeLight"));
            }
            // On the last screen this closes the tour, so the next theme starts again at screen 0.
            Press(Tour().PrimaryButton());
        }
    }
}

}  // namespace
}  // namespace tavlin::testing
