#pragma once

#include <QPointer>
#include <QString>
#include <vector>

#include "client_core/account/AppNotice.h"

namespace tavlin {

class Border;
class Flyout;
class MainWindow;
class NoticeBoard;

// The bell of the icon rail: its badge counts the notices not yet seen, its tooltip says how many, and a
// press opens the list of notices as cards, newest first. Opening the list marks every notice seen. A
// notice with an action label is clickable; the only action known is the update notice's, which opens
// the update dialog.
class Notifications {
public:
    Notifications(MainWindow& window, NoticeBoard& board);
    ~Notifications();
    Notifications(const Notifications&) = delete;
    Notifications& operator=(const Notifications&) = delete;

    // The board's changes, raised on whichever thread changed it, re-render the badge on the window's
    // thread; renders it once now.
    void WireNotifications();
    void RenderNotificationsBadge();
    // The bell's press: the list of the board as it stands. Its cards are kept while closed and shown
    // again while the board holds the same notices at the same interface scale; built anew otherwise.
    void OnNotifications();
    Border* NoticeCard(const AppNotice& notice, Flyout* flyout);
    void OnNoticeAction(const AppNotice& notice);

    bool NotificationsOpen() const { return open_; }
    // The open list, or null.
    Flyout* OpenList() const { return flyout_.data(); }

    static QString BadgeText(int count);

private:
    MainWindow& window_;
    NoticeBoard& board_;
    QPointer<Flyout> flyout_;
    // What the kept list shows, and at which interface scale.
    std::vector<AppNotice> listed_;
    double listedScale_ = 0;
    bool open_ = false;
};

}  // namespace tavlin
