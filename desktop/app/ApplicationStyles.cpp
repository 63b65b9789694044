/*
 * Sets the application-wide look and keeps it in step with the theme and the interface scale.
 * Install runs the one-time steps and ends in Restyle; from then on the ThemeChanged and
 * FactorChanged signals lead back to Restyle. The palette and the style sheet are both built from
 * ThemeManager's resources, so each Restyle replaces the two together.
 */
#include "desktop/app/ApplicationStyles.h"

#include <QApplication>
#include <QFont>
#include <QPalette>

#include "desktop/controls/TooltipPlacement.h"
#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/TavlinStyle.h"
#include "desktop/theme/ThemeManager.h"
#include "desktop/theme/ThemeStyleSheet.h"

// Resources of a static library are registered by hand, from the global namespace.
static void InitThemeAssets() { Q_INIT_RESOURCE(ThemeAssets); }

namespace tavlin::ApplicationStyles {

namespace {

// Set by the first Install and never reset, so a second call cannot connect the signals twice.
bool installed = false;

// A key may hold a brush or a plain colour; a missing key, or a value of another type, gives full
// transparency instead of failing.
QColor Entry(std::string_view key) {
    if (const auto* value = ThemeManager::Resources().Find(key)) {
        if (const auto* brush = std::get_if<ThemeBrush>(value)) return brush->Color();
        if (const auto* colour = std::get_if<QColor>(value)) return *colour;
    }
    return QColor(0, 0, 0, 0);
}

// The toolkit's own colours for the widgets the sheet does not cover.
QPalette ThemePalette() {
    QPalette palette;
    const QColor text = Entry("TextPrimary");
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, Entry("PageBg"));
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Base, Entry("InputFill"));
        palette.setColor(group, QPalette::AlternateBase, Entry("PaneBg"));
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::Button, Entry("CardRaised"));
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::Highlight, Entry("SystemAccentColor"));
        palette.setColor(group, QPalette::HighlightedText, QColor(255, 255, 255));
        palette.setColor(group, QPalette::ToolTipBase, Entry("ChartBg"));
        palette.setColor(group, QPalette::ToolTipText, text);
        palette.setColor(group, QPalette::PlaceholderText, Entry("TextSecondary"));
        palette.setColor(group, QPalette::Link, Entry("Brand"));
    }
    // 0x66 is 102 of 255, so disabled text is the normal text colour at 40% opacity. The loop
    // above sets only the active and inactive groups.
    const QColor faded = ThemeManager::GetColorWithAlpha("TextPrimary", 0x66);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, faded);
    palette.setColor(QPalette::Disabled, QPalette::Text, faded);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, faded);
    return palette;
}

void Restyle() {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    // Null before the application object exists, or when it is a QCoreApplication without widgets.
    if (application == nullptr) {
        return;
    }
    QApplication::setPalette(ThemePalette());
    application->setStyleSheet(CurrentStyleSheet());
}

}  // namespace

void Install(QApplication& application) {
    if (installed) {
        return;
    }
    installed = true;
    InitThemeAssets();
    QApplication::setApplicationName(QStringLiteral("Tavlin"));
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(14);
    QApplication::setFont(font);
    QApplication::setStyle(new TavlinStyle());
    TooltipPlacement::Install(application);
    QObject::connect(&ThemeManager::Notifier(), &ThemeNotifier::ThemeChanged, &application, [] { Restyle(); });
    // The size is worked out from the base 14 each time, not from the font's present size, so
    // repeated scale changes do not add up.
    QObject::connect(&InterfaceScale::Instance(), &InterfaceScale::FactorChanged, &application, [] {
        QFont scaled = QApplication::font();
        scaled.setPixelSize(InterfaceScale::ToPixelsRounded(14));
        QApplication::setFont(scaled);
        Restyle();
    });
    Restyle();
}

bool IsInstalled() { return installed; }

QString CurrentStyleSheet() { return ThemeStyleSheet::Build(ThemeManager::Resources(), InterfaceScale::Factor()); }

}  // namespace tavlin::ApplicationStyles
