#pragma once

#include <QKeySequence>
#include <functional>

class QAction;
class QMenuBar;
class QWidget;

namespace tavlin {

// The native application menu: "About Tavlin", a separator and "Settings…". On macOS the items move
// into the application menu and Settings answers Command-comma; elsewhere the menu is "Tavlin" in the
// window's menu bar and Settings answers the platform's Preferences shortcut. A "Help" menu follows.
class ApplicationMenu {
public:
    struct Handlers {
        std::function<void()> OnAbout;
        std::function<void()> OnSettings;
        // The "Help" menu: "Getting Started", "Send Feedback", "Contact Support".
        std::function<void()> OnGettingStarted;
        std::function<void()> OnSendFeedback;
        std::function<void()> OnContactSupport;
    };

    // Builds the menu bar of the window; the actions also belong to the window, so their shortcuts
    // work while the menu is closed.
    static QMenuBar* Create(QWidget* window, Handlers handlers);
    static QKeySequence SettingsShortcut();
};

}  // namespace tavlin
