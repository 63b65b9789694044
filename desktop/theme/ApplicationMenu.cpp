#include "desktop/theme/ApplicationMenu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace tavlin {

QKeySequence ApplicationMenu::SettingsShortcut() {
    // Qt maps Ctrl to Command on macOS, so this is Command-comma there.
    const QKeySequence standard(QKeySequence::Preferences);
    return standard.isEmpty() ? QKeySequence(Qt::CTRL | Qt::Key_Comma) : standard;
}

QMenuBar* ApplicationMenu::Create(QWidget* window, Handlers handlers) {
    auto* bar = new QMenuBar(window);
    QMenu* menu = bar->addMenu(QStringLiteral("Tavlin"));
    QAction* about = menu->addAction(QStringLiteral("About Tavlin"));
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
    return bar;
}

}  // namespace tavlin
