/*
 * Exercises the spinner, the overlay that carries it and the results pane that carries an overlay,
 * mainly by how visibility passes down through them. A spinner turns only while it is on screen,
 * so hiding a parent stops it without a call to the spinner itself. The overlay moves between
 * loading, message and hidden, taking its covered widgets to opacity 0 for loading and back to 1
 * on Hide. Timer ticks need a running event loop, which QTest::qWait provides.
 */
#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "desktop/controls/LoadingOverlay.h"
#include "desktop/controls/ResultsPane.h"
#include "desktop/controls/SpinnerRing.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin::testing {
namespace {

// The window applies its theme before it builds any control.
class LoadingTest : public ::testing::Test {
protected:
    // Resetting first clears whatever theme an earlier test left, so results do not depend on test
    // order.
    void SetUp() override {
        ThemeManager::ResetToDefaults();
        ThemeManager::ApplyTheme(QStringLiteral("Dark"), QStringLiteral("#0077EE"));
    }
    void TearDown() override { ThemeManager::ResetToDefaults(); }
};
using SpinnerRingTest = LoadingTest;
using LoadingOverlayTest = LoadingTest;
using ResultsPaneTest = LoadingTest;

TEST_F(SpinnerRingTest, RingPathText) {
    struct Case {
        double size;
        double thickness;
        const char* text;
    };
    // The radius is (size - thickness) / 2, which keeps the whole stroke inside the square: (28 -
    // 3) / 2 = 12.5. The arc starts at the top centre, (14, 1.5), and runs clockwise through three
    // quarters of the circle to the left, (1.5, 14).
    const Case cases[] = {
        {28, 3, "M14,1.5 A12.5,12.5 0 1 1 1.5,14"},
        {20, 2, "M10,1 A9,9 0 1 1 1,10"},
        {17, 1.5, "M8.5,0.75 A7.75,7.75 0 1 1 0.75,8.5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SpinnerRing::PathTextFor(c.size, c.thickness).toStdString(), c.text);
    }
}

TEST_F(SpinnerRingTest, TicksTurnSixDegreesModuloAFullTurn) {
    SpinnerRing spinner(true, 28, 3);
    // Nine ticks of 6 degrees make 54; the remaining 51 bring the total to 360, which wraps to 0.
    for (int i = 0; i < 9; ++i) spinner.Turn();
    EXPECT_DOUBLE_EQ(spinner.Angle(), 54);
    for (int i = 9; i < 60; ++i) spinner.Turn();
    EXPECT_DOUBLE_EQ(spinner.Angle(), 0);
}

TEST_F(SpinnerRingTest, TurnsOnlyWhileOnScreen) {
    auto alone = std::make_unique<SpinnerRing>(true, 28, 3);
    EXPECT_FALSE(alone->IsTurning());  // never shown

    QWidget window;
    auto* parent = new QWidget(&window);
    auto* spinner = new SpinnerRing(true, 28, 3, parent);
    (new QVBoxLayout(parent))->addWidget(spinner);
    EXPECT_FALSE(spinner->IsTurning());
    window.show();
    EXPECT_TRUE(spinner->IsTurning());
    // qWait runs the event loop and so lets the timer tick; a plain sleep would leave the angle at
    // 0.
    QTest::qWait(120);
    EXPECT_GT(spinner->Angle(), 0);

    // A hidden parent stops it: a hidden pane costs nothing. Shown again, it goes on from its angle.
    parent->hide();
    EXPECT_FALSE(spinner->IsTurning());
    // Read after the spinner has stopped, so the same angle after the wait proves that no further
    // tick came.
    const double angle = spinner->Angle();
    QTest::qWait(60);
    EXPECT_DOUBLE_EQ(spinner->Angle(), angle);
    parent->show();
    EXPECT_TRUE(spinner->IsTurning());
    spinner->hide();
    EXPECT_FALSE(spinner->IsTurning());
    // Shown again first, so that the next stop comes from the window and not from the spinner's
    // own hidden flag.
    spinner->show();
    window.hide();
    EXPECT_FALSE(spinner->IsTurning());
}

TEST_F(LoadingOverlayTest, LoadingMessageAndHide) {
    QWidget window;
    auto* covered = new QLabel(QStringLiteral("covered"), &window);
    auto* faded = new QLabel(QStringLiteral("already faded"), &window);
    // Starting below 1 makes it visible later that Hide sets 1 and does not restore the earlier
    // opacity.
    LoadingOverlay::SetOpacity(*faded, 0.4);
    auto* overlay = new LoadingOverlay(&window);
    // Covered gives access to the overlay's own list, so this assignment registers both labels.
    overlay->Covered() = {covered, faded};
    window.show();
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_FALSE(overlay->Spinner()->IsTurning());  // inside the hidden overlay

    // An empty text means loading without a caption, so the caption label stays hidden.
    overlay->ShowLoading(QString());
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->WashKey(), "ChartBgWash");
    EXPECT_TRUE(overlay->Spinner()->isVisible());
    EXPECT_TRUE(overlay->Spinner()->IsTurning());
    EXPECT_FALSE(overlay->Caption()->isVisible());
    EXPECT_FALSE(overlay->Message()->isVisible());
    EXPECT_DOUBLE_EQ(LoadingOverlay::OpacityOf(*covered), 0);
    EXPECT_DOUBLE_EQ(LoadingOverlay::OpacityOf(*faded), 0);

    // Setting a caption while loading adds the text and leaves the spinner and the wash as they
    // are.
    overlay->SetCaption(QStringLiteral("Loading candles…"));
    EXPECT_TRUE(overlay->Caption()->isVisible());
    EXPECT_TRUE(overlay->Spinner()->isVisible());
    EXPECT_EQ(overlay->WashKey(), "ChartBgWash");

    overlay->ShowMessage(QStringLiteral("No trades in this range."));
    // A message takes the stronger wash and replaces both the spinner and the caption.
    EXPECT_EQ(overlay->WashKey(), "ChartBgWashStrong");
    EXPECT_FALSE(overlay->Spinner()->isVisible());
    EXPECT_FALSE(overlay->Spinner()->IsTurning());
    EXPECT_FALSE(overlay->Caption()->isVisible());
    EXPECT_TRUE(overlay->Message()->isVisible());
    EXPECT_EQ(overlay->Message()->text(), QStringLiteral("No trades in this range."));

    delete covered;  // a covered control that goes away is skipped
    overlay->Hide();
    EXPECT_FALSE(overlay->isVisible());
    // isVisible would be false for any child of a hidden overlay. isVisibleTo leaves the overlay's
    // own state out and shows that the spinner itself was hidden.
    EXPECT_FALSE(overlay->Spinner()->isVisibleTo(overlay));
    EXPECT_DOUBLE_EQ(LoadingOverlay::OpacityOf(*faded), 1);  // 1 again, whatever it was before
    // The text outlasts Hide, so the ShowLoading below must not bring the message label back.
    EXPECT_EQ(overlay->Message()->text(), QStringLiteral("No trades in this range."));

    overlay->ShowLoading(QStringLiteral("Running"));
    EXPECT_TRUE(overlay->Spinner()->IsTurning());
    EXPECT_TRUE(overlay->Caption()->isVisible());
    EXPECT_FALSE(overlay->Message()->isVisible());
}

TEST_F(ResultsPaneTest, ScrollsItsContentUnderItsOwnOverlay) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* pane = new ResultsPane;
    layout->addWidget(pane);
    auto* content = new QLabel(QStringLiteral("results"));
    // Taller than the 300 high window, which forces the vertical scroll bar to appear.
    content->setMinimumHeight(900);
    pane->SetContent(content);
    window.resize(400, 300);
    window.show();
    // Lets the layout and the scroll range settle before they are read.
    QApplication::processEvents();

    EXPECT_EQ(pane->Content(), content);
    // The content lets the pane's background show through.
    EXPECT_FALSE(content->autoFillBackground());
    EXPECT_EQ(pane->Scroll()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_TRUE(pane->Scroll()->verticalScrollBar()->isVisible());
    EXPECT_FALSE(pane->Overlay()->isVisible());

    pane->Overlay()->ShowLoading(QStringLiteral("Optimising"));
    QApplication::processEvents();
    // The overlay matches the scroll area and not the taller content, so it stays put while the
    // content scrolls.
    EXPECT_EQ(pane->Overlay()->geometry(), pane->Scroll()->geometry());
    EXPECT_TRUE(pane->Overlay()->Spinner()->IsTurning());
    pane->hide();
    EXPECT_FALSE(pane->Overlay()->Spinner()->IsTurning());
    // The overlay keeps its loading state while the pane is hidden, so the spinner turns again
    // without a second ShowLoading.
    pane->show();
    EXPECT_TRUE(pane->Overlay()->Spinner()->IsTurning());

    // A new content replaces the old one.
    QPointer<QLabel> old = content;
    // The guarded pointer turns null when the label is destroyed, which shows that the replaced
    // content is deleted and not just detached. The raw content pointer must not be used after
    // this.
    pane->SetContent(new QLabel(QStringLiteral("other")));
    QApplication::processEvents();
    EXPECT_TRUE(old.isNull());
}

}  // namespace
}  // namespace tavlin::testing
