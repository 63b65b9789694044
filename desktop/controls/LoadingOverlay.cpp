/*
 * Covers a region with a washed panel that shows either a spinner with a caption or a message.
 * ShowLoading and ShowMessage switch between the two, pick the wash and fade the covered controls
 * to 0; Hide brings them back to 1. The fading goes through an opacity effect on each control, so
 * those controls keep their place in the layout. Fonts, colours and spacing are renewed on each
 * scale or theme change.
 */
#include "desktop/controls/LoadingOverlay.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "desktop/controls/SpinnerRing.h"
#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin {

LoadingOverlay::LoadingOverlay(QWidget* parent)
    : QWidget(parent),
      spinner_(new SpinnerRing(true, 28, 3)),
      caption_(new QLabel),
      message_(new QLabel),
      stack_(new QVBoxLayout) {
    auto* content = new QGridLayout(this);
    content->setContentsMargins(0, 0, 0, 0);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->addWidget(spinner_, 0, Qt::AlignHCenter);
    stack_->addWidget(caption_, 0, Qt::AlignHCenter);
    // Adding the stack to the overlay's layout makes the spinner and the caption children of the
    // overlay, which then owns them.
    content->addLayout(stack_, 0, 0, Qt::AlignCenter);
    // The same grid cell as the spinner stack, so both appear centred; the show methods keep one
    // of them hidden.
    content->addWidget(message_, 0, 0, Qt::AlignCenter);
    caption_->setAlignment(Qt::AlignCenter);
    caption_->hide();
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    message_->hide();
    ApplyScaleAndTheme();
    connect(&InterfaceScale::Instance(), &InterfaceScale::FactorChanged, this,
            [this](double) { ApplyScaleAndTheme(); });
    connect(&ThemeManager::Notifier(), &ThemeNotifier::ThemeChanged, this, [this] { ApplyScaleAndTheme(); });
    // An explicitly hidden child stays hidden when its parent is shown, so the overlay waits for
    // its first show call.
    hide();
}

void LoadingOverlay::ApplyScaleAndTheme() {
    const auto styled = [](QLabel* label, double pixels) {
        QFont font(QStringLiteral("Inter"));
        font.setPixelSize(InterfaceScale::ToPixelsRounded(pixels));
        label->setFont(font);
        // Starting from the label's current palette changes the text colour and keeps the other
        // roles.
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, ThemeManager::GetColor("TextSecondary"));
        label->setPalette(palette);
    };
    styled(caption_, 12);
    styled(message_, 13);
    message_->setMaximumWidth(InterfaceScale::ToPixelsRounded(360));
    stack_->setSpacing(InterfaceScale::ToPixelsRounded(10));
    update();
}

void LoadingOverlay::ShowLoading(const QString& caption) {
    SetCaption(caption);
    wash_ = "ChartBgWash";
    spinner_->show();
    message_->hide();
    // Siblings created or raised later would otherwise lie above the overlay.
    raise();
    show();
    update();
    // Reaches the controls listed at this moment; one added to Covered() afterwards is not faded
    // by this call.
    SetCoveredOpacity(0);
}

void LoadingOverlay::ShowMessage(const QString& text) {
    wash_ = "ChartBgWashStrong";
    spinner_->hide();
    caption_->hide();
    message_->setText(text);
    message_->show();
    raise();
    show();
    update();
    SetCoveredOpacity(0);
}

void LoadingOverlay::SetCaption(const QString& caption) {
    caption_->setText(caption);
    caption_->setVisible(!caption.isEmpty());
}

// Use this rather than QWidget::hide, which would leave the covered controls at opacity 0. They
// return to 1, whatever their opacity was before.
void LoadingOverlay::Hide() {
    hide();
    spinner_->hide();
    SetCoveredOpacity(1);
}

void LoadingOverlay::SetCornerRadius(double radius) {
    cornerRadius_ = radius;
    update();
}

double LoadingOverlay::OpacityOf(const QWidget& widget) {
    const auto* effect = qobject_cast<const QGraphicsOpacityEffect*>(widget.graphicsEffect());
    return effect != nullptr ? effect->opacity() : 1.0;
}

void LoadingOverlay::SetOpacity(QWidget& widget, double opacity) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget.graphicsEffect());
    if (effect == nullptr) {
        // Another kind of effect belongs to the control; replacing it would destroy it.
        if (widget.graphicsEffect() != nullptr) return;
        // A control without an effect is already drawn at 1. An effect created earlier stays
        // attached and is set back to 1.
        if (opacity == 1.0) return;
        effect = new QGraphicsOpacityEffect(&widget);
        widget.setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

void LoadingOverlay::SetCoveredOpacity(double opacity) {
    for (const QPointer<QWidget>& widget : covered_) {
        if (widget) SetOpacity(*widget, opacity);
    }
}

void LoadingOverlay::paintEvent(QPaintEvent*) {
    if (wash_.empty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ThemeManager::GetColor(wash_));
    // This painter works in widget pixels, so the radius is converted here.
    const double radius = InterfaceScale::ToPixels(cornerRadius_);
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}

}  // namespace tavlin
