/*
 * Builds the settings rows of overlays and lower panes and the info card of a pane.
 * BuildOverlayRow and BuildOscRow put their panels together from Stepper, ColorSettingRow and
 * TfSelector and give them callbacks that write into the shared setup. The callbacks hold the
 * setup weakly, so a row that outlives its indicator changes nothing. Edits to numbers and colours
 * update the chart and save through the window, while a timeframe change is followed by
 * ReapplyIndicatorsAsync.
 */
#include "desktop/Views/MainWindow/features/indicators/IndicatorSettings.h"

#include <QPointer>
#include <cmath>

#include "client_core/async/FireAndForget.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/indicators/IndicatorKinds.h"
#include "desktop/Views/MainWindow/features/indicators/LayoutClearing.h"
#include "desktop/controls/Decimal.h"
#include "desktop/elements/PointerHooks.h"
#include "desktop/panes/OscillatorPane.h"
#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/IconGeometry.h"
#include "indicators/catalogue/IIndicator.h"

namespace tavlin {

namespace {

// Both locks share one body, whose top edge lies at y = 11. The closed shackle comes back down to
// that edge at 17,11; the open one stops above it at 16.9,6.
constexpr const char* ClosedLock =
    "M5 11 H19 A2 2 0 0 1 21 13 V20 A2 2 0 0 1 19 22 H5 A2 2 0 0 1 3 20 V13 A2 2 0 0 1 5 11 Z M7 11 V7 A5 5 0 0 1 17 7 "
    "V11";
constexpr const char* OpenLock =
    "M5 11 H19 A2 2 0 0 1 21 13 V20 A2 2 0 0 1 19 22 H5 A2 2 0 0 1 3 20 V13 A2 2 0 0 1 5 11 Z M7 11 V7 A5 5 0 0 1 16.9 "
    "6";
// Y grows downwards, so the stroke whose middle point has the larger y (15 between two 9s) points
// down.
constexpr const char* ChevronDown = "M6 9 L12 15 L18 9";
constexpr const char* ChevronUp = "M18 15 L12 9 L6 15";

// Goes through text with 15 significant digits, so 0.1 arrives as 0.1 and not with the tail of its
// binary form. Text that Parse refuses, such as that of a non-number, becomes 0.
Decimal ToDecimal(double value) {
    return Decimal::Parse(QString::number(value, 'g', 15)).value_or(Decimal::FromInteger(0));
}

StackPanel* SettingsPanel() {
    auto* panel = new StackPanel(Qt::Vertical);
    panel->Spacing(9);
    return panel;
}

}  // namespace

// The callbacks of the rows capture this object and reach the window through it, so both have to
// outlive the rows built here.
IndicatorSettings::IndicatorSettings(MainWindow& window) : window_(window) {}

QWidget* IndicatorSettings::SettingsHeader() {
    auto* header = new StackPanel(Qt::Vertical);
    header->Spacing(5);
    header->Add(UiKit::Caption(QStringLiteral("SETTINGS")));
    auto* line = header->Add(new Border());
    line->Height(1).Background("Divider");
    return header;
}

// Needs minimum <= maximum, as std::clamp demands. A start outside the range is shown clamped but
// not written back: a period of 1 with a minimum of 2 shows 2, and the setup keeps 1 until the
// value changes.
TavlinStepper* IndicatorSettings::Stepper(std::function<void(double)> changed, double start, double minimum,
                                          double maximum, double step, double width) {
    auto* stepper = new TavlinStepper();
    stepper->setObjectName(QStringLiteral("IndicatorStepper"));
    stepper->SetMinimum(ToDecimal(minimum));
    stepper->SetMaximum(ToDecimal(maximum));
    stepper->SetIncrement(ToDecimal(step));
    stepper->SetValue(ToDecimal(std::clamp(start, minimum, maximum)));
    stepper->setFixedWidth(InterfaceScale::ToPixelsRounded(width));
    // Connected after the range and the value are set, so building the stepper does not call
    // changed and causes no save.
    QObject::connect(stepper, &TavlinStepper::ValueChanged, stepper, [stepper, changed, start] {
        const auto value = stepper->Value();
        // A stepper without a value reports the start it was built with, not the last number:
        // started at 20, moved to 30 and then emptied, it reports 20.
        changed(value ? value->ToDouble() : start);
    });
    return stepper;
}

// A swatch that opens the palette when pressed; a pick recolours the swatch first and then goes to
// changed as text.
QWidget* IndicatorSettings::ColorSettingRow(const QString& colour, std::function<void(const QString&)> changed) {
    auto* swatch = new Border();
    swatch->setObjectName(QStringLiteral("ColorSwatch"));
    // An unreadable colour is shown as the first palette colour, but the text handed to the flyout
    // stays the one passed in.
    const QColor shown = IndicatorKinds::ParseColor(colour).value_or(QColor(IndicatorKinds::IndicatorPalette()[0]));
    swatch->Width(26).Height(20).CornerRadius(4).Background(shown).BorderBrush("WhiteHair").BorderThickness(1);
    Clickable(swatch, QStringLiteral("Change color"));
    // Shared by the press handler and the pick callback, so that opening the flyout again starts
    // from the last pick and not from the colour the row was built with.
    auto current = std::make_shared<QString>(colour);
    OnPointerPressed(swatch, [swatch, current, changed](QObject*, QEvent*) {
        std::vector<UiKit::ColourSwatch> swatches;
        for (const QString& c : IndicatorKinds::IndicatorPalette()) swatches.push_back({c, std::nullopt});
        // The flyout's callback can run after the row was rebuilt or closed; the guard is null by
        // then.
        QPointer<Border> guard(swatch);
        UiKit::ShowSwatchFlyout(
            swatch, swatches, *current,
            [guard, current, changed](std::optional<QString> picked) {
                // Without a picked colour, or with the swatch gone, nothing is stored and changed
                // is not called.
                if (!picked || !guard) return;
                *current = *picked;
                if (const auto parsed = IndicatorKinds::ParseColor(*picked)) guard->Background(*parsed);
                guard->update();
                changed(*picked);
            },
            Flyout::Placement::Bottom, 146);
    });
    return UiKit::SettingRow(QStringLiteral("Color"), swatch);
}

// Lets an indicator follow the chart's timeframe or keep one of its own. Without a stored one it
// shows the closed lock and "Chart". A press on the lock gives the open lock and "Pick TF";
// picking "4h" stores it and reapplies the indicators. Another press clears it, reapplies and
// returns to "Chart". The setter has only to store the value, as the reapply is started here.
QWidget* IndicatorSettings::TfSelector(TfGetter get, TfSetter set) {
    auto* host = new StackPanel(Qt::Horizontal);
    host->setObjectName(QStringLiteral("TfSelector"));
    host->Spacing(6);
    host->setMinimumHeight(InterfaceScale::ToPixelsRounded(24));
    // Kept apart from the stored timeframe because the row can be unlocked with nothing picked
    // yet; get() alone could not tell that state from the pinned one.
    auto fixed = std::make_shared<bool>(get().has_value());
    auto render = std::make_shared<std::function<void()>>();
    // The render function holds itself only weakly, through the host it fills.
    *render = [this, host, get, set, fixed, weakRender = std::weak_ptr<std::function<void()>>(render)] {
        // This can run inside the press handler of the very lock being replaced, so the old
        // widgets must not be destroyed on the spot.
        ClearLayoutLater(host->Layout());
        auto* lock = new Border();
        lock->setObjectName(QStringLiteral("TfLock"));
        lock->Background(QColor(0, 0, 0, 0)).Padding(1);
        // The open lock stands for a timeframe of the indicator's own, the closed one in the brand
        // colour for following the chart.
        auto* icon = lock->SetChild(new Path(IconGeometry::FromText(*fixed ? OpenLock : ClosedLock), 11));
        icon->Stroke(*fixed ? "TextSecondary" : "Brand").StrokeThickness(2.6);
        Clickable(lock, *fixed ? QStringLiteral("Re-pin to the chart timeframe")
                               : QStringLiteral("Pinned to chart timeframe \u2014 click to unlock and pick a fixed "
                                                "timeframe"));
        OnPointerPressed(lock, [this, get, set, fixed, weakRender](QObject*, QEvent*) {
            *fixed = !*fixed;
            // Only a return to the chart with a timeframe stored changes the setup. Unlocking
            // leaves it alone until a code is picked, and locking again without a pick costs no
            // reapply. The value is cleared before the reapply starts, so that the reapply finds
            // the new state.
            if (!*fixed && get()) {
                set(std::nullopt);
                FireAndForget(window_.StrategyIndicators().ReapplyIndicatorsAsync());
            }
            // Gives nothing once the host is destroyed. While it runs, the locked pointer keeps
            // the function alive.
            if (const auto again = weakRender.lock()) (*again)();
        });
        host->Add(lock, Qt::AlignVCenter);
        // While pinned, the row ends with this text and has no picker.
        if (!*fixed) {
            auto* chart = new TextBlock(QStringLiteral("Chart"));
            chart->setObjectName(QStringLiteral("TfChartText"));
            chart->Foreground("TextSecondary").FontSize(13).Weight(600);
            host->Add(chart, Qt::AlignVCenter);
            return;
        }
        auto* picker = new Border();
        picker->setObjectName(QStringLiteral("TfPicker"));
        picker->Padding({8, 2, 8, 2}).CornerRadius(4).BorderBrush("WhiteHair").BorderThickness(1);
        Clickable(picker, QStringLiteral("Fixed indicator timeframe"));
        auto* row = picker->SetChild(new StackPanel(Qt::Horizontal));
        row->Spacing(2);
        // Empty right after unlocking; the picker then asks for a choice in the secondary colour.
        const std::optional<QString> tf = get();
        auto* label = row->Add(new TextBlock(tf ? *tf : QStringLiteral("Pick TF")), Qt::AlignVCenter);
        label->setObjectName(QStringLiteral("TfPickerLabel"));
        label->Foreground(tf ? "Brand" : "TextSecondary").FontSize(13).Weight(600);
        auto* chevron = row->Add(new Path(IconGeometry::FromText(ChevronDown), 14), Qt::AlignVCenter);
        chevron->Stroke("TextSecondary").StrokeThickness(2.57);
        OnPointerPressed(picker, [this, picker, label, chevron, get, set](QObject*, QEvent*) {
            chevron->Data(IconGeometry::FromText(ChevronUp));
            std::vector<UiKit::MenuItem> items;
            // Read when the menu opens, not when the row was built, so the mark sits on the code
            // picked last.
            const std::optional<QString> current = get();
            QPointer<TextBlock> shown(label);
            for (const QString& code : IndicatorKinds::IndicatorTimeframeChoices()) {
                items.push_back({code,
                                 [this, code, set, shown] {
                                     set(code);
                                     FireAndForget(window_.StrategyIndicators().ReapplyIndicatorsAsync());
                                     // Tested after the setter and the reapply have run, since the
                                     // row may be gone by then. The label is changed in place,
                                     // without rendering the row again.
                                     if (shown) {
                                         shown->setText(code);
                                         shown->Foreground("Brand");
                                     }
                                 },
                                 current && *current == code});
            }
            Flyout* menu = UiKit::ShowMenu(picker, std::move(items));
            QPointer<Path> turned(chevron);
            // Turns the arrow back however the menu closes, with or without a pick. The chevron is
            // the connection's context, so the handler goes away with it.
            QObject::connect(menu, &Flyout::Closed, chevron, [turned] {
                if (turned) turned->Data(IconGeometry::FromText(ChevronDown));
            });
        });
        host->Add(picker, Qt::AlignVCenter);
    };
    // The connection keeps the render function alive as long as the host stands.
    QObject::connect(host, &QObject::destroyed, [render] {});
    (*render)();
    return host;
}

// The settings of one overlay: period, Std where the kind has it, colour and timeframe. The row
// does not keep the overlay alive; each callback locks the weak pointer first and does nothing
// when the overlay is gone.
QWidget* IndicatorSettings::BuildOverlayRow(const std::shared_ptr<OverlaySpec>& spec) {
    auto* panel = SettingsPanel();
    panel->setObjectName(QStringLiteral("OverlaySettings"));
    panel->Add(SettingsHeader());
    const std::weak_ptr<OverlaySpec> weak = spec;
    // Run after the new value is in the setup, as all three steps work from the window's current
    // overlays. The timeframe row does not use it, because TfSelector starts its own reapply.
    const auto refresh = [this] {
        window_.Overlays().ApplyOverlays();
        window_.IndicatorMenu().RenderOverlayList();
        window_.Indicators().SaveIndicatorPrefs();
    };
    panel->Add(UiKit::SettingRow(QStringLiteral("Period"), Stepper(
                                                               [weak, refresh](double value) {
                                                                   if (const auto live = weak.lock()) {
                                                                       // The cast drops any fraction; whole steps between 2
                                                                       // and 400 have none.
                                                                       live->Period = static_cast<int>(value);
                                                                       refresh();
                                                                   }
                                                               },
                                                               spec->Period, 2, 400, 1, 96)));
    // The same two kinds whose legend label shows Std. The other kinds get no stepper for it, and
    // their stored Std stays as it is.
    if (spec->Kind == OverlayKind::Bb || spec->Kind == OverlayKind::St) {
        const QString label = spec->Kind == OverlayKind::Bb ? QStringLiteral("Std Dev") : QStringLiteral("Multiplier");
        panel->Add(UiKit::SettingRow(label, Stepper(
                                                [weak, refresh](double value) {
                                                    if (const auto live = weak.lock()) {
                                                        live->Std = value;
                                                        refresh();
                                                    }
                                                },
                                                spec->Std, 0.5, 10, 0.5, 96)));
    }
    // An overlay without a colour starts from the first palette entry; that colour is stored only
    // when the user picks one.
    panel->Add(ColorSettingRow(spec->Color.value_or(IndicatorKinds::IndicatorPalette()[0]),
                               [weak, refresh](const QString& colour) {
                                   if (const auto live = weak.lock()) {
                                       live->Color = colour;
                                       refresh();
                                   }
                               }));
    panel->Add(UiKit::SettingRow(QStringLiteral("Timeframe"), TfSelector(
                                                                  [weak]() -> std::optional<QString> {
                                                                      const auto live = weak.lock();
                                                                      return live ? live->Tf : std::nullopt;
                                                                  },
                                                                  [weak](std::optional<QString> tf) {
                                                                      if (const auto live = weak.lock()) live->Tf = tf;
                                                                  })));
    return panel;
}

// The settings of one lower pane. Unlike an overlay edit, a change of a parameter recomputes just
// the pane of this setup, and a change of colour only repaints it.
QWidget* IndicatorSettings::BuildOscRow(const std::shared_ptr<OscSpec>& spec) {
    auto* panel = SettingsPanel();
    panel->setObjectName(QStringLiteral("OscSettings"));
    panel->Add(SettingsHeader());
    const std::weak_ptr<OscSpec> weak = spec;
    // Recomputes the pane of that setup when it is shown, with its new label.
    const auto refeed = [this](const OscSpec* live) {
        // The pane is looked up by the address of its setup, so the live object has to be passed
        // and not a copy. No entry means no pane is shown, and the edit then only reaches the
        // setup. Pane and label are tested separately, as either can be missing.
        if (const LowerPanes::PaneEntry* entry = window_.Panes().EntryFor(live)) {
            if (entry->Pane) window_.Panes().FeedOscPane(*live, *entry->Pane);
            if (entry->Label) entry->Label->setText(IndicatorKinds::OscLabel(*live));
        }
    };
    const std::vector<QString> labels = IndicatorKinds::OscParamLabels(spec->Kind);
    // Has to agree with UsesThreeParameters in IndicatorKinds.cpp; otherwise the label would show
    // parameters that cannot be edited, or hide ones that can.
    const bool three = spec->Kind == OscKind::Macd || spec->Kind == OscKind::TavlinTide;
    for (int which = 1; which <= (three ? 3 : 1); ++which) {
        // A kind with fewer catalogue labels than steppers falls back to "Period" instead of
        // reading past the end.
        const QString label =
            static_cast<std::size_t>(which - 1) < labels.size() ? labels[which - 1] : QStringLiteral("Period");
        // For a Macd of 12, 26, 9 the second stepper (which = 2) starts at 26 and later writes P2.
        const int start = which == 1 ? spec->P1 : which == 2 ? spec->P2 : spec->P3;
        panel->Add(UiKit::SettingRow(label, Stepper(
                                                [this, weak, which, refeed](double value) {
                                                    const auto live = weak.lock();
                                                    if (!live) return;
                                                    // A reference into the setup, so the assignment
                                                    // below changes the live parameter. It has to come
                                                    // before refeed, the list and the save, which all
                                                    // read the setup.
                                                    int& p = which == 1 ? live->P1 : which == 2 ? live->P2 : live->P3;
                                                    p = static_cast<int>(value);
                                                    refeed(live.get());
                                                    window_.IndicatorMenu().RenderOscList();
                                                    window_.Indicators().SaveIndicatorPrefs();
                                                },
                                                start, 2, 400, 1, 96)));
    }
    if (spec->Kind == OscKind::TavlinTide) {
        auto* combo = new ComboBox();
        combo->setObjectName(QStringLiteral("RsiTriggerBox"));
        // Each item carries the numeric value of its mode, so reading and writing do not depend on
        // the order of the items.
        combo->addItem(QStringLiteral("Auto"), static_cast<int>(RsiTriggerMode::Auto));
        combo->addItem(QStringLiteral("RSI"), static_cast<int>(RsiTriggerMode::Raw));
        combo->addItem(QStringLiteral("RSI avg"), static_cast<int>(RsiTriggerMode::Average));
        combo->setMinimumWidth(InterfaceScale::ToPixelsRounded(96));
        const int index = combo->findData(static_cast<int>(spec->RsiTrigger));
        // findData gives -1 for a mode that is not in the box; the box then shows its first item,
        // Auto, while the setup keeps its value.
        combo->setCurrentIndex(index < 0 ? 0 : index);
        // Qt sends activated for a choice by the user and not for setCurrentIndex, so filling the
        // box neither recomputes the pane nor saves.
        QObject::connect(combo, &QComboBox::activated, combo, [this, combo, weak, refeed](int) {
            const auto live = weak.lock();
            if (!live) return;
            live->RsiTrigger = static_cast<RsiTriggerMode>(combo->currentData().toInt());
            // The trigger is not part of OscLabel, so the list of panes is not rendered again
            // here.
            refeed(live.get());
            window_.Indicators().SaveIndicatorPrefs();
        });
        panel->Add(UiKit::SettingRow(
            QStringLiteral("RSI Trigger"), combo,
            QStringLiteral("Which RSI reading colors the RSI line overbought/oversold: RSI = raw value, RSI avg = "
                           "smoothed average, Auto = raw on daily-and-higher timeframes and the average intraday.")));
    }
    // Rsi, Macd and TavlinTide get no colour row, as they do not draw a single line in a colour of
    // their own.
    if (IndicatorKinds::IsSingleLineKind(spec->Kind)) {
        // The kind's default is turned into text because ColorSettingRow works with colour texts.
        // It is only shown and not stored, so an untouched pane goes on following its kind.
        const QString start =
            spec->Color ? *spec->Color : IndicatorKinds::ColorHex(IndicatorKinds::DefaultOscColor(spec->Kind));
        panel->Add(ColorSettingRow(start, [this, weak](const QString& colour) {
            const auto live = weak.lock();
            if (!live) return;
            live->Color = colour;
            if (const LowerPanes::PaneEntry* entry = window_.Panes().EntryFor(live.get())) {
                // The cast gives null for a missing pane or one of another class; the colour is
                // then just stored. A new colour leaves the computed values valid, so a repaint is
                // enough and the pane is not fed again.
                if (auto* line = qobject_cast<OscillatorPane*>(entry->Pane.data())) {
                    if (const auto parsed = IndicatorKinds::ParseColor(colour)) line->LineColor = *parsed;
                    line->update();
                }
            }
            window_.Indicators().SaveIndicatorPrefs();
        }));
    }
    panel->Add(UiKit::SettingRow(QStringLiteral("Timeframe"), TfSelector(
                                                                  [weak]() -> std::optional<QString> {
                                                                      const auto live = weak.lock();
                                                                      return live ? live->Tf : std::nullopt;
                                                                  },
                                                                  [weak](std::optional<QString> tf) {
                                                                      // Only stores the value; TfSelector calls
                                                                      // ReapplyIndicatorsAsync right after it.
                                                                      if (const auto live = weak.lock()) live->Tf = tf;
                                                                  })));
    return panel;
}

// The card explains the kind and not the single setup: of spec it reads nothing but Kind. A
// TavlinTide also gets a divider and one row per legend item, a glyph followed by its text.
QWidget* IndicatorSettings::OscInfoCard(const OscSpec& spec) {
    auto* card = new StackPanel(Qt::Vertical);
    card->setObjectName(QStringLiteral("OscInfoCard"));
    card->Spacing(7);
    card->setMaximumWidth(InterfaceScale::ToPixelsRounded(340));
    auto* name = card->Add(new TextBlock(IndicatorKinds::OscFullName(spec.Kind)));
    name->Foreground("TextPrimary").FontSize(14).Weight(600);
    const std::string_view description = IndicatorKinds::CreateOscIndicator(spec.Kind)->Description();
    auto* text =
        card->Add(new TextBlock(QString::fromUtf8(description.data(), static_cast<qsizetype>(description.size()))));
    text->Foreground("TextSecondary").FontSize(12);
    text->setWordWrap(true);
    if (spec.Kind == OscKind::TavlinTide) {
        auto* line = new Border();
        line->Height(1).Background("Divider");
        card->AddWithMargin(line, {0, 3, 0, 3});
        for (const TavlinTidePane::LegendItem& item : TavlinTidePane::Legend()) {
            auto* row = new StackPanel(Qt::Horizontal);
            row->setObjectName(QStringLiteral("TideLegendRow"));
            row->Spacing(9);
            auto* cell = new Border();
            // The glyphs are 9 to 16 wide; a cell of fixed width with the glyph centred makes the
            // texts beside them start at the same place.
            cell->Width(20);
            cell->ChildAlignment(Qt::AlignCenter);
            cell->SetChild(TideLegendGlyph(item));
            row->Add(cell, Qt::AlignVCenter);
            auto* itemText = new TextBlock(item.Text);
            itemText->Foreground("TextSecondary").FontSize(11.5);
            itemText->setWordWrap(true);
            itemText->setMaximumWidth(InterfaceScale::ToPixelsRounded(300));
            row->Add(itemText, Qt::AlignVCenter);
            card->Add(row);
        }
    }
    return card;
}

// Draws a small sample of one legend item with plain borders. A glyph outside the cases leaves the
// border empty, so the row still shows its text.
QWidget* IndicatorSettings::TideLegendGlyph(const TavlinTidePane::LegendItem& item) {
    // Takes the colour by value, so the legend item keeps its own alpha.
    const auto alpha = [](QColor c, int a) {
        c.setAlpha(a);
        return c;
    };
    auto* glyph = new Border();
    glyph->setObjectName(QStringLiteral("TideLegendGlyph"));
    switch (item.Glyph) {
        case TavlinTidePane::LegendGlyph::Line:
            // A corner radius of half the height, 1.5 of 3, rounds the ends of the line
            // completely.
            glyph->Width(16).Height(3).CornerRadius(1.5).Background(item.Color);
            break;
        // Two halves of 6 stacked to 12, the upper in Color and the lower in Color2; without a
        // second colour both take the first. Alpha 150 of 255 lets about two fifths of the
        // background through.
        case TavlinTidePane::LegendGlyph::Area: {
            auto* stack = new StackPanel(Qt::Vertical);
            auto* upper = stack->Add(new Border());
            upper->Width(16).Height(6).Background(alpha(item.Color, 150));
            auto* lower = stack->Add(new Border());
            lower->Width(16).Height(6).Background(alpha(item.Color2.value_or(item.Color), 150));
            glyph->SetChild(stack);
            break;
        }
        case TavlinTidePane::LegendGlyph::Band:
            glyph->Width(16).Height(9).CornerRadius(2).Background(alpha(item.Color, 235));
            break;
        // Equal sides with a radius of half their length, 4.5 of 9, make a circle; the ring and
        // the gold dot are built the same way.
        case TavlinTidePane::LegendGlyph::Dot:
            glyph->Width(9).Height(9).CornerRadius(4.5).Background(item.Color);
            break;
        case TavlinTidePane::LegendGlyph::Ring:
            glyph->Width(10).Height(10).CornerRadius(5).BorderBrush(item.Color).BorderThickness(1.4);
            break;
        // A ring of 13 around a filled disc of 7. Centring the child leaves (13 - 7) / 2 = 3
        // between their outer edges on each side.
        case TavlinTidePane::LegendGlyph::GoldDot: {
            glyph->Width(13).Height(13).CornerRadius(6.5).BorderBrush(item.Color).BorderThickness(1.2);
            glyph->ChildAlignment(Qt::AlignCenter);
            auto* disc = new Border();
            disc->Width(7).Height(7).CornerRadius(3.5).Background(item.Color);
            glyph->SetChild(disc);
            break;
        }
    }
    return glyph;
}

}  // namespace tavlin
