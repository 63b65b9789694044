// The bell of the icon rail over a real window: the badge and tooltip follow the notice board (also when
// it changes on another thread), the list shows the notices as cards and marks them seen, and the update
// notice's card opens the update dialog.
#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QPointer>
#include <functional>
#include <thread>

#include "client_core/account/AppNotice.h"
#include "desktop/Views/MainWindow/features/shell/Notifications.h"
#include "desktop/app/ApplicationStyles.h"
#include "desktop/elements/Ellipse.h"
#include "desktop/elements/Flyout.h"
#include "desktop/elements/Path.h"
#include "golden/GoldenImage.h"
#include "tests/desktop/Views/features/shell/UpdateTestSupport.h"

namespace tavlin::testing {
namespace {

// Each i gives a notice of its own: Plain(2) has the key "news2:a", and the tests clear it as
// "news2", the part before the colon. It has no action text and is not urgent, so its card is
// inert.
AppNotice Plain(int i) {
    return AppNotice{"news" + std::to_string(i) + ":a", "Weekly digest " + std::to_string(i),
                     "Three strategies beat buy-and-hold this week.", std::nullopt, false};
}

class NotificationsTest : public UpdateWindowTest {
protected:
    Notifications& Bell() { return window->Notifications(); }
    // Presses the bell as a user would and waits up to a second for the list to be there and
    // visible. The null check comes first because there is no list before the first opening. A
    // failed ASSERT here leaves only this helper, and the calling test goes on.
    void Open() {
        QTest::mouseClick(window->NotificationsRailHost, Qt::LeftButton);
        ASSERT_TRUE(SpinUntil([&] { return Bell().OpenList() != nullptr && Bell().OpenList()->isVisible(); }, 1000));
        QApplication::processEvents();
    }
    // Hiding does not destroy the list: OpenList can still return it afterwards, so a non-null
    // pointer alone does not mean that the list is open.
    void CloseList() {
        if (Flyout* list = Bell().OpenList()) list->hide();
        QApplication::processEvents();
    }
    // Reads the cards from the widget tree at every call, so the result follows a rebuilt list.
    // Without a list it is empty, and callers that index into it must have opened the list first.
    QList<Border*> Cards() const {
        Flyout* list = window->Notifications().OpenList();
        return list == nullptr ? QList<Border*>() : list->findChildren<Border*>("NoticeCard");
    }
    // Asks whether the badge would show if the window did, so the answer depends on the badge and
    // the parents between the two, not on the window being on screen.
    bool BadgeShown() const { return window->NotificationsBadge->isVisibleTo(window.get()); }
};

TEST_F(NotificationsTest, TheBadgeCountsUnseenNoticesTable) {
    Start({"0.0.0", "0.1.0"});
    const struct {
        int Count;
        const char* Text;
        QMargins Margins;
        const char* Tooltip;
    } cases[] = {
        {0, "0", {0, 1, 0, -1}, "Notifications"},
        {1, "1", {0, 1, 0, -1}, "Notifications · 1 new"},
        {9, "9", {0, 1, 0, -1}, "Notifications · 9 new"},
        {10, "9+", {1, 1, -1, -1}, "Notifications · 10 new"},
        {23, "9+", {1, 1, -1, -1}, "Notifications · 23 new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Count);
        for (const AppNotice& notice : Board().Notices()) Board().Clear(notice.Group());
        // Every notice has its own group, so Count notices count as Count unseen ones: for 10
        // these are news0 to news9, and the text changes from "9" to "9+".
        for (int i = 0; i < c.Count; ++i) Board().Set(Plain(i));
        QApplication::processEvents();
        EXPECT_EQ(BadgeShown(), c.Count > 0);
        // With nothing unseen the badge is hidden, so the text and margins in the row for 0 are
        // not compared; the tooltip is checked in every row.
        if (c.Count > 0) {
            EXPECT_EQ(window->NotificationsBadgeText->text(), c.Text);
            // Qt keeps no negative margins: the left and top ones tell "9+" apart.
            EXPECT_EQ(window->NotificationsBadgeText->contentsMargins().left(), c.Margins.left());
            EXPECT_EQ(window->NotificationsBadgeText->contentsMargins().top(), c.Margins.top());
        }
        // The tooltips hold a middle dot, which takes several bytes in the source text, so they
        // are converted as UTF-8 before comparing.
        EXPECT_EQ(window->NotificationsRailHost->toolTip(), QString::fromUtf8(c.Tooltip));
    }
}

TEST_F(NotificationsTest, ANoticePostedOnAnotherThreadReachesTheBadge) {
    Start({"0.0.0", "0.1.0"});
    NoticeBoard& board = Board();
    // The board is fetched on the test's own thread, and the poster touches nothing but the board.
    // After the join the notice is set, but the badge is updated on the window's thread, which
    // needs its events to run; hence the wait instead of a direct check.
    std::thread poster([&board] { board.Set(Plain(1)); });
    poster.join();
    EXPECT_TRUE(SpinUntil([&] { return BadgeShown(); }, 1000));
    EXPECT_EQ(window->NotificationsBadgeText->text(), "1");
}

TEST_F(NotificationsTest, OpeningTheListMarksEverythingSeenAndReopeningShowsTheSameCards) {
    Publish();
    Start({"0.0.0", "0.3.0"});
    // The published update already has its notice on the board, so this one makes two.
    Board().Set(Plain(1));
    QApplication::processEvents();
    ASSERT_EQ(window->NotificationsBadgeText->text(), "2");
    Open();
    EXPECT_TRUE(Bell().NotificationsOpen());
    EXPECT_EQ(window->NotificationsRailIcon->StrokeKey(), "Brand");
    // The list has marked the notices as seen by now; a further turn of the event loop lets the
    // badge and the tooltip catch up.
    QApplication::processEvents();
    EXPECT_FALSE(BadgeShown());
    EXPECT_EQ(window->NotificationsRailHost->toolTip(), "Notifications");
    QStringList titles;
    for (Border* card : Cards()) titles << card->findChild<TextBlock*>("NoticeTitle")->text();
    EXPECT_EQ(titles, (QStringList{"Weekly digest 1", "Update Available"}));  // newest first
    CloseList();
    EXPECT_FALSE(Bell().NotificationsOpen());
    // The second opening must find both cards again: being seen takes a notice out of the count,
    // not off the list.
    Open();
    EXPECT_EQ(Cards().size(), 2);
    EXPECT_FALSE(BadgeShown());
    CloseList();
}

// The list is kept while closed: opened again over the same notices it shows the same cards (none left
// in its hover look); a notice set, changed or cleared in between builds it anew with what the board holds.
TEST_F(NotificationsTest, ReopeningKeepsTheCardsOnlyWhileTheBoardIsTheSameTable) {
    Start({"0.0.0", "0.1.0"});
    Board().Set(Plain(1));
    Board().Set(Plain(2));
    QApplication::processEvents();
    const auto titles = [&] {
        QStringList all;
        for (Border* card : Cards()) all << card->findChild<TextBlock*>("NoticeTitle")->text();
        return all;
    };
    Open();
    // The address is kept to tell a reused list from a rebuilt one, since both would show equal
    // titles.
    const Flyout* first = Bell().OpenList();
    const QList<Border*> firstCards = Cards();
    ASSERT_FALSE(firstCards.isEmpty());
    // Puts the first card into its hover look by hand, as if the pointer had been over it when the
    // list closed. Reopening must bring "InputFill" back on this same card.
    firstCards.front()->Background("BrandHoverWash");
    CloseList();
    Open();
    EXPECT_EQ(Bell().OpenList(), first);
    EXPECT_EQ(Cards(), firstCards);
    EXPECT_EQ(firstCards.front()->BackgroundRef().Key(), "InputFill");
    CloseList();

    // The rows build on each other and must keep their order: the first adds a third notice, the
    // second changes that one, and the last removes the middle one, which leaves two.
    const struct {
        const char* Name;
        std::function<void()> Change;
        QStringList Titles;
    } cases[] = {
        {"set", [&] { Board().Set(Plain(3)); }, {"Weekly digest 3", "Weekly digest 2", "Weekly digest 1"}},
        {"changed",
         [&] {
             // It has the same key as the notice set in the row before, so it replaces that one
             // and keeps its place at the top; the list stays at three cards.
             AppNotice changed = Plain(3);
             changed.Title = "Monthly digest";
             Board().Set(changed);
         },
         {"Monthly digest", "Weekly digest 2", "Weekly digest 1"}},
        {"cleared", [&] { Board().Clear("news2"); }, {"Monthly digest", "Weekly digest 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A QPointer becomes null when its object is destroyed, which lets the end of the loop
        // check that the old list is really gone.
        const QPointer<Flyout> before = Bell().OpenList();
        c.Change();
        QApplication::processEvents();
        Open();
        EXPECT_NE(Bell().OpenList(), before.data());
        EXPECT_EQ(titles(), c.Titles);
        CloseList();
        // processEvents called from a test does not carry out deleteLater, so the pending
        // deletions are delivered explicitly. Without this line the old list would still exist at
        // the next check.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(before.isNull());  // the list it replaced is gone
    }
}

TEST_F(NotificationsTest, AnEmptyBoardIsAllCaughtUp) {
    Start({"0.0.0", "0.1.0"});
    Open();
    auto* empty = Bell().OpenList()->findChild<TextBlock*>("NotificationsEmpty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), "You're all caught up.");
    EXPECT_TRUE(Cards().isEmpty());
    CloseList();
}

TEST_F(NotificationsTest, CardsWithAndWithoutAnActionTable) {
    Publish();
    Start({"0.0.0", "0.3.0"});
    // The last field makes the notice urgent, which gives the red dot. It has no action text, so
    // its card gets neither the hand cursor nor a tooltip.
    Board().Set(AppNotice{"urgent:1", "Server maintenance", "Sign-in pauses at 02:00 UTC.", std::nullopt, true});
    Open();
    ASSERT_EQ(Cards().size(), 2);
    const struct {
        const char* Title;
        const char* Dot;
        bool Hand;
    } cases[] = {{"Server maintenance", "AccentRed", false}, {"Update Available", "Brand", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Title);
        Border* card = nullptr;
        // The card is looked up by its title, so this table does not depend on the order of the
        // list. A title that is not found ends the test before the null card is used.
        for (Border* each : Cards()) {
            if (each->findChild<TextBlock*>("NoticeTitle")->text() == c.Title) card = each;
        }
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->findChild<Ellipse*>("NoticeDot")->FillRef().Key(), c.Dot);
        EXPECT_EQ(card->cursor().shape() == Qt::PointingHandCursor, c.Hand);
        EXPECT_EQ(card->toolTip(), c.Hand ? "Update" : "");
    }
    // The inert card ignores a press; the update card closes the list and opens the update dialog.
    Border* inert = Cards()[0];
    // The maintenance notice was set after the update notice, so it is the newest and comes first;
    // the update card is at index 1.
    QTest::mouseClick(inert, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_NE(Bell().OpenList(), nullptr);
    EXPECT_EQ(UpdateDialogs(), 0);
    QTest::mouseClick(Cards()[1], Qt::LeftButton);
    // A list that is gone and one that is only hidden both count as closed. The dialog gets a wait
    // of its own because it may open on a later turn.
    EXPECT_TRUE(SpinUntil([&] { return Bell().OpenList() == nullptr || !Bell().OpenList()->isVisible(); }, 1000));
    EXPECT_TRUE(SpinUntil([&] { return UpdateDialogs() == 1; }, 1000));
}

TEST_F(NotificationsTest, TheUpdateCardOfACopyThatIsNotInstalledOpensNothing) {
    Start({"0.0.0", "0.1.0"}, false);
    Board().Set(AppNotice{"update:0.3.0", "Update Available", "Tavlin 0.3.0 is available.", "Update", false});
    Open();
    QTest::mouseClick(Cards()[0], Qt::LeftButton);
    // There is nothing to wait for when nothing should happen, so a few turns of the event loop
    // give a dialog opened late the chance to show up.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_EQ(UpdateDialogs(), 0);
}

// The bell with its badge, and the list with an urgent and a plain notice, and empty.
TEST_F(NotificationsTest, GoldenBellAndListInBothThemes) {
    ApplicationStyles::Install(*qApp);
    Start({"0.0.0", "0.1.0"});
    for (const char* theme : {"Dark", "Light"}) {
        SCOPED_TRACE(theme);
        ThemeManager::ApplyTheme(QString::fromLatin1(theme), QStringLiteral("#0077EE"));
        const QString suffix = "_" + QString::fromLatin1(theme).toLower() + ".png";
        Board().Set(
            AppNotice{"update:0.3.0", "Update Required",
                      "This version of Tavlin (0.1.0) is no longer supported. Update to 0.3.0 to keep using it.",
                      "Update", true});
        // With the update notice this makes 12 unseen notices, so the picture shows the wider "9+"
        // badge.
        for (int i = 0; i < 11; ++i) Board().Set(Plain(i));
        QApplication::processEvents();
        // The cut-out starts 8 px left of and 12 px above the bell and is 16 px wider and 20 px
        // higher, which leaves 8 px at the left, right and bottom and 12 px on top for the badge.
        const QRect bell(window->NotificationsRailHost->mapTo(window.get(), QPoint(0, 0)) - QPoint(8, 12),
                         window->NotificationsRailHost->size() + QSize(16, 20));
        EXPECT_TRUE(MatchesGolden(window->grab(bell).toImage(),
                                  GoldenFolder("desktop/Views") + "/notifications_bell" + suffix));
        // Leaves news0 beside the update notice: one plain and one urgent card for the picture of
        // the list.
        for (int i = 1; i < 11; ++i) Board().Clear("news" + std::to_string(i));
        Open();
        EXPECT_TRUE(MatchesGolden(RenderWidget(*Bell().OpenList()),
                                  GoldenFolder("desktop/Views") + "/notifications_list" + suffix));
        CloseList();
        // Walks a copy, because each Clear changes the notices on the board. Emptying it here also
        // lets the second theme start from the same state as the first.
        for (const AppNotice& notice : std::vector<AppNotice>(Board().Notices())) Board().Clear(notice.Group());
        Open();
        EXPECT_TRUE(MatchesGolden(RenderWidget(*Bell().OpenList()),
                                  GoldenFolder("desktop/Views") + "/notifications_empty" + suffix));
        CloseList();
    }
}

}  // namespace
}  // namespace tavlin::testing
