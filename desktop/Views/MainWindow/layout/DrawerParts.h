#pragma once

// Small pieces the right rail, the drawers and the status bar are built from, so each region's file
// reads in the order of its elements.
#include <QFont>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <functional>

#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/controls/TavlinStepper.h"
#include "desktop/layout/LayoutBuilder.h"
#include "desktop/layout/PressHook.h"
#include "desktop/layout/ScrollViewer.h"
#include "desktop/layout/Thickness.h"
#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/IconGeometry.h"
#include "desktop/theme/StyleClasses.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin::drawer_parts {

inline int Px(double dips) { return InterfaceScale::ToPixelsRounded(dips); }

// A press on the element calls the window's handler.
template <typename T>
T* Press(T* element, MainWindow* window, void (MainWindow::*handler)()) {
    element->setCursor(Qt::PointingHandCursor);
    return OnPress(element, [window, handler] { (window->*handler)(); });
}

inline TextBlock* Text(const char* name, const QString& text, ColorRef foreground, double size, bool semiBold = false) {
    auto* block = Element<TextBlock>(name, text);
    block->Foreground(std::move(foreground)).FontSize(size).Bold(semiBold);
    return block;
}

inline TextBlock* Wrapping(TextBlock* block) {
    block->setWordWrap(true);
    return block;
}

inline TextBlock* SectionTitle(const QString& text) { return Text("", text, "TextSecondary", 11, true); }

// Places the element inside a margin of its own.
inline QWidget* WithMargin(QWidget* element, const Thickness& margin) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(Px(margin.Left), Px(margin.Top), Px(margin.Right), Px(margin.Bottom));
    layout->setSpacing(0);
    layout->addWidget(element);
    return box;
}

// A rule: one dip of divider, with space above and below.
inline QWidget* Rule(double top = 0, double bottom = 0) {
    auto* line = Element<Border>("");
    line->Height(1).Background("Divider");
    if (top == 0 && bottom == 0) {
        return line;
    }
    return WithMargin(line, {0, top, 0, bottom});
}

// The icon look of the style class "icon" over a named geometry.
inline IconView* Icon(QPainterPath geometry, double size, QStringList classes = {QStringLiteral("icon")},
                      std::optional<double> strokeThickness = std::nullopt) {
    IconShape shape = IconShape::Styled(std::move(geometry), std::move(classes));
    shape.StrokeThickness = strokeThickness;
    return IconGeometry::Icon({shape}, size);
}

// A Border of the style class "iconBtn" around one icon, with a tooltip and a press handler.
inline Border* IconButton(const char* name, QPainterPath geometry, double iconSize, const Thickness& padding,
                          const QString& tooltip, MainWindow* window, void (MainWindow::*handler)()) {
    auto* button = Element<Border>(name);
    StyleClasses::Add(button, QStringLiteral("iconBtn"));
    button->Padding(padding);
    button->setToolTip(tooltip);
    button->SetChild(Icon(std::move(geometry), iconSize));
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return Press(button, window, handler);
}

inline TavlinStepper* Stepper(const char* name, double width, const char* value, const char* minimum,
                              const char* maximum, const char* increment, const QString& unit = QString()) {
    auto* stepper = Element<TavlinStepper>(name);
    stepper->SetMinimum(*Decimal::Parse(std::string_view(minimum)));
    stepper->SetMaximum(*Decimal::Parse(std::string_view(maximum)));
    stepper->SetIncrement(*Decimal::Parse(std::string_view(increment)));
    stepper->SetUnit(unit);
    stepper->SetValue(Decimal::Parse(std::string_view(value)));
    stepper->setFixedWidth(Px(width));
    return stepper;
}

template <typename T>
T* FontSize(T* control, double size) {
    QFont font = control->font();
    font.setPixelSize(Px(size));
    control->setFont(font);
    return control;
}

template <typename T>
T* Width(T* control, double width) {
    control->setFixedWidth(Px(width));
    return control;
}

// A Grid of columns star and Auto: a label on the left, the control on the right.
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

// A drawer's scrolling body: a vertical list inside margin 16 with spacing 12.
inline StackPanel* ScrollingBody(ScrollViewer* scroll) {
    auto* body = Vertical("", 12);
    body->Layout()->setContentsMargins(Px(16), Px(16), Px(16), Px(16));
    scroll->SetContent(body);
    return body;
}

}  // namespace tavlin::drawer_parts
