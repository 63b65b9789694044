#pragma once

// Small pieces the right rail, the drawers and the status bar are built from, so each region's file
// reads in the order of its elements. Sizes are DIPs and follow the interface scale.
#include <QAbstractButton>
#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <functional>
#include <optional>
#include <utility>

#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/regions/RegionHelpers.h"
#include "desktop/controls/Decimal.h"
#include "desktop/controls/TavlinStepper.h"
#include "desktop/elements/LayoutBuilder.h"
#include "desktop/elements/PointerHooks.h"
#include "desktop/elements/Thickness.h"
#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/IconGeometry.h"
#include "desktop/theme/IconView.h"
#include "desktop/theme/StyleClasses.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin::drawer_parts {

using regions::Transparent;

using regions::Px;

// Runs `apply` now and again after every change of the interface scale, for as long as `owner` lives.
template <typename F>
void OnScale(QWidget* owner, F apply) {
    apply();
    QObject::connect(&InterfaceScale::Instance(), &InterfaceScale::FactorChanged, owner, [apply](double) { apply(); });
}

// Applies a declared size now, after every change of the interface scale and after every polish,
// which would otherwise let a style sheet's own minimum replace it.
class SizeKeeper : public QObject {
public:
    SizeKeeper(QWidget* owner, std::function<void()> apply) : QObject(owner), apply_(std::move(apply)) {
        owner->installEventFilter(this);
        OnScale(owner, apply_);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange) {
            apply_();
        }
        return false;
    }

private:
    std::function<void()> apply_;
};

template <typename T>
T* FixedSize(T* control, double width, double height) {
    new SizeKeeper(control, [control, width, height] { control->setFixedSize(Px(width), Px(height)); });
    return control;
}

template <typename T>
T* FixedWidth(T* control, double width) {
    new SizeKeeper(control, [control, width] { control->setFixedWidth(Px(width)); });
    return control;
}

template <typename T>
T* FixedHeight(T* control, double height) {
    new SizeKeeper(control, [control, height] { control->setFixedHeight(Px(height)); });
    return control;
}

// The font size of a control that is not a text block (a combo box, a text box, a button).
template <typename T>
T* FontSize(T* control, double size) {
    OnScale(control, [control, size] {
        QFont font = control->font();
        font.setPixelSize(Px(size));
        control->setFont(font);
    });
    return control;
}

// Insets of a panel's own layout.
inline void Inset(QWidget* panel, const Thickness& dips) {
    OnScale(panel, [panel, dips] { regions::Inset(panel->layout(), dips); });
}

// A press on the element calls the window's handler; the element gets the hand cursor and its tooltip.
template <typename T>
T* Press(T* element, MainWindow* window, MainWindow::PressHandlerType handler, const QString& tooltip = QString()) {
    Clickable(element, tooltip);
    OnPointerPressed(element, [window, handler](QObject* sender, QEvent* e) { (window->*handler)(sender, e); });
    return element;
}

template <typename T>
T* Click(T* button, MainWindow* window, MainWindow::ClickHandlerType handler) {
    QObject::connect(button, &QAbstractButton::clicked, window,
                     [window, button, handler] { (window->*handler)(button); });
    return button;
}

template <typename T>
T* Checked(T* toggle, MainWindow* window, MainWindow::CheckedHandlerType handler) {
    QObject::connect(toggle, &QAbstractButton::toggled, window,
                     [window, toggle, handler](bool checked) { (window->*handler)(toggle, checked); });
    return toggle;
}

inline TextBlock* Text(const char* name, const QString& text, ColorRef foreground, double size, bool semiBold = false) {
    auto* block = Element<TextBlock>(name, text);
    block->Foreground(std::move(foreground)).FontSize(size).Weight(semiBold ? 600 : 400);
    return block;
}

inline TextBlock* Wrapping(TextBlock* block) {
    block->setWordWrap(true);
    return block;
}

inline TextBlock* SectionTitle(const QString& text) { return Text("", text, "TextSecondary", 11, true); }

// A rule: one DIP of divider across the panel.
inline Border* Rule() {
    auto* line = Element<Border>("");
    line->Height(1).Background("Divider");
    return line;
}

// Children with an outer margin of their own (negative sides reach past the slot).
template <typename T>
T* Add(StackPanel* panel, T* child, const Thickness& margin, Qt::Alignment alignment = {}) {
    return panel->AddWithMargin(child, margin, alignment);
}

template <typename T>
T* Place(Grid* grid, T* child, const Thickness& margin, int row, int column, Qt::Alignment alignment = {}) {
    return grid->PlaceWithMargin(child, row, column, margin, alignment);
}

// An unnamed icon with the look of its style classes ("icon" unless told otherwise).
inline IconView* Icon(QPainterPath geometry, double size, QStringList classes = {QStringLiteral("icon")},
                      std::optional<double> strokeThickness = std::nullopt) {
    IconShape shape = IconShape::Styled(std::move(geometry), std::move(classes));
    shape.StrokeThickness = strokeThickness;
    return IconGeometry::Icon({shape}, size);
}

// The white play sign of the run buttons.
inline IconView* PlayIcon(double size) {
    return IconGeometry::Icon({IconShape::Filled(IconGeometry::Play(), ThemeBrush::Immutable(Qt::white))}, size);
}

// A Border of the style class "iconBtn" around one icon, with a tooltip and a press handler.
inline Border* IconButton(const char* name, QPainterPath geometry, double iconSize, const Thickness& padding,
                          const QString& tooltip, MainWindow* window, MainWindow::PressHandlerType handler) {
    auto* button = Element<Border>(name);
    StyleClasses::Add(button, QStringLiteral("iconBtn"));
    button->Padding(padding);
    button->SetChild(Icon(std::move(geometry), iconSize));
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return Press(button, window, handler, tooltip);
}

inline TavlinStepper* Stepper(const char* name, double width, const char* value, const char* minimum,
                              const char* maximum, const char* increment, const QString& unit = QString()) {
    auto* stepper = Element<TavlinStepper>(name);
    stepper->SetMinimum(*Decimal::Parse(std::string_view(minimum)));
    stepper->SetMaximum(*Decimal::Parse(std::string_view(maximum)));
    stepper->SetIncrement(*Decimal::Parse(std::string_view(increment)));
    stepper->SetUnit(unit);
    stepper->SetValue(Decimal::Parse(std::string_view(value)));
    return FixedWidth(stepper, width);
}

// A Grid of columns star and Auto: a label on the left, the control on the right, both centred.
inline Grid* SettingRow(const char* name, QWidget* label, QWidget* control) {
    auto* row = Element<Grid>(name);
    row->Columns({{GridLength::Star()}, {GridLength::Auto()}});
    row->Place(label, 0, 0);
    row->Place(control, 0, 1);
    row->Layout()->setAlignment(label, Qt::AlignVCenter);
    row->Layout()->setAlignment(control, Qt::AlignRight | Qt::AlignVCenter);
    return row;
}

inline StackPanel* Horizontal(const char* name, double spacing) {
    auto* panel = Element<StackPanel>(name, Qt::Horizontal);
    panel->Spacing(spacing);
    return panel;
}

inline StackPanel* Vertical(const char* name, double spacing) {
    auto* panel = Element<StackPanel>(name, Qt::Vertical);
    panel->Spacing(spacing);
    return panel;
}

// A drawer's scrolling body: never sideways, a vertical bar when needed, and a vertical list inside
// margin 16 with spacing 12.
inline StackPanel* ScrollingBody(ScrollViewer* scroll) {
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* body = scroll->SetContent(Vertical("", 12));
    Inset(body, 16);
    return body;
}

}  // namespace tavlin::drawer_parts
