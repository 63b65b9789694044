/*
 * Compares the window's named controls with a table kept by hand, and checks that the lookup
 * rejects a control of the wrong type. The first test goes three ways: from the table into the
 * live object tree, from the window's control list to its fields, and from the table back to that
 * list with a total count. The second test swaps a control for a label in a finished window and
 * runs the lookup again, expecting an exact error text. A control that is added, renamed or given
 * another type therefore needs a change both in the window's list and in a table.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <set>
#include <string>

#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/elements/LayoutBuilder.h"
#include "desktop/elements/NamedControlLookup.h"
#include "desktop/theme/ThemeManager.h"
#include "tavlin_testing/ErrorMessage.h"
#include "tavlin_testing/InMemoryLocalStorage.h"
#include "tests/desktop/Views/WindowHarness.h"

namespace tavlin::testing {
namespace {

// One expected control. Both members point to string literals, so the table owns nothing and needs
// no set-up before the tests run.
struct NamedControl {
    // The Qt object name, which is also the name of the window's field. It is matched exactly,
    // including case.
    const char* Name;
    // The class name without its namespace; the test puts "tavlin::" in front before it asks the
    // object.
    const char* Type;
};

// Every named control of the window with its type, in document order, written out apart from the
// window's own list so that a name missing there, or declared with another type, shows here. The
// names of the bottom panel's contents are listed with its tests.
const NamedControl kNamedControls[] = {
    {"TitleBar", "Border"},
    {"TitleLockup", "StackPanel"},
    {"Wordmark", "TextBlock"},
    {"RootScale", "LayoutTransformControl"},
    {"RootGrid", "Grid"},
    {"LibraryRailHost", "Border"},
    {"LibraryRailBtn", "Path"},
    {"AccountRailHost", "Border"},
    {"SettingsBtn", "Button"},
    {"SettingsRailIcon", "Path"},
    {"SettingsScale", "LayoutTransformControl"},
    {"ModeCombo", "ComboBox"},
    {"AccentSwatch", "Border"},
    {"StrengthCombo", "ComboBox"},
    {"UiScaleStepper", "TavlinStepper"},
    {"ClockZoneCombo", "ComboBox"},
    {"ClockFmtCombo", "ComboBox"},
    {"CrashReportsToggle", "ToggleSwitch"},
    {"SyncStatusText", "TextBlock"},
    {"SyncStrategiesToggle", "ToggleSwitch"},
    {"NotificationsRailHost", "Border"},
    {"NotificationsRailIcon", "Path"},
    {"NotificationsBadge", "Border"},
    {"NotificationsBadgeText", "TextBlock"},
    {"LibraryPane", "Border"},
    {"LibraryGrid", "Grid"},
    {"WatchChevron", "Path"},
    {"WatchSearchBtn", "Path"},
    {"WatchSortBtn", "Path"},
    {"WatchEditBtn", "Path"},
    {"WatchFilter", "TextBox"},
    {"WatchScroll", "ScrollViewer"},
    {"WatchlistHost", "StackPanel"},
    {"LibSplitStrat", "Border"},
    {"StrategyChevron", "Path"},
    {"StrategySearchBtn", "Path"},
    {"StrategySortBtn", "Path"},
    {"StrategyRefreshBtn", "Path"},
    {"StrategyEditBtn", "Path"},
    {"StrategyFilter", "TextBox"},
    {"StrategyScroll", "ScrollViewer"},
    {"StrategyListHost", "StackPanel"},
    {"LibSplitPort", "Border"},
    {"PortfolioChevron", "Path"},
    {"PortfolioSearchBtn", "Path"},
    {"PortfolioSortBtn", "Path"},
    {"NewPortfolioBtn", "Path"},
    {"PortfolioEditBtn", "Path"},
    {"PortfolioFilter", "TextBox"},
    {"PortfolioScroll", "ScrollViewer"},
    {"PortfolioListHost", "StackPanel"},
    {"LibSplitDisc", "Border"},
    {"DiscoveryHeader", "Grid"},
    {"DiscoveryChevron", "Path"},
    {"DiscoverySearchBtn", "Path"},
    {"DiscoverySortBtn", "Path"},
    {"DiscoveryConfigBtn", "Path"},
    {"DiscoveryRefreshBtn", "Path"},
    {"DiscoveryFilter", "TextBox"},
    {"DiscoveryScroll", "ScrollViewer"},
    {"DiscoveryListHost", "StackPanel"},
    {"LibrarySplitter", "GridSplitter"},
    {"CenterGrid", "Grid"},
    {"ChartHostPanel", "Panel"},
    {"ChartGrid", "Grid"},
    {"Chart", "CandleChart"},
    {"OverlayLegendHost", "StackPanel"},
    {"CrosshairOverlay", "CrosshairOverlay"},
    {"TimeAxisStrip", "TimeAxis"},
    {"ChartBottomBar", "Border"},
    {"RangeHost", "StackPanel"},
    {"FitBtn", "Border"},
    {"FitHereBtn", "Border"},
    {"PinBtn", "Border"},
    {"LogToggle", "Border"},
    {"LogIcon", "Path"},
    {"ClockLabel", "TextBlock"},
    {"DrawRailBand", "Panel"},
    {"DrawRail", "Border"},
    {"DrawRailHost", "StackPanel"},
    {"ChartTopToolbar", "Border"},
    {"TickerPickerPill", "Border"},
    {"TickerIconHost", "Border"},
    {"TickerLabel", "TextBlock"},
    {"TickerFutTag", "Border"},
    {"TickerArrow", "Path"},
    {"TfHost", "StackPanel"},
    {"FxButton", "Button"},
    {"FxArrow", "Path"},
    {"FxScale", "LayoutTransformControl"},
    {"AddOverlayBtn", "TextBlock"},
    {"OverlayHost", "StackPanel"},
    {"AddOscBtn", "TextBlock"},
    {"OscHost", "StackPanel"},
    {"ApplyIndicatorsPill", "Border"},
    {"ApplyIndicatorsCount", "TextBlock"},
    {"DrawerSplitter", "GridSplitter"},
    {"HistoryRailHost", "Border"},
    {"HistoryRailBtn", "Path"},
    {"BtRailHost", "Border"},
    {"BtRailBtn", "Path"},
    {"BtRailBubbles", "Path"},
    {"ResearchRailHost", "Border"},
    {"ResearchRailBtn", "Path"},
    {"PortRailHost", "Border"},
    {"PortRailBtn", "Path"},
    {"DiscoveryRailHost", "Border"},
    {"DiscoveryRailBtn", "Path"},
    {"ResearchDrawer", "Border"},
    {"ResearchTitle", "TextBlock"},
    {"ResearchBack", "StackPanel"},
    {"ResearchToolTitle", "TextBlock"},
    {"ResearchToolInfo", "Border"},
    {"ResearchCardsView", "StackPanel"},
    {"ResearchNoStrategy", "StackPanel"},
    {"ResearchNoStrategyLinkHost", "Border"},
    {"ResearchCardsHost", "StackPanel"},
    {"OptSetup", "StackPanel"},
    {"OptGridSlot", "Border"},
    {"OptGridHost", "StackPanel"},
    {"WfSetup", "StackPanel"},
    {"WfGridSlot", "Border"},
    {"OptTargetCombo", "ComboBox"},
    {"CompareSetup", "StackPanel"},
    {"AddCompareBtn", "Border"},
    {"CompareCardsHost", "StackPanel"},
    {"SearchSetup", "StackPanel"},
    {"SearchSlotHost", "WrapPanel"},
    {"ResearchFooter", "Border"},
    {"OptBarRunBtn", "Button"},
    {"WfRunBtn", "Button"},
    {"SearchBtn", "Button"},
    {"HistoryDrawer", "Border"},
    {"HistorySearchHost", "Border"},
    {"HistorySearchBtn", "Path"},
    {"HistorySortHost", "Border"},
    {"HistorySortBtn", "Path"},
    {"HistoryInfo", "Border"},
    {"HistoryView", "StackPanel"},
    {"HistoryFilter", "TextBox"},
    {"HistoryHeader", "TextBlock"},
    {"HistoryHost", "StackPanel"},
    {"DiscoveryDrawer", "Border"},
    {"DiscoveryServiceToggle", "ToggleSwitch"},
    {"DiscoveryStatusDot", "Ellipse"},
    {"DiscoveryServiceStatus", "TextBlock"},
    {"DiscoveryReauth", "TextBlock"},
    {"DiscoveryAccessCard", "Border"},
    {"DiscoveryEmail", "TextBox"},
    {"DiscoveryPassword", "TextBox"},
    {"DiscoveryCredHint", "TextBlock"},
    {"DiscoveryWorkerToggle", "ToggleSwitch"},
    {"DiscoveryWorkerStatus", "TextBlock"},
    {"DiscoveryTargetLabel", "TextBlock"},
    {"DiscoveryDepthChipsHost", "StackPanel"},
    {"DiscoveryThoroughChipsHost", "StackPanel"},
    {"DiscoveryTimeLimit", "TavlinStepper"},
    {"DiscoveryTrainPct", "TavlinStepper"},
    {"DiscoveryTopN", "TavlinStepper"},
    {"DiscoverySlMin", "TavlinStepper"},
    {"DiscoverySlMax", "TavlinStepper"},
    {"DiscoveryTpMin", "TavlinStepper"},
    {"DiscoveryTpMax", "TavlinStepper"},
    {"DiscoveryRrReadout", "TextBlock"},
    {"DiscoveryScanAllToggle", "ToggleSwitch"},
    {"DiscoveryBhChipsHost", "StackPanel"},
    {"DiscoveryRunBtn", "Button"},
    {"DiscoveryCancelBtn", "Button"},
    {"DiscoveryProgress", "ProgressBar"},
    {"DiscoveryStatusText", "TextBlock"},
    {"BtDrawer", "Border"},
    {"EntryHost", "StackPanel"},
    {"ExitHost", "StackPanel"},
    {"BuilderHost", "Border"},
    {"BuilderTitle", "TextBlock"},
    {"CbIndicator", "ComboBox"},
    {"PeriodRow", "Grid"},
    {"NudPeriod", "TavlinStepper"},
    {"ExtraP1Row", "Grid"},
    {"ExtraP1Label", "TextBlock"},
    {"NudP2", "TavlinStepper"},
    {"ExtraP2Row", "Grid"},
    {"ExtraP2Label", "TextBlock"},
    {"NudP3", "TavlinStepper"},
    {"ComponentRow", "Grid"},
    {"CbComponent", "ComboBox"},
    {"CbOperator", "ComboBox"},
    {"TargetTypeRow", "Grid"},
    {"CbTargetType", "ComboBox"},
    {"TargetValueRow", "Grid"},
    {"TargetValueLabel", "TextBlock"},
    {"NudTargetValue", "TavlinStepper"},
    {"TargetIndRow", "StackPanel"},
    {"CbTargetIndicator", "ComboBox"},
    {"TargetIndPeriodRow", "Grid"},
    {"NudTargetPeriod", "TavlinStepper"},
    {"CbTargetComponent", "ComboBox"},
    {"NudLookback", "TavlinStepper"},
    {"CbLookbackMode", "ComboBox"},
    {"CbCondTimeframe", "ComboBox"},
    {"BuilderAddBtn", "Button"},
    {"BuilderCancelBtn", "Button"},
    {"SlToggle", "ToggleSwitch"},
    {"InSl", "TavlinStepper"},
    {"TpToggle", "ToggleSwitch"},
    {"InTp", "TavlinStepper"},
    {"InCap", "TavlinStepper"},
    {"InPosSize", "TavlinStepper"},
    {"CbDirection", "ComboBox"},
    {"CbOrderType", "ComboBox"},
    {"InEntryOffset", "TavlinStepper"},
    {"InLimitOffset", "TavlinStepper"},
    {"InEntryTimeout", "TavlinStepper"},
    {"InTakerFee", "TavlinStepper"},
    {"InMakerFee", "TavlinStepper"},
    {"InSlippage", "TavlinStepper"},
    {"FundToggle", "ToggleSwitch"},
    {"InFunding", "TavlinStepper"},
    {"InFundingHours", "TavlinStepper"},
    {"StrategyUnsavedLabel", "TextBlock"},
    {"RunBtn", "Button"},
    {"SaveBtn", "Button"},
    {"SaveMenuBtn", "Button"},
    {"ClearStrategyBtn", "Button"},
    {"PortfolioDrawer", "Border"},
    {"PortfolioCapital", "TavlinStepper"},
    {"FreeCashLabel", "TextBlock"},
    {"AddStrategyBtn", "Border"},
    {"PortfolioRowsHost", "StackPanel"},
    {"PortfolioStatusRow", "StackPanel"},
    {"PortfolioSavedIcon", "Viewbox"},
    {"PortfolioStatus", "TextBlock"},
    {"RunPortfolioBtn", "Button"},
    {"RunPortfolioPlayIcon", "Viewbox"},
    {"SavePortfolioBtn", "Button"},
    {"SavePortfolioMenuBtn", "Button"},
    {"ClearPortfolioBtn", "Button"},
    {"DataSourceLogo", "Border"},
    {"DataSourceText", "TextBlock"},
    {"ConnectionStatus", "StackPanel"},
    {"StatusText", "TextBlock"},
    {"StatusDot", "Ellipse"},
};

// Holds what both tests share: default theme settings and an in-memory store, so building a window
// touches no real settings.
class MainWindowLookupTest : public ::testing::Test {
protected:
    void SetUp() override { ThemeManager::ResetToDefaults(); }
    // Destroyed after the test body's windows, which were built with a reference to it.
    InMemoryLocalStorage settings;
};

TEST_F(MainWindowLookupTest, EveryNamedControlIsFoundOnceWithItsTypeRightAfterConstruction) {
    auto windowOwner = OwnedWindow(settings);
    MainWindow& window = *windowOwner;
    // Collects the table's names for two purposes: to catch a name listed twice in the table, and
    // to compare them with the window's own list at the end.
    std::set<std::string> seen;
    for (const NamedControl& c : kNamedControls) {
        // Adds the control's name to each failure in this pass, since the checks below would
        // otherwise report only a count or a false condition.
        SCOPED_TRACE(c.Name);
        // insert reports false in second when the name is already in the set.
        EXPECT_TRUE(seen.insert(c.Name).second) << "listed twice";
        // The search goes through all levels below the window and asks for plain QObject, so an
        // object of an unexpected type is still found and can be reported by the type check.
        const auto found = window.findChildren<QObject*>(QString::fromLatin1(c.Name));
        // Exactly one match is needed: none means the control was not built or not named, and two
        // would leave it open which of them a lookup returns. The assertion stops the test,
        // because front() on an empty list is invalid.
        ASSERT_EQ(found.size(), 1);
        // inherits compares the class names in Qt's meta-object chain, so a subclass of the listed
        // type passes too. For "Border" the name asked for is "tavlin::Border". On failure the
        // actual type is printed.
        EXPECT_TRUE(found.front()->inherits(("tavlin::" + std::string(c.Type)).c_str()))
            << "is a " << ControlTypeName(*found.front()).toStdString();
    }
    // The window's fields hold the same controls.
#define TAVLIN_EXPECT_FIELD(Type, Name) \
    EXPECT_EQ(static_cast<QObject*>(window.Name), window.findChild<QObject*>(QStringLiteral(#Name))) << #Name;
    // Goes through the window's list and not the table, so the bottom panel's controls are covered
    // as well. Both sides are compared as QObject pointers, which means the field must refer to
    // the very object in the tree and not merely to one of the same type.
    TAVLIN_MAIN_WINDOW_CONTROLS(TAVLIN_EXPECT_FIELD)
#undef TAVLIN_EXPECT_FIELD

    // This table and the bottom panel's together are the whole list: 343 names, each once.
    std::set<std::string> listed;
    // Counts list entries, repeats included, while the set keeps distinct names. If one name stood
    // twice and another were missing, this would still reach 343 but the set would hold 342.
    int entries = 0;
#define TAVLIN_COUNT_ENTRY(Type, Name) \
    listed.insert(#Name);              \
    ++entries;
    // Here the macro uses only the name as text, so this pass counts the list without touching any
    // window field.
    TAVLIN_MAIN_WINDOW_CONTROLS(TAVLIN_COUNT_ENTRY)
#undef TAVLIN_COUNT_ENTRY
    EXPECT_EQ(entries, 343);
    // Together with the entry count this rules out duplicates. The number has to be changed
    // whenever a named control is added to the window or removed from it, including those of the
    // bottom panel.
    EXPECT_EQ(listed.size(), 343U);
    // The totals alone would not notice one name replaced by another, so each name in the table
    // must also occur in the list. Names that occur only in the list are not reported here,
    // because the bottom panel's are kept elsewhere.
    for (const std::string& name : seen) EXPECT_EQ(listed.count(name), 1U) << name;
}

// Works on complete windows, so it shows that the window's own lookup passes on the error for a
// control of the wrong type and does not leave its field null in silence.
TEST_F(MainWindowLookupTest, AControlOfAnotherTypeUnderAKnownNameFailsTheLookupNamingTheControlAndBothTypes) {
    struct Case {
        // Has to be a name the window really contains, because the object found under it is
        // renamed directly.
        const char* Name;
        // The complete text, compared character by character. Both types appear without a
        // namespace, and the article before the expected type is a fixed "a", whatever letter
        // follows.
        const char* Message;
    };
    // The four rows expect four different types, so the message is shown to take the expected type
    // from the control's entry and the actual one from the object found.
    const Case cases[] = {
        {"DiscoveryPassword", "The control 'DiscoveryPassword' is a QLabel, but a TextBox was expected."},
        {"StatusDot", "The control 'StatusDot' is a QLabel, but a Ellipse was expected."},
        {"PortfolioSavedIcon", "The control 'PortfolioSavedIcon' is a QLabel, but a Viewbox was expected."},
        {"SearchSlotHost", "The control 'SearchSlotHost' is a QLabel, but a WrapPanel was expected."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each row needs a window of its own: after the swap one control has lost its name, and a
        // second lookup in the same window would stop at the earlier impostor instead of the one
        // under test.
        auto windowOwner = OwnedWindow(settings);
        MainWindow& window = *windowOwner;
        // The real control gives up its name to an impostor of another type, then the lookup runs again.
        window.findChild<QObject*>(QString::fromLatin1(c.Name))->setObjectName(QString());
        // The label is now the only object with this name. Had the real control kept it, the
        // lookup could have found that one first and succeeded. Setting the parent puts the label
        // into the tree that is searched and hands it to the window, which deletes it with its
        // other children.
        Element<QLabel>(c.Name)->setParent(&window);
        // The lookup already succeeded once, when the window was built, so the error can only come
        // from the swap. MessageOf hands back the text of the InvalidOperationError thrown by this
        // second run.
        EXPECT_EQ(MessageOf<InvalidOperationError>([&] { window.InitializeComponent(false); }), c.Message);
    }
}

}  // namespace
}  // namespace tavlin::testing
