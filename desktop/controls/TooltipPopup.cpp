/*
 * Keeps one top-level window that is reused for successive tooltip texts. ShowFor creates it when
 * there is none, and Open styles, measures, places and shows it in that order, since the font
 * decides the size and the size decides the position. While open it watches the target's events,
 * and leaving, input, hiding or destruction of the target ends in HideCurrent. Hiding keeps the
 * window for the next text.
 */
#include "desktop/controls/TooltipPopup.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QVBoxLayout>

#include "desktop/controls/TooltipBubble.h"
#include "desktop/controls/TooltipPlacement.h"
#include "desktop/elements/PopupTranslucency.h"
#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin {

namespace {

QPointer<TooltipPopup>& Instance() {
    // The QPointer turns null if the window is destroyed, and the next ShowFor then builds a new
    // one.
    static QPointer<TooltipPopup> popup;
    return popup;
}

}  // namespace

TooltipPopup::TooltipPopup() : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Showing the popup must not take keyboard focus from the window in use.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("TooltipPopup"));
    bubble_ = new TooltipBubble(this);
    bubble_->SetPadding(QMarginsF(12, 9, 12, 6));
    bubble_->SetBorderThickness(1);
    label_ = new QLabel();
    // Tags in a tooltip text are shown as written, not read as markup.
    label_->setTextFormat(Qt::PlainText);
    bubble_->SetChild(label_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bubble_);
    connect(&ThemeManager::Notifier(), &ThemeNotifier::ThemeChanged, this, [this] { Restyle(); });
    // The bubble fills the window, so its outline is the window's shape where that has to be a mask.
    connect(bubble_, &TooltipBubble::OutlineChanged, this, [this] {
        PopupTranslucency::Shape(*this, bubble_->CurrentOutline(),
                                 bubble_->BorderThickness() * InterfaceScale::Factor());
    });
}

void TooltipPopup::paintEvent(QPaintEvent*) {
    // Under a shape mask nothing may stay transparent: the soft edge of the outline would fall on black.
    if (!mask().isEmpty()) {
        QPainter painter(this);
        painter.fillRect(rect(), ThemeManager::GetColor("ChartBg"));
    }
}

TooltipPopup* TooltipPopup::Current() { return Instance(); }

void TooltipPopup::ShowFor(QWidget* target, const QString& text) {
    if (Instance() == nullptr) {
        Instance() = new TooltipPopup();
    }
    Instance()->Open(target, text);
}

void TooltipPopup::HideCurrent() {
    if (Instance() != nullptr) {
        Instance()->hide();
        if (Instance()->target_ != nullptr) {
            Instance()->target_->removeEventFilter(Instance());
        }
        Instance()->target_ = nullptr;
    }
}

void TooltipPopup::Restyle() {
    // Brushes are the shared ones of the theme, so they follow later changes by themselves; the text
    // colour and size are set again because a label keeps its own.
    bubble_->SetBackground(ThemeManager::GetBrush("ChartBg"));
    bubble_->SetBorderBrush(ThemeManager::GetBrush("TooltipBorder"));
    QFont font(QStringLiteral("Inter"));
    // QFont rejects a pixel size of zero or less, so a small scaled size stops at 1.
    font.setPixelSize(std::max(1, InterfaceScale::ToPixelsRounded(ThemeManager::GetNumber("ToolTipFontSize"))));
    label_->setFont(font);
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, ThemeManager::GetColor("TextPrimary"));
    label_->setPalette(palette);
}

void TooltipPopup::Open(QWidget* target, const QString& text) {
    // When tooltips pass straight from one widget to another, the former one must stop being
    // watched.
    if (target_ != nullptr && target_ != target) {
        target_->removeEventFilter(this);
    }
    target_ = target;
    target_->installEventFilter(this);
    // Otherwise the destruction of an earlier target would close the tooltip of the present one.
    disconnect(targetGone_);
    targetGone_ = connect(target, &QObject::destroyed, this, [] { HideCurrent(); });
    Restyle();
    const double f = InterfaceScale::Factor();
    const int maxWidth = static_cast<int>(MaxWidthDips * f);
    // The width that border and padding take from the text: 12 + 12 + 2 = 26 at scale 1, 39 at
    // 1.5.
    const int chrome = static_cast<int>(
        std::ceil((bubble_->Padding().left() + bubble_->Padding().right() + 2 * bubble_->BorderThickness()) * f));
    // The label is reused, so the wrapping and fixed width of a former long text are undone before
    // the new text is measured.
    label_->setWordWrap(false);
    label_->setMinimumWidth(0);
    label_->setMaximumWidth(QWIDGETSIZE_MAX);
    label_->setText(text);
    // Text that fits stays on one line at its natural width; longer text wraps at the full width
    // allowed.
    if (label_->sizeHint().width() > maxWidth - chrome) {
        label_->setWordWrap(true);
        label_->setFixedWidth(maxWidth - chrome);
    }
    const QSize size = bubble_->Measure(QSize(maxWidth, QWIDGETSIZE_MAX));
    resize(size);
    const TooltipPlacementResult placed = TooltipPlacement::PlaceFor(*target, QSizeF(size));
    move(placed.TopLeft.toPoint());
    show();
    raise();
    // AimTail does nothing while hidden and maps the pointer through the bubble's position, so it
    // comes after the move and the show.
    bubble_->AimTail();
    // AimTail signals only when the tail turns, so the shape is also set here for a tail that
    // stayed.
    PopupTranslucency::Shape(*this, bubble_->CurrentOutline(), bubble_->BorderThickness() * InterfaceScale::Factor());
}

bool TooltipPopup::eventFilter(QObject* watched, QEvent* event) {
    if (watched == target_) {
        switch (event->type()) {
            case QEvent::Leave:
            case QEvent::MouseButtonPress:
            case QEvent::KeyPress:
            case QEvent::Wheel:
            case QEvent::Hide: HideCurrent(); break;
            default: break;
        }
    }
    // The event is only observed, so a press or key still reaches the target.
    return QWidget::eventFilter(watched, event);
}

}  // namespace tavlin
