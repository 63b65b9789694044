/*
 * Turns the current theme resources into one Qt style sheet text for menus, tooltips, text inputs,
 * combo boxes, tiles, buttons and sliders. Build creates a Sheet, which looks up colours, scales
 * lengths and appends one rule after another, then returns the collected text. Colours are written
 * in as plain numbers, so the text does not follow a later theme change and has to be built again.
 * Rule order matters, because of two equally specific rules that match a control the later one
 * wins.
 */
#include "desktop/theme/ThemeStyleSheet.h"

#include <QStringList>
#include <cmath>

#include "desktop/theme/ThemeColor.h"
#include "desktop/theme/ThemePalettes.h"

namespace tavlin::ThemeStyleSheet {

namespace {

// Disabled buttons and sliders show at this opacity.
constexpr double DisabledOpacity = 0.4;

// Collects the rules of one build. It keeps a reference to the resources, so they must outlive it.
class Sheet {
public:
    Sheet(const ThemeResources& resources, double scale) : resources_(resources), scale_(scale) {}

    // Tries a non-null brush first, then a plain colour, then the dark palette, and ends with full
    // transparency. With the markup defaults, for example, InputFill is missing and comes out as
    // the dark #333333. Accent keys such as Brand are not in that palette, so without a resource
    // they turn transparent.
    QColor Colour(std::string_view key) const {
        if (const auto* value = resources_.Find(key)) {
            if (const auto* brush = std::get_if<ThemeBrush>(value); brush != nullptr && !brush->IsNull()) {
                return brush->Color();
            }
            if (const auto* colour = std::get_if<QColor>(value)) {
                return *colour;
            }
        }
        for (const PaletteEntry& entry : ThemePalettes::Dark()) {
            if (entry.Key == key) {
                return *ThemeColor::Parse(entry.Colour);
            }
        }
        return QColor(0, 0, 0, 0);
    }
    // Alpha is written on the 0 to 255 scale, with opacity multiplied into the colour's own alpha:
    // a hairline of alpha 26 at opacity 0.4 gives 10.4, written as 10.
    static QString Css(const QColor& c, double opacity = 1.0) {
        return QStringLiteral("rgba(%1, %2, %3, %4)")
            .arg(c.red())
            .arg(c.green())
            .arg(c.blue())
            .arg(static_cast<int>(std::lround(c.alpha() * opacity)));
    }
    // An entry of another type counts as missing and yields the fallback.
    double Number(std::string_view key, double fallback) const {
        const auto* value = resources_.Find(key);
        const auto* number = value == nullptr ? nullptr : std::get_if<double>(value);
        return number == nullptr ? fallback : *number;
    }
    QString C(std::string_view key, double opacity = 1.0) const { return Css(Colour(key), opacity); }
    // Each length is rounded separately, halves away from zero: 9 at scale 1.5 is 13.5 and becomes
    // 14.
    long Pixels(double dips) const { return std::lround(dips * scale_); }
    QString Px(double dips) const { return QString::number(Pixels(dips)) + QStringLiteral("px"); }

    void Rule(const QString& selector, const QStringList& setters) {
        text_ += selector + QStringLiteral(" { ") + setters.join(QStringLiteral("; ")) + QStringLiteral("; }\n");
    }
    QString Text() const { return text_; }

private:
    const ThemeResources& resources_;
    double scale_;
    QString text_;
};

// Matches on the button's controlTheme property; the state, such as ":hover", is appended directly
// to the selector.
QString ButtonSelector(const QString& theme, const QString& state = QString()) {
    return QStringLiteral("QPushButton[controlTheme=\"%1\"]%2").arg(theme, state);
}

}  // namespace

// Scale converts the design lengths below into pixels. Minimum heights cover the content alone, so
// padding and border are subtracted first: a combo box 24 high keeps 24 - 2 * 2 - 2 = 18.
QString Build(const ThemeResources& resources, double scale) {
    Sheet s(resources, scale);
    const QString transparent = QStringLiteral("rgba(0, 0, 0, 0)");
    const QString white = QStringLiteral("rgba(255, 255, 255, 255)");

    // Menus and flyouts.
    s.Rule(QStringLiteral("QMenu"),
           {QStringLiteral("border-radius: ") + s.Px(8), "max-width: " + s.Px(2000), "max-height: " + s.Px(2000)});
    // Tooltips drawn by the toolkit itself look like the bubble's content.
    s.Rule(QStringLiteral("QToolTip"),
           {"font-size: " + s.Px(s.Number("ToolTipFontSize", 14)), QStringLiteral("font-family: \"Inter\""),
            "color: " + s.C("TextPrimary"), "background-color: " + s.C("ChartBg"),
            "border: " + s.Px(1) + " solid " + s.C("TooltipBorder"),
            QStringLiteral("padding: %1 %2 %3 %4").arg(s.Px(9), s.Px(12), s.Px(6), s.Px(12))});
    // Text boxes select in the hairline colour.
    s.Rule(QStringLiteral("QLineEdit, QTextEdit, QPlainTextEdit"),
           {"selection-background-color: " + s.C("WhiteHair"), "selection-color: " + s.C("TextPrimary")});
    // Combo boxes.
    s.Rule(QStringLiteral("QComboBox"),
           {"background-color: " + s.C("InputFill"), "color: " + s.C("TextPrimary"),
            "border: " + s.Px(1) + " solid " + s.C("WhiteHair"), "border-radius: " + s.Px(4),
            "min-height: " + s.Px(24 - 2 * 2 - 2), QStringLiteral("padding: %1 %2 %1 %2").arg(s.Px(2), s.Px(8))});
    s.Rule(QStringLiteral("QComboBox::drop-down"),
           {"border: 0px solid " + transparent, "background-color: " + transparent, "width: " + s.Px(18)});
    // The chevron in the theme's secondary text colour (dark or light, told by the page colour).
    const bool light = s.Colour("PageBg").lightness() > 128;
    // Lightness runs from 0 to 255: the dark page #0F0F0F gives 15 and picks the dark image, while
    // the light page #F4F5F7 gives about 245 and picks the light one.
    s.Rule(QStringLiteral("QComboBox::down-arrow"),
           {QStringLiteral("image: url(:/theme/chevron-down-%1.svg)").arg(light ? "light" : "dark"),
            "width: " + s.Px(12), "height: " + s.Px(12)});
    s.Rule(QStringLiteral("QComboBox:hover"),
           {"background-color: " + s.C("InputFill"), "border-color: " + s.C("WhiteHair")});
    // Has to follow the hover rule, so that an open combo box under the pointer keeps its accent
    // border.
    s.Rule(QStringLiteral("QComboBox:on"), {"background-color: " + s.C("InputFill"), "border-color: " + s.C("Brand")});
    s.Rule(QStringLiteral("QComboBox QAbstractItemView"),
           {"background-color: " + s.C("PaneBg"), "color: " + s.C("TextPrimary"),
            "selection-background-color: " + s.C("SelectedPill"), "border: " + s.Px(1) + " solid " + s.C("Divider")});
    // Key-figure tiles and icon buttons.
    s.Rule(QStringLiteral("QLabel[class~=\"kpiLabel\"]"), {"color: " + s.C("TextSecondary"), "font-size: " + s.Px(11)});
    s.Rule(QStringLiteral("QLabel[class~=\"kpiValue\"]"),
           {"color: " + s.C("TextPrimary"), QStringLiteral("font-weight: 700"), "font-size: " + s.Px(20)});
    // The ~= operator matches one whole word of the class property, so a widget may carry further
    // classes.
    s.Rule(QStringLiteral("*[class~=\"iconBtn\"]"), {"background-color: " + transparent});

    // Buttons: the base theme, then the four looks built on it.
    const QStringList& themes = ButtonThemes();
    // Theme names do not inherit from each other in a style sheet, so the shared metrics are given
    // to all the names in one rule, and the later rules override parts of it.
    QStringList all;
    for (const QString& theme : themes) all << ButtonSelector(theme);
    s.Rule(all.join(QStringLiteral(", ")),
           {"border-radius: " + s.Px(6), QStringLiteral("padding: %1 %2 %1 %2").arg(s.Px(6), s.Px(14)),
            QStringLiteral("min-height: 0px"), "font-size: " + s.Px(14), QStringLiteral("font-family: \"Inter\""),
            "border: 0px solid " + transparent, "background-color: " + transparent, "color: " + s.C("TextPrimary")});
    s.Rule(ButtonSelector(themes[0], QStringLiteral(":disabled")), {"color: " + s.C("TextPrimary", DisabledOpacity)});

    // Literals are finished texts whose alpha can no longer be scaled, so white is recognised and
    // written again with the opacity; other texts come back unchanged.
    const auto fade = [&](const QString& literal, double opacity) {
        if (literal == white) return Sheet::Css(QColor(255, 255, 255), opacity);
        return literal;
    };
    // Primary: accent fill, white bold text; Warn: amber; Secondary: outlined; Subtle: bare.
    s.Rule(ButtonSelector(themes[1]), {"background-color: " + s.C("Brand"), "color: " + white,
                                       QStringLiteral("font-weight: 600"), "border: 0px solid " + transparent});
    s.Rule(ButtonSelector(themes[1], QStringLiteral(":hover")), {"background-color: " + s.C("BrandHover")});
    // A pressed button is normally hovered too, so this rule must come after the hover rule to
    // show.
    s.Rule(ButtonSelector(themes[1], QStringLiteral(":pressed")), {"background-color: " + s.C("BrandPressed")});
    s.Rule(ButtonSelector(themes[1], QStringLiteral(":disabled")),
           {"background-color: " + s.C("Brand", DisabledOpacity), "color: " + fade(white, DisabledOpacity)});

    s.Rule(ButtonSelector(themes[2]), {"background-color: " + s.C("Amber"), "color: " + white,
                                       QStringLiteral("font-weight: 600"), "border: 0px solid " + transparent});
    // Warn has no pressed rule, so the hover fill stays while the button is held under the
    // pointer.
    s.Rule(ButtonSelector(themes[2], QStringLiteral(":hover")), {"background-color: " + s.C("AmberHover")});
    s.Rule(ButtonSelector(themes[2], QStringLiteral(":disabled")),
           {"background-color: " + s.C("Amber", DisabledOpacity), "color: " + fade(white, DisabledOpacity)});

    s.Rule(ButtonSelector(themes[3]), {"background-color: " + transparent, "color: " + s.C("TextSecondary"),
                                       "border: " + s.Px(1) + " solid " + s.C("Divider")});
    s.Rule(ButtonSelector(themes[3], QStringLiteral(":hover")),
           {"background-color: " + s.C("BrandTintHover"), "color: " + s.C("TextPrimary")});
    // Sets the fill alone; the primary text colour still comes from the hover rule.
    s.Rule(ButtonSelector(themes[3], QStringLiteral(":pressed")), {"background-color: " + s.C("BrandTintPressed")});
    // Changes just the border's colour, so its width and style carry over and the button keeps its
    // size.
    s.Rule(ButtonSelector(themes[3], QStringLiteral(":disabled")),
           {"color: " + s.C("TextSecondary", DisabledOpacity), "border-color: " + s.C("Divider", DisabledOpacity)});

    s.Rule(ButtonSelector(themes[4]),
           {"background-color: " + transparent, "color: " + s.C("TextSecondary"), "border: 0px solid " + transparent});
    s.Rule(ButtonSelector(themes[4], QStringLiteral(":hover")),
           {"background-color: " + s.C("BrandTintHover"), "color: " + s.C("TextPrimary")});
    s.Rule(ButtonSelector(themes[4], QStringLiteral(":pressed")), {"background-color: " + s.C("BrandTintPressed")});
    s.Rule(ButtonSelector(themes[4], QStringLiteral(":disabled")), {"color: " + s.C("TextSecondary", DisabledOpacity)});

    // Sliders: a 4-high track, the filled part in the accent, a card-coloured thumb ringed in the accent.
    const double thumb = 15;
    // The ring is drawn as a border outside the content, so the handle's content is 15 - 2 * 4 = 7
    // wide. At scale 1 the radius is 7 / 2 + 4 = 7 in whole numbers, which stays within half of
    // the full 15. The negative margin lets the handle reach beyond the 4-high groove: (15 - 4) /
    // 2 = 5.5, rounded to 6.
    const double ring = 4;
    s.Rule(QStringLiteral("QSlider:horizontal"), {"min-height: " + s.Px(20), "background-color: " + transparent});
    s.Rule(QStringLiteral("QSlider::groove:horizontal"),
           {"height: " + s.Px(4), "border-radius: " + s.Px(2), "background-color: " + s.C("WhiteHair"),
            QStringLiteral("margin: 0px %1").arg(s.Px(8))});
    s.Rule(QStringLiteral("QSlider::sub-page:horizontal"),
           {"background-color: " + s.C("Brand"), "border-radius: " + s.Px(2)});
    // Left transparent so that the groove's hairline colour shows on the unfilled side.
    s.Rule(QStringLiteral("QSlider::add-page:horizontal"), {"background-color: " + transparent});
    s.Rule(QStringLiteral("QSlider::handle:horizontal"),
           {"background-color: " + s.C("CardRaised"), "border: " + s.Px(ring) + " solid " + s.C("Brand"),
            "width: " + s.Px(thumb - 2 * ring), "height: " + s.Px(thumb - 2 * ring),
            QStringLiteral("border-radius: %1px").arg(s.Pixels(thumb - 2 * ring) / 2 + s.Pixels(ring)),
            QStringLiteral("margin: -%1 0px").arg(s.Px((thumb - 4) / 2))});
    s.Rule(QStringLiteral("QSlider::groove:horizontal:disabled"),
           {"background-color: " + s.C("WhiteHair", DisabledOpacity)});
    s.Rule(QStringLiteral("QSlider::sub-page:horizontal:disabled"),
           {"background-color: " + s.C("Brand", DisabledOpacity)});
    s.Rule(QStringLiteral("QSlider::handle:horizontal:disabled"),
           {"background-color: " + s.C("CardRaised", DisabledOpacity),
            "border: " + s.Px(ring) + " solid " + s.C("Brand", DisabledOpacity)});
    return s.Text();
}

// The order is a contract with Build, which picks the looks by index: 0 base, 1 primary, 2 warn, 3
// secondary, 4 subtle. Insert or reorder names only together with those indices. The list is
// created on the first call and shared afterwards.
const QStringList& ButtonThemes() {
    static const QStringList themes{QStringLiteral("TavlinButtonBase"), QStringLiteral("TavlinPrimaryButton"),
                                    QStringLiteral("TavlinWarnButton"), QStringLiteral("TavlinSecondaryButton"),
                                    QStringLiteral("TavlinSubtleButton")};
    return themes;
}

}  // namespace tavlin::ThemeStyleSheet
