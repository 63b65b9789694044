/*
 * Drives a real MainWindow with synthetic mouse, key and enter/leave events and checks its
 * right-hand drawers, rail buttons, steppers, password box, status bar and scaling through widget
 * state and geometry. A test builds its window on the fixture's in-memory settings, opens a drawer
 * by a rail press or SetDrawerState, runs the event loop so that layout catches up, and then
 * measures. Positions are compared in window coordinates for a 1200 by 760 window with a 48 pixel
 * rail at its right edge. Theme and interface scale are process-wide, so the fixture puts them
 * back between tests; the settings store belongs to one test and carries state from one of its
 * windows to the next.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QSplitter>
#include <QStyle>
#include <QTest>

#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/app/ApplicationStyles.h"
#include "desktop/elements/LayoutBuilder.h"
#include "desktop/elements/PasswordBox.h"
#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/ThemeManager.h"
#include "golden/GoldenImage.h"
#include "tavlin_testing/InMemoryLocalStorage.h"
#include "tests/desktop/Views/WindowHarness.h"

namespace tavlin::testing {
namespace {

// Maps the widget's own origin into window coordinates. QWidget::mapTo needs the window to be an
// ancestor of the widget. Adding the widget's width to the x of the result gives its right edge,
// the figure most layout checks compare.
QPoint TopLeftIn(const QWidget& window, const QWidget& w) { return w.mapTo(&window, QPoint(0, 0)); }

// GoogleTest makes a new fixture for each test, so no stored setting passes from one test to
// another. Windows are locals of the test bodies and therefore die before TearDown and before the
// settings they were built on.
class MainWindowDrawersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ThemeManager::ResetToDefaults();
        ApplicationStyles::Install(*qApp);
    }
    void TearDown() override {
        // One test leaves the factor at 1.5. Without this reset, later pixel expectations such as
        // the 330 wide drawer would be measured at the wrong scale. TearDown also runs after a
        // failed ASSERT, so the reset does not depend on the test finishing.
        InterfaceScale::SetFactor(1.0);
        ThemeManager::ResetToDefaults();
    }

    // Sizes the window before showing it, so the first visible layout is already at 1200 by 760,
    // then runs the pending events so that callers can read geometry straight away. Tests that
    // only read properties call OwnedWindow directly and never show the window.
    std::unique_ptr<MainWindow> ShownWindow() {
        auto window = OwnedWindow(settings);
        window->resize(1200, 760);
        window->show();
        QApplication::processEvents();
        return window;
    }

    // Shared by the windows a test creates one after another, which is how a width saved by the
    // first can reach the second.
    InMemoryLocalStorage settings;
};

// Holds pointers to members rather than widgets, so the table can be a constant that exists before
// any window does. A test applies them to its own window with the ->* operator.
struct RailCase {
    const char* name;
    Border* MainWindow::*host;
    Border* MainWindow::*drawer;
};

const RailCase kRail[] = {
    {"history", &MainWindow::HistoryRailHost, &MainWindow::HistoryDrawer},
    {"backtest", &MainWindow::BtRailHost, &MainWindow::BtDrawer},
    {"research", &MainWindow::ResearchRailHost, &MainWindow::ResearchDrawer},
    {"portfolio", &MainWindow::PortRailHost, &MainWindow::PortfolioDrawer},
    {"discovery", &MainWindow::DiscoveryRailHost, &MainWindow::DiscoveryDrawer},
};

// ShownCount sees only the drawers listed here; one that is left out could stay open beside
// another without a test noticing.
std::vector<QWidget*> Drawers(MainWindow& w) {
    return {w.ResearchDrawer, w.HistoryDrawer, w.DiscoveryDrawer, w.BtDrawer, w.PortfolioDrawer};
}

// QWidget::isVisible also requires every ancestor to be visible, so the count means something only
// for a window that has been shown; otherwise it is 0 whatever drawer is selected.
int ShownCount(MainWindow& w) {
    int shown = 0;
    for (QWidget* drawer : Drawers(w)) {
        shown += drawer->isVisible() ? 1 : 0;
    }
    return shown;
}

// Lets the layout requests that a change posts, and those they post in turn, run.
void Settle() {
    for (int i = 0; i < 4; ++i) {
        QApplication::processEvents();
    }
}

// Presses the rail button in a corner of its 38 by 38 box, away from the icon's strokes.
void PressRail(Border* host) { QTest::mouseClick(host, Qt::LeftButton, {}, QPoint(2, 2)); }

TEST_F(MainWindowDrawersTest, AtConstructionNoDrawerIsShownAndTheColumnIsZeroWide) {
    auto window = ShownWindow();
    EXPECT_EQ(ShownCount(*window), 0);
    EXPECT_FALSE(window->DrawerSplitter->isVisible());
    EXPECT_EQ(window->CurrentDrawer(), MainWindow::NoDrawer);
    // The centre reaches the right rail.
    EXPECT_EQ(TopLeftIn(*window, *window->CenterGrid).x() + window->CenterGrid->width(), 1200 - 48);
    // Start states inside the drawers.
    EXPECT_TRUE(window->ResearchCardsView->isVisibleTo(window->ResearchDrawer));
    // isVisibleTo tells whether the widget would show if the given ancestor were shown. The
    // drawers are closed here, so plain isVisible would be false for everything inside them and
    // prove nothing.
    EXPECT_FALSE(window->ResearchFooter->isVisibleTo(window->ResearchDrawer));
    EXPECT_FALSE(window->BuilderHost->isVisibleTo(window->BtDrawer));
    EXPECT_EQ(window->CbDirection->currentText(), "Long");
    EXPECT_EQ(window->CbOrderType->currentText(), "Market");
    EXPECT_EQ(window->CbOrderType->count(), 4);
    EXPECT_EQ(window->StatusText->text(), "Checking…");
    EXPECT_EQ(window->FreeCashLabel->text(), "Free cash: 100%");
    EXPECT_EQ(window->DiscoveryServiceStatus->text(), "Service offline");
    EXPECT_FALSE(window->DiscoveryReauth->isVisibleTo(window->DiscoveryDrawer));
    // The chart opened on the default market, whose data comes from Kraken.
    EXPECT_TRUE(window->DataSourceLogo->isVisibleTo(window.get()));
}

// All cases run on one window, so each must end with its drawer closed: the next one relies on
// starting from an empty column.
TEST_F(MainWindowDrawersTest, EachRailButtonOpensItsDrawerAndClosesItAgain) {
    auto window = ShownWindow();
    for (const RailCase& c : kRail) {
        SCOPED_TRACE(c.name);
        // std::unique_ptr has no ->* operator, so the member pointer is applied to the raw
        // pointer.
        PressRail(window.get()->*c.host);
        QApplication::processEvents();
        QWidget* drawer = window.get()->*c.drawer;
        EXPECT_TRUE(drawer->isVisible());
        EXPECT_EQ(ShownCount(*window), 1);
        EXPECT_TRUE(window->DrawerSplitter->isVisible());
        // The store holds no saved width in this test, so the drawer opens at the default of 330.
        EXPECT_EQ(drawer->width(), 330);
        // Drawer column, splitter and centre fill the space between library and rail.
        EXPECT_EQ(TopLeftIn(*window, *drawer).x() + 330, 1200 - 48);

        // The second press on the same button acts as a toggle; the centre must then take back the
        // whole column, splitter included.
        PressRail(window.get()->*c.host);
        QApplication::processEvents();
        EXPECT_EQ(ShownCount(*window), 0);
        EXPECT_FALSE(window->DrawerSplitter->isVisible());
        EXPECT_EQ(TopLeftIn(*window, *window->CenterGrid).x() + window->CenterGrid->width(), 1200 - 48);
    }
}

TEST_F(MainWindowDrawersTest, OpeningASecondDrawerClosesTheFirstWithoutMovingIt) {
    auto window = ShownWindow();
    PressRail(window->BtRailHost);
    QApplication::processEvents();
    // Taken while the first drawer is open, as the reference for both later comparisons. A QRect
    // compares position and size together, so a shift or a resize would both show.
    const QRect first(TopLeftIn(*window, *window->BtDrawer), window->BtDrawer->size());

    PressRail(window->HistoryRailHost);
    QApplication::processEvents();
    EXPECT_FALSE(window->BtDrawer->isVisible());
    EXPECT_TRUE(window->HistoryDrawer->isVisible());
    EXPECT_EQ(ShownCount(*window), 1);
    EXPECT_EQ(QRect(TopLeftIn(*window, *window->HistoryDrawer), window->HistoryDrawer->size()), first);
    // The hidden drawer is measured as well: being switched away from must not squeeze or move it,
    // even though it is no longer seen.
    EXPECT_EQ(QRect(TopLeftIn(*window, *window->BtDrawer), window->BtDrawer->size()), first);
    EXPECT_EQ(window->CurrentDrawer(), MainWindow::History);
}

TEST_F(MainWindowDrawersTest, ADraggedDrawerWidthIsRememberedAcrossClosing) {
    auto window = ShownWindow();
    window->SetDrawerState(MainWindow::PortfolioTools);
    QApplication::processEvents();
    // The drawer sits in a container that is itself a pane of the splitter, hence two steps up.
    // The cast gives null if that nesting changes, and the ASSERT then stops the test before the
    // pointer is used.
    auto* region = qobject_cast<QSplitter*>(window->PortfolioDrawer->parentWidget()->parentWidget());
    ASSERT_NE(region, nullptr);
    QList<int> sizes = region->sizes();
    // Imitates a drag of the handle: what the centre pane loses, the drawer pane gains. Keeping
    // the total unchanged means the splitter has no difference to spread over its panes, so the
    // drawer becomes exactly 330 + 70 = 400 wide.
    sizes[1] -= 70;
    sizes[2] += 70;
    region->setSizes(sizes);
    QApplication::processEvents();
    window->SetDrawerState(MainWindow::NoDrawer);
    EXPECT_EQ(window->RememberedDrawerWidth(), 400);
    // A different drawer is opened on purpose: the remembered width belongs to the column, not to
    // the drawer that was dragged.
    window->SetDrawerState(MainWindow::ResearchTools);
    QApplication::processEvents();
    EXPECT_EQ(window->ResearchDrawer->width(), 400);
}

// The inner scope destroys the first window before the second is built, so the width can only
// travel through the settings store.
TEST_F(MainWindowDrawersTest, ADraggedDrawerWidthIsStoredOnceItRestsAndOpensTheNextWindow) {
    {
        auto window = ShownWindow();
        window->SetDrawerState(MainWindow::PortfolioTools);
        QApplication::processEvents();
        auto* region = qobject_cast<QSplitter*>(window->PortfolioDrawer->parentWidget()->parentWidget());
        ASSERT_NE(region, nullptr);
        QList<int> sizes = region->sizes();
        sizes[1] -= 90;
        sizes[2] += 90;
        region->setSizes(sizes);
        QApplication::processEvents();
        window->SetDrawerState(MainWindow::NoDrawer);
        // The save comes 600 ms later; a loaded machine may run the timer late.
        const auto written = [&] {
            // The key is matched by its prefix, so the test does not depend on what follows the
            // double colon.
            for (const std::string& key : settings.Writes()) {
                if (key.starts_with("right_drawer_width::")) return true;
            }
            return false;
        };
        // Polls until the key appears, with a limit of 10 seconds. QTest::qWait runs the event
        // loop, without which the save timer could not fire, and the window has to stay alive
        // meanwhile. On a timeout the loop simply ends and the comparison with "420" below fails
        // instead of the test hanging.
        QElapsedTimer clock;
        clock.start();
        while (!written() && clock.elapsed() < 10000) QTest::qWait(20);
    }
    std::string stored;
    for (const std::string& key : settings.Writes()) {
        if (key.starts_with("right_drawer_width::")) stored = settings.Get(key, "");
    }
    EXPECT_EQ(stored, "420");

    auto next = ShownWindow();
    // Read before any drawer is opened, so the new window must have picked up 330 + 90 = 420 from
    // the store by itself.
    EXPECT_EQ(next->RememberedDrawerWidth(), 420);
    next->SetDrawerState(MainWindow::ResearchTools);
    QApplication::processEvents();
    EXPECT_EQ(next->ResearchDrawer->width(), 420);
}

TEST_F(MainWindowDrawersTest, SteppersCarryTheirLimitsAndIncrements) {
    auto windowOwner = OwnedWindow(settings);
    MainWindow& window = *windowOwner;
    // Expected numbers are kept as text and parsed into Decimal, so steps such as 0.1 or 0.01 are
    // compared exactly, without the rounding a double would bring.
    struct Case {
        TavlinStepper* stepper;
        const char *value, *minimum, *maximum, *increment, *unit;
    };
    const Case cases[] = {
        {window.DiscoveryTimeLimit, "0", "0", "1440", "5", ""},
        {window.DiscoveryTrainPct, "70", "30", "90", "5", "%"},
        {window.DiscoveryTopN, "10", "1", "50", "1", ""},
        {window.DiscoverySlMin, "2", "0.5", "100", "0.5", "%"},
        {window.DiscoverySlMax, "20", "0.5", "100", "0.5", "%"},
        {window.DiscoveryTpMin, "3", "0.5", "200", "0.5", "%"},
        {window.DiscoveryTpMax, "40", "0.5", "200", "0.5", "%"},
        {window.NudPeriod, "20", "1", "400", "1", ""},
        {window.NudP2, "26", "1", "400", "1", ""},
        {window.NudP3, "9", "1", "400", "1", ""},
        {window.NudTargetValue, "0", "-100000", "1000000", "1", ""},
        {window.NudTargetPeriod, "20", "1", "400", "1", ""},
        {window.NudLookback, "0", "0", "200", "1", "bars"},
        {window.InSl, "0", "0", "90", "0.5", "%"},
        {window.InTp, "0", "0", "500", "0.5", "%"},
        {window.InCap, "10000", "100", "100000000", "1000", ""},
        {window.InPosSize, "100", "1", "100", "5", "%"},
        {window.InEntryOffset, "0", "0", "100", "0.1", "%"},
        {window.InLimitOffset, "1", "0", "100", "0.1", "%"},
        {window.InEntryTimeout, "10", "1", "500", "1", "bars"},
        {window.InTakerFee, "0.1", "0", "10", "0.01", "%"},
        {window.InMakerFee, "0.1", "0", "10", "0.01", "%"},
        {window.InSlippage, "5", "0", "1000", "1", "bps"},
        {window.InFunding, "0", "0", "10", "0.01", "%"},
        {window.InFundingHours, "8", "1", "72", "1", "hrs"},
        {window.PortfolioCapital, "10000", "100", "100000000", "1000", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stepper->objectName().toStdString());
        EXPECT_EQ(c.stepper->Value(), Decimal::Parse(std::string_view(c.value)));
        // The limits and the increment dereference the parse result, so these strings must be
        // valid decimals. The current value above is compared with the parse result itself.
        EXPECT_EQ(c.stepper->Minimum(), *Decimal::Parse(std::string_view(c.minimum)));
        EXPECT_EQ(c.stepper->Maximum(), *Decimal::Parse(std::string_view(c.maximum)));
        EXPECT_EQ(c.stepper->Increment(), *Decimal::Parse(std::string_view(c.increment)));
        EXPECT_EQ(c.stepper->Unit(), QString::fromUtf8(c.unit));
    }
}

// Types into the real text box of each stepper and commits with Return, so parsing, bounding and
// the change signal are tested together.
TEST_F(MainWindowDrawersTest, TypedStepperEntriesAreBoundedAndTextThatIsNoNumberIsRefused) {
    auto window = ShownWindow();
    window->SetDrawerState(MainWindow::BacktestDrawer);
    // The stop-loss takes typed values while its switch is on.
    window->SlToggle->setChecked(true);
    QApplication::processEvents();
    struct Case {
        TavlinStepper* stepper;
        const char* typed;
        const char* value;
        bool announced;
    };
    // The rows run in order on one window and build on each other. The first leaves the target at
    // its minimum of -100000; the second types -100001, is held at that same minimum, and still
    // expects an announcement. A stop-loss of 95 is cut to its maximum of 90. "abc" and a lone
    // minus sign are no numbers, so the old value stays and nothing is announced.
    const Case cases[] = {
        {window->NudTargetValue, "-100000", "-100000", true},
        {window->NudTargetValue, "-100001", "-100000", true},
        {window->InSl, "95", "90", true},
        {window->InTakerFee, "abc", "0.1", false},
        {window->NudLookback, "-", "0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        int announcements = 0;
        // The lambda refers to a counter that lives for one row only. The connection is therefore
        // kept and cut at the end of the row; otherwise a later change of the same stepper would
        // write to a variable that no longer exists.
        const auto connection =
            QObject::connect(c.stepper, &TavlinStepper::ValueChanged, [&announcements] { ++announcements; });
        QLineEdit* box = c.stepper->TextBox();
        box->setFocus();
        // Selecting the old text makes the typed characters replace it instead of being inserted
        // into it.
        box->selectAll();
        QTest::keyClicks(box, c.typed);
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(c.stepper->Value(), Decimal::Parse(std::string_view(c.value)));
        // Only none or at least one is told apart; the number of signals a single entry causes is
        // left open.
        EXPECT_EQ(announcements > 0, c.announced);
        QObject::disconnect(connection);
    }
    // The capital steps by 1000 from its start.
    QTest::mouseClick(window->InCap->UpButton(), Qt::LeftButton);
    EXPECT_EQ(window->InCap->Value(), Decimal::Parse(std::string_view("11000")));
}

TEST_F(MainWindowDrawersTest, ThePasswordBoxMasksWithBlackCirclesAndNeverLetsItsTextOut) {
    auto window = ShownWindow();
    window->SetDrawerState(MainWindow::Discovery);
    QApplication::processEvents();
    TextBox* box = window->DiscoveryPassword;
    // The member is typed as a plain TextBox, so the cast checks which class was really created.
    ASSERT_NE(qobject_cast<PasswordBox*>(box), nullptr);
    EXPECT_EQ(box->placeholderText(), "Password (first time only)");
    box->setFocus();
    QTest::keyClicks(box, "hunter2");
    EXPECT_EQ(box->text(), "hunter2");
    // Every character, the last typed one included, shows as a black circle.
    EXPECT_EQ(box->displayText(), QString(7, QChar(0x25CF)));
    EXPECT_EQ(box->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, box), 0x25CF);

    // A known marker goes into the clipboard first, so an untouched clipboard can be told from one
    // that was overwritten or emptied.
    QApplication::clipboard()->setText("before");
    box->selectAll();
    QTest::keySequence(box, QKeySequence::Copy);
    QTest::keySequence(box, QKeySequence::Cut);
    // Calls the slot directly as well, since blocking the key shortcuts alone would leave this way
    // open.
    box->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
    // Cut must do nothing at all: besides leaving the clipboard alone, it must not delete the
    // selected text.
    EXPECT_EQ(box->text(), "hunter2");
    EXPECT_EQ(box->contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_FALSE(box->dragEnabled());
    // Input methods see the circles only, and are told the text is secret.
    for (const Qt::InputMethodQuery query :
         {Qt::ImSurroundingText, Qt::ImCurrentSelection, Qt::ImTextBeforeCursor, Qt::ImTextAfterCursor}) {
        // Looks for the first six letters rather than the whole word, so an answer holding only
        // part of the text, such as a stretch before the cursor, is caught too.
        EXPECT_FALSE(box->inputMethodQuery(query).toString().contains("hunter")) << query;
    }
    EXPECT_TRUE(box->inputMethodHints().testFlag(Qt::ImhSensitiveData));
    // The e-mail box beside it is a plain text box.
    EXPECT_EQ(qobject_cast<PasswordBox*>(window->DiscoveryEmail), nullptr);
    EXPECT_EQ(window->DiscoveryEmail->echoMode(), QLineEdit::Normal);
}

TEST_F(MainWindowDrawersTest, TheRailLightsTheOpenDrawersButtonAndTheOneUnderThePointer) {
    auto window = ShownWindow();
    // Wired: every rail icon in the primary text colour, the bubbles following the flask.
    for (Path* path : {window->HistoryRailBtn, window->BtRailBtn, window->ResearchRailBtn, window->PortRailBtn,
                       window->DiscoveryRailBtn, window->BtRailBubbles}) {
        // Compares the name of the theme colour rather than the colour itself, so the check holds
        // whatever value a theme gives it.
        EXPECT_EQ(path->StrokeKey(), "TextPrimary") << path->objectName().toStdString();
    }
    EXPECT_FALSE(window->BtRailBtn->GeometryData().isEmpty());
    EXPECT_FALSE(window->BtRailBubbles->GeometryData().isEmpty());

    PressRail(window->BtRailHost);
    QApplication::processEvents();
    EXPECT_EQ(window->BtRailBtn->StrokeKey(), "Brand");
    // This button is drawn with two paths, and both have to change together or the icon would be
    // two-coloured.
    EXPECT_EQ(window->BtRailBubbles->StrokeKey(), "Brand");

    // The event is sent straight to the host, so the result does not depend on where the real
    // pointer is. sendEvent delivers it before returning, which is why no event loop run follows.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(window->PortRailHost, &enter);
    EXPECT_EQ(window->PortRailBtn->StrokeKey(), "Brand");
    // Hovering over one button must not take the highlight from the button of the open drawer; two
    // can be lit at once.
    EXPECT_EQ(window->BtRailBtn->StrokeKey(), "Brand");
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(window->PortRailHost, &leave);
    EXPECT_EQ(window->PortRailBtn->StrokeKey(), "TextPrimary");

    PressRail(window->BtRailHost);
    QApplication::processEvents();
    EXPECT_EQ(window->BtRailBtn->StrokeKey(), "TextPrimary");
    EXPECT_EQ(window->BtRailBubbles->StrokeKey(), "TextPrimary");
}

// The window is never shown: minimum sizes can be read without a layout pass.
TEST_F(MainWindowDrawersTest, FixedSizesFollowAChangeOfTheInterfaceScale) {
    auto windowOwner = OwnedWindow(settings);
    MainWindow& window = *windowOwner;
    struct Case {
        QWidget* control;
        QSize at100;
        QSize at150;
    };
    // The second size is the first times 1.5, for example 42 by 30 becoming 63 by 45. The 13 pixel
    // icon would come to 19.5 and is expected as 20, so halves round up here.
    const Case cases[] = {
        {window.RunBtn, {42, 30}, {63, 45}},
        {window.DiscoveryRunBtn, {42, 30}, {63, 45}},
        {window.OptBarRunBtn, {42, 30}, {63, 45}},
        {window.StatusDot, {8, 8}, {12, 12}},
        {window.DiscoveryStatusDot, {8, 8}, {12, 12}},
        {window.RunPortfolioPlayIcon, {13, 13}, {20, 20}},
        {window.PortfolioSavedIcon, {12, 12}, {18, 18}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.control->minimumSize(), c.at100) << c.control->objectName().toStdString();
    }
    EXPECT_EQ(window.DiscoveryTimeLimit->minimumWidth(), 90);
    EXPECT_EQ(window.InCap->minimumWidth(), 118);
    EXPECT_EQ(window.OptTargetCombo->minimumWidth(), 130);
    EXPECT_EQ(window.DiscoveryProgress->minimumHeight(), 4);
    // The same window is measured before and after, so the controls must follow the new factor in
    // place rather than pick it up only when they are built.
    InterfaceScale::SetFactor(1.5);
    for (const Case& c : cases) {
        EXPECT_EQ(c.control->minimumSize(), c.at150) << c.control->objectName().toStdString();
    }
    EXPECT_EQ(window.DiscoveryTimeLimit->minimumWidth(), 135);
    EXPECT_EQ(window.InCap->minimumWidth(), 177);
    EXPECT_EQ(window.OptTargetCombo->minimumWidth(), 195);
    EXPECT_EQ(window.DiscoveryProgress->minimumHeight(), 6);
    EXPECT_EQ(window.CbIndicator->font().pixelSize(), 18);
}

// There is a single grid widget, and a widget has one parent, so putting it into one slot has to
// empty the other. Its rows must travel with it.
TEST_F(MainWindowDrawersTest, TheParameterGridMovesBetweenTheSweepAndWalkForwardSlotsKeepingItsRows) {
    auto window = ShownWindow();
    StackPanel* grid = window->OptGridHost;
    EXPECT_EQ(window->OptGridSlot->Child(), grid);
    EXPECT_EQ(window->WfGridSlot->Child(), nullptr);
    // A plain widget stands for a parameter row; its parent is checked after the move to show that
    // the grid was moved and not rebuilt.
    QWidget* row = grid->Add(new QWidget);

    window->WfGridSlot->SetChild(grid);
    window->SetDrawerState(MainWindow::ResearchTools);
    // The grid counts as visible only if everything around its new slot is visible too, so both
    // the drawer and this setup panel are opened first.
    window->WfSetup->show();
    QApplication::processEvents();
    EXPECT_EQ(window->WfGridSlot->Child(), grid);
    EXPECT_EQ(window->OptGridSlot->Child(), nullptr);
    EXPECT_EQ(row->parentWidget(), grid);
    EXPECT_TRUE(grid->isVisible());

    window->OptGridSlot->SetChild(grid);
    EXPECT_EQ(window->OptGridSlot->Child(), grid);
    EXPECT_EQ(window->WfGridSlot->Child(), nullptr);
    // The one grid is still the one the lookup finds.
    window->InitializeComponent(false);
    EXPECT_EQ(window->OptGridHost, grid);
}

TEST_F(MainWindowDrawersTest, TheStatusBarKeepsItsContentAtTheRightEndAndAHiddenLogoTakesNoSpace) {
    auto window = ShownWindow();
    // A fixed text keeps the label's width constant, so any later shift of its left edge comes
    // from the logo and not from the name.
    window->DataSourceText->setText("Binance");
    Settle();
    const int textLeft = TopLeftIn(*window, *window->DataSourceText).x();

    // Right end: the connection strip ends at the padding of 10.
    EXPECT_EQ(TopLeftIn(*window, *window->ConnectionStatus).x() + window->ConnectionStatus->width(), 1200 - 10);
    EXPECT_LT(TopLeftIn(*window, *window->DataSourceText).x() + window->DataSourceText->width(),
              TopLeftIn(*window, *window->ConnectionStatus).x());

    auto* badge = new QWidget;
    badge->setFixedSize(13, 13);
    window->DataSourceLogo->SetChild(badge);
    window->DataSourceLogo->show();
    Settle();
    // The content is anchored at the right end, so the name stays and the label before it moves.
    EXPECT_EQ(TopLeftIn(*window, *window->DataSourceText).x(), textLeft);
    // Going left from the name come one spacing of 5 and then the 13 pixel logo, so the logo
    // starts 18 pixels before the name.
    EXPECT_EQ(TopLeftIn(*window, *window->DataSourceLogo).x(), textLeft - 5 - 13);
    window->DataSourceLogo->hide();
    Settle();
    EXPECT_EQ(TopLeftIn(*window, *window->DataSourceText).x(), textLeft);
    // Hidden, the logo leaves no gap: "Market Data:" sits one spacing before the name.
    TextBlock* caption = nullptr;
    // findChildren searches all levels below the parent; the caption stays null if no label has
    // this text, which the ASSERT catches before it is used.
    for (auto* text : window->DataSourceText->parentWidget()->findChildren<TextBlock*>()) {
        caption = text->text() == "Market Data:" ? text : caption;
    }
    ASSERT_NE(caption, nullptr);
    // A hidden logo that still kept its spacing would put 10 pixels between caption and name
    // instead of 5.
    EXPECT_EQ(TopLeftIn(*window, *caption).x() + caption->width() + 5, textLeft);

    // The gap between the text and the dot belongs to the strip, so a press there reaches it.
    const QPoint gap = TopLeftIn(*window, *window->StatusText) +
                       QPoint(window->StatusText->width() + 3, window->StatusText->height() / 2);
    // childAt returns the innermost visible widget at a point. The point lies 3 pixels right of
    // the text at half its height, so getting the strip back shows that no other child covers the
    // gap.
    EXPECT_EQ(window->childAt(gap), window->ConnectionStatus);
    EXPECT_EQ(window->ConnectionStatus->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(MainWindowDrawersTest, ALongDiscoveryTargetIsCutWithAnEllipsisInsteadOfWideningTheDrawer) {
    auto window = ShownWindow();
    window->SetDrawerState(MainWindow::Discovery);
    QApplication::processEvents();
    const int drawerWidth = window->DiscoveryDrawer->width();
    // Six times 18 letters plus the suffix gives 113 characters, far more than a 330 pixel drawer
    // can show on one line.
    window->DiscoveryTargetLabel->setText(QString("VERYLONGSYMBOLNAME").repeated(6) + " · 1h");
    QApplication::processEvents();
    EXPECT_EQ(window->DiscoveryDrawer->width(), drawerWidth);
    // The label has to end at least 16 pixels before the drawer's right edge, so it must not run
    // into the padding either.
    EXPECT_LE(TopLeftIn(*window, *window->DiscoveryTargetLabel).x() + window->DiscoveryTargetLabel->width(),
              TopLeftIn(*window, *window->DiscoveryDrawer).x() + drawerWidth - 16);
}

TEST_F(MainWindowDrawersTest, TheHistoryRowsReachPastTheContentMarginOnBothSides) {
    auto window = ShownWindow();
    window->SetDrawerState(MainWindow::History);
    QApplication::processEvents();
    QWidget* rule = window->HistoryView;
    // The host is 8 pixels wider than the view on each side, 16 in all; the next check pins the
    // left 8, so the other 8 must lie on the right.
    EXPECT_EQ(window->HistoryHost->width(), rule->width() + 16);
    EXPECT_EQ(TopLeftIn(*window, *window->HistoryHost).x(), TopLeftIn(*window, *rule).x() - 8);
}

// The right part of the window (drawer, splitter and rail) with each drawer open, in both themes.
TEST_F(MainWindowDrawersTest, EachDrawerOpenMatchesItsGolden) {
    const struct {
        const char* name;
        int state;
    } drawers[] = {{"research", MainWindow::ResearchTools},
                   {"history", MainWindow::History},
                   {"discovery", MainWindow::Discovery},
                   {"backtest", MainWindow::BacktestDrawer},
                   {"portfolio", MainWindow::PortfolioTools}};
    for (const char* theme : {"Dark", "Light"}) {
        for (const auto& d : drawers) {
            SCOPED_TRACE(std::string(d.name) + " " + theme);
            // The previous round left its own theme applied, so each picture starts again from the
            // defaults and a new window.
            ThemeManager::ResetToDefaults();
            auto window = ShownWindow();
            // The window applies the stored theme itself; a change afterwards recolours it in place.
            ThemeManager::ApplyTheme(QString::fromLatin1(theme), QStringLiteral("#0077EE"));
            window->SetDrawerState(d.state);
            QApplication::processEvents();
            // A focused box would bring its caret and focus look into the picture, and a blinking
            // caret could differ from run to run.
            if (QWidget* focused = QApplication::focusWidget()) {
                focused->clearFocus();
            }
            // The strip starts at x = 817 and is 383 wide: 5 for the splitter, 330 for the drawer
            // and 48 for the rail, over the full height of 760.
            const QImage shot = window->grab(QRect(1200 - 48 - 330 - 5, 0, 48 + 330 + 5, 760)).toImage();
            // The name is built from drawer and theme, for example drawer_research_dark.png.
            // EXPECT lets the loops go on after a mismatch, so one run reports every picture that
            // differs.
            EXPECT_TRUE(MatchesGolden(shot, GoldenFolder("desktop/Views") + "/drawer_" + d.name + "_" +
                                                QString::fromLatin1(theme).toLower() + ".png"));
        }
    }
}

}  // namespace
}  // namespace tavlin::testing
