/*
 * Drives the notifications bell: a badge with the number of new notices, and a flyout that lists
 * them as cards. A change on the board is queued to the window's thread and redraws the badge
 * there. OnNotifications builds the flyout, or opens the previous one again if neither the notices
 * nor the interface scale has changed. The flyout's Opened and Closed signals, not the click
 * itself, light the bell through the library shell and mark the notices as seen.
 */
#include "desktop/Views/MainWindow/features/shell/Notifications.h"

#include <QEvent>

#include "client_core/account/AppNotice.h"
#include "client_core/account/NoticeBoard.h"
#include "client_core/async/FireAndForget.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/elements/Border.h"
#include "desktop/elements/Ellipse.h"
#include "desktop/elements/Flyout.h"
#include "desktop/elements/HoverHooks.h"
#include "desktop/elements/PointerHooks.h"
#include "desktop/elements/ScrollViewer.h"
#include "desktop/elements/StackPanel.h"
#include "desktop/elements/TextBlock.h"
#include "desktop/scale/InterfaceScale.h"

namespace tavlin {

Notifications::Notifications(MainWindow& window, NoticeBoard& board) : window_(window), board_(board) {}

Notifications::~Notifications() {
    // The flyout is a child of the window, so the window may have deleted it already. The guarded
    // pointer is null in that case, which prevents a second delete.
    if (flyout_) delete flyout_.data();
}

void Notifications::WireNotifications() {
    // Queued to the window's thread: the board may change on any thread, and the badge reads it there.
    QObject::connect(
        &board_, &NoticeBoard::Changed, &window_, [this] { RenderNotificationsBadge(); }, Qt::QueuedConnection);
    // The connection reports later changes only, so notices already on the board need this first
    // drawing.
    RenderNotificationsBadge();
}

// The pill has room for two characters: 9 gives "9" and 10 gives "9+". The tooltip carries the
// exact number.
QString Notifications::BadgeText(int count) { return count > 9 ? QStringLiteral("9+") : QString::number(count); }

void Notifications::RenderNotificationsBadge() {
    const int count = board_.NewCount();
    // Hidden while its text changes: showing it again lays the pill out around the new text.
    window_.NotificationsBadge->hide();
    window_.NotificationsBadgeText->setText(count > 0 ? BadgeText(count) : QString());
    // "9+" sits one pixel further right to look centred in the pill.
    if (count > 9) {
        // The right margin of -1 balances the left margin of 1, so the text moves without making
        // the pill wider. The vertical pair of 1 and -1, used in both branches, moves it down in
        // the same way.
        window_.NotificationsBadgeText->setContentsMargins(1, 1, -1, -1);
    } else {
        window_.NotificationsBadgeText->setContentsMargins(0, 1, 0, -1);
    }
    window_.NotificationsBadge->setVisible(count > 0);
    window_.NotificationsRailHost->setToolTip(count > 0 ? QStringLiteral("Notifications · %1 new").arg(count)
                                                        : QStringLiteral("Notifications"));
}

void Notifications::OnNotifications() {
    const std::vector<AppNotice>& notices = board_.Notices();
    if (flyout_) {
        flyout_->hide();
        // The scale counts too, because margins and the scroll area's maximum height were turned
        // into pixels when the list was built. A list made at another scale would open with the
        // old sizes.
        if (listed_ == notices && listedScale_ == InterfaceScale::Factor()) {
            // Nothing the cards show changed: the same list opens again, no card left in its hover look.
            for (Border* card : flyout_->findChildren<Border*>(QStringLiteral("NoticeCard"))) {
                card->Background("InputFill");
            }
            flyout_->Open();
            return;
        }
        // Deletion waits for the event loop, so a handler of the old flyout that is still running
        // can finish. The pointer is cleared by hand because it would stay set until then.
        flyout_->deleteLater();
        flyout_ = nullptr;
    }
    auto* content = new StackPanel(Qt::Vertical);
    content->setObjectName(QStringLiteral("NotificationsList"));
    // 300 for the cards plus the left and right margins of 12 set below.
    content->Spacing(8).Width(300 + 24);
    const int margin = InterfaceScale::ToPixelsRounded(12);
    content->setContentsMargins(margin, margin, margin, margin);
    auto* header = content->Add(new TextBlock(QStringLiteral("NOTIFICATIONS")));
    header->Foreground("TextSecondary").FontSize(13).Weight(600);

    // Hung from the window, so that it outlives nothing it calls into.
    auto* flyout = new Flyout(window_.NotificationsRailHost, Flyout::Placement::RightEdgeAlignedBottom);
    flyout->setObjectName(QStringLiteral("NotificationsFlyout"));
    // The window flags are passed along because setParent with a parent alone resets them, and the
    // flyout would become an ordinary widget embedded in the window instead of a window of its
    // own.
    flyout->setParent(&window_, flyout->windowFlags());

    if (notices.empty()) {
        auto* empty = content->Add(new TextBlock(QStringLiteral("You're all caught up.")));
        empty->setObjectName(QStringLiteral("NotificationsEmpty"));
        empty->Foreground("TextSecondary").FontSize(12);
    } else {
        auto* scroll = new ScrollViewer();
        scroll->setObjectName(QStringLiteral("NotificationsScroll"));
        scroll->setMaximumHeight(InterfaceScale::ToPixelsRounded(420));
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroll->SetPadding(0, 0, InterfaceScale::ToPixelsRounded(4), 0);
        auto* cards = new StackPanel(Qt::Vertical);
        cards->Spacing(8);
        for (const AppNotice& notice : notices) cards->Add(NoticeCard(notice, flyout));
        scroll->SetContent(cards);
        content->Add(scroll);
    }
    flyout->SetContent(content);

    // The connections stay with the flyout, so reopening an unchanged list also lights the bell
    // and marks the notices as seen, without being wired again.
    QObject::connect(flyout, &Flyout::Opened, &window_, [this] {
        open_ = true;
        window_.Library().SetNotificationsOpen(true);
        board_.MarkAllSeen();
    });
    QObject::connect(flyout, &Flyout::Closed, &window_, [this] {
        open_ = false;
        window_.Library().SetNotificationsOpen(false);
    });
    flyout_ = flyout;
    // The copy is taken before Open(), since opening leads to MarkAllSeen on the board the
    // reference came from. The next click compares against this copy.
    listed_ = notices;
    listedScale_ = InterfaceScale::Factor();
    flyout->Open();
}

Border* Notifications::NoticeCard(const AppNotice& notice, Flyout* flyout) {
    auto* titleRow = new StackPanel(Qt::Horizontal);
    titleRow->Spacing(6);
    auto* title = titleRow->Add(new TextBlock(QString::fromStdString(notice.Title)));
    title->setObjectName(QStringLiteral("NoticeTitle"));
    title->Foreground("TextPrimary").FontSize(13).Weight(600);
    auto* dot = titleRow->Add(new Ellipse(7), Qt::AlignVCenter);
    dot->setObjectName(QStringLiteral("NoticeDot"));
    dot->Fill(notice.Urgent ? "AccentRed" : "Brand");
    titleRow->AddStretch();

    auto* stack = new StackPanel(Qt::Vertical);
    stack->Spacing(4);
    stack->Add(titleRow);
    auto* message = stack->Add(new TextBlock(QString::fromStdString(notice.Message)));
    message->setObjectName(QStringLiteral("NoticeMessage"));
    message->Foreground("TextSecondary").FontSize(12);
    message->setWordWrap(true);

    auto* card = new Border();
    card->setObjectName(QStringLiteral("NoticeCard"));
    card->Background("InputFill").BorderBrush("WhiteHair").BorderThickness(1).CornerRadius(8).Padding({12, 10, 12, 10});
    card->SetChild(stack);
    // A notice without an action label gets no hand, hover wash or press handler; its card is just
    // text.
    if (notice.ActionLabel) {
        Clickable(card, QString::fromStdString(*notice.ActionLabel));
        OnPointerEntered(card, [card](QObject*, QEvent*) { card->Background("BrandHoverWash"); });
        OnPointerExited(card, [card](QObject*, QEvent*) { card->Background("InputFill"); });
        // The handler uses a guarded pointer for the flyout and its own copy of the notice, so it
        // relies neither on the flyout still existing nor on the board's list staying as it was.
        const QPointer<Flyout> list(flyout);
        OnPointerPressed(card, [this, list, notice](QObject*, QEvent* event) {
            event->accept();
            // The list is closed before the action runs, so that it does not stay open over the
            // dialog the action may bring up.
            if (list) list->hide();
            OnNoticeAction(notice);
        });
    }
    return card;
}

void Notifications::OnNoticeAction(const AppNotice& notice) {
    // rfind with position 0 tests the start of the text alone: "update:1" matches and
    // "my-update:1" does not. For other ids a press closes the list and does nothing more.
    if (notice.Id.rfind("update:", 0) == 0) FireAndForget(window_.Versions().ShowUpdateDialogAsync());
}

}  // namespace tavlin
