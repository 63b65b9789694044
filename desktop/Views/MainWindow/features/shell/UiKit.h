#pragma once

#include <QColor>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "client_core/logging/Logger.h"
#include "desktop/elements/ColorRef.h"
#include "desktop/elements/Flyout.h"
#include "desktop/elements/Thickness.h"

class QUrl;
class QWidget;

namespace tavlin {

class Border;
class Grid;
class MainWindow;
class Path;
class StackPanel;
class TextBlock;
class TextBox;
struct ScoreBreakdown;

// The small builders every feature of the window uses for the recurring pieces, so that they look and
// behave alike: brush shortcuts, captions and tooltips, setting rows, hover looks, a list's filter box,
// the option menu, the colour swatch picker, the trash button, opening an address. Each call builds new
// controls; the kit keeps no state but the window's logger and how addresses are opened. Colours are
// theme keys, so what is built here follows theme changes (except where a colour is read once).
class UiKit {
public:
    struct MenuItem {
        QString Label;
        std::function<void()> Action;
        bool Selected = false;
    };
    struct MenuSection {
        std::optional<QString> Heading;
        std::vector<MenuItem> Items;
    };
    struct ColourSwatch {
        // "#RRGGBB" or "#AARRGGBB"; none stands for the accent colour.
        std::optional<QString> Colour;
        std::optional<QString> Tooltip;
    };
    // Hands an address to the system's default handler; true when that started.
    using UrlOpener = std::function<bool(const QUrl&)>;

    // Without an opener, addresses go to QDesktopServices.
    UiKit(MainWindow& window, Logger log, UrlOpener opener = {});

    // Brush and colour shortcuts.
    static ColorRef SecondaryTextBrush() { return "TextSecondary"; }
    static ColorRef ErrorTextBrush() { return "AccentRed"; }
    static QColor ThemeColor(const char* key);
    // Green above 1e-9, red below -1e-9, neutral in between.
    static ColorRef SignBrush(double value);

    // Text pieces.
    static TextBlock* TipText(const QString& text);
    static TextBlock* Caption(const QString& text, const Thickness& margin = {});
    static TextBlock* SectionCaption(const QString& text);
    static QWidget* ScoreBreakdownTip(const ScoreBreakdown& breakdown);
    static void AddScoreTipCell(const QString& text, int column, Qt::Alignment alignment, Grid* grid, int row);

    // Setting rows.
    static Border* InfoBadge(const QString& tooltip);
    static Grid* SettingRow(const QString& label, QWidget* value, const std::optional<QString>& tooltip = {});

    // Hover looks; the selected test is asked at every enter and leave.
    static void WireHover(Border* card, std::function<bool()> selected);
    static void WireRowHover(Border* row);
    static void UnderlineOnHover(TextBlock* link);

    // A list's filter box under its search icon.
    static void ToggleSearchBox(TextBox* box, Path* icon = nullptr);
    static void CloseSearchBox(TextBox* box, Path* icon);

    // The option menu, below the anchor with right edges aligned; closed before an item's action runs.
    // The flyout deletes itself once closed.
    static Flyout* ShowGroupedMenu(QWidget* anchor, const std::vector<MenuSection>& sections);
    static void AddMenuItems(StackPanel* panel, Flyout* flyout, const QColor& accent,
                             const std::vector<MenuItem>& items);
    // The option menu of one section without a heading (sorts, add menus, timeframe pickers).
    static Flyout* ShowMenu(QWidget* anchor, std::vector<MenuItem> items);
    // The swatch picker; the swatch of the current colour (case ignored; none marks the accent
    // swatch) has a ring. A pick calls back, then closes the picker.
    static Flyout* ShowSwatchFlyout(QWidget* anchor, const std::vector<ColourSwatch>& swatches,
                                    const std::optional<QString>& current,
                                    std::function<void(std::optional<QString>)> pick, Flyout::Placement placement,
                                    double maxWidth);

    // The trash can a delete or remove button shows; the caller makes it clickable.
    static Border* BuildTrashIcon(bool muted, const QString& tooltip, double iconSize, double strokeThickness,
                                  double padding);

    // Opens an http, https or mailto address with the system's default handler. Anything else, and any
    // failure, is logged as a warning ("Couldn't open {Url}") and gives false; nothing is shown.
    bool OpenUrl(const QString& address) const;

private:
    MainWindow& window_;
    Logger log_;
    UrlOpener opener_;
};

}  // namespace tavlin
