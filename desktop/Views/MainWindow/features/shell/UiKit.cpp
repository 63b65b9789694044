/*
 * Puts the window's recurring small controls together from themed elements and attaches their
 * pointer behaviour. The builders return a new control for the caller to place, while the hover
 * helpers add handlers to a control they are given. Both pop-ups follow one path: a flyout is
 * created on its anchor, filled, set to delete itself on closing and opened, and the handlers of
 * its entries capture it so that a press can hide it. Only opening an address uses the object's
 * own state, the logger and the opener.
 */
#include "desktop/Views/MainWindow/features/shell/UiKit.h"

#include <QDesktopServices>
#include <QEvent>
#include <QUrl>

#include "backtesting/engine/score/ScoreBreakdown.h"
#include "desktop/elements/Border.h"
#include "desktop/elements/Grid.h"
#include "desktop/elements/HoverHooks.h"
#include "desktop/elements/Path.h"
#include "desktop/elements/PointerHooks.h"
#include "desktop/elements/StackPanel.h"
#include "desktop/elements/TextBlock.h"
#include "desktop/elements/TextBox.h"
#include "desktop/elements/WrapPanel.h"
#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/IconGeometry.h"
#include "desktop/theme/IconView.h"
#include "desktop/theme/ThemeColor.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin {

namespace {

// With alpha 0 it paints nothing; it is the resting fill that the hover handlers go back to.
const QColor Transparent(255, 255, 255, 0);

QString FromStd(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

UiKit::UiKit(MainWindow& window, Logger log, UrlOpener opener)
    : window_(window), log_(std::move(log)), opener_(std::move(opener)) {
    // Filled in once here, so OpenUrl can call opener_ without testing it.
    if (!opener_) opener_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

// The result is a plain colour read at this moment. A caller that keeps it doesn't see a later
// theme change, unlike one that passes the key on as a ColorRef.
QColor UiKit::ThemeColor(const char* key) { return ThemeManager::GetBrush(key).Color(); }

ColorRef UiKit::SignBrush(double value) {
    // Rounding noise around zero counts as neutral: 5e-10 gives TextSecondary, 0.01 gives
    // AccentGreen and -0.01 AccentRed. A NaN fails both comparisons and is neutral too.
    constexpr double epsilon = 1e-9;
    if (value > epsilon) return "AccentGreen";
    if (value < -epsilon) return "AccentRed";
    return "TextSecondary";
}

TextBlock* UiKit::TipText(const QString& text) {
    auto* block = new TextBlock(text);
    block->FontSize(14);
    block->setWordWrap(true);
    // The 320 is converted to pixels, so the width at which the text wraps follows the interface
    // scale.
    block->setMaximumWidth(InterfaceScale::ToPixelsRounded(320));
    return block;
}

TextBlock* UiKit::Caption(const QString& text, const Thickness& margin) {
    auto* block = new TextBlock(text);
    block->Foreground("TextSecondary").FontSize(11).Weight(600);
    block->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    block->setContentsMargins(InterfaceScale::ToPixelsRounded(margin.Left), InterfaceScale::ToPixelsRounded(margin.Top),
                              InterfaceScale::ToPixelsRounded(margin.Right),
                              InterfaceScale::ToPixelsRounded(margin.Bottom));
    return block;
}

TextBlock* UiKit::SectionCaption(const QString& text) { return Caption(text, Thickness{0, 4, 0, 2}); }

QWidget* UiKit::ScoreBreakdownTip(const ScoreBreakdown& breakdown) {
    auto* grid = new Grid();
    grid->Columns({{GridLength::Auto()}, {GridLength::Auto()}, {GridLength::Auto()}, {GridLength::Auto()}});
    grid->setContentsMargins(0, InterfaceScale::ToPixelsRounded(8), 0, 0);
    std::vector<Grid::Definition> rows;
    for (std::size_t i = 0; i < breakdown.Rows.size(); ++i) {
        rows.push_back({GridLength::Auto()});
        // The row list grows by one on each pass and goes to the grid before the cells are placed,
        // so row r exists when AddScoreTipCell uses it. A breakdown without rows leaves just the
        // header above an empty grid.
        grid->Rows(rows);
        const auto& row = breakdown.Rows[i];
        const int r = static_cast<int>(i);
        AddScoreTipCell(FromStd(row.Label), 0, Qt::AlignLeft, grid, r);
        AddScoreTipCell(FromStd(row.Value), 1, Qt::AlignRight, grid, r);
        AddScoreTipCell(FromStd(row.Points), 2, Qt::AlignRight, grid, r);
        AddScoreTipCell(FromStd(row.Weight), 3, Qt::AlignLeft, grid, r);
    }
    auto* stack = new StackPanel(Qt::Vertical);
    auto* header = new TextBlock(FromStd(breakdown.Header));
    header->FontSize(14);
    stack->Add(header);
    stack->Add(grid);
    return stack;
}

void UiKit::AddScoreTipCell(const QString& text, int column, Qt::Alignment alignment, Grid* grid, int row) {
    auto* cell = new TextBlock(text);
    cell->FontSize(14);
    cell->setAlignment(alignment | Qt::AlignVCenter);
    // Columns after the first keep 16 units free on their left, so the four texts of a row stay
    // apart; the first column starts flush.
    grid->PlaceWithMargin(cell, row, column, Thickness{column == 0 ? 0.0 : 16.0, 1, 0, 1}, alignment);
}

Border* UiKit::InfoBadge(const QString& tooltip) {
    auto* badge = new Border();
    // A radius of 6 is half of the 12-unit side, which turns the square into a circle.
    badge->Width(12).Height(12).CornerRadius(6).BorderBrush("TextSecondary").BorderThickness(1).Background(Transparent);
    badge->setCursor(Qt::WhatsThisCursor);
    badge->setToolTip(tooltip);
    auto* mark = new TextBlock(QStringLiteral("i"));
    mark->FontSize(8).Weight(700).Foreground("TextSecondary");
    mark->setAlignment(Qt::AlignCenter);
    mark->setContentsMargins(0, InterfaceScale::ToPixelsRounded(1), 0, 0);
    badge->SetChild(mark);
    return badge;
}

Grid* UiKit::SettingRow(const QString& label, QWidget* value, const std::optional<QString>& tooltip) {
    auto* row = new Grid();
    row->Columns({{GridLength::Star()}, {GridLength::Auto()}});
    auto* text = new TextBlock(label);
    text->Foreground("TextSecondary").FontSize(13);
    text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Without a tooltip the label itself fills the left column. With one, a panel of label and
    // badge takes its place, and the panel's stretch keeps both at the left.
    QWidget* left = text;
    if (tooltip) {
        auto* panel = new StackPanel(Qt::Horizontal);
        panel->Spacing(5);
        panel->Add(text, Qt::AlignVCenter);
        panel->Add(InfoBadge(*tooltip), Qt::AlignVCenter);
        panel->AddStretch();
        left = panel;
    }
    row->PlaceWithMargin(left, 0, 0, Thickness{}, Qt::AlignVCenter);
    row->PlaceWithMargin(value, 0, 1, Thickness{}, Qt::AlignRight | Qt::AlignVCenter);
    return row;
}

void UiKit::WireHover(Border* card, std::function<bool()> selected) {
    OnPointerEntered(card, [card, selected](QObject*, QEvent*) {
        // A selected card keeps its own fill while the pointer is over it; only an unselected one
        // gets the wash.
        if (!selected()) {
            card->Background("BrandHoverWash");
            card->update();
        }
    });
    OnPointerExited(card, [card, selected](QObject*, QEvent*) {
        // The selection is asked afresh, since a click may have changed it while the pointer was
        // inside. A card selected meanwhile goes from the wash to SelectedPill, not back to
        // transparent.
        card->Background(selected() ? ColorRef("SelectedPill") : ColorRef(Transparent));
        card->update();
    });
}

void UiKit::WireRowHover(Border* row) {
    OnPointerEntered(row, [row](QObject*, QEvent*) {
        row->Background("BrandHoverWash");
        row->update();
    });
    OnPointerExited(row, [row](QObject*, QEvent*) {
        row->Background(Transparent);
        row->update();
    });
}

void UiKit::UnderlineOnHover(TextBlock* link) {
    const auto underline = [link](bool on) {
        // Works on a copy of the link's current font, so its size and weight stay as they are and
        // only the underline changes.
        QFont f = link->font();
        f.setUnderline(on);
        link->setFont(f);
    };
    OnPointerEntered(link, [underline](QObject*, QEvent*) { underline(true); });
    OnPointerExited(link, [underline](QObject*, QEvent*) { underline(false); });
}

void UiKit::ToggleSearchBox(TextBox* box, Path* icon) {
    // isHidden looks at the box's own state. A box that is open inside a parent not on screen
    // still counts as open, which isVisible would deny.
    const bool show = box->isHidden();
    box->setVisible(show);
    if (show) {
        box->setFocus(Qt::OtherFocusReason);
    } else {
        // Hiding also empties the box, so no filter text stays behind where nobody sees it.
        box->setText(QString());
    }
    if (icon != nullptr) {
        icon->Stroke(show ? "Brand" : "TextSecondary");
        icon->update();
    }
}

void UiKit::CloseSearchBox(TextBox* box, Path* icon) {
    // A box that is already closed is left alone, so its text isn't set again for nothing. Unlike
    // in ToggleSearchBox, the icon must not be null here.
    if (box->isHidden()) return;
    box->hide();
    box->setText(QString());
    icon->Stroke("TextSecondary");
    icon->update();
}

Flyout* UiKit::ShowGroupedMenu(QWidget* anchor, const std::vector<MenuSection>& sections) {
    auto* flyout = new Flyout(anchor, Flyout::Placement::BottomEdgeAlignedRight);
    flyout->setObjectName(QStringLiteral("GroupedMenu"));
    auto* panel = new StackPanel(Qt::Vertical);
    panel->Spacing(2);
    panel->setContentsMargins(4, 4, 4, 4);
    panel->setMinimumWidth(InterfaceScale::ToPixelsRounded(170));
    flyout->SetContent(panel);
    // Read as a plain colour because AddMenuItems needs its red, green and blue parts to mix a
    // translucent tint. The tint therefore stays as it was when the menu opened.
    const QColor accent = ThemeColor("Brand");
    for (const MenuSection& section : sections) {
        // Asks what the panel already holds, not which section this is. If the first section has
        // neither heading nor items, the second one still starts without a line above it.
        if (panel->Layout()->count() > 0) {
            auto* separator = new Border();
            separator->setObjectName(QStringLiteral("MenuSeparator"));
            separator->Height(1).Background("WhiteHair");
            panel->AddWithMargin(separator, Thickness{0, 4, 0, 2});
        }
        if (section.Heading) panel->Add(Caption(*section.Heading, Thickness{3, 4, 9, 2}));
        AddMenuItems(panel, flyout, accent, section.Items);
    }
    // deleteLater waits for the event loop, so the flyout and its rows outlive the press handler
    // that closed them.
    QObject::connect(flyout, &Flyout::Closed, flyout, &QObject::deleteLater);
    flyout->Open();
    return flyout;
}

Flyout* UiKit::ShowMenu(QWidget* anchor, std::vector<MenuItem> items) {
    return ShowGroupedMenu(anchor, {MenuSection{std::nullopt, std::move(items)}});
}

void UiKit::AddMenuItems(StackPanel* panel, Flyout* flyout, const QColor& accent, const std::vector<MenuItem>& items) {
    for (const MenuItem& item : items) {
        // Alpha 0x26 is 38 of 255, about 15 percent, so a selected row is only lightly tinted with
        // the accent behind its text.
        const ColorRef resting =
            item.Selected ? ColorRef(QColor(accent.red(), accent.green(), accent.blue(), 0x26)) : ColorRef(Transparent);
        auto* row = new Border();
        row->setObjectName(QStringLiteral("MenuItem"));
        row->Padding(Thickness{9, 6, 9, 6}).CornerRadius(4).Background(resting);
        row->setCursor(Qt::PointingHandCursor);
        auto* label = new TextBlock(item.Label);
        label->FontSize(14)
            .Foreground(item.Selected ? "TextPrimary" : "TextSecondary")
            .Weight(item.Selected ? 600 : 400);
        row->SetChild(label);
        OnPointerEntered(row, [row](QObject*, QEvent*) {
            row->Background("BrandHoverWash");
            row->update();
        });
        // Returns to the fill worked out above, so a selected row gets its tint back after the
        // wash.
        OnPointerExited(row, [row, resting](QObject*, QEvent*) {
            row->Background(resting);
            row->update();
        });
        // The action is copied into the handler because the items belong to the caller: the list
        // ShowMenu builds is gone as soon as that call returns, long before a press. An item
        // without an action just closes the menu.
        OnPointerPressed(row, [flyout, action = item.Action](QObject*, QEvent*) {
            flyout->hide();
            if (action) action();
        });
        panel->Add(row);
    }
}

Flyout* UiKit::ShowSwatchFlyout(QWidget* anchor, const std::vector<ColourSwatch>& swatches,
                                const std::optional<QString>& current, std::function<void(std::optional<QString>)> pick,
                                Flyout::Placement placement, double maxWidth) {
    auto* flyout = new Flyout(anchor, placement);
    flyout->setObjectName(QStringLiteral("SwatchFlyout"));
    auto* wrap = new WrapPanel();
    wrap->setMaximumWidth(InterfaceScale::ToPixelsRounded(maxWidth));
    wrap->setContentsMargins(5, 5, 5, 5);
    flyout->SetContent(wrap);
    for (const ColourSwatch& swatch : swatches) {
        auto* cell = new Border();
        cell->setObjectName(QStringLiteral("Swatch"));
        // Marked when neither side has a colour, or when both have one and the texts agree apart
        // from case: a current "#ff8800" marks the swatch "#FF8800", while a current choice of
        // none marks only swatches without a colour. Comparing has_value first also guards the
        // dereference, since swatch.Colour is read only when both are set.
        const bool marked = swatch.Colour.has_value() == current.has_value() &&
                            (!current || swatch.Colour->compare(*current, Qt::CaseInsensitive) == 0);
        ColorRef fill = "Brand";
        if (swatch.Colour) {
            // The namespace is spelled out because inside this class the bare name ThemeColor
            // means the member function.
            const auto parsed = tavlin::ThemeColor::Parse(swatch.Colour->toStdString());
            // A text that doesn't parse gives a transparent cell instead of stopping the picker.
            // The cell can still be pressed, and pick then receives the text unchanged.
            fill = parsed ? ColorRef(*parsed) : ColorRef(Transparent);
        }
        cell->Width(24).Height(24).CornerRadius(5).BorderThickness(2).Background(fill).BorderBrush(
            marked ? ColorRef("TextPrimary") : ColorRef(Transparent));
        cell->setContentsMargins(3, 3, 3, 3);
        cell->setCursor(Qt::PointingHandCursor);
        if (swatch.Tooltip) cell->setToolTip(*swatch.Tooltip);
        // Each cell keeps its own copy of the callback and the colour, so a press doesn't depend
        // on the caller's list still being there.
        OnPointerPressed(cell, [flyout, pick, colour = swatch.Colour](QObject*, QEvent*) {
            if (pick) pick(colour);
            flyout->hide();
        });
        wrap->Add(cell);
    }
    QObject::connect(flyout, &Flyout::Closed, flyout, &QObject::deleteLater);
    flyout->Open();
    return flyout;
}

Border* UiKit::BuildTrashIcon(bool muted, const QString& tooltip, double iconSize, double strokeThickness,
                              double padding) {
    IconShape shape = IconShape::Styled(
        IconGeometry::FromText("M3 6 H21 M19 6 V20 A2 2 0 0 1 17 22 H7 A2 2 0 0 1 5 20 V6 M8 6 V4 A2 2 0 0 1 10 2 H14 "
                               "A2 2 0 0 1 16 4 V6 M10 11 V17 M14 11 V17"),
        {});
    // Both brushes are fetched once, when the button is built. A muted can rests in TextSecondary
    // and turns AccentRed under the pointer; otherwise it rests in AccentRed and turns to a fixed
    // lighter red that doesn't come from the theme.
    const ThemeBrush resting = ThemeManager::GetBrush(muted ? "TextSecondary" : "AccentRed");
    const ThemeBrush hover =
        muted ? ThemeManager::GetBrush("AccentRed") : ThemeBrush::Immutable(QColor(QStringLiteral("#FF6B6B")));
    shape.Stroke = resting;
    shape.StrokeThickness = strokeThickness;
    IconView* glyph = IconGeometry::Icon({shape}, iconSize);
    auto* button = new Border();
    button->setObjectName(QStringLiteral("TrashIcon"));
    button->Background(Transparent).Padding(padding);
    button->SetChild(glyph);
    Clickable(button, tooltip);
    OnPointerEntered(button, [glyph, hover](QObject*, QEvent*) {
        // The glyph is built from a single shape, so entry 0 is the whole can. The stroke is
        // changed in place, and update is needed to have it repainted.
        glyph->MutableContent()[0].Stroke = hover;
        glyph->update();
    });
    OnPointerExited(button, [glyph, resting](QObject*, QEvent*) {
        glyph->MutableContent()[0].Stroke = resting;
        glyph->update();
    });
    return button;
}

bool UiKit::OpenUrl(const QString& address) const {
    try {
        // Strict mode leaves a malformed address invalid, where the tolerant default would try to
        // repair it and might open something else.
        const QUrl url(address, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        // The scheme decides which part must be there: a web address needs a host, a mail address
        // a path, which is where mailto carries the recipient. So "https:" or "mailto:" alone is
        // refused, as is a file address or a bare word without a scheme.
        const bool web = (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
        const bool mail = scheme == QLatin1String("mailto") && !url.path().isEmpty();
        if (!url.isValid() || (!web && !mail)) {
            log_.Warning("Couldn't open {Url}: not a web or mail address", address.toStdString());
            return false;
        }
        if (!opener_(url)) {
            log_.Warning("Couldn't open {Url}", address.toStdString());
            return false;
        }
        return true;
    } catch (const std::exception& error) {
        // Also covers an opener that throws, so the caller gets false and not an exception.
        log_.Warning(error, "Couldn't open {Url}", address.toStdString());
        return false;
    }
}

}  // namespace tavlin
