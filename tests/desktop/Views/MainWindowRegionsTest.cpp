/*
 * Builds a real main window on an in-memory store and checks its regions through Qt's own widget
 * geometry, hit testing, synthetic mouse input and rendered pixels. The fixture shows a fresh 1200
 * by 760 window for a test, so the pixel positions in the expectations belong to that size unless
 * a test resizes it. Input or a state change is usually followed by processEvents, because layout,
 * hover and repaint are settled by the event loop. Theme and interface scale are process-wide: the
 * fixture resets the theme around a test, while the scale test puts its factor back itself. The
 * last test compares whole windows with stored images.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/app/ApplicationStyles.h"
#include "desktop/crash/CrashReporting.h"
#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/IconGeometry.h"
#include "desktop/theme/ThemeManager.h"
#include "golden/GoldenImage.h"
#include "tavlin_testing/InMemoryLocalStorage.h"
#include "tests/desktop/Views/WindowHarness.h"

namespace tavlin::testing {
namespace {

// Positions are compared in window coordinates because the widgets sit at different depths. mapTo
// needs `window` to be an ancestor of `w`, so this does not work for the contents of a flyout,
// which is a window of its own.
QPoint TopLeftIn(const QWidget& window, const QWidget& w) { return w.mapTo(&window, QPoint(0, 0)); }

// The widget's centre in the coordinates of the widget that takes the press.
QPoint Centre(const QWidget& w) { return w.rect().center(); }

// Owns the store and the window for one test. A test starts from the default theme and a window
// already laid out, and leaves the default theme behind for the next one.
class MainWindowRegionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The theme is static state, so it goes back to the defaults before the window is built
        // and reads its colours.
        ThemeManager::ResetToDefaults();
        window = OwnedWindow(settings);
        window->resize(1200, 760);
        window->show();
        // Without this pass the widgets might still have their sizes from before the show, and the
        // geometry checks would measure those.
        QApplication::processEvents();
    }
    void TearDown() override {
        // The window goes first, so the theme reset that follows no longer has this window to
        // restyle.
        window.reset();
        ThemeManager::ResetToDefaults();
    }

    // Declared before the window: members are destroyed in reverse order, so the store outlives
    // the window that was built on it.
    InMemoryLocalStorage settings;
    std::unique_ptr<MainWindow> window;
};

// The controls inside the flyouts are built along with the window, not on first opening, so code
// may reach them through the window's members at any time.
TEST_F(MainWindowRegionsTest, FlyoutControlsExistWhileTheirFlyoutsAreClosed) {
    const auto* settingsFlyout = window->SettingsBtn->AttachedFlyout();
    const auto* fxFlyout = window->FxButton->AttachedFlyout();
    ASSERT_NE(settingsFlyout, nullptr);
    ASSERT_NE(fxFlyout, nullptr);
    EXPECT_FALSE(settingsFlyout->isVisible());
    EXPECT_FALSE(fxFlyout->isVisible());
    // The element type is spelled out because the members are pointers to different widget
    // classes, from which a plain braced list could not deduce one type.
    for (QWidget* w : std::initializer_list<QWidget*>{
             window->SettingsScale, window->ModeCombo, window->AccentSwatch, window->StrengthCombo,
             window->UiScaleStepper, window->ClockZoneCombo, window->ClockFmtCombo, window->CrashReportsToggle,
             window->SyncStatusText, window->SyncStrategiesToggle}) {
        ASSERT_NE(w, nullptr);
        // isAncestorOf is true only within the same window, so this also shows that the control
        // lives in the flyout and not in the main window.
        EXPECT_TRUE(settingsFlyout->isAncestorOf(w)) << w->objectName().toStdString();
    }
    for (QWidget* w : std::initializer_list<QWidget*>{window->FxScale, window->AddOverlayBtn, window->OverlayHost,
                                                      window->AddOscBtn, window->OscHost}) {
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(fxFlyout->isAncestorOf(w)) << w->objectName().toStdString();
    }
}

TEST_F(MainWindowRegionsTest, StartStateOfTheThreeRegions) {
    EXPECT_FALSE(window->NotificationsBadge->isVisible());
    EXPECT_TRUE(window->NotificationsBadge->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(window->NotificationsBadgeText->text().isEmpty());
    // isHidden rather than isVisible: the flyout around this text is closed, so isVisible would be
    // false whatever the text's own state.
    EXPECT_TRUE(window->SyncStatusText->isHidden());
    // The settings show what is stored: crash reports on unless turned off, no synchronisation.
    EXPECT_EQ(window->CrashReportsToggle->isChecked(), CrashReporting::IsEnabled());
    EXPECT_FALSE(window->SyncStrategiesToggle->isChecked());
    EXPECT_EQ(window->ModeCombo->count(), 2);
    EXPECT_EQ(window->UiScaleStepper->TextBox()->text(), "100");
    EXPECT_EQ(window->UiScaleStepper->Unit(), "%");
    EXPECT_EQ(window->TickerLabel->text(), "BTCUSD");  // the default chart, loaded at start
    EXPECT_TRUE(window->TickerFutTag->isHidden());
    EXPECT_TRUE(window->ApplyIndicatorsPill->isHidden());
    EXPECT_EQ(window->ApplyIndicatorsCount->text(), "0");
    EXPECT_EQ(window->ClockLabel->text(), window->Settings().ClockText());
    EXPECT_FALSE(window->ClockLabel->text().isEmpty());
    // isHidden asks about the box itself, so the check holds whether or not the section around it
    // is on screen.
    for (TextBox* filter :
         {window->WatchFilter, window->StrategyFilter, window->PortfolioFilter, window->DiscoveryFilter}) {
        EXPECT_TRUE(filter->isHidden());
    }
    EXPECT_EQ(window->WatchFilter->placeholderText(), QString::fromUtf8("Filter watchlist…"));
    EXPECT_EQ(window->LibraryRailHost->toolTip(), "Library");
    EXPECT_EQ(window->FitHereBtn->toolTip(), "Fit around the current view (not the latest candle)");
    EXPECT_TRUE(window->CrosshairOverlay->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(MainWindowRegionsTest, GeometryOfTheTitleBarRailAndChartArea) {
    // The lockup sits in the middle of the title bar.
    const QPoint lockup = TopLeftIn(*window, *window->TitleLockup);
    // Half of the window's width of 1200 is 600. The tolerance of 2 takes up the integer halving
    // and rounding in the layout.
    EXPECT_NEAR(lockup.x() + window->TitleLockup->width() / 2, 600, 2);
    // The library button 14 from the top of the rail; the account host 14 above the bottom.
    EXPECT_EQ(TopLeftIn(*window, *window->LibraryRailHost).y(), 28 + 14);
    EXPECT_EQ(window->LibraryRailHost->size(), QSize(38, 38));
    // Floating parts of the chart host: toolbar at 10,10, legend at 8,71, the drawing rail 10 from the left,
    // 96 down or 8 below the legend.
    const QPoint host = TopLeftIn(*window, *window->ChartHostPanel);
    EXPECT_EQ(TopLeftIn(*window, *window->ChartTopToolbar) - host, QPoint(10, 10));
    EXPECT_EQ(TopLeftIn(*window, *window->OverlayLegendHost) - host, QPoint(8, 71));
    const int legendBottom = 71 + window->OverlayLegendHost->height();
    // A legend 17 high or less leaves the rail at 96, since 71 + 17 + 8 = 96. One 30 high pushes
    // it down to 71 + 30 + 8 = 109.
    EXPECT_EQ(TopLeftIn(*window, *window->DrawRailBand) - host, QPoint(10, std::max(96, legendBottom + 8)));
    // The time axis and the bottom bar below the chart, the bar along the host's bottom edge.
    EXPECT_EQ(window->TimeAxisStrip->height(), 20);
    // Top plus height is the first row below a widget, so equal sums mean that both end on the
    // same row.
    EXPECT_EQ(TopLeftIn(*window, *window->ChartBottomBar).y() + window->ChartBottomBar->height(),
              host.y() + window->ChartHostPanel->height());
    EXPECT_EQ(TopLeftIn(*window, *window->TimeAxisStrip).y() + 20, TopLeftIn(*window, *window->ChartBottomBar).y());
    // The toolbar lies above the drawing rail and the chart.
    const QPoint inToolbar = TopLeftIn(*window, *window->TickerPickerPill) + QPoint(5, 5);
    // childAt returns the deepest visible child at the point, which may be a part of the pill
    // rather than the pill itself; both answers are accepted below.
    QWidget* hit = window->childAt(inToolbar);
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(hit == window->TickerPickerPill || window->TickerPickerPill->isAncestorOf(hit));
    // A press through the crosshair lands on the chart.
    const QPoint middle =
        TopLeftIn(*window, *window->Chart) + QPoint(window->Chart->width() / 2, window->Chart->height() / 2);
    // childAt passes over widgets marked WA_TransparentForMouseEvents. If the crosshair overlay
    // lost that mark, it would be found here instead of the chart.
    EXPECT_EQ(window->childAt(middle), window->Chart);
}

TEST_F(MainWindowRegionsTest, TheLibrarySwitchHidesAndRestoresThePane) {
    QTest::mouseClick(window->LibraryRailHost, Qt::LeftButton, {}, Centre(*window->LibraryRailHost));
    QApplication::processEvents();
    EXPECT_FALSE(window->LibraryOpen());
    EXPECT_FALSE(window->LibraryPane->isVisible());
    EXPECT_FALSE(window->LibrarySplitter->isVisible());
    // With the pane and its splitter hidden the centre moves left to 48. Hidden widgets must give
    // up their space, not just stop painting.
    EXPECT_EQ(TopLeftIn(*window, *window->CenterGrid).x(), 48);

    // A press on the icon itself reaches the host too.
    QTest::mouseClick(window->LibraryRailBtn, Qt::LeftButton, {}, Centre(*window->LibraryRailBtn));
    QApplication::processEvents();
    EXPECT_TRUE(window->LibraryOpen());
    EXPECT_TRUE(window->LibraryPane->isVisible());
    EXPECT_EQ(window->LibraryPane->width(), 240);
    // 293 is 48 + 240 + 5: reopening takes back the pane's width and 5 more.
    EXPECT_EQ(TopLeftIn(*window, *window->CenterGrid).x(), 293);
}

TEST_F(MainWindowRegionsTest, SectionsCollapseFromChevronOrTitleAndPackAtTheTop) {
    // Both positions are read while everything is expanded. The first must come back exactly after
    // collapsing and expanding, the second must become smaller while the section above is
    // collapsed.
    const int watchTop = TopLeftIn(*window, *window->WatchScroll).y();
    const int strategyHeader = TopLeftIn(*window, *window->StrategyChevron).y();
    // The press goes to the box around the chevron. With no position given, QTest clicks its
    // centre.
    QTest::mouseClick(window->WatchChevron->parentWidget(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(window->SectionCollapsed(0));
    EXPECT_FALSE(window->WatchScroll->isVisible());
    EXPECT_FALSE(window->WatchSearchBtn->isVisible());
    EXPECT_LT(TopLeftIn(*window, *window->StrategyChevron).y(), strategyHeader);

    // The title (a sibling of the chevron's box) toggles the same section back.
    QWidget* title = window->WatchChevron->parentWidget()->parentWidget()->findChild<TextBlock*>();
    // Two parents up from the chevron is the header, and findChild returns the first TextBlock
    // below it. Putting another TextBlock ahead of the title would change what is clicked here.
    ASSERT_NE(title, nullptr);
    QTest::mouseClick(title, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(window->SectionCollapsed(0));
    EXPECT_TRUE(window->WatchScroll->isVisible());
    EXPECT_EQ(TopLeftIn(*window, *window->WatchScroll).y(), watchTop);

    // All four collapsed: the headers and splitters stay packed at the top.
    for (Path* chevron :
         {window->WatchChevron, window->StrategyChevron, window->PortfolioChevron, window->DiscoveryChevron}) {
        // The events are processed once after the loop, since only the final arrangement is
        // measured.
        QTest::mouseClick(chevron->parentWidget(), Qt::LeftButton);
    }
    QApplication::processEvents();
    // If collapsed sections still took a share of the height, the last header would lie far lower
    // than 200 in a window 760 high.
    EXPECT_LT(TopLeftIn(*window, *window->DiscoveryHeader).y() - TopLeftIn(*window, *window->LibraryGrid).y(), 200);
    // Expanded bodies never fall below 44.
    for (Path* chevron :
         {window->WatchChevron, window->StrategyChevron, window->PortfolioChevron, window->DiscoveryChevron}) {
        // The same click toggles, so a second round from the collapsed state expands the four
        // sections again.
        QTest::mouseClick(chevron->parentWidget(), Qt::LeftButton);
    }
    QApplication::processEvents();
    for (ScrollViewer* s :
         {window->WatchScroll, window->StrategyScroll, window->PortfolioScroll, window->DiscoveryScroll}) {
        // The minimum of 44 belongs to the section's body in the grid. The scroll viewer in it may
        // be up to 8 shorter, hence 36.
        EXPECT_GE(s->height(), 44 - 8);
    }
}

// Dragging a splitter trades height between the two sections beside it, and the section below
// cannot be squeezed under its minimum.
TEST_F(MainWindowRegionsTest, SectionSplittersMoveTheBoundaryAndKeepTheMinimum) {
    const int watch = window->WatchScroll->height();
    const int strategies = window->StrategyScroll->height();
    QTest::mousePress(window->LibSplitStrat, Qt::LeftButton, {}, QPoint(20, 2));
    // A move during a drag names no button of its own but reports the left one as held, so the
    // event is built that way. From y 2 to y 32 is a drag of 30. The global position is mapped
    // before the splitter moves, so it is not shifted by the drag itself.
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 32), window->LibSplitStrat->mapToGlobal(QPointF(20, 32)),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(window->LibSplitStrat, &move);
    QTest::mouseRelease(window->LibSplitStrat, Qt::LeftButton, {}, QPoint(20, 32));
    QApplication::processEvents();
    EXPECT_NEAR(window->WatchScroll->height(), watch + 30, 2);
    EXPECT_NEAR(window->StrategyScroll->height(), strategies - 30, 2);
    // The two sections away from this splitter must still share their space equally.
    EXPECT_NEAR(window->PortfolioScroll->height(), window->DiscoveryScroll->height(), 1);

    // A long drag stops where the body below reaches its minimum.
    QTest::mousePress(window->LibSplitStrat, Qt::LeftButton, {}, QPoint(20, 2));
    // The target at y 900 is further than the window is high, so only the minimum can stop the
    // drag.
    QMouseEvent far(QEvent::MouseMove, QPointF(20, 900), window->LibSplitStrat->mapToGlobal(QPointF(20, 900)),
                    Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(window->LibSplitStrat, &far);
    QApplication::processEvents();
    // This measures the grid cell and not the scroll viewer inside it, so the full 44 applies.
    EXPECT_GE(window->LibraryGrid->Layout()->cellRect(6, 0).height(), 44);
}

TEST_F(MainWindowRegionsTest, FlyoutsOpenBesideTheirButtonsAndClose) {
    Flyout* settingsFlyout = window->SettingsBtn->AttachedFlyout();
    QTest::mouseClick(window->SettingsBtn, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(settingsFlyout->isVisible());
    const QPoint button = window->SettingsBtn->mapToGlobal(QPoint(0, 0));
    // Greater than the button's last column means that the flyout starts right of the button,
    // without covering it.
    EXPECT_GT(settingsFlyout->x(), button.x() + window->SettingsBtn->width() - 1);
    // QRect::bottom is top + height - 1, so the button's side needs the same - 1. The two bottom
    // edges line up and the flyout extends upwards.
    EXPECT_EQ(settingsFlyout->geometry().bottom(), button.y() + window->SettingsBtn->height() - 1);
    // The content is 272 wide, with 12 of padding on each side.
    EXPECT_EQ(window->SettingsScale->width(), 272 + 24);
    settingsFlyout->hide();
    EXPECT_FALSE(settingsFlyout->isVisible());

    Flyout* fx = window->FxButton->AttachedFlyout();
    QTest::mouseClick(window->FxButton, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(fx->isVisible());
    // The point at the button's full height is just below its bottom left corner, which is where
    // the flyout may start.
    const QPoint fxButton = window->FxButton->mapToGlobal(QPoint(0, window->FxButton->height()));
    EXPECT_EQ(fx->x(), fxButton.x());
    EXPECT_GT(fx->y(), fxButton.y() - 1);
    // Screen y grows downwards, so a middle point at 9 between ends at 15 is an arrow pointing up.
    // The closed form below has its middle at 15 and points down.
    EXPECT_EQ(window->FxArrow->GeometryData(), IconGeometry::FromText("M18 15 L12 9 L6 15"));
    fx->hide();
    // No events are processed after hide, so the arrow has to turn back while the flyout is being
    // hidden.
    EXPECT_EQ(window->FxArrow->GeometryData(), IconGeometry::FromText("M6 9 L12 15 L18 9"));
}

// A closed flyout is not on screen when the theme changes, so its colours must be right at the
// next opening and not left over from the earlier theme.
TEST_F(MainWindowRegionsTest, ThemeChangeWhileFlyoutsAreClosedShowsWhenTheyOpen) {
    ThemeManager::ApplyTheme("Light", "#0077EE");
    Flyout* settingsFlyout = window->SettingsBtn->AttachedFlyout();
    Flyout* fx = window->FxButton->AttachedFlyout();
    settingsFlyout->Open();
    fx->Open();
    QApplication::processEvents();
    const QImage settingsShot = settingsFlyout->grab().toImage();
    const QImage fxShot = fx->grab().toImage();
    // Four rows down in the middle of the top edge the card's own background is expected, above
    // the contents.
    EXPECT_EQ(settingsShot.pixelColor(settingsShot.width() / 2, 4), ThemeManager::GetColor("CardRaised"));
    EXPECT_EQ(fxShot.pixelColor(fxShot.width() / 2, 4), ThemeManager::GetColor("CardRaised"));
    // The section titles and the "+ Add" links paint with the light theme's colours.
    const QImage rule = window->AddOverlayBtn->grab().toImage();
    // Smoothed glyph edges are blends of two colours, so one pixel of the exact brand colour is
    // enough to show that the link paints with it.
    bool brand = false;
    for (int x = 0; x < rule.width() && !brand; ++x) {
        for (int y = 0; y < rule.height() && !brand; ++y) {
            brand = rule.pixelColor(x, y) == ThemeManager::GetColor("Brand");
        }
    }
    EXPECT_TRUE(brand);
    EXPECT_EQ(window->AddOverlayBtn->palette().color(QPalette::WindowText), ThemeManager::GetColor("Brand"));
    EXPECT_EQ(window->AccentSwatch->BorderBrushRef().Resolve(), ThemeManager::GetColor("WhiteHair"));
    settingsFlyout->hide();
    fx->hide();
}

// Compares the names of the theme colours rather than pixels. An icon has the brand key while the
// pointer is over its button or while what it opens is open, and the plain key otherwise.
TEST_F(MainWindowRegionsTest, RailIconsLightUpUnderThePointerAndForWhatIsOpen) {
    // The library is open: its icon is lit; the others are plain until hovered.
    EXPECT_EQ(window->LibraryRailBtn->StrokeKey(), "Brand");
    EXPECT_EQ(window->SettingsRailIcon->StrokeKey(), "TextPrimary");
    EXPECT_EQ(window->NotificationsRailIcon->StrokeKey(), "TextPrimary");
    QTest::mouseMove(window->NotificationsRailHost, Centre(*window->NotificationsRailHost));
    QApplication::processEvents();
    EXPECT_EQ(window->NotificationsRailIcon->StrokeKey(), "Brand");
    // Moving on to the settings button passes the highlight along.
    QTest::mouseMove(window->SettingsBtn, Centre(*window->SettingsBtn));
    QApplication::processEvents();
    EXPECT_EQ(window->NotificationsRailIcon->StrokeKey(), "TextPrimary");
    EXPECT_EQ(window->SettingsRailIcon->StrokeKey(), "Brand");
    // Parks the pointer on the chart, so that the highlight in the next step can come only from
    // the open flyout.
    QTest::mouseMove(window->Chart, Centre(*window->Chart));
    QApplication::processEvents();
    EXPECT_EQ(window->SettingsRailIcon->StrokeKey(), "TextPrimary");

    // An open settings flyout keeps its button lit.
    Flyout* flyout = window->SettingsBtn->AttachedFlyout();
    flyout->Open();
    // Read without processing events: opening and hiding must switch the key at once.
    EXPECT_EQ(window->SettingsRailIcon->StrokeKey(), "Brand");
    flyout->hide();
    EXPECT_EQ(window->SettingsRailIcon->StrokeKey(), "TextPrimary");

    // A closed library leaves its icon plain, except under the pointer.
    QTest::mouseClick(window->LibraryRailHost, Qt::LeftButton, {}, Centre(*window->LibraryRailHost));
    // The click leaves the pointer over the library button, where hovering alone would keep the
    // icon lit, so it moves away before the key is read.
    QTest::mouseMove(window->Chart, Centre(*window->Chart));
    QApplication::processEvents();
    EXPECT_EQ(window->LibraryRailBtn->StrokeKey(), "TextPrimary");
    QTest::mouseMove(window->LibraryRailHost, Centre(*window->LibraryRailHost));
    QApplication::processEvents();
    EXPECT_EQ(window->LibraryRailBtn->StrokeKey(), "Brand");
}

TEST_F(MainWindowRegionsTest, TheBadgeOverhangsTheBellsCornerGrowsLeftAndLetsPressesThrough) {
    Border* host = window->NotificationsRailHost;
    window->NotificationsBadgeText->setText("3");
    // The badge is hidden at the start and setting its text here is not relied on to show it.
    window->NotificationsBadge->show();
    QApplication::processEvents();
    ASSERT_TRUE(window->NotificationsBadge->isVisible());
    // 16 by 16, its right edge 7 past the bell (on the host's edge), its top 6 above the bell.
    const QRect badge(window->NotificationsBadge->mapTo(host, QPoint(0, 0)), window->NotificationsBadge->size());
    const QRect bell(window->NotificationsRailIcon->mapTo(host, QPoint(0, 0)), window->NotificationsRailIcon->size());
    // Its insets of 4.5 round to whole pixels, so a one-digit count may make it a pixel wider.
    EXPECT_EQ(badge.height(), 16);
    EXPECT_GE(badge.width(), 16);
    EXPECT_LE(badge.width(), 17);
    EXPECT_EQ(badge.right(), bell.right() + 7);
    EXPECT_EQ(badge.top(), bell.top() - 6);
    // The badge must not take part in the button's size, or the rail would shift when a
    // notification arrives.
    EXPECT_EQ(host->size(), QSize(38, 38));

    window->NotificationsBadgeText->setText("128");
    QApplication::processEvents();
    const QRect wide(window->NotificationsBadge->mapTo(host, QPoint(0, 0)), window->NotificationsBadge->size());
    // Three digits need more width. With the right edge and the top unchanged, the extra width can
    // only go to the left.
    EXPECT_GT(wide.width(), 16);
    EXPECT_EQ(wide.right(), badge.right());
    EXPECT_EQ(wide.top(), badge.top());

    // What lies under the badge for the pointer is the notifications button.
    QWidget* hit = window->childAt(window->NotificationsBadge->mapTo(window.get(), QPoint(8, 8)));
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(hit == host || host->isAncestorOf(hit));
    // The badge lies inside the host, so the check above would accept it as well; this one rules
    // it out.
    EXPECT_FALSE(hit == window->NotificationsBadge || window->NotificationsBadge->isAncestorOf(hit));
}

TEST_F(MainWindowRegionsTest, TheDrawingRailShowsItsToolsAndTheAxisLabelsTheChartsSlots) {
    EXPECT_TRUE(window->DrawRail->isVisible());
    EXPECT_FALSE(window->DrawRailHost->findChildren<QWidget*>().isEmpty());

    // With as many times as slots, a strip shifted against the chart would show up as a different
    // last time.
    ASSERT_EQ(window->TimeAxisStrip->Times.size(), window->Chart->Slots().size());
    EXPECT_EQ(window->TimeAxisStrip->Times.back(), window->Chart->Slots().back().T);
}

TEST_F(MainWindowRegionsTest, AnOpenFilterBoxIsAsWideAsTheHeadersAndTheListReachesTenFurther) {
    QWidget* header = window->WatchChevron->parentWidget()->parentWidget();
    // Read before the filter box is shown, as the base for how far the list moves.
    const int listTop = TopLeftIn(*window, *window->WatchScroll).y();
    window->WatchFilter->show();
    QApplication::processEvents();
    EXPECT_EQ(TopLeftIn(*window, *window->WatchFilter).x(), TopLeftIn(*window, *header).x());
    EXPECT_EQ(window->WatchFilter->width(), header->width());
    EXPECT_EQ(window->WatchScroll->width(), header->width() + 10);
    // The open box pushes the list down by its height plus 6.
    EXPECT_EQ(TopLeftIn(*window, *window->WatchScroll).y(), listTop + window->WatchFilter->height() + 6);
}

TEST_F(MainWindowRegionsTest, TheFlyoutsTakeTheInterfaceScaleAlthoughTheyLieOutsideTheWindow) {
    // The factor is shared by the whole process and TearDown does not touch it. The test therefore
    // ends by setting 1.0, and it uses only EXPECT checks so that a failed one cannot skip that
    // step.
    InterfaceScale::SetFactor(1.5);
    QApplication::processEvents();
    // Three separate scaling controls are needed, because a flyout is a window of its own and does
    // not inherit the scaling of the main window's contents.
    for (LayoutTransformControl* scaled : {window->RootScale, window->SettingsScale, window->FxScale}) {
        EXPECT_DOUBLE_EQ(scaled->Scale(), 1.5) << scaled->objectName().toStdString();
    }
    Flyout* settingsFlyout = window->SettingsBtn->AttachedFlyout();
    Flyout* fx = window->FxButton->AttachedFlyout();
    settingsFlyout->Open();
    fx->Open();
    QApplication::processEvents();
    EXPECT_EQ(window->SettingsScale->width(), 444);  // (272 + 2 * 12) * 1.5
    EXPECT_EQ(window->FxScale->width(), 588);        // (380 + 2 * 6) * 1.5
    // The strip's height of 20 times 1.5.
    EXPECT_EQ(window->TimeAxisStrip->height(), 30);
    settingsFlyout->hide();
    fx->hide();
    InterfaceScale::SetFactor(1.0);
    QApplication::processEvents();
    EXPECT_EQ(window->TimeAxisStrip->height(), 20);
}

TEST_F(MainWindowRegionsTest, AnOffSwitchStandsOutOnTheFlyoutInBothThemes) {
    Flyout* flyout = window->SettingsBtn->AttachedFlyout();
    for (const char* theme : {"Dark", "Light"}) {
        SCOPED_TRACE(theme);
        ThemeManager::ApplyTheme(theme, "#0077EE");
        flyout->Open();
        QApplication::processEvents();
        ToggleSwitch* toggle = window->CrashReportsToggle;
        // The columns and the middle row sampled below depend on this size.
        ASSERT_EQ(toggle->size(), QSize(40, 20));
        QImage shot(toggle->size(), QImage::Format_ARGB32);
        const QColor card = ThemeManager::GetColor("CardRaised");
        // render is called without DrawWindowBackground, so pixels the switch leaves clear keep
        // the card's colour and count as distance 0.
        shot.fill(card);
        toggle->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        flyout->hide();
        // Sum of the differences in red, green and blue, from 0 to 765. A difference of 50 in each
        // channel gives 150, which does not yet pass the checks below.
        const auto distance = [&card](QColor c) {
            return std::abs(c.red() - card.red()) + std::abs(c.green() - card.green()) +
                   std::abs(c.blue() - card.blue());
        };
        // Along the middle: the outline at both ends and the knob on the left differ clearly from the card.
        int outline = 0;
        int knob = 0;
        for (int x = 0; x < shot.width(); ++x) {
            // In a switch 40 wide, columns 0 to 2 and 37 to 39 count towards the outline and the
            // rest towards the knob. The conditional names the variable itself, so the assignment
            // updates whichever of the two it selects, and each keeps its largest distance.
            const int d = distance(shot.pixelColor(x, shot.height() / 2));
            (x < 3 || x >= shot.width() - 3 ? outline : knob) =
                std::max(x < 3 || x >= shot.width() - 3 ? outline : knob, d);
        }
        EXPECT_GT(outline, 150);
        EXPECT_GT(knob, 150);
    }
}

TEST_F(MainWindowRegionsTest, AtItsMinimumAndAt3840By2160EveryRegionKeepsItsPlace) {
    for (const QSize size : {window->minimumSizeHint(), QSize(3840, 2160)}) {
        SCOPED_TRACE(size.width());
        window->resize(size);
        QApplication::processEvents();
        const QRect all = window->rect();
        // Works out the rectangle on each call, so it gives the layout after the latest resize.
        const auto box = [this](QWidget* w) { return QRect(TopLeftIn(*window, *w), w->size()); };
        // Every region lies inside the window and the fixed ones keep their sizes.
        for (QWidget* w : std::initializer_list<QWidget*>{window->TitleBar, window->LibraryPane, window->CenterGrid,
                                                          window->ChartTopToolbar, window->ChartBottomBar,
                                                          window->BottomPanel, window->SettingsBtn,
                                                          window->NotificationsRailHost, window->LibraryRailHost}) {
            // Edges may touch: QRect::contains accepts a rectangle that reaches the border of the
            // outer one.
            EXPECT_TRUE(all.contains(box(w))) << w->objectName().toStdString();
        }
        EXPECT_GE(window->LibraryPane->width(), 170);
        EXPECT_GE(window->CenterGrid->width(), 360);
        EXPECT_GE(window->ChartHostPanel->height(), 160);
        EXPECT_GE(window->BottomPanel->height(), 120);
        // The rail's bottom buttons stay below the library switch, the toolbar inside the chart host
        // and clear of the bottom bar.
        EXPECT_LT(box(window->LibraryRailHost).bottom(), box(window->NotificationsRailHost).top());
        EXPECT_TRUE(box(window->ChartHostPanel).contains(box(window->ChartTopToolbar)));
        // The axis strip lies directly on top of the bottom bar, so a toolbar that ends above the
        // strip is clear of the bar too.
        EXPECT_LT(box(window->ChartTopToolbar).bottom(), box(window->TimeAxisStrip).top());
        // Every library header shows in full.
        for (Path* chevron :
             {window->WatchChevron, window->StrategyChevron, window->PortfolioChevron, window->DiscoveryChevron}) {
            EXPECT_TRUE(box(window->LibraryPane).contains(box(chevron)));
        }
    }
}

// The window with an open flyout painted where the popup lies over it.
QImage WindowShot(MainWindow& window, Flyout* open) {
    // Grabbing the window leaves out the flyout, which is a separate top-level window and has to
    // be drawn in afterwards.
    QImage shot = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    if (open != nullptr) {
        QPainter painter(&shot);
        // A flyout's position is in screen coordinates. Subtracting the window's origin gives the
        // place in the image: a window at 100,50 and a flyout at 150,300 put it at 50,250.
        painter.drawImage(open->pos() - window.mapToGlobal(QPoint(0, 0)), open->grab().toImage());
    }
    return shot;
}

TEST_F(MainWindowRegionsTest, GoldenWindowDarkLightAndAnAccentPreset) {
    // Installed before the compared windows are built, so they are created with the styles in
    // place.
    ApplicationStyles::Install(*qApp);
    // One picture to compare: theme, accent, whether the settings flyout is drawn in, and the name
    // of the stored image.
    struct Variant {
        const char* Theme;
        const char* Accent;
        bool SettingsOpen;
        const char* File;
    };
    // The default accent in both themes, and one of the other presets.
    for (const Variant& v : {Variant{"Dark", "#0077EE", true, "window_dark_settings.png"},
                             Variant{"Dark", "#00B894", false, "window_dark_green.png"},
                             Variant{"Light", "#0077EE", false, "window_light.png"}}) {
        SCOPED_TRACE(v.File);
        ThemeManager::ResetToDefaults();
        // The window applies the stored theme first, so the variant goes through the store.
        ThemeManager::ApplyTheme(v.Theme, v.Accent);
        ThemeManager::SaveThemeSettings(settings);
        // A second window beside the fixture's, on the same store. It is built after the save
        // because it reads the theme while starting, and it is destroyed at the end of the round.
        auto shownOwner = OwnedWindow(settings);
        MainWindow& shown = *shownOwner;
        shown.resize(1200, 760);
        shown.show();
        QApplication::processEvents();
        Flyout* flyout = shown.SettingsBtn->AttachedFlyout();
        if (v.SettingsOpen) {
            flyout->Open();
            QApplication::processEvents();
        }
        // A focused control can paint a caret or a focus mark, which would make the picture depend
        // on where the focus happened to be.
        if (QWidget* focused = QApplication::focusWidget()) {
            focused->clearFocus();
        }
        const QImage shot = WindowShot(shown, v.SettingsOpen ? flyout : nullptr);
        // The picture is already taken, so the flyout can close before the comparison and before
        // its window is destroyed.
        flyout->hide();
        EXPECT_TRUE(MatchesGolden(shot, GoldenFolder("desktop/Views") + "/" + v.File));
    }
}

}  // namespace
}  // namespace tavlin::testing
