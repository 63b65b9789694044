/*
 * Builds the window's menu bar and ties each entry to a callback from the handlers. The callbacks
 * are copied into connections that have the window as context, so they end with the window. An
 * empty callback leaves its entry visible but without effect.
 */
#include "desktop/theme/ApplicationMenu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace tavlin {

QKeySequence ApplicationMenu::SettingsShortcut() {
    // Qt maps Ctrl to Command on macOS, so this is Command-comma there.
    const QKeySequence standard(QKeySequence::Preferences);
    // The standard sequence is empty on platforms where Qt binds no key to Preferences.
    return standard.isEmpty() ? QKeySequence(Qt::CTRL | Qt::Key_Comma) : standard;
}

QMenuBar* ApplicationMenu::Create(QWidget* window, Handlers handlers) {
    auto* bar = new QMenuBar(window);
    QMenu* menu = bar->addMenu(QStringLiteral("Tavlin"));
    QAction* about = menu->addAction(QStringLiteral("About Tavlin"));
    // The menu roles are what let Qt move these items into the macOS application menu.
    about->setMenuRole(QAction::AboutRole);
    menu->addSeparator();
    QAction* settings = menu->addAction(QStringLiteral("Settings…"));
    settings->setMenuRole(QAction::PreferencesRole);
    settings->setShortcut(SettingsShortcut());
    settings->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(about, &QAction::triggered, window, [f = handlers.OnAbout] {
        if (f) f();
    });
    QObject::connect(settings, &QAction::triggered, window, [f = handlers.OnSettings] {
        if (f) f();
    });
    window->addAction(about);
    window->addAction(settings);

    QMenu* help = bar->addMenu(QStringLiteral("Help"));
    const std::pair<const char*, std::function<void()>> items[] = {
        {"Getting Started", handlers.OnGettingStarted},
        {"Send Feedback", handlers.OnSendFeedback},
        {"Contact Support", handlers.OnContactSupport},
    };
    for (const auto& [text, handler] : items) {
        QAction* action = help->addAction(QString::fromUtf8(text));
        // Captures a copy of the handler, since the items array is gone by the time an entry is
        // clicked.
        QObject::connect(action, &QAction::triggered, window, [f = handler] {
            if (f) f();
        });
    }
    return bar;
}

}  // namespace tavlin
